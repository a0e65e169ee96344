// The document through the shared order map with real processes: the host simulator (in
// this process), the relay and a test module built on the document modules' base form.
// The area is compared with bytes written out by hand.
#include <gtest/gtest.h>
#include <windows.h>

#include <vector>

#include "hostlink/UKexonPipeConnect.h"
#include "platform/db/MemTable.h"
#include "support/MapTableBytes.h"
#include "tests/e2e/RoadSupport.h"
#include "tools/glashost/UHostSimulator.h"

namespace {

using namespace maptable;

using e2e::BinFolder;

// The input names two columns in its definition block, repeats them as the column line and holds
// one row. The cell's line break is written as %n, so the text stays on one physical line.
const AnsiString kRows =
    "\"@@DATADEF START@@\"\r\n\"Pos.\"\r\n\"SecondField\"\r\n\"@@DATADEF "
    "END@@\"\r\n\"Pos.\",\"SecondField\",\r\n"
    "\"1\",\"lang%ntext\",\r\n";
// The same row as the module's grid writes it back: all 16 columns of the exchange layout,
// the second line's line break as CR LF.
const AnsiString kRowsBack =
    "\"@@DATADEF START@@\"\r\n\"TColumn-1\"\r\n\"Pos.\"\r\n\"Stueck\"\r\n\"Einheit\"\r\n\"Bezeichnung1\"\r\n"
    "\"Bezeichnung2\"\r\n\"BestellNummer\"\r\n\"Seriennummer\"\r\n\"Artikelnummer\"\r\n\"Einzelbetrag\"\r\n"
    "\"Steuer\"\r\n\"SummeBetrag\"\r\n\"intern\"\r\n\"ID_Artikel\"\r\n\"benutzer\"\r\n\"Rabatt\"\r\n"
    "\"SecondField\"\r\n\"@@DATADEF END@@\"\r\n"
    "\"TColumn-1\",\"Pos.\",\"Stueck\",\"Einheit\",\"Bezeichnung1\",\"Bezeichnung2\",\"BestellNummer\","
    "\"Seriennummer\","
    "\"Artikelnummer\",\"Einzelbetrag\",\"Steuer\",\"SummeBetrag\",\"intern\",\"ID_Artikel\",\"benutzer\","
    "\"Rabatt\","
    "\"SecondField\",\r\n"
    "\"\",\"1\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"lang%c%ntext\",\r\n";

// Each test fills THostOptions, calls Run and then checks what Run copied into the members.
// ModuleLog adds the module's own account, written to the file named by GLAS_TEST_MODULE_LOG.
class HostMap : public testing::Test {
 protected:
  void SetUp() override {
    RegSetKeyValueW(HKEY_CURRENT_USER, L"Software\\Wine\\X11 Driver", L"Managed", REG_SZ, L"N", 4);
    // WaitNamedPipeW returns 0 when no instance of the pipe becomes free within 1 ms. A nonzero
    // answer means another relay is listening, and the test would not be alone on the fixed pipe
    // name.
    ASSERT_EQ(WaitNamedPipeW(L"\\\\.\\pipe\\KexonPipeServer001", 1), 0)
        << "a relay still serves the suite's pipe";
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    log_ = std::wstring(temp) + L"glas-hostmap-" + std::to_wstring(GetCurrentProcessId()) + L".log";
    DeleteFileW(log_.c_str());
    // Must be set before the host starts the module: a child process gets its copy of the
    // environment at creation.
    SetEnvironmentVariableW(L"GLAS_TEST_MODULE_LOG", log_.c_str());
  }
  void TearDown() override {
    SetEnvironmentVariableW(L"GLAS_TEST_MODULE_LOG", nullptr);
    DeleteFileW(log_.c_str());
  }

  THostOptions Options() const {
    THostOptions o;
    o.ModulePath = BinFolder() + "glas_calctestmodule.exe";
    o.RelayPath = BinFolder() + "pipesrv.exe";
    o.Address = "c:\\glas\\test";
    o.TimeoutMs = 60000;
    return o;
  }

  // A document with the test module's instruction, in the order the table lists it.
  static THostDocument Document(const AnsiString& action, const AnsiString& compress) {
    // Table spells out these same entries in the same order and the area is compared byte for
    // byte, so change both together. The quotes in ADRESSNAME are there to exercise the doubling.
    THostDocument d;
    d.Set("CPID", "4711");
    d.Set("ADRESSNAME", "Glas & \"Co\"");
    d.Set("ConnectPath", "C:\\Daten\\");
    d.Set("CANCOMPRESS", compress);
    d.Set("TESTMODULE", action);
    // The rows are given unpacked even when compress is "1"; the simulator packs them on the way
    // into the area.
    d.SetBlob("DATA", kRows);
    return d;
  }
  // The same table written out by hand, up to the window rectangle the simulator adds.
  static AnsiString Table(const AnsiString& action, const AnsiString& compress, const AnsiString& data) {
    // Plain values go into ValueB, while the DATA blob goes into ValueA. A quote inside a value is
    // doubled: "Co" becomes ""Co"".
    return "\"Ident\",\"ValueA\",\"ValueB\",\r\n" + Row("CPID", "", Text("4711")) +
           Row("ADRESSNAME", "", Text("Glas & \"\"Co\"\"")) + Row("ConnectPath", "", Text("C:\\Daten\\")) +
           Row("CANCOMPRESS", "", Text(compress)) + Row("TESTMODULE", "", Text(action)) +
           Row("DATA", Blob(data), "");
  }

  THostResult Run(const THostOptions& o) {
    THostSimulator host(o);
    RECT r{};
    GetWindowRect(host.Window(), &r);
    // Left, top, width and height, not the right and bottom edges: a window from 10,20 to 110,70
    // gives "10,20,100,50".
    rectangle_ = IntToStr(r.left) + "," + IntToStr(r.top) + "," + IntToStr(r.right - r.left) + "," +
                 IntToStr(r.bottom - r.top);
    host.OnSuiteMessage = [&](const THostSuiteMessage& m) {
      // The number of heartbeats depends on how long the run takes, so they are dropped and Kinds
      // can be compared exactly.
      if (m.Kind != SUITEMSG_ALIVE) messages_.push_back(m);
    };
    host.OnLog = [&](const AnsiString& text) { hostLog_ += text + "\n"; };
    const THostResult result = host.Run();
    // The host is local to this method, so the tests can only see what is copied out here.
    mapName_ = host.MapName();
    area_ = host.AreaAfterRun();
    mapResult_ = host.MapResult();
    return result;
  }
  std::vector<Integer> Kinds() const {
    std::vector<Integer> k;
    for (const auto& m : messages_) k.push_back(m.Kind);
    return k;
  }
  AnsiString ModuleLog() const { return e2e::ReadWholeFile(e2e::Narrow(log_)); }

  std::wstring log_;
  AnsiString rectangle_, mapName_, area_, hostLog_;
  TMapResult mapResult_;
  std::vector<THostSuiteMessage> messages_;
};

TEST_F(HostMap, TakeOverWritesTheResultIntoTheHostsArea) {
  for (const AnsiString compress : {"0", "1"}) {
    SCOPED_TRACE("CANCOMPRESS " + compress);
    // Both passes share one fixture object: messages and log of the first would otherwise count in
    // the second.
    messages_.clear();
    DeleteFileW(log_.c_str());
    THostOptions o = Options();
    o.UseMap = true;
    o.Document = Document("TAKEOVER", compress);
    EXPECT_EQ(Run(o), hrResultWritten) << hostLog_ << ModuleLog();
    const AnsiString data = compress == "1" ? Zlib1(kRowsBack) : kRowsBack;
    // The handed-over table comes back with DATA replaced, followed by two rows added by the
    // take-over. The file name is made from ConnectPath and CPID: "C:\Daten\" and "4711" give the
    // path ending in 4711.CALC.
    const AnsiString expected = Table("TAKEOVER", compress, data) +
                                Row("RIVIVUZAZUREV", "", Text(rectangle_)) +
                                Row("CalcFileName", "", Text("C:\\Daten\\GLASERCALCMODULEFILES\\4711.CALC")) +
                                Row("ACTION", "", Text("WRITE"));
    ASSERT_EQ(area_.size(), 1000000u);
    EXPECT_EQ(area_.substr(0, expected.size()), expected);
    // Everything behind the table must be zero, so no remains of a longer text can hide there.
    EXPECT_EQ(area_.find_first_not_of('\0', expected.size()), AnsiString::npos);
    // The simulator's result holds the rows unpacked in both passes; only the flag tells how they
    // travelled.
    EXPECT_EQ(mapResult_.Rows, kRowsBack);
    EXPECT_EQ(mapResult_.RowsCompressed, compress == "1");
    // The take-over's close says no 6067.
    EXPECT_EQ(Kinds(), (std::vector<Integer>{SUITEMSG_SHOWN, SUITEMSG_CLOSING}));
    EXPECT_EQ(ModuleLog(), "document 4711 Glas & \"Co\" compress " + compress + "\r\n");
  }
}

TEST_F(HostMap, CancelLeavesNoResultAndSays6067WithTheMapsName) {
  THostOptions o = Options();
  o.UseMap = true;
  o.Document = Document("CANCEL", "1");
  EXPECT_EQ(Run(o), hrNoResult) << hostLog_ << ModuleLog();
  // DATA is still the packed input, not kRowsBack: a cancel leaves the table as it was handed
  // over.
  const AnsiString table = Table("CANCEL", "1", Zlib1(kRows)) + Row("RIVIVUZAZUREV", "", Text(rectangle_));
  EXPECT_EQ(area_.substr(0, table.size()), table);
  EXPECT_EQ(area_.find_first_not_of('\0', table.size()), AnsiString::npos);
  EXPECT_FALSE(mapResult_.HasAction);
  ASSERT_EQ(Kinds(), (std::vector<Integer>{SUITEMSG_SHOWN, SUITEMSG_FINISHED, SUITEMSG_CLOSING}));
  // The ASSERT above guarantees that index 1 exists and is the finished message.
  EXPECT_EQ(messages_[1].Data, mapName_ + "\r\n");
}

TEST_F(HostMap, DamagedCompressedRowsAreALoadFailure) {
  THostOptions o = Options();
  o.UseMap = true;
  o.Document = Document("TAKEOVER", "1");
  const AnsiString packed = Zlib1(kRows);
  // A zlib stream ends in a four-byte checksum. Overwriting just those bytes keeps the length, so
  // the damage shows only when the checksum is verified.
  o.Document.SetBlob("DATA", packed.substr(0, packed.size() - 4) + "XXXX");
  // Without this the simulator would pack the already packed bytes again, and the damage would
  // arrive as valid data.
  o.Document.DataAsIs = true;
  EXPECT_EQ(Run(o), hrNoResult) << hostLog_;
  EXPECT_FALSE(mapResult_.HasAction);
  EXPECT_EQ(Kinds(), (std::vector<Integer>{SUITEMSG_SHOWN, SUITEMSG_FINISHED, SUITEMSG_CLOSING}));
  const AnsiString log = ModuleLog();
  // The literal is split after \xE4 because a hex escape takes every hex digit that follows, and
  // the "d" of "digt" is one. \xF6 needs no split, as "g" is not a hex digit.
  EXPECT_NE(log.find("failure <B>M\xF6glicher Fehler:</B><BR>Die Positionsdaten des Auftrags sind besch\xE4"
                     "digt"),
            AnsiString::npos)
      << log;
  // The module took the failure as a reason to stop, not to take over.
  EXPECT_EQ(log.find("document"), AnsiString::npos) << log;
}

TEST_F(HostMap, AMissingMappingReachesTheApplicationsErrorDisplay) {
  THostOptions o = Options();
  // No map is used here: the text goes to the module as data, where it is taken as the name of a
  // mapping that does not exist.
  o.SendData = true;
  o.Data = "KeineSolcheKarte";
  EXPECT_EQ(Run(o), hrClosed) << hostLog_;
  // Code 2 is ERROR_FILE_NOT_FOUND. The log holds the message's line break as the visible
  // characters \r\n, so the entry stays on one line; only the final CR LF is real.
  EXPECT_EQ(ModuleLog(), "error Error opening file mapping object KeineSolcheKarte\\r\\nCode 2\r\n");
  EXPECT_EQ(Kinds(), (std::vector<Integer>{SUITEMSG_SHOWN, SUITEMSG_FINISHED, SUITEMSG_CLOSING}));
}

}  // namespace
