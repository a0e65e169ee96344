// Suite texts, the receive filter and the reconnection counter of the suite connection.
// No relay runs for these tests, so every connection attempt fails at once.
#include <gtest/gtest.h>

#include <memory>

#include "hostlink/UKexonPipeConnect.h"
#include "platform/rtl/Variants.h"
#include "platform/vcl/Forms.h"

namespace {

const AnsiString kBS(1, '\x08');

TEST(SuiteText, FieldsJoinedWithDataEscaped) {
  struct Case {
    Integer kind, a2, a3, a4;
    AnsiString data, address;
    Integer wnd;
    AnsiString expected;
  } cases[] = {
      {6068, 0, 0, 0, "", "C:\\MOD\\", 1234, "6068<>0<>0<>0<><>C:\\MOD\\<>1234"},
      {6067, 0, 0, 0, "MAP1\r\n", "X\\", 0, "6067<>0<>0<>0<>MAP1\r\n<>X\\<>0"},
      {6066, -1, 7, 2147483647, "a<>b<><>c", "", -5, "6066<>-1<>7<>2147483647<>a" + kBS + "b" + kBS + kBS + "c<><>-5"},
      {6069, 0, 0, 0, "<", "", 0, "6069<>0<>0<>0<><<><>0"},
  };
  for (const Case& c : cases) {
    const AnsiString text = BuildSuiteText(c.kind, c.a2, c.a3, c.a4, c.data, c.address, c.wnd);
    EXPECT_EQ(text, c.expected);
    const std::vector<AnsiString> fields = SplitSuiteText(text);
    ASSERT_EQ(fields.size(), 7u) << text;
    EXPECT_EQ(UnescapeSuiteData(fields[4]), c.data);
    EXPECT_EQ(fields[5], c.address);
  }
  EXPECT_EQ(EscapeSuiteData("<<>>"), "<" + kBS + ">");
}

TEST(SuiteText, ClientMessageHeaderBytesAndBody) {
  TMemoryStream stream;
  WriteClientMessage(&stream, 5000, "6068<>0", 5000, 3, "PC<>USER");
  ASSERT_GT(stream.Size(), PIPE_HEADER_SIZE);
  const uint8_t expected[PIPE_HEADER_SIZE] = {0x27, 0xFE, 0x01, 0x00, 0x88, 0x13, 0x00, 0x00, 0x88, 0x13, 0x00, 0x00,
                                              0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00};
  EXPECT_EQ(0, memcmp(stream.Memory(), expected, PIPE_HEADER_SIZE));
  stream.SetPosition(PIPE_HEADER_SIZE);
  const TInternalMessage m = ReadInternalMessage(&stream);
  EXPECT_EQ(m.Id, 5000);
  ASSERT_EQ(m.Params.size(), static_cast<size_t>(PIPE_PARAM_COUNT));
  EXPECT_EQ(VarToStr(m.Params[3]), "6068<>0");
  EXPECT_EQ(VarToStr(m.Params[16]), "PC<>USER");
  for (int i : {0, 1, 2, 4, 15, 17, 19, 20}) EXPECT_EQ(VarToStr(m.Params[i]), "") << i;
}

// A suite connection that is not connected, registered as the process's one.
class SuiteConnection : public testing::Test {
 protected:
  void SetUp() override {
    connection_ = std::make_unique<TKexonPipeClientConnect>(nullptr, nullptr, TIdentity());
    KexonPipeClient = connection_.get();
    connection_->ReconnectPauseMs = 0;
  }
  void TearDown() override {
    connection_.reset();
    EXPECT_EQ(KexonPipeClient, nullptr);
  }
  // Feeds a whole pipe message as the pipe client would hand it over.
  void Deliver(Integer route, const AnsiString& text, const AnsiString& stamp, Integer tag = 0) {
    TMemoryStream stream;
    WriteClientMessage(&stream, route, text, route, tag, stamp);
    connection_->PipeMessage(nullptr, 0, &stream);
  }
  std::unique_ptr<TKexonPipeClientConnect> connection_;
};

TEST_F(SuiteConnection, OwnAddressIsUpperCaseWithTrailingBackslash) {
  struct Case {
    AnsiString in, out;
  } cases[] = {{"c:\\glas\\modul", "C:\\GLAS\\MODUL\\"}, {"C:\\Glas\\", "C:\\GLAS\\"}, {"", ""}, {"d:", "D:"}};
  for (const Case& c : cases) {
    SetOwnAddress(c.in);
    EXPECT_EQ(connection_->OwnAddress, c.out) << c.in;
  }
}

TEST_F(SuiteConnection, WithoutConnectionNothingIsSentOrSet) {
  KexonPipeClient = nullptr;
  SetOwnAddress("c:\\x");
  EXPECT_EQ(connection_->OwnAddress, "");
  EXPECT_FALSE(SendSuiteMessage(6068, 0, 0, 0, "", 1, 0));
  // With the object but no relay the send fails too, and nothing is queued.
  KexonPipeClient = connection_.get();
  EXPECT_FALSE(SendSuiteMessage(6068, 0, 0, 0, "", 1, 0));
  EXPECT_EQ(connection_->Client()->WriteCount(), 0);
}

TEST_F(SuiteConnection, ReceiveFilter) {
  connection_->OwnAddress = "C:\\MOD\\";
  const AnsiString own = SenderStamp();
  struct Seen {
    Integer kind, a2, a3, a4;
    AnsiString data;
    Integer wnd, tag;
  };
  struct Case {
    const char* name;
    Integer route;
    AnsiString text, stamp;
    bool delivered;
    Seen expected;
  } cases[] = {
      {"own stamp, seven fields", 5000, "6066<>1<>2<>3<>MAP" + kBS + "X<>C:\\MOD\\<>77", own, true,
       {6066, 1, 2, 3, "MAP" + kBS + "X", 77, 4}},
      {"empty stamp passes", 5000, "6066<>0<>0<>0<>D<>C:\\MOD\\<>5", "", true, {6066, 0, 0, 0, "D", 5, 4}},
      {"six fields give host window 0", 5000, "6066<>0<>0<>0<>D<>C:\\MOD\\", own, true, {6066, 0, 0, 0, "D", 0, 4}},
      {"kinds and numbers that are not numbers count 0", 5000, "x<>y<>3<>z<>D<>C:\\MOD\\<>w", own, true,
       {0, 0, 3, 0, "D", 0, 4}},
      {"foreign stamp", 5000, "6066<>0<>0<>0<>D<>C:\\MOD\\<>5", own + "X", false, {}},
      {"address in another letter case", 5000, "6066<>0<>0<>0<>D<>c:\\mod\\<>5", own, false, {}},
      {"another address", 5000, "6066<>0<>0<>0<>D<>C:\\OTHER\\<>5", own, false, {}},
      {"five fields", 5000, "6066<>0<>0<>0<>D", own, false, {}},
      {"route below the suite", 4999, "6066<>0<>0<>0<>D<>C:\\MOD\\<>5", own, false, {}},
  };
  for (const Case& c : cases) {
    std::vector<Seen> seen;
    int others = 0;
    connection_->OnSuiteMessage = [&](Integer k, Integer a2, Integer a3, Integer a4, const AnsiString& d, Integer w,
                                      Integer t) { seen.push_back({k, a2, a3, a4, d, w, t}); };
    connection_->OnOtherMessage = [&](const TPipeMessageHeader&, TClientBackData*, Integer, const AnsiString&,
                                      const AnsiString&, TStream*) { ++others; };
    Deliver(c.route, c.text, c.stamp, 4);
    EXPECT_EQ(others, c.route < 5000 ? 1 : 0) << c.name;
    ASSERT_EQ(seen.size(), c.delivered ? 1u : 0u) << c.name;
    if (!c.delivered) continue;
    const Seen& s = seen[0];
    EXPECT_EQ(s.kind, c.expected.kind) << c.name;
    EXPECT_EQ(s.a2, c.expected.a2) << c.name;
    EXPECT_EQ(s.a3, c.expected.a3) << c.name;
    EXPECT_EQ(s.a4, c.expected.a4) << c.name;
    EXPECT_EQ(s.data, c.expected.data) << c.name;
    EXPECT_EQ(s.wnd, c.expected.wnd) << c.name;
    EXPECT_EQ(s.tag, c.expected.tag) << c.name;
  }
}

TEST_F(SuiteConnection, TextSeenAndMessageCallbacksAroundTheAddressTest) {
  connection_->OwnAddress = "C:\\MOD\\";
  std::vector<AnsiString> calls;
  connection_->OnSuiteTextSeen = [&](Integer k, const AnsiString& d, const AnsiString& a) {
    calls.push_back("seen " + IntToStr(k) + " " + d + " " + a);
  };
  connection_->OnSuiteMessageText = [&](Integer k, const AnsiString& a2, Integer, Integer, const AnsiString&, Integer,
                                        Integer) { calls.push_back("text " + IntToStr(k) + " " + a2); };
  connection_->OnMessage = [&](const TPipeMessageHeader& h, TClientBackData* p, Integer, const AnsiString&,
                               const AnsiString&, TStream*) {
    calls.push_back("message " + IntToStr(h.Route) + (p ? " params" : ""));
  };
  Deliver(5000, "6068<>abc<>0<>0<>D<>C:\\OTHER\\<>1", "");
  Deliver(5000, "6066<>abc<>0<>0<>E<>C:\\MOD\\<>1", "");
  const std::vector<AnsiString> expected = {"seen 6068 D C:\\OTHER\\", "seen 6066 E C:\\MOD\\", "text 6066 abc",
                                            "message 5000 params"};
  EXPECT_EQ(calls, expected);
}

TEST_F(SuiteConnection, BodiesThatAreNotMessagesReachNoSuiteHandler) {
  int suite = 0;
  int received = 0;
  connection_->OwnAddress = "";
  connection_->OnSuiteMessage = [&](Integer, Integer, Integer, Integer, const AnsiString&, Integer, Integer) { ++suite; };
  connection_->OnMessage = [&](const TPipeMessageHeader&, TClientBackData* p, Integer, const AnsiString&,
                               const AnsiString&, TStream* s) { received += (p == nullptr && s != nullptr) ? 1 : 100; };
  for (Integer bodyKind : {0, 2}) {
    TMemoryStream stream;
    TPipeMessageHeader header;
    InitPipeHeader(5000, 5000, 0, 0, bodyKind, header);
    WritePipeHeader(&stream, header);
    const AnsiString raw = "6066<>0<>0<>0<>D<><>0";
    stream.WriteBuffer(raw.data(), static_cast<Integer>(raw.size()));
    connection_->PipeMessage(nullptr, 0, &stream);
  }
  // A header with a wrong magic is dropped.
  TMemoryStream bad;
  WriteClientMessage(&bad, 5000, "6066<>0<>0<>0<>D<><>0", 5000, 0, "");
  static_cast<uint8_t*>(bad.Memory())[0] ^= 0xFF;
  connection_->PipeMessage(nullptr, 0, &bad);
  EXPECT_EQ(suite, 0);
  EXPECT_EQ(received, 1);  // only body kind 2, handed over as the raw stream
}

TEST_F(SuiteConnection, ReconnectionCounterAndTheOneMessage) {
  std::vector<AnsiString> shown;
  ShowMessageProc = [&](const AnsiString& m) { shown.push_back(m); };
  struct Step {
    Integer error;
    Integer triesAfter;
    size_t shownAfter;
  };
  std::vector<Step> steps = {{232, 0, 0}, {5, 0, 0}};
  for (Integer i = 1; i <= 20; ++i) steps.push_back({109, i, 0});
  steps.push_back({232, 21, 1});  // the 21st error of any code shows the message
  steps.push_back({109, 21, 1});  // the 22nd shows nothing
  steps.push_back({232, 21, 1});
  for (size_t i = 0; i < steps.size(); ++i) {
    connection_->PipeError(nullptr, 0, pcWorker, steps[i].error);
    EXPECT_EQ(connection_->ReconnectTries(), steps[i].triesAfter) << "step " << i;
    EXPECT_EQ(shown.size(), steps[i].shownAfter) << "step " << i;
  }
  ShowMessageProc = nullptr;
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0], "Die internerne Kommunikation wurde unterbrochen.\r\nDas Programm \"pipesrv.exe\" wird "
                      "anscheinend durch Ihr System an der Ausführung gehindert.");
}

}  // namespace
