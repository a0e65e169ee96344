// The shared order map on the module's side: the walk into the document context, the rows
// through the preview grid's interface, the write-back compared byte for byte (one area
// made by a second process), the limits and the failures.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "hostlink/UCalcBasisPipeClass.h"
#include "look/TFlatHintUnit.h"
#include "platform/vcl/Forms.h"
#include "support/MapTableBytes.h"

// After the system headers the form brings.
#include <sddl.h>

namespace {

using namespace maptable;

std::wstring Wide(const AnsiString& s) {
  WideString w = AnsiToWide(s);
  return std::wstring(w.begin(), w.end());
}

// Kernel object names are visible across the whole session, so the process id keeps test runs side
// by side apart, and the counter keeps apart the areas made within one run.
AnsiString UniqueName(const char* what) {
  static int counter = 0;
  return AnsiString("GlasMapTest_") + what + "_" + IntToStr(GetCurrentProcessId()) + "_" +
         IntToStr(++counter);
}

// Unpacks into a fixed buffer of 65536 bytes. Longer content makes uncompress fail just as damaged
// data does, and both come back as the text "not zlib", so a comparison fails instead of the
// helper throwing.
AnsiString Inflate(const AnsiString& packed) {
  AnsiString out(1 << 16, '\0');
  uLongf size = static_cast<uLongf>(out.size());
  if (uncompress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(packed.data()),
                 static_cast<uLong>(packed.size())) != Z_OK)
    return "not zlib";
  // uncompress takes the buffer's capacity in size and leaves the real length there, so this cuts
  // off the unused zeros.
  out.resize(size);
  return out;
}

// A mapping of this process with bytes at its start.
class LocalArea {
 public:
  // The table has to fit into size, because it is copied without a check. A size below
  // OrderMapSize also needs an explicit length in each call of Bytes, whose default reads the full
  // area.
  explicit LocalArea(const AnsiString& table, DWORD size = OrderMapSize) : name(UniqueName("area")) {
    handle_ = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, size, Wide(name).c_str());
    view_ = static_cast<char*>(MapViewOfFile(handle_, FILE_MAP_ALL_ACCESS, 0, 0, 0));
    // Only the table's own bytes are copied. Windows hands out a mapping backed by the paging file
    // filled with zeros, so the first zero byte marks the end of the table.
    std::memcpy(view_, table.data(), table.size());
  }
  // In a test body this runs before TearDown, while the form may still have the map open. That
  // works because Windows keeps a mapping alive until its last handle and view are gone.
  ~LocalArea() {
    UnmapViewOfFile(view_);
    CloseHandle(handle_);
  }
  // Answers exactly n bytes, zeros included. Callers that want only the table text put c_str()
  // behind it, which ends the comparison at the first zero.
  AnsiString Bytes(size_t n = OrderMapSize) const { return AnsiString(view_, n); }
  AnsiString name;

 private:
  HANDLE handle_;
  char* view_;
};

// The preview grid as the base form sees it: keeps what it was given to load and hands
// out the rows it was told to save.
class RecordingGrid : public IPositionGrid {
 public:
  int ColumnCount() const override { return 0; }
  AnsiString ColumnFieldName(int) const override { return AnsiString(); }
  void SetColumnTitleFontColor(int, Integer) override {}
  void SetColumnDisplayMask(int, const AnsiString&) override {}
  void SetColumnNumericDigits(int, int) override {}
  void SetColumnEditMask(int, const AnsiString&) override {}
  // Goes up here and down in EndUpdate, so 0 after a load proves the calls were paired, on the
  // failing paths too.
  void BeginUpdate() override { ++updating; }
  void EndUpdate(bool) override { --updating; }
  // A failing grid answers false, as the order-position grid does for an Exception.
  bool LoadFromStream(TStream* s, const AnsiString&, const AnsiString&) override {
    // Counted before the failure switch is looked at, so a refused load counts as well. A count of
    // 0 therefore means that the form never got as far as the grid.
    ++loads;
    if (failLoad) return false;
    // Takes what lies between the stream's current position and its end, so a stream handed over
    // at the wrong position shows up as missing bytes in loaded.
    loaded.assign(static_cast<size_t>(s->Size() - s->Position()), '\0');
    if (!loaded.empty()) s->ReadBuffer(loaded.data(), static_cast<Integer>(loaded.size()));
    return true;
  }
  bool SaveToStream(TStream* s, int, int) override {
    if (failSave) return false;
    s->WriteBuffer(rows.data(), static_cast<Integer>(rows.size()));
    return true;
  }
  void SetUseSecondLine(bool) override {}
  AnsiString loaded, rows;
  int loads = 0, updating = 0;
  bool failLoad = false, failSave = false;
};

// The real form with its outward effects caught: messages, the 6067 notice and the posted close
// are only recorded, so no test waits for a dialog or needs a message loop. Loading and writing
// run through the base class unchanged.
class TestCalc : public TCalcBasisPipeClass {
 public:
  using TCalcBasisPipeClass::TCalcBasisPipeClass;
  void ShowFailure(const AnsiString& Text) override { failures.push_back(Text); }
  void ShowBusy(bool Busy) override {
    busy.push_back(Busy);
    // The base still runs after the recording, so the tests can check the real cursor as well as
    // the sequence of calls.
    TCalcBasisPipeClass::ShowBusy(Busy);
  }
  void SendDone6067() override { ++done6067; }
  // The posted WM_CLOSE, counted; the test closes the form itself when it wants to.
  void PostClose() override { ++closeRequests; }
  using TCalcBasisPipeClass::MapView;
  void FormCreate(TObject* Sender) override {
    // The base has to run first, because the next line reaches through DataGridView to put the
    // recording grid in place before any host data arrives.
    TCalcBasisPipeClass::FormCreate(Sender);
    DataGridView->DataGridOrder = &grid;
  }
  // The host data message as the suite connection hands it over.
  void HostData(const AnsiString& name) {
    // The line break makes the name the first line of the data, which is the part the form takes
    // the map's name from. Tests that need other text behind the name call HostMessage themselves.
    HostMessage(SUITEMSG_HOSTDATA, 0, 0, 0, name + "\r\n", HostWnd, 0);
  }
  RecordingGrid grid;
  std::vector<AnsiString> failures;
  std::vector<bool> busy;
  int done6067 = 0;
  int closeRequests = 0;
};

// Gives each test a fresh form. Tests that loop over cases call SetUp again by hand, since
// failures, busy states and counters would otherwise add up from case to case.
class CalcBasis : public testing::Test {
 protected:
  void SetUp() override {
    // The new form is built before reset destroys the old one, so in the looping tests two forms
    // exist for a moment.
    form.reset(NewForm<TestCalc>(nullptr));
    form->HostWnd = 77;
  }
  // A test may already have released the form itself; a second reset on the empty pointer does
  // nothing.
  void TearDown() override { form.reset(); }
  std::unique_ptr<TestCalc> form;
};

TEST_F(CalcBasis, WalkFillsTheDocumentContext) {
  const AnsiString rows = "@@DATADEF START@@\r\nZeile\r\n@@DATADEF END@@\r\n";
  const AnsiString table =
      kHeader + Row("Netto", "", Text("256")) + Row("DM", "", Text("2")) + Row("Browse", "", Text("x")) +
      Row("CPID", "", Text("4711")) + Row("cpid", "", Text("1")) + Row("CPID_ORDER", "", Text("12")) +
      Row("CPID_ORDER", "", Text("13")) + Row("CPAdressID", "", Text("kein")) +
      Row("ADRESSNAME", "", Text("Glas Meier")) + Row("CPSTEUERHIGH", "", Text("19,5")) +
      Row("CPSTEUERLOW", "", Text("sieben")) + Row("CANCOMPRESS", "", Text("1")) +
      Row("Screen", "", Text("0")) + Row("ConnectPath", "", Text("C:\\Daten\\")) +
      Row("ADRESSLONG", "",
          Text("Herrn\xAC\xAC"
               "Max\xACMuster")) +
      Row("DATE", "", Text("31.02.2024")) + Row("InfoFields-0", "", Text("null")) +
      Row("InfoFields-9", "", Text("neun")) + Row("InfoFields-10", "", Text("x")) +
      Row("INTGUID", "", Text("-5")) + Row("ORGADRESSR_FULLNAME", Blob(Zlib1("Firma\r\nGlas Meier")), "") +
      Row("ORGADRESSR_ORT", "", Text("Ulm")) + Row("ORGADRESSL_VALID", "", Text("1 ")) +
      Row("ORGADRESSL_FULLNAME", Blob("Frau Schmidt"), "") + Row("SUMMEBRUTTO", "", Text("1234,5")) +
      Row("ZConditionIndex", "", Text("3")) + Row("SKTEXT", "", Text("2% Skonto")) +
      Row("DATA", Blob(rows), "");
  LocalArea area(table);
  // The tab and the blanks around the name must be trimmed, or no mapping of that name would be
  // found.
  form->HostData(" \t" + area.name + " ");
  // The text behind the macro is evaluated only when the check fails, so front() is not called on
  // an empty list.
  EXPECT_TRUE(form->failures.empty()) << form->failures.front();
  const TBasisParameter& p = form->BasisParameter;
  EXPECT_EQ(p.MapName, area.name);
  EXPECT_FALSE(p.Netto);  // the lowest byte of 256 is 0
  // Flags go by the lowest byte of the number: 2 is not zero there and gives true, while 256 is
  // 0x100 and gives false.
  EXPECT_TRUE(p.DM);
  EXPECT_FALSE(p.Browse);
  EXPECT_EQ(p.CPID, 4711);  // "cpid" is another key
  // The key is in the table twice, with 12 and then 13. The walk goes through the rows in order,
  // so the later one wins.
  EXPECT_EQ(p.CPID_ORDER, 13);
  // A text that is no number gives 0 and does not stop the walk; "sieben" for CPSTEUERLOW below
  // ends the same way.
  EXPECT_EQ(p.CPAdressID, 0);
  EXPECT_EQ(p.ADRESSNAME, "Glas Meier");
  EXPECT_DOUBLE_EQ(p.CPSTEUERHIGH, 19.5);
  EXPECT_DOUBLE_EQ(p.CPSTEUERLOW, 0);
  EXPECT_TRUE(p.CanCompress);
  EXPECT_EQ(p.Screen, 0);
  EXPECT_EQ(p.ConnectPath, "C:\\Daten\\");
  // The byte 0xAC stands for a line break in the host's text. Two in a row give one break, so no
  // empty line remains, and AdressLongLine has a blank in each of those places.
  EXPECT_EQ(p.ADRESSLONG, "Herrn\r\nMax\r\nMuster");
  EXPECT_EQ(p.AdressLongLine, "Herrn Max Muster");
  // The 31st of February is not in the calendar, so the field stays empty instead of holding a
  // text that later code could not read as a date.
  EXPECT_EQ(p.DATE, "");
  EXPECT_EQ(p.InfoFields[0], "null");
  EXPECT_EQ(p.InfoFields[9], "neun");
  EXPECT_EQ(p.INTGUID, -5);
  // This name comes from the ValueA blob and was packed by the host, whereas ORGADRESSL_FULLNAME
  // below was stored plain. Both have to arrive as readable text.
  EXPECT_EQ(p.ORGADRESSR_FULLNAME, "Firma\r\nGlas Meier");
  EXPECT_EQ(p.ORGADRESSR_ORT, "Ulm");
  EXPECT_FALSE(p.ORGADRESSL_VALID);  // exactly "1" only
  EXPECT_EQ(p.ORGADRESSL_FULLNAME, "Frau Schmidt");
  EXPECT_DOUBLE_EQ(p.SUMMEBRUTTO, 1234.5);
  EXPECT_EQ(p.ZConditionIndex, 3);
  EXPECT_EQ(p.SKTEXT, "2% Skonto");
  EXPECT_EQ(form->grid.loaded, rows);  // not compressed although CANCOMPRESS says so
  EXPECT_EQ(form->grid.updating, 0);
  // Exactly one switch to busy and one back, in this order.
  EXPECT_EQ(form->busy, (std::vector<bool>{true, false}));
  EXPECT_EQ(Screen->Cursor(), crDefault);
}

TEST_F(CalcBasis, SingleValueConversions) {
  struct Case {
    const char* key;
    AnsiString value;
    std::function<AnsiString(const TBasisParameter&)> get;
    AnsiString expected;
  } cases[] = {
      {"Netto", "2", [](const TBasisParameter& p) { return AnsiString(p.Netto ? "1" : "0"); }, "1"},
      {"Netto", "511", [](const TBasisParameter& p) { return AnsiString(p.Netto ? "1" : "0"); }, "1"},
      {"CANCOMPRESS", "True", [](const TBasisParameter& p) { return AnsiString(p.CanCompress ? "1" : "0"); },
       "0"},
      {"DATE", "1.2.2024", [](const TBasisParameter& p) { return p.DATE; }, "01.02.2024"},
      {"DATE", "29.02.2023", [](const TBasisParameter& p) { return p.DATE; }, ""},
      {"ADRESSLONG",
       "a\r\n\r\nb\xAC"
       "c",
       [](const TBasisParameter& p) { return p.ADRESSLONG + "|" + p.AdressLongLine; }, "a\r\nb\r\nc|a b c"},
      {"Screen", "2", [](const TBasisParameter& p) { return IntToStr(p.Screen); }, "2"},
      {"VSNETTO", "12,5", [](const TBasisParameter& p) { return FloatToStr(p.VSNETTO); }, "12,5"},
      {"InfoFields-5", "fünf", [](const TBasisParameter& p) { return p.InfoFields[5]; }, "fünf"},
  };
  // Traced by hand: 511 is 0x1FF, its lowest byte is 255, so Netto is true. "True" is not a number
  // and leaves CanCompress false. 2023 is no leap year, so its 29th of February gives an empty
  // date, while "1.2.2024" is padded to two digits. The empty line in the address disappears.
  for (const Case& c : cases) {
    // A new parameter set for each case, so that a value left by the case before cannot pass for a
    // result.
    TBasisParameter p;
    // The answer says whether the key is known, not whether the value was usable: the impossible
    // date gives true as well. The last argument supplies the blob, which is empty here as these
    // keys take their value from the text.
    EXPECT_TRUE(ReadBasisParameter(p, c.key, c.value, [] { return AnsiString(); })) << c.key;
    EXPECT_EQ(c.get(p), c.expected) << c.key << " " << c.value;
  }
  TBasisParameter p;
  // MapName is a field of the context but not a key of the table, so a host cannot change it
  // through a row. A prefix without an index is no key either.
  EXPECT_FALSE(ReadBasisParameter(p, "MapName", "x", [] { return AnsiString(); }));
  EXPECT_FALSE(ReadBasisParameter(p, "InfoFields-", "x", [] { return AnsiString(); }));
  EXPECT_EQ(p.MapName, "");
}

TEST_F(CalcBasis, ASecondHostDataMessageReplacesTheFirstMapsRows) {
  LocalArea first(kHeader + Row("CPID", "", Text("1")) + Row("ADRESSNAME", "", Text("Erster")) +
                  Row("DATA", Blob("erste Zeilen"), ""));
  LocalArea second(kHeader + Row("ADRESSNAME", "", Text("Zweiter")));
  form->HostData(first.name);
  EXPECT_EQ(form->grid.loaded, "erste Zeilen");
  form->HostData(second.name);
  EXPECT_TRUE(form->failures.empty());
  // The records of the first map are gone; had the second table been appended, there would be
  // four.
  EXPECT_EQ(form->MapKM->RecordCount(), 1);
  EXPECT_EQ(form->BasisParameter.ADRESSNAME, "Zweiter");
  EXPECT_EQ(form->BasisParameter.CPID, 1);  // a key missing from the new map leaves its field
  EXPECT_EQ(form->BasisParameter.MapName, second.name);
  EXPECT_EQ(form->grid.loads, 1);  // no "DATA": the grid stays as it was
  form->grid.rows = "neu";
  ASSERT_TRUE(form->WriteResult());
  // The write adds CalcFileName, ACTION and DATA behind the host's own row. The 200 bytes have to
  // be more than the expected text, and c_str() then shows that a zero follows it directly.
  EXPECT_EQ(second.Bytes(200).c_str(), kHeader + Row("ADRESSNAME", "", Text("Zweiter")) +
                                           Row("CalcFileName", "", Text("")) +
                                           Row("ACTION", "", Text("WRITE")) + Row("DATA", Blob("neu"), ""));
}

TEST_F(CalcBasis, CompressedRowsLoadAndDamagedOnesFailTheLoad) {
  const AnsiString rows = "@@DATADEF START@@\r\nPos 1\r\n@@DATADEF END@@\r\n";
  const AnsiString packed = Zlib1(rows);
  // Packed data is unpacked only under CANCOMPRESS 1, and plain rows under that flag pass through
  // as they are. Changing the last two bytes hits the Adler-32 checksum at the end of a zlib
  // stream, so that case fails although the packed data itself is intact.
  struct Case {
    const char* name;
    AnsiString compress, blob;
    bool loads;
    AnsiString loaded;
  } cases[] = {
      {"zlib", "1", packed, true, rows},
      {"plain under CANCOMPRESS 1", "1", rows, true, rows},
      {"zlib without CANCOMPRESS", "0", packed, true, packed},
      {"bad trailer", "1", packed.substr(0, packed.size() - 2) + "xx", false, ""},
      {"truncated", "1", packed.substr(0, packed.size() / 2), false, ""},
  };
  for (const Case& c : cases) {
    SetUp();
    LocalArea area(kHeader + Row("CANCOMPRESS", "", Text(c.compress)) + Row("DATA", Blob(c.blob), ""));
    form->HostData(area.name);
    EXPECT_EQ(form->grid.loads, c.loads ? 1 : 0) << c.name;
    EXPECT_EQ(form->grid.loaded, c.loaded) << c.name;
    EXPECT_EQ(form->busy, (std::vector<bool>{true, false})) << c.name;
    if (c.loads) {
      EXPECT_TRUE(form->failures.empty()) << c.name;
      continue;
    }
    ASSERT_EQ(form->failures.size(), 1u) << c.name;
    // rfind from position 0 tests for a prefix. The rest of the message depends on how the
    // unpacking failed and is left open.
    EXPECT_EQ(form->failures[0].rfind(TCalcBasisPipeClass::LoadFailureHeadline, 0), 0u) << form->failures[0];
    // The form closes itself as a cancel would: 6067, and no result in the area.
    EXPECT_EQ(form->closeRequests, 1) << c.name;
    EXPECT_FALSE(form->HostDataRead) << c.name;
    // The close request was only counted, so the test closes the form itself to run the cancel
    // path.
    form->Close();
    EXPECT_TRUE(form->Cancelled) << c.name;
    EXPECT_EQ(form->done6067, 1) << c.name;
    // Without an ACTION row the host cannot take the area for a finished result.
    EXPECT_EQ(area.Bytes().find("ACTION"), AnsiString::npos) << c.name;
  }
}

TEST_F(CalcBasis, LoadFailuresShowTheMessageAndClose) {
  struct Case {
    const char* name;
    AnsiString table;
    bool gridFails;
    AnsiString message;
  } cases[] = {
      {"table text without known fields", "\"A\",\"B\",\r\n\"x\",\"y\",\r\n", false,
       "Couldnt determine field count for load."},
      {"rows the grid cannot read", kHeader + Row("DATA", Blob("kaputt"), ""), true,
       TCalcBasisPipeClass::RowsUnreadableMessage},
  };
  for (const Case& c : cases) {
    SetUp();
    // Has to follow SetUp, because the grid is part of the form and a new form brings a grid with
    // its switches off.
    form->grid.failLoad = c.gridFails;
    LocalArea area(c.table);
    form->HostData(area.name);
    // Comparing the whole list also proves that a failure is reported only once.
    EXPECT_EQ(form->failures, std::vector<AnsiString>{TCalcBasisPipeClass::LoadFailureHeadline + c.message})
        << c.name;
    EXPECT_EQ(form->grid.updating, 0) << c.name;
    EXPECT_EQ(Screen->Cursor(), crDefault) << c.name;
    EXPECT_EQ(form->closeRequests, 1) << c.name;
    EXPECT_FALSE(form->HostDataRead) << c.name;
  }
  // A mapping that does not exist is not the form's to report: it goes up to the caller
  // (and from the pipe window to the application).
  SetUp();
  const AnsiString missing = UniqueName("missing");
  try {
    form->HostData(missing);
    ADD_FAILURE() << "no exception";
  } catch (const EFOpenError& e) {
    // Code 2 is the Windows error for a name that was not found. The form therefore opens an
    // existing mapping and does not create one when the host's is absent.
    EXPECT_EQ(e.Message(), "Error opening file mapping object " + missing + "\r\nCode 2");
  }
  EXPECT_TRUE(form->failures.empty());
  EXPECT_EQ(form->MapView(), nullptr);
}

TEST_F(CalcBasis, TheMapIsNamedByTheFirstLineOfTheHostData) {
  LocalArea area(kHeader + Row("ADRESSNAME", "", Text("Muster")));
  // The first text has a further line behind the name, the second has blanks around it and an
  // empty line after it. Neither may end up in the name.
  for (const AnsiString& data : {area.name + "\r\nScreen=0\r\n", " \t" + area.name + " \r\n\r\n"}) {
    SetUp();
    form->HostMessage(SUITEMSG_HOSTDATA, 0, 0, 0, data, form->HostWnd, 0);
    EXPECT_TRUE(form->HostDataRead) << data;
    EXPECT_EQ(form->BasisParameter.MapName, area.name) << data;
    EXPECT_EQ(form->BasisParameter.ADRESSNAME, "Muster") << data;
  }
}

TEST_F(CalcBasis, NamesOutsideThePlainNamespaceAreRefused) {
  // A mapping that is there under the plain name must not be reached through a prefix.
  LocalArea area(kHeader);
  for (const AnsiString& name : {"Global\\" + area.name, "Local\\" + area.name, "Session\\1\\" + area.name,
                                 "a\\" + area.name, AnsiString("\\") + area.name}) {
    SetUp();
    // The exception differs from the EFOpenError of a missing mapping, which shows that the name
    // itself was refused and not merely looked up in vain.
    EXPECT_THROW(form->HostData(name), EMapNameError) << name;
    EXPECT_EQ(form->MapView(), nullptr) << name;
    EXPECT_FALSE(form->HostDataRead) << name;
  }
}

TEST_F(CalcBasis, TheMapIsOpenedForReadingAndWritingOnly) {
  // A host that grants the module no more than reading and writing its area.
  const AnsiString name = UniqueName("rw");
  PSECURITY_DESCRIPTOR sd = nullptr;
  // Opening with FILE_MAP_ALL_ACCESS would be denied under this list, since it asks for more
  // rights than reading and writing. The test fails as soon as the form asks for too much.
  ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:(A;;0x000F0006;;;WD)", SDDL_REVISION_1,
                                                                   &sd, nullptr));
  SECURITY_ATTRIBUTES sa{sizeof(sa), sd, FALSE};
  HANDLE mapping =
      CreateFileMappingW(INVALID_HANDLE_VALUE, &sa, PAGE_READWRITE, 0, OrderMapSize, Wide(name).c_str());
  // The conversion allocated the descriptor, and LocalFree is its counterpart. It can go now
  // because the mapping keeps its own copy.
  LocalFree(sd);
  ASSERT_NE(mapping, nullptr);
  {
    char* view = static_cast<char*>(MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, 0));
    ASSERT_NE(view, nullptr);
    const AnsiString table = kHeader + Row("ADRESSNAME", "", Text("Muster"));
    std::memcpy(view, table.data(), table.size());
    UnmapViewOfFile(view);
  }
  form->HostData(name);
  EXPECT_TRUE(form->HostDataRead);
  EXPECT_EQ(form->BasisParameter.ADRESSNAME, "Muster");
  EXPECT_TRUE(form->WriteResult());
  form.reset();
  CloseHandle(mapping);
}

TEST_F(CalcBasis, TheHostsCalcFileNameGoesBackUnlessChanged) {
  LocalArea area(kHeader + Row("CalcFileName", "", Text("4711.CALC")));
  form->HostData(area.name);
  ASSERT_TRUE(form->HostDataRead);
  // The name in the host's row becomes the form's own, and the write puts that back.
  EXPECT_EQ(form->CalcFileName, "4711.CALC");
  ASSERT_TRUE(form->WriteResult());
  // The host's row keeps its place and does not appear a second time. The grid has no rows here,
  // so DATA is written with both values empty.
  EXPECT_EQ(area.Bytes(200).c_str(), kHeader + Row("CalcFileName", "", Text("4711.CALC")) +
                                         Row("ACTION", "", Text("WRITE")) + Row("DATA", "", ""));
}

// The take-over written into an area that a second process made, compared whole.
class HostProcessArea {
 public:
  explicit HostProcessArea(const AnsiString& table) : name(UniqueName("host")) {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    tableFile_ = std::wstring(temp) + Wide(name) + L".tab";
    dumpFile_ = std::wstring(temp) + Wide(name) + L".dump";
    FILE* f = _wfopen(tableFile_.c_str(), L"wb");
    fwrite(table.data(), 1, table.size(), f);
    fclose(f);
    const AnsiString readyName = name + "_ready", doneName = name + "_done";
    // Both events must exist before the process starts, because the host only opens them. They are
    // manual-reset, so a signal stays set and can be given again without harm.
    ready_ = CreateEventW(nullptr, TRUE, FALSE, Wide(readyName).c_str());
    done_ = CreateEventW(nullptr, TRUE, FALSE, Wide(doneName).c_str());
    // The order of the arguments has to match the host's serve form. The paths are quoted since
    // the temp folder may contain blanks; the generated names contain none.
    std::wstring cmd = L"\"" + Wide(GLAS_MAPHOST_EXE) + L"\" serve " + Wide(name) + L" " +
                       std::to_wstring(OrderMapSize) + L" \"" + tableFile_ + L"\" " + Wide(readyName) + L" " +
                       Wide(doneName) + L" \"" + dumpFile_ + L"\"";
    STARTUPINFOW si{};
    si.cb = sizeof si;
    // CreateProcessW may write into the command line, hence the modifiable buffer. The host
    // signals ready only after the table is in the area, so started means that the form can read
    // it. If the host stops earlier, the full 20 seconds pass.
    started = CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi_) &&
              WaitForSingleObject(ready_, 20000) == WAIT_OBJECT_0;
  }
  // Lets the host process go and answers the area as it saw it at the end.
  AnsiString Finish() {
    SetEvent(done_);
    // The host writes the dump before it exits, so the file is complete once the process has
    // ended.
    if (WaitForSingleObject(pi_.hProcess, 20000) != WAIT_OBJECT_0) return "host process did not end";
    FILE* f = _wfopen(dumpFile_.c_str(), L"rb");
    if (!f) return "no dump";
    // One byte more than the area, so that a dump that is too long shows as a wrong size instead
    // of being cut to the right one.
    AnsiString bytes(OrderMapSize + 1, '\0');
    bytes.resize(fread(bytes.data(), 1, bytes.size(), f));
    fclose(f);
    return bytes;
  }
  ~HostProcessArea() {
    // Needed when a test stops before Finish: without the signal the host would go on waiting for
    // up to a minute and keep its area open.
    SetEvent(done_);
    // Still null when the process could not be started, and then there is nothing to wait for or
    // close.
    if (pi_.hProcess) {
      WaitForSingleObject(pi_.hProcess, 5000);
      CloseHandle(pi_.hProcess);
      CloseHandle(pi_.hThread);
    }
    CloseHandle(ready_);
    CloseHandle(done_);
    DeleteFileW(tableFile_.c_str());
    DeleteFileW(dumpFile_.c_str());
  }
  AnsiString name;
  bool started = false;

 private:
  std::wstring tableFile_, dumpFile_;
  HANDLE ready_, done_;
  PROCESS_INFORMATION pi_{};
};

TEST_F(CalcBasis, WriteBackIsByteExactInTheHostsArea) {
  // 250 characters against a field of 200. The alphabet repeats, so a cut at a wrong place would
  // show in the comparison.
  AnsiString longText;
  for (int i = 0; i < 250; ++i) longText += static_cast<char>('A' + i % 26);
  const AnsiString gridRows = "@@DATADEF START@@\r\nPos 1 %% Glas\r\n@@DATADEF END@@\r\n";
  for (const AnsiString compress : {"0", "1"}) {
    SetUp();
    // Null and empty texts, a value longer than the field, one with a byte 0, and a
    // "CalcFileName" to be edited in place.
    const AnsiString head = kHeader + Row("CANCOMPRESS", "", Text(compress)) + Row("LEER", "", Text("")) +
                            Row("NULL", "", "") + Row("LANG", "", Text(longText)) +
                            Row("NUL", Blob(AnsiString("a\0b", 3)), Text("vor%0nach"));
    // An ordinary row behind CalcFileName. The new name is longer than "alt.CALC", so this row has
    // to move back without being damaged.
    const AnsiString tail = Row("ENDE", "", Text("x"));
    HostProcessArea host(head + Row("CalcFileName", "", Text("alt.CALC")) + tail);
    ASSERT_TRUE(host.started);
    form->HostData(host.name);
    ASSERT_TRUE(form->failures.empty());
    EXPECT_EQ(form->MapKM->Lookup("Ident", {"LANG"}, "ValueB").at(0), longText.substr(0, 200));
    form->grid.rows = gridRows;
    form->CalcFileName = "C:\\Daten\\GLASERCALCMODULEFILES\\4711.CALC";
    ASSERT_TRUE(form->WriteResult());
    const AnsiString data = compress == "1" ? Zlib1(gridRows) : gridRows;
    AnsiString expected = head + Row("CalcFileName", "", Text(form->CalcFileName)) + tail +
                          Row("ACTION", "", Text("WRITE")) + Row("DATA", Blob(data), "");
    // The bytes come from the other process's view of the area, taken after the write, and not
    // from anything the form remembers.
    const AnsiString area = host.Finish();
    ASSERT_EQ(area.size(), static_cast<size_t>(OrderMapSize));
    EXPECT_EQ(area.substr(0, expected.size()), expected) << compress;
    // Everything behind the table has to be zero up to the area's end, or the host would read
    // leftovers as further rows.
    EXPECT_EQ(area.find_first_not_of('\0', expected.size()), AnsiString::npos) << compress;
    ASSERT_TRUE(form->MapKM->Locate("Ident", "DATA"));
    const AnsiString stored = form->MapKM->FieldByName("ValueA")->AsString();
    // Unpacks what the table holds in memory, so the rows are checked by their content as well as
    // by their packed bytes.
    EXPECT_EQ(compress == "1" ? Inflate(stored) : stored, gridRows);
    if (compress == "1") {
      EXPECT_EQ(stored.substr(0, 2), "\x78\x01");  // zlib, level 1
    }
  }
}

TEST_F(CalcBasis, LimitsOfTheWriteBack) {
  LocalArea area(kHeader + Row("CPID", "", Text("1")));
  form->HostData(area.name);
  // This first write adds the form's own rows to the table. The measurement below needs them
  // there, since later writes update them without changing the size.
  ASSERT_TRUE(form->WriteResult());
  // Fill the table to exactly the area's size with rows of "F" (10 bytes besides the value).
  TStringStream measure;
  form->MapKM->SaveToStream(measure);
  Int64 left = OrderMapSize - measure.Size();
  std::vector<Int64> values;
  while (left > 0) {
    // 210 is the largest row possible here: 200 characters of value and the 10 bytes around it.
    Int64 row = std::min<Int64>(left, 210);
    // A rest of 1 to 9 bytes could not hold another row. With 215 left, 210 would leave 5, so this
    // row takes 205 and the last one gets 10, which is a row with an empty value.
    if (left - row > 0 && left - row < 10) row = left - 10;
    values.push_back(row - 10);
    left -= row;
  }
  ASSERT_EQ(left, 0);
  for (Int64 n : values) {
    form->MapKM->Append();
    form->MapKM->FieldByName("Ident")->SetAsString("F");
    form->MapKM->FieldByName("ValueB")->SetAsString(AnsiString(static_cast<size_t>(n), 'f'));
    form->MapKM->Post();
  }
  ASSERT_TRUE(form->WriteResult());
  const AnsiString full = area.Bytes();
  // The table fills the area to its last byte, so no zero ends it. A full area is still valid, and
  // a reader has to stop at the area's size.
  EXPECT_EQ(full.find('\0'), AnsiString::npos);
  EXPECT_EQ(full.substr(full.size() - 4), "\",\r\n");
  // One byte more is refused and the area keeps what it had.
  form->CalcFileName = "x";
  // The "x" goes into the CalcFileName value, empty until now, and makes the table one byte longer
  // than the area.
  EXPECT_FALSE(form->WriteResult());
  EXPECT_EQ(form->failures, std::vector<AnsiString>{TCalcBasisPipeClass::WriteFailureHeadline +
                                                    AnsiString("Auftragsdaten sind zu umfangreich")});
  // The size is settled before anything is copied, so the host keeps the last complete table and
  // not half of a new one.
  EXPECT_EQ(area.Bytes(), full);
  // A failing grid: the message, false, the area untouched.
  form->failures.clear();
  // With the empty name the table would fit again, which leaves the grid as the only reason for
  // the next failure.
  form->CalcFileName.clear();
  form->grid.failSave = true;
  EXPECT_FALSE(form->WriteResult());
  EXPECT_EQ(form->failures, std::vector<AnsiString>{TCalcBasisPipeClass::WriteFailureHeadline +
                                                    AnsiString(TCalcBasisPipeClass::RowsUnwritableMessage)});
  EXPECT_EQ(area.Bytes(), full);
  // Without an area.
  form->failures.clear();
  // WriteMap is called directly because only the step that copies into the area matters here, and
  // it has to report the lost map instead of writing through a null view.
  form->CloseMap();
  EXPECT_FALSE(form->WriteMap());
  EXPECT_EQ(form->failures,
            std::vector<AnsiString>{TCalcBasisPipeClass::WriteFailureHeadline + AnsiString("Map defekt.")});
}

TEST_F(CalcBasis, ClosesOtherThanTheTakeOverSay6067) {
  // mrNone is a close without any decision and counts as a cancel. Only mrOk leaves 6067 unsent,
  // as the take-over has its own way to answer the host.
  for (TModalResult result : {mrCancel, mrNone, mrOk}) {
    SetUp();
    form->SetModalResult(result);
    bool canClose = true;
    form->FormCloseQuery(form.get(), canClose);
    EXPECT_EQ(form->done6067, result == mrOk ? 0 : 1) << result;
    EXPECT_EQ(form->Cancelled, result != mrOk) << result;
  }
}

TEST_F(CalcBasis, DataFilerBlobStreams) {
  LocalArea area(kHeader + Row("A", Blob(Zlib1("Adresse")), "") + Row("B", Blob("plain"), ""));
  form->HostData(area.name);
  struct Case {
    AnsiString ident;
    bool decompress;
    AnsiString expected;
  } cases[] = {
      {"A", true, "Adresse"}, {"A", false, Zlib1("Adresse")}, {"B", true, "plain"}, {"B", false, "plain"}};
  // Asking for unpacking is harmless for a plain blob, which comes out unchanged, while a packed
  // one stays packed unless it is asked for.
  for (const Case& c : cases) {
    // BlobStream reads the current record, so the row has to be found first.
    ASSERT_TRUE(form->MapKM->Locate("Ident", c.ident));
    std::unique_ptr<TStream> s = TCalcDataFiler::BlobStream(form->MapKM, c.decompress);
    AnsiString got(static_cast<size_t>(s->Size()), '\0');
    // The stream has to arrive rewound, because the callers read from where it stands.
    EXPECT_EQ(s->Position(), 0);
    s->ReadBuffer(got.data(), static_cast<Integer>(got.size()));
    EXPECT_EQ(got, c.expected) << c.ident << c.decompress;
  }
}

TEST_F(CalcBasis, PreviewFormSettings) {
  ASSERT_NE(form->DataGridView, nullptr);
  // As its owner the form also frees the preview, so nobody else may delete it.
  EXPECT_EQ(form->DataGridView->Owner(), form.get());
  EXPECT_EQ(form->DataGridView->Parent(), form.get());
  EXPECT_EQ(form->DataGridView->Caption(), "Vorschau");
  EXPECT_EQ(form->DataGridView->BorderStyle(), bsNone);
  EXPECT_TRUE(form->DataGridView->BorderIcons().Empty());
  EXPECT_FALSE(form->DataGridView->Visible());
  EXPECT_EQ(form->Caption(), "CalcBasisPipeClass");
  EXPECT_EQ(form->MapKM->FieldCount(), 3);
  // This width is the limit behind the cut of long values and the row sizes in the limit test;
  // changing it means changing both.
  EXPECT_EQ(form->MapKM->Fields(0)->Size(), 200);
  EXPECT_EQ(form->MapKM->Fields(1)->DataType(), ftBlob);
  EXPECT_EQ(form->FlatHint1->MaxHintWidth(), 600);
}

}  // namespace
