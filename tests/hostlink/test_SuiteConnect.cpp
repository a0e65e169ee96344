// Suite texts, the receive filter and the reconnection counter of the suite connection.
// No relay runs for most of these tests, so every connection attempt fails at once; the
// last one starts relays of its own on the suite's pipe name.
#include <gtest/gtest.h>

#include <memory>

#include "core/UProcessTools.h"
#include "core/Ustrutils.h"
#include "hostlink/UCustomCalc.h"
#include "hostlink/UKexonPipeConnect.h"
#include "platform/rtl/Variants.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Graphics.h"
#include "platform/win/Process.h"
#include "platform/vcl/VclTestSupport.h"

namespace {

// Takes the place of "<>" inside data. It is a constant of its own because a hex escape swallows
// the hex digits after it: "\x08b" would be one character and not two.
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
    // The fields are kind, three numbers, data, address and window number. Only the data is
    // escaped, so an address must not contain "<>" itself.
    const AnsiString text = BuildSuiteText(c.kind, c.a2, c.a3, c.a4, c.data, c.address, c.wnd);
    EXPECT_EQ(text, c.expected);
    const std::vector<AnsiString> fields = SplitSuiteText(text);
    // The count stays 7 even when the data holds separators. For the data "<" the text contains
    // "<<><>"; splitting from the left takes the first "<>" it meets and still gives "<" and an
    // empty address.
    ASSERT_EQ(fields.size(), 7u) << text;
    EXPECT_EQ(UnescapeSuiteData(fields[4]), c.data);
    EXPECT_EQ(fields[5], c.address);
  }
  // Only the inner pair is replaced. The outer "<" and ">" do not form a new separator, because
  // the character 8 stands between them.
  EXPECT_EQ(EscapeSuiteData("<<>>"), "<" + kBS + ">");
}

TEST(SuiteText, ClientMessageHeaderBytesAndBody) {
  TMemoryStream stream;
  WriteClientMessage(&stream, 5000, "6068<>0", 5000, 3, "PC<>USER");
  ASSERT_GT(stream.Size(), PIPE_HEADER_SIZE);
  // Little-endian numbers: 27 FE 01 00 is the magic 130599, 88 13 00 00 is 5000 for both kind and
  // route, then come the tag 3, a zero and body kind 1.
  const uint8_t expected[PIPE_HEADER_SIZE] = {0x27, 0xFE, 0x01, 0x00, 0x88, 0x13, 0x00, 0x00, 0x88, 0x13, 0x00, 0x00,
                                              0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00};
  EXPECT_EQ(0, memcmp(stream.Memory(), expected, PIPE_HEADER_SIZE));
  // Skips the header, since ReadInternalMessage expects to stand at the body.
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
    // Functions such as SendSuiteMessage and SetOwnAddress work through this global pointer, so
    // the fixture sets it for them.
    KexonPipeClient = connection_.get();
    // Reconnection attempts fail in these tests, and a pause between them would only make the
    // tests slow.
    connection_->ReconnectPauseMs = 0;
  }
  void TearDown() override {
    connection_.reset();
    // The destructor clears the global pointer, so no test leaves one to a deleted connection
    // behind.
    EXPECT_EQ(KexonPipeClient, nullptr);
  }
  // Feeds a whole pipe message as the pipe client would hand it over.
  void Deliver(Integer route, const AnsiString& text, const AnsiString& stamp, Integer tag = 0) {
    TMemoryStream stream;
    // The route is passed twice, so kind and route are equal in each message delivered here.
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
    // A bare drive such as "d:" and the empty text get no backslash. The exact form matters,
    // because the receive filter compares addresses letter by letter.
    SetOwnAddress(c.in);
    EXPECT_EQ(connection_->OwnAddress, c.out) << c.in;
  }
}

TEST_F(SuiteConnection, WithoutConnectionNothingIsSentOrSet) {
  // The object still exists, but the functions see no connection: the address is not stored and
  // the send returns false.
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
  // Taken from the running process, so the test does not depend on the computer or user name.
  const AnsiString own = SenderStamp();
  struct Seen {
    // The data is compared as it arrives. The connection hands character 8 on unchanged, and the
    // base form turns it back later in HostMessage.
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
    // Fresh for each case, and the callbacks that refer to it are set again below, before the
    // message is delivered.
    std::vector<Seen> seen;
    int others = 0;
    connection_->OnSuiteMessage = [&](Integer k, Integer a2, Integer a3, Integer a4, const AnsiString& d, Integer w,
                                      Integer t) { seen.push_back({k, a2, a3, a4, d, w, t}); };
    connection_->OnOtherMessage = [&](const TPipeMessageHeader&, TClientBackData*, Integer, const AnsiString&,
                                      const AnsiString&, TStream*) { ++others; };
    // The tag 4 comes from the header and not from the text, and must reach the handler together
    // with the fields.
    Deliver(c.route, c.text, c.stamp, 4);
    // Only a route below 5000 goes to OnOtherMessage. A suite message stopped by the filter is
    // dropped and does not turn up there instead.
    EXPECT_EQ(others, c.route < 5000 ? 1 : 0) << c.name;
    ASSERT_EQ(seen.size(), c.delivered ? 1u : 0u) << c.name;
    // Without this, the line below would read the first entry of an empty vector.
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
  // Called before the address is tested, so it also reports texts meant for other modules.
  connection_->OnSuiteTextSeen = [&](Integer k, const AnsiString& d, const AnsiString& a) {
    calls.push_back("seen " + IntToStr(k) + " " + d + " " + a);
  };
  // Gets the second field as text. "abc" arrives here as it was sent, where the callback with
  // numbers would see 0.
  connection_->OnSuiteMessageText = [&](Integer k, const AnsiString& a2, Integer, Integer, const AnsiString&, Integer,
                                        Integer) { calls.push_back("text " + IntToStr(k) + " " + a2); };
  connection_->OnMessage = [&](const TPipeMessageHeader& h, TClientBackData* p, Integer, const AnsiString&,
                               const AnsiString&, TStream*) {
    calls.push_back("message " + IntToStr(h.Route) + (p ? " params" : ""));
  };
  Deliver(5000, "6068<>abc<>0<>0<>D<>C:\\OTHER\\<>1", "");
  Deliver(5000, "6066<>abc<>0<>0<>E<>C:\\MOD\\<>1", "");
  // The first message has another address and causes only the "seen" call. The second passes the
  // filter and runs through all three callbacks in this order.
  const std::vector<AnsiString> expected = {"seen 6068 D C:\\OTHER\\", "seen 6066 E C:\\MOD\\", "text 6066 abc",
                                            "message 5000 params"};
  EXPECT_EQ(calls, expected);
}

TEST_F(SuiteConnection, BodiesThatAreNotMessagesReachNoSuiteHandler) {
  int suite = 0;
  int received = 0;
  // The raw text below carries an empty address. With an empty own address it would pass the
  // filter if anything took it for a suite text.
  connection_->OwnAddress = "";
  connection_->OnSuiteMessage = [&](Integer, Integer, Integer, Integer, const AnsiString&, Integer, Integer) { ++suite; };
  // Adds 1 for the expected form, no Params but a stream, and 100 for any other. A sum of 1 thus
  // means exactly one call of the right kind.
  connection_->OnMessage = [&](const TPipeMessageHeader&, TClientBackData* p, Integer, const AnsiString&,
                               const AnsiString&, TStream* s) { received += (p == nullptr && s != nullptr) ? 1 : 100; };
  for (Integer bodyKind : {0, 2}) {
    TMemoryStream stream;
    TPipeMessageHeader header;
    InitPipeHeader(5000, 5000, 0, 0, bodyKind, header);
    WritePipeHeader(&stream, header);
    const AnsiString raw = "6066<>0<>0<>0<>D<><>0";
    stream.WriteBuffer(raw.data(), static_cast<Integer>(raw.size()));
    // The position is at the end after the writes, so PipeMessage has to find the start of the
    // message by itself.
    connection_->PipeMessage(nullptr, 0, &stream);
  }
  // A header with a wrong magic is dropped.
  TMemoryStream bad;
  WriteClientMessage(&bad, 5000, "6066<>0<>0<>0<>D<><>0", 5000, 0, "");
  // Turns the first byte 0x27 into 0xD8, which spoils the magic and leaves the rest of the message
  // intact.
  static_cast<uint8_t*>(bad.Memory())[0] ^= 0xFF;
  connection_->PipeMessage(nullptr, 0, &bad);
  EXPECT_EQ(suite, 0);
  EXPECT_EQ(received, 1);  // only body kind 2, handed over as the raw stream
}

TEST_F(SuiteConnection, FirstListenerOfTheRouteGetsTheMessageAfterTheOwnerCallback) {
  std::vector<AnsiString> calls;
  auto listener = [&](const char* name) {
    return [&calls, name](const TPipeMessageHeader& h, TClientBackData* p, Integer, const AnsiString&,
                          const AnsiString&, TStream*) {
      calls.push_back(AnsiString(name) + " " + IntToStr(h.Route) + (p ? " " + VarToStr(p->Params[3]) : ""));
    };
  };
  connection_->AddListener(4000, listener("a"));
  // An empty handler still counts as the listener of its route, so it keeps "b" from being called.
  connection_->AddListener(4001, nullptr);
  connection_->AddListener(4001, listener("b"));
  connection_->AddListener(4000, listener("c"));
  connection_->OnOtherMessage = listener("other");
  for (Integer route : {4000, 4001, 4002}) Deliver(route, "T" + IntToStr(route), "");
  // Route 4001: its first listener has no handler, so nobody after it is called either.
  const std::vector<AnsiString> expected = {"other 4000 T4000", "a 4000 T4000", "other 4001 T4001",
                                            "other 4002 T4002"};
  EXPECT_EQ(calls, expected);
  // Removes the listeners only; OnOtherMessage stays set and still gets the next message.
  connection_->ClearListeners();
  calls.clear();
  Deliver(4000, "X", "");
  EXPECT_EQ(calls, std::vector<AnsiString>{"other 4000 X"});
}

TEST_F(SuiteConnection, ReconnectionCounterAndTheOneMessage) {
  std::vector<AnsiString> shown;
  ShowMessageProc = [&](const AnsiString& m) { shown.push_back(m); };
  struct Step {
    Integer error;
    Integer triesAfter;
    size_t shownAfter;
  };
  // Before the limit is reached, errors 232 and 5 leave the counter alone.
  std::vector<Step> steps = {{232, 0, 0}, {5, 0, 0}};
  // Only error 109 counts here, one step for each, and 20 of them pass without a message.
  for (Integer i = 1; i <= 20; ++i) steps.push_back({109, i, 0});
  steps.push_back({232, 21, 1});  // the 21st error of any code shows the message
  steps.push_back({109, 21, 1});  // the 22nd shows nothing
  steps.push_back({232, 21, 1});
  for (size_t i = 0; i < steps.size(); ++i) {
    // Calls the handler directly, as the pipe client would on a failure. With no relay running,
    // the reconnection it may try does not succeed and the counter is not set back.
    connection_->PipeError(nullptr, 0, pcWorker, steps[i].error);
    EXPECT_EQ(connection_->ReconnectTries(), steps[i].triesAfter) << "step " << i;
    EXPECT_EQ(shown.size(), steps[i].shownAfter) << "step " << i;
  }
  // The callback refers to the local vector, so it is removed before an assertion can end the
  // test.
  ShowMessageProc = nullptr;
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0], "Die internerne Kommunikation wurde unterbrochen.\r\nDas Programm \"pipesrv.exe\" wird "
                      "anscheinend durch Ihr System an der Ausführung gehindert.");
}

// A relay on the suite's pipe name, started and ended by the test.
class SuiteRelay {
 public:
  SuiteRelay() {
    TProcessStartOptions options;
    options.ShowWindow = SW_HIDE;
    started_ = process_.Start(GLAS_PIPESRV_PATH, {"--idle", "30"}, options);
  }
  ~SuiteRelay() { Kill(); }
  bool Started() const { return started_; }
  // May be called by the test and again by the destructor; the check at the top makes the second
  // call do nothing.
  void Kill() {
    if (!process_.Started()) return;
    process_.Terminate(9);
    // Ending a process takes effect after the call returns. Waiting up to 5 seconds lets it
    // disappear, and its pipe with it, before the handle is closed.
    process_.WaitFor(5000);
    process_.Close();
  }

 private:
  TChildProcess process_;
  bool started_ = false;
};

// Waits, without handling any window message, until a relay serves the suite's pipe.
bool WaitForSuitePipe(Cardinal ms) {
  const ULONGLONG start = GetTickCount64();
  // Succeeds only when an instance of the pipe is free to take a client. If no such pipe exists
  // yet the call returns at once, ignoring its 50 ms, and the Sleep below keeps the loop from
  // spinning.
  while (!WaitNamedPipeW(L"\\\\.\\pipe\\KexonPipeServer001", 50)) {
    if (GetTickCount64() - start > ms) return false;
    Sleep(20);
  }
  return true;
}

TEST(SuiteSend, SendTextReachesTheHostAsTheSuiteText) {
  SuiteRelay relay;
  ASSERT_TRUE(relay.Started());
  ASSERT_TRUE(WaitForSuitePipe(10000));
  TKexonPipeClientConnect connection(nullptr, nullptr, TIdentity());
  ASSERT_TRUE(connection.Client()->Connected());
  struct Seen {
    TPipeMessageHeader header;
    std::vector<AnsiString> params;
  };
  std::vector<Seen> seen;
  // A plain pipe client plays the host, so the messages are seen as they come from the pipe,
  // without the suite's own filter.
  TPipeClient host(nullptr);
  host.OnPipeMessage = [&](TObject*, Cardinal, TStream* stream) {
    Seen s;
    ReadPipeHeader(stream, s.header);
    const TInternalMessage message = ReadInternalMessage(stream);
    for (const Variant& v : message.Params) s.params.push_back(VarToStr(v));
    seen.push_back(s);
  };
  ASSERT_TRUE(host.Connect());
  struct Case {
    AnsiString address;
    Integer kind, a2, a3, a4;
    AnsiString data;
    Integer wnd, tag;
    AnsiString text;
  } cases[] = {
      {"c:\\mod", 6068, 0, 0, 0, "", 1234, 0, "6068<>0<>0<>0<><>C:\\MOD\\<>1234"},
      {"c:\\mod", 6067, 0, 0, 0, "MAP7\r\n", 1234, 0, "6067<>0<>0<>0<>MAP7\r\n<>C:\\MOD\\<>1234"},
      {"D:\\Glas\\", 6069, -4, 5, 6, "a<>b<>", 0, 11, "6069<>-4<>5<>6<>a" + kBS + "b" + kBS + "<>D:\\GLAS\\<>0"},
  };
  for (const Case& c : cases) {
    // Brings the address into the same form as SetOwnAddress does: "c:\mod" becomes "C:\MOD\".
    connection.OwnAddress = UpperCase(AddTrailingBackslash(c.address));
    EXPECT_TRUE(connection.SendText(c.kind, c.a2, c.a3, c.a4, c.data, c.wnd, c.tag));
  }
  // Received messages are handed over through the window messages of this thread, so the wait has
  // to pump them; a plain Sleep would see nothing arrive.
  const ULONGLONG start = GetTickCount64();
  while (seen.size() < std::size(cases) && GetTickCount64() - start < 10000) PumpMessagesFor(20);
  ASSERT_EQ(seen.size(), std::size(cases));
  const AnsiString stamp = SenderStamp();
  // The stamp contains the separator itself. This does no harm to the suite text, because the
  // stamp travels in Params[16] and not among the seven fields.
  EXPECT_NE(stamp.find("<>"), AnsiString::npos);
  for (size_t i = 0; i < seen.size(); ++i) {
    const Seen& s = seen[i];
    EXPECT_EQ(s.header.Magic, PIPE_HEADER_MAGIC);
    EXPECT_EQ(s.header.Kind, PIPEMSG_SUITE);
    EXPECT_EQ(s.header.Route, PIPEMSG_SUITE);
    EXPECT_EQ(s.header.Tag, cases[i].tag);
    EXPECT_EQ(s.header.BodyKind, PIPE_BODY_MESSAGE);
    ASSERT_EQ(s.params.size(), static_cast<size_t>(PIPE_PARAM_COUNT));
    EXPECT_EQ(s.params[3], cases[i].text) << i;
    EXPECT_EQ(s.params[16], stamp);
    for (int p : {0, 1, 2, 4, 15, 17, 19, 20}) EXPECT_EQ(s.params[p], "") << i << " " << p;
    // What the host answers with the same text passes the module's receive filter.
    std::vector<AnsiString> fields = SplitSuiteText(s.params[3]);
    ASSERT_EQ(fields.size(), 7u);
    EXPECT_EQ(UnescapeSuiteData(fields[4]), cases[i].data);
  }
}

TEST(SuiteDrain, DrainSendsWhatIsQueuedAndEndsWhenThePipeIsGone) {
  SuiteRelay relay;
  ASSERT_TRUE(relay.Started());
  ASSERT_TRUE(WaitForSuitePipe(10000));
  TKexonPipeClientConnect connection(nullptr, nullptr, TIdentity());
  ASSERT_TRUE(connection.Client()->Connected());
  int received = 0;
  TPipeClient host(nullptr);
  host.OnPipeMessage = [&](TObject*, Cardinal, TStream*) { ++received; };
  ASSERT_TRUE(host.Connect());

  // The worker takes every buffer through the main thread, which only the drain serves here.
  for (Integer i = 0; i < 5; ++i) connection.SendText(6068, i, 0, 0, "", 1, 0);
  // No window message has been handled since the sends, so all five buffers must still be in the
  // queue.
  EXPECT_EQ(connection.Client()->WriteCount(), 5);
  ULONGLONG start = GetTickCount64();
  connection.DrainWriteQueue();
  EXPECT_EQ(connection.Client()->WriteCount(), 0);
  EXPECT_LT(GetTickCount64() - start, 3000u);
  // The drain covers the sending side only; the host's copies still have to come through the relay
  // and the message loop.
  start = GetTickCount64();
  while (received < 5 && GetTickCount64() - start < 5000) PumpMessagesFor(20);
  EXPECT_EQ(received, 5);

  // With the relay gone the queue never empties; the drain ends once the loss is known.
  relay.Kill();
  // Time for the worker to notice the break. Sleep handles no window messages, so the main thread
  // has not heard of it and the client still counts as connected.
  Sleep(300);
  ASSERT_TRUE(connection.Client()->Connected());
  for (Integer i = 0; i < 3; ++i) connection.SendText(6068, i, 0, 0, "", 1, 0);
  start = GetTickCount64();
  connection.DrainWriteQueue();
  // Staying below the timeout shows that the drain ended because it learned of the loss, not
  // because its time ran out.
  EXPECT_LT(GetTickCount64() - start, static_cast<ULONGLONG>(TPipeClientConnect::DrainTimeoutMs));
  EXPECT_FALSE(connection.Client()->Connected());
  // The unsent messages are kept in the queue, so that a later connection could still send them.
  EXPECT_EQ(connection.Client()->WriteCount(), 3);
}

TEST(SuiteReconnect, MessagesQueuedAcrossABreakGoOutThroughTheNextRelay) {
  std::vector<AnsiString> shown;
  ShowMessageProc = [&](const AnsiString& m) { shown.push_back(m); };
  auto first = std::make_unique<SuiteRelay>();
  ASSERT_TRUE(first->Started());
  ASSERT_TRUE(WaitForSuitePipe(10000));

  // Made while the first relay runs. Nothing pumps messages until the second relay and the host
  // are ready, which fixes the order of events.
  TKexonPipeClientConnect connection(nullptr, nullptr, TIdentity());
  ASSERT_TRUE(connection.Client()->Connected());
  connection.OwnAddress = "C:\\MOD\\";

  // The relay goes away. Until the main thread hears of it the client still counts as
  // connected, so these sends queue up instead of being dropped.
  first->Kill();
  Sleep(300);
  ASSERT_TRUE(connection.Client()->Connected());
  for (Integer i = 1; i <= 3; ++i) EXPECT_TRUE(connection.SendText(6068, i, 0, 0, "", 99, 0));
  EXPECT_EQ(connection.Client()->WriteCount(), 3);

  // A new relay and a host listening on it, both ready before the break is handled.
  SuiteRelay second;
  ASSERT_TRUE(second.Started());
  ASSERT_TRUE(WaitForSuitePipe(10000));
  TPipeClient host(nullptr);
  std::vector<AnsiString> received;
  host.OnPipeMessage = [&](TObject*, Cardinal, TStream* stream) {
    TPipeMessageHeader header;
    ReadPipeHeader(stream, header);
    const TInternalMessage message = ReadInternalMessage(stream);
    received.push_back(VarToStr(message.Params[3]));
  };
  ASSERT_TRUE(host.Connect());

  const ULONGLONG start = GetTickCount64();
  while (received.size() < 3 && GetTickCount64() - start < 10000) PumpMessagesFor(20);
  ShowMessageProc = nullptr;
  EXPECT_TRUE(connection.Client()->Connected());
  // One attempt is enough, because the second relay was already serving the pipe when the break
  // was handled.
  EXPECT_EQ(connection.ReconnectTries(), 1);
  EXPECT_TRUE(shown.empty());
  const std::vector<AnsiString> expected = {"6068<>1<>0<>0<><>C:\\MOD\\<>99", "6068<>2<>0<>0<><>C:\\MOD\\<>99",
                                            "6068<>3<>0<>0<><>C:\\MOD\\<>99"};
  // Compares order as well as content: messages queued during the break must go out in the order
  // they were sent, each once.
  EXPECT_EQ(received, expected);
  // Nothing may stay behind, or a later break would send it a second time.
  EXPECT_EQ(connection.Client()->WriteCount(), 0);
}

// The base form without a relay: the command line, the host-data handler and the close.
class CalcForm : public TCustomCalc {
 public:
  using TCustomCalc::TCustomCalc;
  // Records mode and lines before the base class acts on them. The list's Text ends each line with
  // a line break, so a single "KARTE" is recorded as "5:KARTE\r\n".
  void ProcessHostData(Integer Mode) override {
    calls.push_back(IntToStr(Mode) + ":" + HostDataList->Text());
    TCustomCalc::ProcessHostData(Mode);
  }
  // Counts the tick and still lets the base class do its work, so the form behaves as it would
  // without the test.
  void TimerPipeTimer(TObject* Sender) override {
    ++ticks;
    TCustomCalc::TimerPipeTimer(Sender);
  }
  std::vector<AnsiString> calls;
  int ticks = 0;
};

class CustomCalcForm : public testing::Test {
 protected:
  // Runs once for all tests of the fixture. The tear-down goes through the same units in the
  // reverse order, so a unit ends before those started ahead of it.
  static void SetUpTestSuite() {
    graphics::Initialize();
    controls::Initialize();
    forms::Initialize();
    extctrls::Initialize();
  }
  static void TearDownTestSuite() {
    extctrls::Finalize();
    forms::Finalize();
    controls::Finalize();
    graphics::Finalize();
  }
};

// A window of the host's main-window class, as the host would have one.
class HostWindow {
 public:
  HostWindow() {
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"T_KEXON_Mainform";
    RegisterClassW(&wc);
    // Created without WS_VISIBLE, so it never shows. The form only has to find it by its class
    // name.
    wnd_ = CreateWindowExW(0, L"T_KEXON_Mainform", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, wc.hInstance,
                           nullptr);
  }
  ~HostWindow() {
    // The window has to go first, since Windows does not unregister a class that still has
    // windows.
    DestroyWindow(wnd_);
    UnregisterClassW(L"T_KEXON_Mainform", GetModuleHandleW(nullptr));
  }
  // Window handles carry only 32 significant bits even in 64-bit programs, so the cast to Integer
  // loses nothing.
  Integer Number() const { return static_cast<Integer>(reinterpret_cast<intptr_t>(wnd_)); }

 private:
  HWND wnd_;
};

TEST_F(CustomCalcForm, EmptyCommandLineLooksTheHostUpAndRunsWithoutALink) {
  // The test program gets no arguments: host window by class, mode 2, no address, no monitor.
  for (bool withHost : {true, false}) {
    // Must exist before the form, which looks for the host while it is being created. The round
    // without it expects 0, so no other window of this class may be open.
    std::unique_ptr<HostWindow> host(withHost ? new HostWindow() : nullptr);
    std::unique_ptr<CalcForm> form(NewForm<CalcForm>(nullptr));
    EXPECT_EQ(form->HostWnd, withHost ? host->Number() : 0) << withHost;
    EXPECT_NE(form->HostWnd == 0, withHost);
    EXPECT_EQ(form->HostMode, 2);
    EXPECT_EQ(form->AddressParam, "");
    EXPECT_EQ(form->MonitorIndex, -1);
    ASSERT_NE(form->HostDataList, nullptr);
    EXPECT_TRUE(form->TimerPipe->Enabled());
    EXPECT_EQ(form->TimerPipe->Interval(), 1000u);
    // No relay and none beside the program: the connection is gone and sends are dropped.
    EXPECT_EQ(KexonPipeClient, nullptr);
    // Sending without a link returns false and raises nothing, so the heartbeat can go on ticking.
    EXPECT_FALSE(SendSuiteMessage(SUITEMSG_ALIVE, 0, 0, 0, "", form->HostWnd, 0));
  }
}

TEST_F(CustomCalcForm, HostMessageTakesOnlyHostDataOfItsOwnHostWindow) {
  std::unique_ptr<CalcForm> form(NewForm<CalcForm>(nullptr));
  // Set by hand to tell the form's own host, 77, from the foreign window 78 in the cases.
  form->HostWnd = 77;
  form->HostMode = 5;
  struct Case {
    const char* name;
    Integer kind, wnd;
    AnsiString data;
    std::vector<AnsiString> calls;
    Integer lines;
  } cases[] = {
      {"another kind", SUITEMSG_DATA, 77, "X", {}, 0},
      {"another host window", SUITEMSG_HOSTDATA, 78, "X", {}, 0},
      {"two lines, character 8 turned back", SUITEMSG_HOSTDATA, 77, "MAP" + kBS + "1\r\nScreen=0",
       {"5:MAP<>1\r\nScreen=0\r\n"}, 2},
      {"one line", SUITEMSG_HOSTDATA, 77, "KARTE", {"5:KARTE\r\n"}, 1},
  };
  for (const Case& c : cases) {
    form->calls.clear();
    // Emptied before each case, so that a rejected message must leave the list at 0 lines and not
    // at the count of the case before.
    form->HostDataList->Clear();
    form->HostMessage(c.kind, 1, 2, 3, c.data, c.wnd, 9);
    EXPECT_EQ(form->calls, c.calls) << c.name;
    EXPECT_EQ(form->HostDataList->Count(), c.lines) << c.name;
  }
}

TEST_F(CustomCalcForm, ScreenValueOfTheHostDataMovesTheFormToThatMonitor) {
  // Two monitors side by side; the form starts on the first.
  vcltest::InstallMonitors({vcltest::MakeMonitor(0, TRect{0, 0, 1600, 1000}, 0, true),
                            vcltest::MakeMonitor(1, TRect{1600, 0, 3200, 1000}, 0, false)});
  std::unique_ptr<CalcForm> form(NewForm<CalcForm>(nullptr));
  form->HostWnd = 5;
  struct Case {
    const char* name;
    Integer monitorIndex;
    AnsiString data;
    // For the first case 1600 + (1600 - 400) / 2 = 2200: the second monitor starts at 1600, and a
    // form 400 wide is centred on its 1600 pixels. The others expect the starting position 100.
    int left;
  } cases[] = {
      {"monitor 1 asked, none preferred: centred on monitor 1", -1, "MAP\r\nScreen=1", 1600 + (1600 - 400) / 2},
      {"monitor 1 asked and already preferred", 1, "Screen=1", 100},
      {"monitor 0 is never asked for", -1, "Screen=0", 100},
      {"beyond the monitors: nothing, no error", -1, "Screen=7", 100},
      {"not a number", -1, "Screen=eins", 100},
      {"no Screen line", -1, "MAP", 100},
  };
  for (const Case& c : cases) {
    form->SetPosition(poScreenCenter);
    // Puts the form back on the first monitor, since an earlier case may have moved it.
    form->SetBounds(100, 100, 400, 200);
    form->MonitorIndex = c.monitorIndex;
    form->HostMessage(SUITEMSG_HOSTDATA, 0, 0, 0, c.data, 5, 0);
    EXPECT_EQ(form->calls.size(), 1u) << c.name;
    form->calls.clear();
    EXPECT_EQ(form->Left(), c.left) << c.name;
  }
  // The form is destroyed while the test monitors are still installed, before the real ones
  // return.
  form.reset();
  vcltest::RestoreMonitors();
}

TEST_F(CustomCalcForm, HeartbeatTicksFromCreationUntilTheClose) {
  std::unique_ptr<CalcForm> form(NewForm<CalcForm>(nullptr));
  form->SetCaption("Modul");
  // With an interval of 1000 ms this holds one tick. Two are allowed below because the timer has
  // been running since the form was created.
  PumpMessagesFor(1300);
  EXPECT_GE(form->ticks, 1);
  EXPECT_LE(form->ticks, 2);
  const ULONGLONG start = GetTickCount64();
  // Closing stops the timer at once, and the second wait of 1300 ms, longer than one interval,
  // proves that no tick follows.
  EXPECT_TRUE(form->CloseQuery());
  // Without a link there is nothing to wait for.
  EXPECT_LT(GetTickCount64() - start, 1000u);
  EXPECT_FALSE(form->TimerPipe->Enabled());
  EXPECT_EQ(form->Caption(), "Modul");
  const int ticks = form->ticks;
  PumpMessagesFor(1300);
  EXPECT_EQ(form->ticks, ticks);
}

// A host-data handler that raises: the exception leaves the pipe client's hidden window
// for the application's handler, like any other handler's, and the link carries on.
class FailingCalcForm : public CalcForm {
 public:
  using CalcForm::CalcForm;
  void ProcessHostData(Integer Mode) override {
    // Comes first so that the call is recorded before the exception leaves the method; the count
    // at the end of the test needs this.
    CalcForm::ProcessHostData(Mode);
    throw Exception("Hostdaten unlesbar: " + HostDataList->Strings(0));
  }
};

TEST_F(CustomCalcForm, AnExceptionOfTheHostDataHandlerReachesTheApplication) {
  SuiteRelay relay;
  ASSERT_TRUE(relay.Started());
  // The relay has to serve the pipe before the form is created, because the form sets up its link
  // during creation.
  ASSERT_TRUE(WaitForSuitePipe(10000));
  std::unique_ptr<FailingCalcForm> form(NewForm<FailingCalcForm>(nullptr));
  ASSERT_NE(KexonPipeClient, nullptr);
  ASSERT_TRUE(KexonPipeClient->Client()->Connected());
  // Becomes "C:\MOD\" and so equals the address set on the host's side below, which SendText puts
  // into its texts. The sender stamps agree because both ends run in this process.
  SetOwnAddress("C:\\MOD");
  form->HostWnd = 77;
  std::vector<AnsiString> errors;
  std::vector<TObject*> senders;
  Application->OnException = [&](TObject* sender, const std::exception& e) {
    errors.push_back(e.what());
    senders.push_back(sender);
  };
  TKexonPipeClientConnect host(nullptr, nullptr, TIdentity());
  ASSERT_TRUE(host.Client()->Connected());
  host.OwnAddress = "C:\\MOD\\";
  for (const char* data : {"KARTE", "MAP"}) {
    // Remembers the count so that the loop ends at the first new error. The second text is sent
    // only after the first has raised, which shows that the link still delivers afterwards.
    const size_t seen = errors.size();
    ASSERT_TRUE(host.SendText(SUITEMSG_HOSTDATA, 0, 0, 0, data, 77, 0));
    const ULONGLONG start = GetTickCount64();
    while (errors.size() == seen && GetTickCount64() - start < 10000) PumpMessagesFor(20);
  }
  // The handler refers to the local vectors, so it is removed before they go out of scope.
  Application->OnException = nullptr;
  EXPECT_EQ(errors, (std::vector<AnsiString>{"Hostdaten unlesbar: KARTE", "Hostdaten unlesbar: MAP"}));
  EXPECT_EQ(form->calls.size(), 2u);
  EXPECT_TRUE(KexonPipeClient->Client()->Connected());
}

}  // namespace
