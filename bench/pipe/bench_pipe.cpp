// Measures the pipe transport: a client's message through the relay to a second client
// and back (round trip), and a stream of messages one way (throughput), for a message of
// suite size and one of 64 KB. Two floors, measured in the same run: a bare message pipe
// between two threads of this process doing the same, and a one-thread relay passing the
// messages between two bare blocking clients (what any relayed route must pay); the ratios
// are what the relay and the client's threads, queue and window messages add.
//
//   bench_pipe.exe [round trips] [messages for throughput]

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "hostlink/UNamepipes.h"
#include "hostlink/UPipeMessage.h"
#include "platform/rtl/SysUtils.h"
#include "platform/win/Thread.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// Runs this thread's message loop until done() holds. The wait has no time-out, so the condition
// must become true through work that arrives as messages in this thread's queue.
void Pump(const std::function<bool()>& done) {
  while (!done()) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    // Dispatching may just have made done() true. Without this second test the wait below could
    // block for a message that never comes.
    if (done()) break;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, INFINITE, QS_ALLINPUT);
  }
}

// A suite heartbeat as the module sends it.
std::string SuiteMessage() {
  // Header and body go one after the other into a single stream, so the result is one complete
  // pipe message.
  TFastMemoryStream stream;
  TPipeMessageHeader header;
  InitPipeHeader(PIPEMSG_SUITE, PIPEMSG_SUITE, 0, 0, PIPE_BODY_MESSAGE, header);
  WritePipeHeader(&stream, header);
  TInternalMessage m = NewEmptyInternalMessage();
  m.Id = PIPEMSG_SUITE;
  m.Params[3] = Variant("6068<>0<>0<>0<><>C:\\PROGRAMME\\SUITE\\MODULE\\<>1234567");
  m.Params[16] = Variant("WORKSTATION-01<>benutzer");
  WriteInternalMessage(m, &stream);
  // The length is passed explicitly because the bytes are binary and a zero byte must not cut them
  // short.
  return std::string(static_cast<const char*>(stream.Memory()), static_cast<size_t>(stream.Size()));
}

struct Result {
  double roundTripUs;
  double mbPerSecond;
};

// ---- Through the relay ------------------------------------------------------------------------

Result MeasureRelay(const std::string& pipeName, const std::string& payload, int roundTrips, int messages) {
  TPipeClient a(nullptr), b(nullptr);
  a.SetPipeName(pipeName);
  b.SetPipeName(pipeName);
  int atA = 0, atB = 0;
  bool echo = true;
  // Counts before it echoes, so by the time a has an answer, atB already includes the message that
  // caused it.
  b.OnPipeMessage = [&](TObject*, Cardinal, TStream* s) {
    ++atB;
    if (echo) {
      std::string bytes(static_cast<size_t>(s->Size()), '\0');
      s->ReadBuffer(bytes.data(), static_cast<Integer>(bytes.size()));
      b.Write(bytes.data(), static_cast<Cardinal>(bytes.size()));
    }
  };
  a.OnPipeMessage = [&](TObject*, Cardinal, TStream*) { ++atA; };
  if (!b.Connect() || !a.Connect()) {
    std::fprintf(stderr, "bench_pipe: cannot connect to the relay\n");
    std::exit(1);
  }
  Sleep(200);  // both registered at the relay
  const Cardinal size = static_cast<Cardinal>(payload.size());
  // Warm-up, then the round trips one after the other.
  a.Write(payload.data(), size);
  // The warm-up leaves atA at 1, which is why the loop below waits for i + 2: the first timed trip
  // (i = 0) is done when atA reaches 2.
  Pump([&] { return atA == 1; });
  auto start = Clock::now();
  for (int i = 0; i < roundTrips; ++i) {
    a.Write(payload.data(), size);
    Pump([&] { return atA == i + 2; });
  }
  double roundTrip = Seconds(start) / roundTrips;

  // Every round trip has been answered by now, so b has no message left that still needs an echo.
  echo = false;
  // atB counts the warm-up and the round trips too: with 500 round trips it is 501 here, and 2000
  // further messages are complete at 2501.
  int before = atB;
  start = Clock::now();
  // All writes are issued before the loop runs again; the clock stops when b has counted the last
  // message, not when the last write returns.
  for (int i = 0; i < messages; ++i) a.Write(payload.data(), size);
  Pump([&] { return atB == before + messages; });
  // A megabyte is 1,000,000 bytes here: 2000 messages of 65,536 bytes are 131.07 MB, so half a
  // second gives about 262 MB/s.
  double throughput = static_cast<double>(size) * messages / Seconds(start) / 1e6;
  return {roundTrip * 1e6, throughput};
}

// ---- The floor: a bare message pipe between two threads -------------------------------------

struct Echo {
  // The thread gets a pointer to this struct, so it must outlive the thread.
  HANDLE pipe;
  bool reply;
  // The thread ends after this many messages, and its end is the signal that Drive waits for.
  int expected;
};

DWORD WINAPI EchoThread(void* param) {
  auto* e = static_cast<Echo*>(param);
  // Larger than both payloads, so one read takes a whole message. In message mode a longer message
  // would make ReadFile fail and end the thread early.
  std::vector<char> buffer(1 << 20);
  for (int i = 0; i < e->expected; ++i) {
    DWORD n = 0;
    if (!ReadFile(e->pipe, buffer.data(), static_cast<DWORD>(buffer.size()), &n, nullptr)) return 1;
    if (e->reply) {
      DWORD w = 0;
      if (!WriteFile(e->pipe, buffer.data(), n, &w, nullptr)) return 1;
    }
  }
  return 0;
}

// The instances argument is the limit for the whole pipe name, so each call for the same name must
// pass the same number.
HANDLE BareInstance(const std::wstring& path, DWORD instances) {
  return CreateNamedPipeW(path.c_str(), PIPE_ACCESS_DUPLEX,
                          PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT, instances, 65536, 65536, 0,
                          nullptr);
}

HANDLE BareClient(const std::wstring& path) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  // A client handle starts in byte mode, whatever the server's mode; message mode makes each read
  // return one message.
  DWORD mode = PIPE_READMODE_MESSAGE;
  if (h != INVALID_HANDLE_VALUE) SetNamedPipeHandleState(h, &mode, nullptr, nullptr);
  return h;
}

void CheckHandles(std::initializer_list<HANDLE> handles, const char* what) {
  for (HANDLE h : handles) {
    if (h == INVALID_HANDLE_VALUE || !h) {
      std::fprintf(stderr, "bench_pipe: no pipe for %s\n", what);
      std::exit(1);
    }
  }
}

// The client's side of a floor: count messages written (and with reply each answer read)
// one after the other; the seconds until the thread at the far end has seen them all.
double Drive(HANDLE client, const std::string& payload, bool reply, int count, HANDLE farEnd) {
  std::vector<char> buffer(payload.size() + 1);
  auto start = Clock::now();
  for (int i = 0; i < count; ++i) {
    DWORD n = 0;
    WriteFile(client, payload.data(), static_cast<DWORD>(payload.size()), &n, nullptr);
    if (reply) ReadFile(client, buffer.data(), static_cast<DWORD>(buffer.size()), &n, nullptr);
  }
  // Writes can return while their data still sits in the pipe's buffer. Waiting for the far thread
  // to end puts the reading of the last message into the measured time.
  WaitForSingleObject(farEnd, INFINITE);
  return Seconds(start);
}

// Round trips, then throughput, of one floor.
template <class Run>
Result MeasureBoth(const std::string& payload, int roundTrips, int messages, Run run) {
  // Each call of run builds its own pipes and threads for one mode; 0.01 s for 500 round trips
  // becomes 20 microseconds each.
  double rt = run(true, roundTrips);
  double tp = run(false, messages);
  return {rt / roundTrips * 1e6, static_cast<double>(payload.size()) * messages / tp / 1e6};
}

Result MeasureFloor(const std::string& payload, int roundTrips, int messages) {
  std::wstring path = L"\\\\.\\pipe\\GlasBenchFloor" + std::to_wstring(GetCurrentProcessId());
  return MeasureBoth(payload, roundTrips, messages, [&](bool reply, int count) {
    HANDLE server = BareInstance(path, 1);
    // The server instance must exist before the client opens the path. The open itself connects
    // the two, so ConnectNamedPipe is not needed.
    HANDLE client = BareClient(path);
    CheckHandles({server, client}, "the floor");
    Echo e{server, reply, count};
    HANDLE thread = CreateThread(nullptr, 0, EchoThread, &e, 0, nullptr);
    double seconds = Drive(client, payload, reply, count, thread);
    // The name allows a single instance, so these handles must be closed before the next run can
    // create the pipe again.
    for (HANDLE h : {thread, client, server}) CloseHandle(h);
    return seconds;
  });
}

// ---- The relayed floor: a one-thread relay between two bare blocking clients -----------------

struct BareRelay {
  HANDLE fromA, toB;  // the relay's ends of the two clients' pipes
  bool reply;
  int count;
};

// Works in strict turns: with reply it takes B's answer back to A before it reads A's next
// message, otherwise it only passes messages from A to B.
DWORD WINAPI BareRelayThread(void* param) {
  auto* r = static_cast<BareRelay*>(param);
  std::vector<char> buffer(1 << 20);
  for (int i = 0; i < r->count; ++i) {
    DWORD n = 0, w = 0;
    if (!ReadFile(r->fromA, buffer.data(), static_cast<DWORD>(buffer.size()), &n, nullptr)) return 1;
    if (!WriteFile(r->toB, buffer.data(), n, &w, nullptr)) return 1;
    if (!r->reply) continue;
    if (!ReadFile(r->toB, buffer.data(), static_cast<DWORD>(buffer.size()), &n, nullptr)) return 1;
    if (!WriteFile(r->fromA, buffer.data(), n, &w, nullptr)) return 1;
  }
  return 0;
}

Result MeasureBareRelay(const std::string& payload, int roundTrips, int messages) {
  std::wstring path = L"\\\\.\\pipe\\GlasBenchBareRelay" + std::to_wstring(GetCurrentProcessId());
  return MeasureBoth(payload, roundTrips, messages, [&](bool reply, int count) {
    HANDLE relayA = BareInstance(path, 2);
    // Opened while relayA is the only instance, so clientA is certain to be paired with it;
    // clientB then gets relayB.
    HANDLE clientA = BareClient(path);
    HANDLE relayB = BareInstance(path, 2);
    HANDLE clientB = BareClient(path);
    CheckHandles({relayA, clientA, relayB, clientB}, "the bare relay");
    BareRelay r{relayA, relayB, reply, count};
    Echo e{clientB, reply, count};
    HANDLE relay = CreateThread(nullptr, 0, BareRelayThread, &r, 0, nullptr);
    HANDLE echo = CreateThread(nullptr, 0, EchoThread, &e, 0, nullptr);
    double seconds = Drive(clientA, payload, reply, count, echo);
    // Drive waited only for the echo thread. The relay thread uses r and the pipe handles, so it
    // must end before they go.
    WaitForSingleObject(relay, INFINITE);
    for (HANDLE h : {relay, echo, clientA, clientB, relayA, relayB}) CloseHandle(h);
    return seconds;
  });
}

// The two figures are chosen independently and may come from different turns.
Result Better(const Result& a, const Result& b) {
  return {std::min(a.roundTripUs, b.roundTripUs), std::max(a.mbPerSecond, b.mbPerSecond)};
}

std::wstring RelayPath() {
  wchar_t self[MAX_PATH];
  DWORD n = GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring path(self, n);
  // The separator is kept, so C:\bin\bench_pipe.exe gives C:\bin\pipesrv.exe. With no separator,
  // npos + 1 wraps to 0 and only the bare file name is left.
  return path.substr(0, path.find_last_of(L"\\/") + 1) + L"pipesrv.exe";
}

}  // namespace

int main(int argc, char** argv) {
  int roundTrips = argc > 1 ? std::atoi(argv[1]) : 500;
  int messages = argc > 2 ? std::atoi(argv[2]) : 2000;
  // atoi gives 0 for text that is not a number, so that ends here too, before the counts are used
  // as divisors.
  if (roundTrips < 1 || messages < 1) {
    std::fprintf(stderr, "usage: bench_pipe [round trips] [messages]\n");
    return 1;
  }
  rtl::Initialize();
  Thread::Initialize();

  std::string pipeName = "GlasBench" + std::to_string(GetCurrentProcessId());
  std::wstring cmd = L"\"" + RelayPath() + L"\" --pipe " + std::wstring(pipeName.begin(), pipeName.end()) +
                     L" --idle 30";
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  // CreateProcessW may write into the command line, hence the mutable buffer.
  if (!CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr, &si, &pi)) {
    std::fprintf(stderr, "bench_pipe: cannot start the relay (error %lu)\n", GetLastError());
    return 1;
  }
  std::wstring path = L"\\\\.\\pipe\\" + std::wstring(pipeName.begin(), pipeName.end());
  // WaitNamedPipeW fails at once while the pipe does not exist yet, so the sleep paces the
  // retries. After 200 tries the run goes on, and a missing relay shows up as a failed connect.
  for (int i = 0; i < 200 && !WaitNamedPipeW(path.c_str(), 50); ++i) Sleep(20);

  struct Size {
    const char* name;
    std::string payload;
  } sizes[] = {{"suite message", SuiteMessage()}, {"64 KB", std::string(65536, 'x')}};
  // Best of several turns, the relay and both floors taking turns.
  const int turns = 3;
  std::printf("%-14s %8s | %10s %10s | %10s %10s | %10s %10s | %6s %6s | %6s %6s\n", "message", "bytes",
              "relay rt", "relay MB/s", "pipe rt", "pipe MB/s", "bare rt", "bare MB/s", "rt/p", "MB/p",
              "rt/b", "MB/b");
  for (const auto& s : sizes) {
    // Start values that lose to any real measurement in Better.
    Result relay{1e300, 0}, floor{1e300, 0}, bare{1e300, 0};
    for (int t = 0; t < turns; ++t) {
      relay = Better(relay, MeasureRelay(pipeName, s.payload, roundTrips, messages));
      floor = Better(floor, MeasureFloor(s.payload, roundTrips, messages));
      bare = Better(bare, MeasureBareRelay(s.payload, roundTrips, messages));
    }
    // Both kinds of ratio grow as the relay gets slower: 100 against 20 microseconds gives 5.00,
    // and 50 against 200 MB/s gives 4.00, because the throughput ratio is turned round.
    std::printf("%-14s %8zu | %10.1f %10.1f | %10.1f %10.1f | %10.1f %10.1f | %6.2f %6.2f | %6.2f %6.2f\n",
                s.name, s.payload.size(), relay.roundTripUs, relay.mbPerSecond, floor.roundTripUs,
                floor.mbPerSecond, bare.roundTripUs, bare.mbPerSecond, relay.roundTripUs / floor.roundTripUs,
                floor.mbPerSecond / relay.mbPerSecond, relay.roundTripUs / bare.roundTripUs,
                bare.mbPerSecond / relay.mbPerSecond);
  }
  std::printf(
      "round trips in microseconds; pipe: a bare message pipe between two threads; bare: a one-thread\n"
      "relay passing messages between two bare blocking clients\n");

  TerminateProcess(pi.hProcess, 0);
  // TerminateProcess only starts the ending; this gives the relay up to five seconds to be gone.
  WaitForSingleObject(pi.hProcess, 5000);
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
  Thread::Finalize();
  rtl::Finalize();
  return 0;
}
