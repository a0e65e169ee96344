/*
 * Runs the pipe client against a relay started as a separate process, and against plain pipe
 * servers that the tests make themselves. What one client writes is taken up by its worker thread,
 * goes to the relay and comes out at the other clients; the message events arrive while the test's
 * own thread dispatches window messages, so tests pump the loop until a recorded event or a line
 * in the relay's log shows up. The relay passes a message on to clients it already knows, so tests
 * wait for the connection count in its log before they send. Pipe names are unique per test, which
 * keeps relays and logs apart.
 */
#include <aclapi.h>
#include <gtest/gtest.h>
#include <sddl.h>
#include <windows.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "hostlink/UNamepipes.h"
#include "platform/rtl/SysUtils.h"

namespace {

// Turns each char into one wide character without a code page, which is right for ASCII text.
std::wstring Widen(const std::string& s) { return std::wstring(s.begin(), s.end()); }

// The process id separates test programs running at the same time, the counter the pipes within
// one: process 1234 gets GlasTestPipe1234_1, then GlasTestPipe1234_2.
std::string UniquePipeName() {
  static int counter = 0;
  return "GlasTestPipe" + std::to_string(GetCurrentProcessId()) + "_" + std::to_string(++counter);
}

// A plain message-mode pipe server of this process, not yet connected.
HANDLE MakeServerPipe(const std::string& name, DWORD instances = 1) {
  // The caller owns the handle and checks it for INVALID_HANDLE_VALUE. In message mode one
  // WriteFile makes one message, which the size limit test depends on.
  const std::wstring path = L"\\\\.\\pipe\\" + Widen(name);
  return CreateNamedPipeW(path.c_str(), PIPE_ACCESS_DUPLEX,
                          PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT, instances, 65536, 65536,
                          5000, nullptr);
}

// Runs the message loop until cond holds or the time is up.
// Generous bounds: the relay is a separate process, and the machine may be busy.
bool PumpUntil(const std::function<bool()>& cond, DWORD timeoutMs = 30000) {
  ULONGLONG start = GetTickCount64();
  for (;;) {
    MSG msg;
    // The queue is emptied before cond is asked, so cond sees the effect of everything dispatched
    // so far. It is asked at least once, even with a very short timeout.
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    if (cond()) return true;
    if (GetTickCount64() - start > timeoutMs) return false;
    // Wakes after 5 ms even without a message, because some conditions look at the relay's log
    // file, whose growth posts nothing to this thread.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
  }
}

// Waits, without dispatching, until a worker thread has posted its request to run code on
// this thread.
bool WorkerRequestQueued(DWORD timeoutMs = 30000) {
  const ULONGLONG start = GetTickCount64();
  MSG msg;
  // PM_NOREMOVE leaves the request in the queue, so the worker is still waiting when the caller
  // goes on. The range WM_APP to 0xBFFF leaves out system messages such as input and timers.
  while (!PeekMessageW(&msg, nullptr, WM_APP, 0xBFFF, PM_NOREMOVE)) {
    if (GetTickCount64() - start > timeoutMs) return false;
    Sleep(5);
  }
  return true;
}

std::wstring TempFile(const std::string& stem) {
  wchar_t dir[MAX_PATH];
  GetTempPathW(MAX_PATH, dir);
  return std::wstring(dir) + Widen(stem) + L".log";
}

std::string ReadFileText(const std::wstring& path) {
  std::string text;
  // Write sharing lets the log be read while the relay still has it open for writing. A file that
  // is not there yet gives an empty text, so callers that poll for a line just try again.
  HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return text;
  char buf[4096];
  DWORD n;
  while (ReadFile(h, buf, sizeof buf, &n, nullptr) && n > 0) text.append(buf, n);
  CloseHandle(h);
  return text;
}

// The relay as a real process, stopped when the object goes.
class RelayProcess {
 public:
  explicit RelayProcess(const std::string& pipeName, const std::string& extra = "",
                        const std::string& logTag = "")
      : pipeName_(pipeName) {
    // logTag gives a second relay on the same pipe name a log of its own.
    logFile_ = TempFile(pipeName + logTag);
    // Lines left over from an earlier run could satisfy a wait too early. Start does not delete
    // the log, so after a restart lines of the previous process may still be in it.
    DeleteFileW(logFile_.c_str());
    Start(extra);
  }
  ~RelayProcess() {
    // The process goes first, since it may still hold the log open and so keep it from being
    // deleted.
    Kill();
    DeleteFileW(logFile_.c_str());
  }

  // Returns once a pipe of this name can be connected to. That pipe may belong to another server:
  // the tests with a taken name rely on Start coming back then, whatever becomes of the new
  // process.
  void Start(const std::string& extra = "") {
    std::wstring cmd = L"\"" + Widen(GLAS_PIPESRV_PATH) + L"\" --pipe " + Widen(pipeName_) + L" --log \"" +
                       logFile_ + L"\" " + Widen(extra);
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    ASSERT_TRUE(CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                               nullptr, &si, &pi))
        << GetLastError();
    CloseHandle(pi.hThread);
    process_ = pi.hProcess;
    processId_ = pi.dwProcessId;
    std::wstring path = L"\\\\.\\pipe\\" + Widen(pipeName_);
    ULONGLONG start = GetTickCount64();
    while (!WaitNamedPipeW(path.c_str(), 50)) {
      // A zero wait that times out means the process still runs; a relay that ended early is
      // reported at once and not after the ten seconds.
      ASSERT_EQ(WaitForSingleObject(process_, 0), WAIT_TIMEOUT) << "the relay ended at start";
      ASSERT_LT(GetTickCount64() - start, 10000u) << "the relay did not come up";
      // WaitNamedPipeW fails immediately while no pipe of that name exists, so without this pause
      // the loop would spin.
      Sleep(20);
    }
  }

  void Kill() {
    if (!process_) return;
    TerminateProcess(process_, 9);
    // TerminateProcess only starts the ending. After the wait the process's pipe handles are
    // closed, and a new relay can take the name.
    WaitForSingleObject(process_, 10000);
    CloseHandle(process_);
    process_ = nullptr;
  }

  // True when the relay ended by itself within the time.
  bool EndsWithin(DWORD ms, DWORD& exitCode) {
    // On a timeout exitCode is left as it was and the handle is kept, so the destructor still
    // stops the process. After a success process_ is null and Kill does nothing.
    if (WaitForSingleObject(process_, ms) != WAIT_OBJECT_0) return false;
    GetExitCodeProcess(process_, &exitCode);
    CloseHandle(process_);
    process_ = nullptr;
    return true;
  }

  std::string Log() const { return ReadFileText(logFile_); }
  DWORD ProcessId() const { return processId_; }

 private:
  std::string pipeName_;
  std::wstring logFile_;
  HANDLE process_ = nullptr;
  DWORD processId_ = 0;
};

// A pipe client with every event recorded.
struct Recorder {
  std::vector<std::string> messages;
  std::vector<Cardinal> sent;
  std::vector<Integer> errors;
  std::vector<TPipeContext> contexts;
  std::vector<Cardinal> disconnects;

  void Attach(TPipeClient& c) {
    c.OnPipeMessage = [this](TObject*, Cardinal, TStream* s) {
      std::string bytes(static_cast<size_t>(s->Size()), '\0');
      s->ReadBuffer(bytes.data(), static_cast<Integer>(bytes.size()));
      messages.push_back(bytes);
    };
    c.OnPipeSent = [this](TObject*, Cardinal, Cardinal size) { sent.push_back(size); };
    c.OnPipeError = [this](TObject*, Cardinal, TPipeContext ctx, Integer code) {
      errors.push_back(code);
      contexts.push_back(ctx);
    };
    c.OnPipeDisconnect = [this](TObject*, Cardinal pipe) { disconnects.push_back(pipe); };
  }
};

// Makes content that shows lost, shifted or swapped bytes. With seed 1 the first bytes are 7 and
// 38, and byte 251 is (7781 + 7 + 1) & 0xFF = 109. Without the i / 251 term the text would repeat
// every 256 bytes, and a block missing or doubled at that distance could go unseen.
std::string Pattern(size_t size, int seed) {
  std::string s(size, '\0');
  for (size_t i = 0; i < size; ++i) s[i] = static_cast<char>((i * 31 + seed * 7 + i / 251) & 0xFF);
  return s;
}

bool WriteText(TPipeClient& c, const std::string& s) {
  return c.Write(s.data(), static_cast<Cardinal>(s.size()));
}

class PipeClientTest : public testing::Test {
 protected:
  PipeClientTest() : name_(UniquePipeName()), relay_(name_), a_(nullptr), b_(nullptr) {
    a_.SetPipeName(name_);
    b_.SetPipeName(name_);
    ra_.Attach(a_);
    rb_.Attach(b_);
  }

  void ConnectBoth() {
    ASSERT_TRUE(b_.Connect());
    ASSERT_TRUE(a_.Connect());
    // Both are registered at the relay before anything is sent.
    ASSERT_TRUE(PumpUntil([&] { return relay_.Log().find("(2 connected)") != std::string::npos; }));
  }

  // The order of the members matters: relay_ is built from name_, and on the way out both clients
  // are destroyed before the relay is killed.
  std::string name_;
  RelayProcess relay_;
  TPipeClient a_;
  TPipeClient b_;
  Recorder ra_;
  Recorder rb_;
};

}  // namespace

TEST(PipeClient, PipeNameChecks) {
  TPipeClient c(nullptr);
  EXPECT_EQ(c.PipeName(), "KexonPipeServer001");
  EXPECT_EQ(c.ServerName(), "");
  // 63 characters is the longest name accepted and 64 the first one refused. A backslash is
  // refused, while a slash and a blank are allowed.
  struct Case {
    std::string name;
    bool valid;
  } cases[] = {{std::string(63, 'p'), true},
               {std::string(64, 'p'), false},
               {"", false},
               {"a\\b", false},
               {"a/b c", true}};
  for (const auto& k : cases) {
    if (k.valid) {
      EXPECT_NO_THROW(c.SetPipeName(k.name)) << k.name;
      EXPECT_EQ(c.PipeName(), k.name);
    } else {
      try {
        c.SetPipeName(k.name);
        ADD_FAILURE() << "accepted " << k.name;
      } catch (const EPipeException& e) {
        EXPECT_EQ(e.Message(), "Invalid pipe name specified!");
      }
    }
  }
}

TEST(PipeClient, NoServerMeansNoConnectionAndNoQueue) {
  TPipeClient c(nullptr);
  c.SetPipeName(UniquePipeName());
  EXPECT_FALSE(c.Connect());
  EXPECT_FALSE(c.Connected());
  // A client without a connection refuses the write outright, so nothing waits to be sent by a
  // later Connect.
  EXPECT_FALSE(WriteText(c, "lost"));
  EXPECT_EQ(c.WriteCount(), 0);
  EXPECT_EQ(c.PipeHandle(), INVALID_HANDLE_VALUE);
}

TEST(PipeClient, TheHiddenWindowIsMessageOnlyAndIgnoresNoticesFromElsewhere) {
  TPipeClient c(nullptr);
  Recorder r;
  r.Attach(c);
  wchar_t cls[64];
  GetClassNameW(c.UtilWindow(), cls, 64);
  EXPECT_EQ(std::wstring(cls), L"XElUtilWindow");
  // A child of the message-only parent, not of the desktop.
  EXPECT_NE(GetAncestor(c.UtilWindow(), GA_PARENT), GetDesktopWindow());
  HWND found = nullptr;
  // Other clients, in this process or another, may have windows of the same class, so the search
  // goes on from each one found until it meets this client's. If it is not among them the search
  // ends with null and the check below fails.
  while ((found = FindWindowExW(HWND_MESSAGE, found, L"XElUtilWindow", nullptr)) && found != c.UtilWindow()) {
  }
  EXPECT_EQ(found, c.UtilWindow());

  // Anyone on the desktop can post to it: notices and blocks that its worker did not hand
  // over are ignored, and a foreign block is never freed.
  HGLOBAL foreign = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 4);
  memcpy(GlobalLock(foreign), "ab\0c", 4);
  GlobalUnlock(foreign);
  PostMessageW(c.UtilWindow(), WM_PIPE_ERROR, 11, 109);
  PostMessageW(c.UtilWindow(), WM_PIPE_DISCONNECT, 12, 0);
  PostMessageW(c.UtilWindow(), WM_PIPE_SENT, 13, 4711);
  PostMessageW(c.UtilWindow(), WM_PIPE_MESSAGE, 14, reinterpret_cast<LPARAM>(foreign));
  // This value is no memory block of the test at all; it must be turned away before anything tries
  // to lock it.
  PostMessageW(c.UtilWindow(), WM_PIPE_MESSAGE, 15, 0x12345678);
  // Nor does it close for anyone: it goes with its client.
  PostMessageW(c.UtilWindow(), WM_CLOSE, 0, 0);
  PostMessageW(c.UtilWindow(), WM_SYSCOMMAND, SC_CLOSE, 0);
  // The condition never holds, so this simply dispatches for 300 ms, and its false result is
  // expected.
  PumpUntil([] { return false; }, 300);
  EXPECT_TRUE(IsWindow(c.UtilWindow()));
  EXPECT_TRUE(r.errors.empty());
  EXPECT_TRUE(r.disconnects.empty());
  EXPECT_TRUE(r.sent.empty());
  EXPECT_TRUE(r.messages.empty());
  EXPECT_EQ(GlobalSize(foreign), 4u);  // still ours
  GlobalFree(foreign);

  // Booked notices are taken once each.
  c.BookNotice(WM_PIPE_ERROR, 11, 109);
  // A booking is matched by message and both parameters and is used up by the first match, so the
  // same notice fails the second time.
  EXPECT_TRUE(c.TakeNotice(WM_PIPE_ERROR, 11, 109));
  EXPECT_FALSE(c.TakeNotice(WM_PIPE_ERROR, 11, 109));
  // The block has been freed by now; only the value of its handle is compared.
  EXPECT_FALSE(c.TakeNotice(WM_PIPE_MESSAGE, 14, reinterpret_cast<LPARAM>(foreign)));
  // A notice of the same kind with other values is not the booked one: a size or an error
  // posted by someone else while the worker's notice is on its way is not taken for it.
  c.BookNotice(WM_PIPE_SENT, 13, 4);
  PostMessageW(c.UtilWindow(), WM_PIPE_SENT, 13, 4711);
  PumpUntil([] { return false; }, 100);
  EXPECT_TRUE(r.sent.empty());
  // The forged 4711 did not use up the booking, so the notice with 4 still gets through and is the
  // one size recorded.
  PostMessageW(c.UtilWindow(), WM_PIPE_SENT, 13, 4);
  PumpUntil([] { return false; }, 100);
  EXPECT_EQ(r.sent, std::vector<Cardinal>{4});

  // Windows ending the session disconnects for good.
  EXPECT_EQ(SendMessageW(c.UtilWindow(), WM_QUERYENDSESSION, 0, 0), 1);
  EXPECT_TRUE(c.ShuttingDown());
}

TEST_F(PipeClientTest, LongMessagesArriveWholeInOneEvent) {
  ConnectBoth();
  // One byte, both sides of 4096, a size above 64 KB and a full megabyte, so short messages and
  // ones that need several reads follow each other on one pipe.
  const size_t sizes[] = {1, 4096, 4097, 70000, 1048576};
  for (size_t i = 0; i < std::size(sizes); ++i)
    ASSERT_TRUE(WriteText(a_, Pattern(sizes[i], static_cast<int>(i))));
  // The worker takes its buffers from the queue by way of this thread, which has not dispatched
  // anything yet, so all five are still counted.
  EXPECT_EQ(a_.WriteCount(), static_cast<int>(std::size(sizes)));
  ASSERT_TRUE(PumpUntil([&] { return rb_.messages.size() >= std::size(sizes); }));
  // The sender's notice and the receiver's message come by separate ways, so the last notice may
  // still be due when the last message is here.
  PumpUntil([&] { return ra_.sent.size() >= std::size(sizes); }, 2000);
  for (size_t i = 0; i < std::size(sizes); ++i) {
    ASSERT_EQ(rb_.messages[i].size(), sizes[i]);
    EXPECT_TRUE(rb_.messages[i] == Pattern(sizes[i], static_cast<int>(i))) << "message " << i;
    EXPECT_EQ(ra_.sent[i], sizes[i]);
  }
  EXPECT_EQ(a_.WriteCount(), 0);
  EXPECT_TRUE(ra_.messages.empty());  // the relay never echoes to the sender
  EXPECT_TRUE(ra_.errors.empty());
}

TEST_F(PipeClientTest, MessagesWaitingTogetherArriveInOrder) {
  ConnectBoth();
  // Nothing is dispatched between these writes, so the messages pile up in the queue and have to
  // leave it in the order they came.
  for (int i = 0; i < 40; ++i) ASSERT_TRUE(WriteText(a_, "message " + std::to_string(i)));
  ASSERT_TRUE(PumpUntil([&] { return rb_.messages.size() >= 40; }));
  for (int i = 0; i < 40; ++i) EXPECT_EQ(rb_.messages[i], "message " + std::to_string(i));
  // And the other way round.
  ASSERT_TRUE(WriteText(b_, "first"));
  ASSERT_TRUE(WriteText(b_, "second"));
  ASSERT_TRUE(PumpUntil([&] { return ra_.messages.size() >= 2; }));
  EXPECT_EQ(ra_.messages, (std::vector<std::string>{"first", "second"}));
}

TEST_F(PipeClientTest, QueuedBuffersSurviveABrokenPipeAndGoOutAfterReconnect) {
  ConnectBoth();
  relay_.Kill();
  Sleep(300);  // the worker threads see the broken pipe; nobody has dispatched yet
  // The client learns of the broken pipe from a notice that is still undispatched, so it counts as
  // connected and goes on accepting writes into its queue.
  ASSERT_TRUE(a_.Connected());
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(WriteText(a_, "queued " + std::to_string(i)));
  ASSERT_TRUE(PumpUntil([&] { return !a_.Connected() && !b_.Connected(); }));
  // Losing the pipe does not empty the queue: the three buffers wait for the next connection.
  EXPECT_EQ(a_.WriteCount(), 3);
  EXPECT_EQ(ra_.disconnects.size(), 1u);
  EXPECT_EQ(rb_.disconnects.size(), 1u);
  // The error notice may be dispatched after the disconnect, so it gets a wait of its own.
  PumpUntil([&] { return !ra_.errors.empty(); }, 1000);
  EXPECT_EQ(ra_.errors, std::vector<Integer>{ERROR_BROKEN_PIPE});
  EXPECT_EQ(a_.PipeHandle(), INVALID_HANDLE_VALUE);

  // While disconnected nothing more is queued.
  EXPECT_FALSE(WriteText(a_, "dropped"));
  EXPECT_EQ(a_.WriteCount(), 3);

  relay_.Start();
  // The receiver connects first, because the queued buffers go out as soon as the sender is back
  // and the relay keeps nothing for clients that come later.
  ASSERT_TRUE(b_.Connect());
  ASSERT_TRUE(a_.Connect());
  ASSERT_TRUE(PumpUntil([&] { return rb_.messages.size() >= 3; }));
  EXPECT_EQ(rb_.messages, (std::vector<std::string>{"queued 0", "queued 1", "queued 2"}));
  EXPECT_EQ(a_.WriteCount(), 0);
}

TEST_F(PipeClientTest, DisconnectWhileTheWorkerWaitsForTheMainThread) {
  ConnectBoth();
  ASSERT_TRUE(WriteText(a_, "in flight"));
  // The worker now waits in its synchronised dequeue: its request to this thread is queued.
  ASSERT_TRUE(WorkerRequestQueued());
  // The worker waits for this thread while this thread ends the worker. If Disconnect only waited,
  // neither would move on; it has to return with the queue empty and the disconnect event already
  // raised, with no pumping in between.
  a_.Disconnect();
  EXPECT_FALSE(a_.Connected());
  EXPECT_EQ(a_.WriteCount(), 0);
  EXPECT_EQ(ra_.disconnects.size(), 1u);
  // The buffer the worker had asked for still reaches the other client, although its sender has
  // disconnected.
  ASSERT_TRUE(PumpUntil([&] { return rb_.messages.size() == 1; }));
  EXPECT_EQ(rb_.messages[0], "in flight");
  // Disconnecting twice is harmless, and the client connects again.
  a_.Disconnect();
  EXPECT_TRUE(a_.Connect());
}

TEST_F(PipeClientTest, OwnComputerNameInOtherCaseConnectsLocally) {
  wchar_t buf[256];
  DWORD n = 256;
  ASSERT_TRUE(GetComputerNameW(buf, &n));
  // GetComputerNameW returns in n the length without the terminating zero, so buf + n is the end
  // of the name.
  AnsiString name = WideToAnsi(WideString(buf, buf + n));
  // Picks the case that differs from the real name. A name without letters has no other case and
  // stops the test at the next line.
  AnsiString other = AnsiLowerCase(name) == name ? AnsiUpperCase(name) : AnsiLowerCase(name);
  ASSERT_NE(other, name);
  a_.SetServerName(other);
  EXPECT_TRUE(a_.Connect());
  EXPECT_TRUE(a_.Connected());
  // Both properties must be refused during a connection; after the Disconnect below, SetServerName
  // is accepted again.
  for (auto change :
       std::vector<std::function<void()>>{[&] { a_.SetPipeName("x"); }, [&] { a_.SetServerName("y"); }}) {
    try {
      change();
      ADD_FAILURE() << "changed while connected";
    } catch (const EPipeException& e) {
      EXPECT_EQ(e.Message(), "Cannot change property when client is connected!");
    }
  }
  a_.Disconnect();
  a_.SetServerName("NoSuchServer");
  EXPECT_FALSE(a_.Connect());
}

TEST(Relay, SlowClientIsDroppedAndOthersKeepUp) {
  std::string name = UniquePipeName();
  // The bound of 524288 bytes equals 32 messages of 16384. The 64 sent below make twice that, so a
  // client that reads nothing is bound to pass it.
  RelayProcess relay(name, "--max-queue 524288");
  TPipeClient a(nullptr), b(nullptr);
  Recorder ra, rb;
  ra.Attach(a);
  rb.Attach(b);
  a.SetPipeName(name);
  b.SetPipeName(name);
  ASSERT_TRUE(b.Connect());
  // A raw client that never reads.
  std::wstring path = L"\\\\.\\pipe\\" + Widen(name);
  // One instance has just gone to b, so this waits until the relay offers a free one. Connecting
  // second makes this the "client 2" that the log lines at the end name.
  ASSERT_TRUE(WaitNamedPipeW(path.c_str(), 5000));
  HANDLE slow =
      CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(slow, INVALID_HANDLE_VALUE);
  ASSERT_TRUE(a.Connect());
  ASSERT_TRUE(PumpUntil([&] { return relay.Log().find("(3 connected)") != std::string::npos; }));
  const int count = 64;
  // At most four messages in flight to b, so that only the client that never reads can fall
  // behind by the queue's bound, however slowly this busy test process reads.
  for (int i = 0; i < count; ++i) {
    ASSERT_TRUE(WriteText(a, Pattern(16384, i)));
    // After message i is written, at least i - 3 must have arrived: for i = 10 that is 7 of 11,
    // which leaves four on their way.
    ASSERT_TRUE(PumpUntil([&] { return rb.messages.size() + 4 > static_cast<size_t>(i); })) << i;
  }
  ASSERT_TRUE(PumpUntil([&] { return rb.messages.size() >= count; }));
  for (int i = 0; i < count; ++i) EXPECT_TRUE(rb.messages[i] == Pattern(16384, i)) << i;
  ASSERT_TRUE(PumpUntil([&] { return relay.Log().find("dropped") != std::string::npos; }));
  CloseHandle(slow);
  b.Disconnect();
  a.Disconnect();
  // The log is read after this line has appeared, so the entries on each client's end are already
  // in it.
  ASSERT_TRUE(PumpUntil([&] { return relay.Log().find("(0 connected)") != std::string::npos; }));
  std::string log = relay.Log();
  EXPECT_NE(log.find("client 1 connected (1 connected)"), std::string::npos) << log;
  EXPECT_NE(log.find("client 2 dropped"), std::string::npos) << log;
  EXPECT_NE(log.find("client 2 disconnected"), std::string::npos) << log;
}

TEST(Relay, EndsAfterTheIdleTime) {
  // The check in Start only waits for the pipe and does not open it, so the relay has had no
  // client and its one second can run out.
  RelayProcess relay(UniquePipeName(), "--idle 1");
  DWORD code = 99;
  ASSERT_TRUE(relay.EndsWithin(10000, code));
  EXPECT_EQ(code, 0u);
  EXPECT_NE(relay.Log().find("no clients for 1 s"), std::string::npos);
}

TEST(Relay, ThePipeIsOpenOnlyToItsUserAndSystem) {
  std::string name = UniquePipeName();
  RelayProcess relay(name);
  std::wstring path = L"\\\\.\\pipe\\" + Widen(name);
  HANDLE h = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE) << GetLastError();
  PSECURITY_DESCRIPTOR sd = nullptr;
  PACL dacl = nullptr;
  // dacl points into the block returned in sd, so sd is released only after the entries have been
  // looked at, and dacl is never freed by itself.
  ASSERT_EQ(
      GetSecurityInfo(h, SE_KERNEL_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl, nullptr, &sd),
      static_cast<DWORD>(ERROR_SUCCESS));
  // A NULL DACL would grant access to everyone, unlike an empty one, which grants it to nobody.
  ASSERT_NE(dacl, nullptr);  // not a NULL DACL
  // This user's SID and SYSTEM's, nobody else.
  HANDLE token = nullptr;
  ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
  DWORD size = 0;
  // The first call has no buffer and is expected to fail; it is made for the size it reports. The
  // SID taken below points into user, which must therefore stay alive and unchanged.
  GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  std::vector<uint8_t> user(size);
  ASSERT_TRUE(GetTokenInformation(token, TokenUser, user.data(), size, &size));
  CloseHandle(token);
  PSID me = reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid;
  PSID system = nullptr;
  ASSERT_TRUE(ConvertStringSidToSidW(L"S-1-5-18", &system));
  // Exactly two entries, both of the allowing kind, with each of the two SIDs seen once: that
  // leaves no room for a third account.
  ASSERT_EQ(dacl->AceCount, 2u);
  bool meSeen = false, systemSeen = false;
  for (DWORD i = 0; i < dacl->AceCount; ++i) {
    ACCESS_ALLOWED_ACE* ace = nullptr;
    ASSERT_TRUE(GetAce(dacl, i, reinterpret_cast<void**>(&ace)));
    ASSERT_EQ(ace->Header.AceType, ACCESS_ALLOWED_ACE_TYPE);
    PSID sid = &ace->SidStart;
    meSeen = meSeen || EqualSid(sid, me);
    systemSeen = systemSeen || EqualSid(sid, system);
  }
  EXPECT_TRUE(meSeen);
  EXPECT_TRUE(systemSeen);
  LocalFree(system);
  LocalFree(sd);
  CloseHandle(h);
}

TEST(Relay, AClientSendingMoreThan16MegabytesIsDroppedAndTheOthersStay) {
  std::string name = UniquePipeName();
  RelayProcess relay(name);
  TPipeClient a(nullptr), b(nullptr);
  Recorder ra, rb;
  ra.Attach(a);
  rb.Attach(b);
  a.SetPipeName(name);
  b.SetPipeName(name);
  ASSERT_TRUE(a.Connect());
  ASSERT_TRUE(b.Connect());
  ASSERT_TRUE(PumpUntil([&] { return relay.Log().find("(2 connected)") != std::string::npos; }));
  // One byte over the limit is enough. The receiver must get nothing at all, not even the part
  // read before the limit was passed.
  ASSERT_TRUE(WriteText(a, Pattern(MaxPipeMessageBytes + 1, 1)));
  ASSERT_TRUE(
      PumpUntil([&] { return relay.Log().find("dropped: a message of more than") != std::string::npos; }));
  EXPECT_TRUE(rb.messages.empty());
  // The relay still serves the others.
  TPipeClient c(nullptr);
  Recorder rc;
  rc.Attach(c);
  c.SetPipeName(name);
  ASSERT_TRUE(c.Connect());
  ASSERT_TRUE(PumpUntil([&] { return relay.Log().find("client 3 connected") != std::string::npos; }));
  ASSERT_TRUE(WriteText(c, "after"));
  ASSERT_TRUE(PumpUntil([&] { return !rb.messages.empty(); }));
  EXPECT_EQ(rb.messages, std::vector<std::string>{"after"});
}

// Programs of the suite that send one message each and end at once: a message is in the
// pipe, whole, however soon its writer leaves; the relay reads it before it sees the pipe
// broken. (Whether a writer has left before the relay reads is up to the scheduler: many
// writers make it happen.)
TEST(Relay, AClientThatWritesAndLeavesAtOnceLosesNothing) {
  const std::string name = UniquePipeName();
  RelayProcess relay(name);
  TPipeClient b(nullptr);
  Recorder rb;
  rb.Attach(b);
  b.SetPipeName(name);
  ASSERT_TRUE(b.Connect());
  ASSERT_TRUE(PumpUntil([&] { return relay.Log().find("(1 connected)") != std::string::npos; }));
  const std::wstring path = L"\\\\.\\pipe\\" + Widen(name);
  std::vector<std::string> sent;
  for (int i = 0; i < 200; ++i) {
    HANDLE h = INVALID_HANDLE_VALUE;
    // Opening fails while the relay has no free instance, so it is tried again, with events still
    // dispatched in between.
    ASSERT_TRUE(PumpUntil([&] {
      h = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
      return h != INVALID_HANDLE_VALUE;
    }));
    DWORD mode = PIPE_READMODE_MESSAGE, n = 0;
    SetNamedPipeHandleState(h, &mode, nullptr, nullptr);
    // Longer than the relay's first read, short enough for the pipe to take it at once.
    sent.push_back(Pattern(4097 + 997 * (i % 40), i));
    ASSERT_TRUE(WriteFile(h, sent.back().data(), static_cast<DWORD>(sent.back().size()), &n, nullptr));
    CloseHandle(h);
    // One writer after the other: the relay keeps the order of each client's messages only.
    ASSERT_TRUE(PumpUntil([&] { return rb.messages.size() == sent.size(); }, 10000)) << i;
  }
  EXPECT_EQ(rb.messages, sent);
}

TEST(PipeClient, AMessageOfMoreThan16MegabytesIsDroppedAndTheNextOneArrives) {
  const std::string name = UniquePipeName();
  HANDLE server = MakeServerPipe(name);
  ASSERT_NE(server, INVALID_HANDLE_VALUE);
  // The server side needs its own thread: both the wait for a client and a write larger than the
  // pipe's buffer block until the client acts.
  std::thread peer([&] {
    // A client may connect between the making of the pipe and this call. ConnectNamedPipe then
    // returns false with ERROR_PIPE_CONNECTED, which counts as connected.
    if (!ConnectNamedPipe(server, nullptr) && GetLastError() != ERROR_PIPE_CONNECTED) return;
    DWORD n = 0;
    const std::string big = Pattern(MaxPipeMessageBytes + 4096, 3);
    WriteFile(server, big.data(), static_cast<DWORD>(big.size()), &n, nullptr);
    WriteFile(server, "next", 4, &n, nullptr);
  });
  TPipeClient c(nullptr);
  Recorder r;
  r.Attach(c);
  c.SetPipeName(name);
  ASSERT_TRUE(c.Connect());
  EXPECT_TRUE(PumpUntil([&] { return !r.messages.empty(); }, 60000));
  EXPECT_EQ(r.messages, std::vector<std::string>{"next"});
  // An oversized message is skipped without an error event and without ending the connection,
  // which is why "next" still comes through.
  EXPECT_TRUE(r.errors.empty());
  // The thread uses the server handle, so it has to finish before the handle is closed.
  peer.join();
  c.Disconnect();
  CloseHandle(server);
}

// Plays the server's user for the pipe client while it lives.
class ServerUserSeam {
 public:
  // Replaces the process-wide lookup with fixed answers, held by value in the lambda. The
  // destructor sets the hook to null and does not bring back an earlier one, so two of these must
  // not overlap.
  ServerUserSeam(std::vector<uint8_t> sid, DWORD processId) {
    PipeServerUserProc = [sid, processId](HANDLE, DWORD& id) {
      id = processId;
      return sid;
    };
  }
  ~ServerUserSeam() { PipeServerUserProc = nullptr; }
};

// Copies the binary SID so that the system's block can be freed here. A text that cannot be
// converted gives an empty vector, which the client takes for a user that cannot be read.
std::vector<uint8_t> SidOf(const wchar_t* text) {
  PSID sid = nullptr;
  if (!ConvertStringSidToSidW(text, &sid)) return {};
  const auto* p = static_cast<const uint8_t*>(sid);
  std::vector<uint8_t> bytes(p, p + GetLengthSid(sid));
  LocalFree(sid);
  return bytes;
}

TEST(PipeClient, AServerOfAnotherUserIsRefusedBeforeAnythingIsWritten) {
  // SYSTEM is refused here like any other foreign user, although the relay's own pipe admits it.
  // The empty SID stands for a lookup that failed, and it must refuse the connection as well.
  const struct {
    const char* what;
    std::vector<uint8_t> user;
    const char* error;
  } cases[] = {
      {"another user", SidOf(L"S-1-5-21-1004336348-1177238915-682003330-1013"),
       "is served by a process of another user (process 4242); not connected."},
      {"SYSTEM", SidOf(L"S-1-5-18"), "is served by a process of another user (process 4242); not connected."},
      {"unreadable", {}, "cannot be read; not connected."},
  };
  for (const auto& c : cases) {
    const std::string name = UniquePipeName();
    HANDLE server = MakeServerPipe(name);
    ASSERT_NE(server, INVALID_HANDLE_VALUE);
    // The client has gone without a byte: it left before the server looked (no data), or
    // the server's read finds the pipe broken.
    bool closedUnused = false;
    std::thread peer([&] {
      if (!ConnectNamedPipe(server, nullptr)) {
        const DWORD error = GetLastError();
        closedUnused = error == ERROR_NO_DATA;
        if (error != ERROR_PIPE_CONNECTED) return;
      }
      char buffer[16];
      DWORD n = 0;
      // Had the client sent even one byte, the read would succeed and closedUnused would be false.
      closedUnused =
          !ReadFile(server, buffer, sizeof buffer, &n, nullptr) && GetLastError() == ERROR_BROKEN_PIPE;
    });
    AnsiString error;
    {
      // The inner block destroys the client before the join, so no client end stays open to keep
      // the peer's read waiting.
      TPipeClient client(nullptr);
      client.SetPipeName(AnsiString(name));
      ServerUserSeam seam(c.user, 4242);
      EXPECT_FALSE(client.Connect()) << c.what;
      EXPECT_FALSE(WriteText(client, "x")) << c.what;
      error = client.ConnectError();
    }
    peer.join();
    EXPECT_TRUE(closedUnused) << c.what;
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
    EXPECT_NE(error.find(name), std::string::npos) << error;
    CloseHandle(server);
  }
}

TEST(PipeClient, TheServerOfTheRelayIsThisUser) {
  const std::string name = UniquePipeName();
  RelayProcess relay(name);
  TPipeClient client(nullptr);
  client.SetPipeName(AnsiString(name));
  ASSERT_TRUE(client.Connect()) << client.ConnectError();
  DWORD processId = 0;
  // No replacement hook is set here, so the user and process id come from the real pipe and must
  // match this account and the relay that was started.
  EXPECT_EQ(PipeServerUser(client.PipeHandle(), processId), CurrentUserSid());
  EXPECT_EQ(processId, relay.ProcessId());
  EXPECT_EQ(client.ConnectError(), "");
}

TEST(Relay, SecondRelayOnTheSameNameEndsAtOnce) {
  std::string name = UniquePipeName();
  RelayProcess first(name);
  RelayProcess second(name, "", "-second");
  DWORD code = 99;
  ASSERT_TRUE(second.EndsWithin(10000, code));
  // Exit code 2 marks a taken name, as against 0 for a relay that ended after its idle time.
  EXPECT_EQ(code, 2u);
  const std::string taken =
      "is taken by process " + std::to_string(first.ProcessId()) + " of this user; ending";
  EXPECT_NE(second.Log().find(taken), std::string::npos) << second.Log();
  // The first one still serves.
  TPipeClient c(nullptr);
  c.SetPipeName(name);
  EXPECT_TRUE(c.Connect());
}

TEST(Relay, APipeOfItsNameMadeFirstIsNeverJoined) {
  // One instance and a busy name, or many instances open to anyone.
  for (const DWORD instances : {1ul, static_cast<unsigned long>(PIPE_UNLIMITED_INSTANCES)}) {
    const std::string name = UniquePipeName();
    HANDLE squatter = MakeServerPipe(name, instances);
    ASSERT_NE(squatter, INVALID_HANDLE_VALUE);
    RelayProcess relay(name);
    DWORD code = 99;
    ASSERT_TRUE(relay.EndsWithin(10000, code)) << instances;
    EXPECT_EQ(code, 2u);
    // The process named in the log must be this test program, which holds the pipe, and not the
    // relay itself.
    const std::string taken = "the pipe name \\\\.\\pipe\\" + name + " is taken by process " +
                              std::to_string(GetCurrentProcessId()) + " of this user; ending";
    EXPECT_NE(relay.Log().find(taken), std::string::npos) << relay.Log();
    CloseHandle(squatter);
  }
}
