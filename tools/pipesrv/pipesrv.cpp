// pipesrv: the relay between the programs of the suite. It serves a message-mode named
// pipe with as many instances as clients come and passes every message it receives on
// to every other connected client, whole and in order. Each client has its own bounded
// queue and thread, so a slow client never holds up the others; a client whose queue
// overflows is dropped. Without clients for the idle time the relay ends itself.
//
// Only the user who runs the relay (and SYSTEM) may open the pipe, only from this logon
// session, and no message may exceed 16 MB: the relay carries orders and host data, which
// other users of a terminal server must not see.
//
//   pipesrv.exe [--pipe NAME] [--idle SECONDS] [--max-queue BYTES] [--log FILE]

#include <sddl.h>
#include <shellapi.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

using Message = std::shared_ptr<const std::vector<uint8_t>>;

// The largest message passed on; a client that sends a larger one is dropped.
constexpr size_t kMaxMessageBytes = 16u * 1024 * 1024;

struct Options {
  std::wstring pipeName = L"KexonPipeServer001";
  DWORD idleSeconds = 60;
  size_t maxQueueBytes = 64u * 1024 * 1024;
  std::wstring logFile;
};

// ---- Log: one line per event, with the local time ----------------------------------------

std::mutex g_logLock;
FILE* g_log = nullptr;

void Log(const wchar_t* format, ...) {
  wchar_t text[512];
  va_list args;
  va_start(args, format);
  _vsnwprintf(text, 511, format, args);
  va_end(args);
  text[511] = 0;
  SYSTEMTIME t;
  GetLocalTime(&t);
  std::lock_guard<std::mutex> lock(g_logLock);
  FILE* out = g_log ? g_log : stdout;
  fwprintf(out, L"%04u-%02u-%02u %02u:%02u:%02u pipesrv: %ls\n", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute,
           t.wSecond, text);
  fflush(out);
}

// ---- Clients -------------------------------------------------------------------------------

class Relay;

class Client {
 public:
  Client(Relay& relay, int id, HANDLE pipe);
  ~Client();
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  int Id() const { return id_; }
  // Queues a message for this client; false when that would pass the bound.
  bool Offer(const Message& m, size_t maxBytes);
  void Drop() { SetEvent(stop_); }
  void Run();

 private:
  bool StartRead();
  bool CompleteRead();
  bool StartWrite();
  bool CompleteWrite();
  bool GrowForRest();

  Relay& relay_;
  int id_;
  HANDLE pipe_;
  HANDLE stop_;
  HANDLE readEvent_;
  HANDLE writeEvent_;
  HANDLE queueEvent_;
  OVERLAPPED olRead_{};
  OVERLAPPED olWrite_{};
  std::vector<uint8_t> buffer_;
  std::vector<uint8_t> message_;
  bool reading_ = false;
  Message writing_;
  std::mutex queueLock_;
  std::deque<Message> queue_;
  size_t queuedBytes_ = 0;
};

class Relay {
 public:
  explicit Relay(const Options& options) : options_(options) { idleSince_ = GetTickCount64(); }

  int Serve();
  void Broadcast(const Client* sender, const Message& m);
  void Remove(const Client* client);

 private:
  void Accept(HANDLE pipe);

  Options options_;
  std::mutex lock_;
  std::vector<std::shared_ptr<Client>> clients_;
  ULONGLONG idleSince_;
  int nextId_ = 1;
};

Client::Client(Relay& relay, int id, HANDLE pipe)
    : relay_(relay),
      id_(id),
      pipe_(pipe),
      stop_(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
      readEvent_(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
      writeEvent_(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
      queueEvent_(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
      buffer_(4096) {
  olRead_.hEvent = readEvent_;
  olWrite_.hEvent = writeEvent_;
}

Client::~Client() {
  for (HANDLE h : {stop_, readEvent_, writeEvent_, queueEvent_}) {
    if (h) CloseHandle(h);
  }
}

bool Client::Offer(const Message& m, size_t maxBytes) {
  std::lock_guard<std::mutex> lock(queueLock_);
  // A single message larger than the bound still goes to a client that keeps up.
  if (!queue_.empty() && queuedBytes_ + m->size() > maxBytes) return false;
  queue_.push_back(m);
  queuedBytes_ += m->size();
  SetEvent(queueEvent_);
  return true;
}

bool Client::GrowForRest() {
  DWORD left = 0;
  if (!PeekNamedPipe(pipe_, nullptr, 0, nullptr, nullptr, &left)) return false;
  if (message_.size() + left > kMaxMessageBytes) {
    Log(L"client %d dropped: a message of more than %llu bytes", id_,
        static_cast<unsigned long long>(kMaxMessageBytes));
    return false;
  }
  if (left > buffer_.size()) buffer_.resize(left);
  return true;
}

bool Client::StartRead() {
  while (!reading_) {
    DWORD n = 0;
    if (ReadFile(pipe_, buffer_.data(), static_cast<DWORD>(buffer_.size()), &n, &olRead_)) {
      message_.insert(message_.end(), buffer_.begin(), buffer_.begin() + n);
      relay_.Broadcast(this, std::make_shared<const std::vector<uint8_t>>(std::move(message_)));
      message_.clear();
      continue;
    }
    DWORD error = GetLastError();
    if (error == ERROR_MORE_DATA) {
      message_.insert(message_.end(), buffer_.begin(), buffer_.end());
      if (!GrowForRest()) return false;
    } else if (error == ERROR_IO_PENDING) {
      reading_ = true;
    } else {
      return false;
    }
  }
  return true;
}

bool Client::CompleteRead() {
  DWORD n = 0;
  reading_ = false;
  BOOL ok = GetOverlappedResult(pipe_, &olRead_, &n, TRUE);
  ResetEvent(readEvent_);
  if (ok) {
    message_.insert(message_.end(), buffer_.begin(), buffer_.begin() + n);
    relay_.Broadcast(this, std::make_shared<const std::vector<uint8_t>>(std::move(message_)));
    message_.clear();
    return true;
  }
  if (GetLastError() != ERROR_MORE_DATA) return false;
  message_.insert(message_.end(), buffer_.begin(), buffer_.begin() + (n ? n : buffer_.size()));
  return GrowForRest();  // the next read continues the message
}

bool Client::StartWrite() {
  while (!writing_) {
    {
      std::lock_guard<std::mutex> lock(queueLock_);
      if (queue_.empty()) {
        ResetEvent(queueEvent_);
        return true;
      }
      writing_ = queue_.front();
      queue_.pop_front();
      queuedBytes_ -= writing_->size();
    }
    DWORD n = 0;
    if (WriteFile(pipe_, writing_->data(), static_cast<DWORD>(writing_->size()), &n, &olWrite_)) {
      writing_.reset();
      ResetEvent(writeEvent_);
      continue;
    }
    if (GetLastError() != ERROR_IO_PENDING) {
      writing_.reset();  // nothing is pending on it
      return false;
    }
  }
  return true;
}

bool Client::CompleteWrite() {
  DWORD n = 0;
  BOOL ok = GetOverlappedResult(pipe_, &olWrite_, &n, TRUE);
  ResetEvent(writeEvent_);
  writing_.reset();
  return ok != 0;
}

void Client::Run() {
  bool ok = true;
  while (ok) {
    ok = StartRead() && StartWrite();
    if (!ok) break;
    HANDLE handles[4] = {stop_, readEvent_, writeEvent_, queueEvent_};
    DWORD count = writing_ ? 3 : 4;
    DWORD r = WaitForMultipleObjects(count, handles, FALSE, INFINITE);
    if (r == WAIT_OBJECT_0 + 1) {
      ok = CompleteRead();
    } else if (r == WAIT_OBJECT_0 + 2) {
      ok = CompleteWrite();
    } else if (r != WAIT_OBJECT_0 + 3) {
      ok = false;  // dropped, or the wait failed
    }
  }
  // Pending I/O must finish before its buffers go.
  if (reading_ || writing_) {
    CancelIo(pipe_);
    DWORD n;
    if (reading_) GetOverlappedResult(pipe_, &olRead_, &n, TRUE);
    if (writing_) GetOverlappedResult(pipe_, &olWrite_, &n, TRUE);
  }
  DisconnectNamedPipe(pipe_);
  CloseHandle(pipe_);
  relay_.Remove(this);
}

// ---- Relay ---------------------------------------------------------------------------------

void Relay::Broadcast(const Client* sender, const Message& m) {
  std::lock_guard<std::mutex> lock(lock_);
  for (auto& c : clients_) {
    if (c.get() == sender) continue;
    if (!c->Offer(m, options_.maxQueueBytes)) {
      Log(L"client %d dropped: more than %llu bytes waiting", c->Id(),
          static_cast<unsigned long long>(options_.maxQueueBytes));
      c->Drop();
    }
  }
}

void Relay::Remove(const Client* client) {
  std::shared_ptr<Client> keep;  // the thread still runs on this object
  std::lock_guard<std::mutex> lock(lock_);
  auto it = std::find_if(clients_.begin(), clients_.end(), [&](auto& c) { return c.get() == client; });
  if (it == clients_.end()) return;
  keep = *it;
  clients_.erase(it);
  if (clients_.empty()) idleSince_ = GetTickCount64();
  Log(L"client %d disconnected (%u connected)", client->Id(), static_cast<unsigned>(clients_.size()));
}

DWORD WINAPI ClientThread(void* param) {
  auto* holder = static_cast<std::shared_ptr<Client>*>(param);
  std::shared_ptr<Client> client = *holder;
  delete holder;
  client->Run();
  return 0;
}

// A client of another logon session (another user's desktop on a terminal server, a
// service) is refused; where the system cannot tell, the pipe's security alone decides.
bool SameSession(HANDLE pipe) {
  ULONG client = 0;
  DWORD own = 0;
  if (!GetNamedPipeClientSessionId(pipe, &client) || !ProcessIdToSessionId(GetCurrentProcessId(), &own))
    return true;
  return client == own;
}

void Relay::Accept(HANDLE pipe) {
  if (!SameSession(pipe)) {
    Log(L"client of another logon session refused");
    DisconnectNamedPipe(pipe);
    CloseHandle(pipe);
    return;
  }
  std::shared_ptr<Client> client;
  {
    std::lock_guard<std::mutex> lock(lock_);
    client = std::make_shared<Client>(*this, nextId_++, pipe);
    clients_.push_back(client);
    Log(L"client %d connected (%u connected)", client->Id(), static_cast<unsigned>(clients_.size()));
  }
  HANDLE thread = CreateThread(nullptr, 0, ClientThread, new std::shared_ptr<Client>(client), 0, nullptr);
  if (thread) {
    CloseHandle(thread);
  } else {
    Log(L"client %d: no thread (error %lu)", client->Id(), GetLastError());
    DisconnectNamedPipe(pipe);
    CloseHandle(pipe);
    Remove(client.get());
  }
}

// The pipe's security: full access for the user who runs the relay and for SYSTEM, for
// nobody else; not inherited. Null when it cannot be made (the relay then does not serve).
class PipeSecurity {
 public:
  PipeSecurity() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return;
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<uint8_t> user(size ? size : 1);
    wchar_t* sid = nullptr;
    if (size && GetTokenInformation(token, TokenUser, user.data(), size, &size) &&
        ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid, &sid)) {
      // Protected, so that nothing is inherited from elsewhere.
      const std::wstring sddl = L"D:P(A;;GA;;;SY)(A;;GA;;;" + std::wstring(sid) + L")";
      LocalFree(sid);
      if (ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &descriptor_,
                                                               nullptr)) {
        attributes_.nLength = sizeof attributes_;
        attributes_.lpSecurityDescriptor = descriptor_;
        attributes_.bInheritHandle = FALSE;
      }
    }
    CloseHandle(token);
  }
  ~PipeSecurity() {
    if (descriptor_) LocalFree(descriptor_);
  }
  PipeSecurity(const PipeSecurity&) = delete;
  PipeSecurity& operator=(const PipeSecurity&) = delete;
  SECURITY_ATTRIBUTES* Attributes() { return descriptor_ ? &attributes_ : nullptr; }

 private:
  PSECURITY_DESCRIPTOR descriptor_ = nullptr;
  SECURITY_ATTRIBUTES attributes_{};
};

// Only clients on this computer, and never a second relay on the same name.
HANDLE MakeInstance(const std::wstring& path, bool first, SECURITY_ATTRIBUTES* security) {
  DWORD openMode = PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED | (first ? FILE_FLAG_FIRST_PIPE_INSTANCE : 0);
  // Clients wait up to this long (ms) for a free instance.
  const DWORD defaultTimeOut = 5000;
  return CreateNamedPipeW(path.c_str(), openMode,
                          PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS,
                          PIPE_UNLIMITED_INSTANCES, 65536, 65536, defaultTimeOut, security);
}

int Relay::Serve() {
  std::wstring path = L"\\\\.\\pipe\\" + options_.pipeName;
  // A name that answers at all belongs to a running relay; the first-instance flag
  // below closes the gap between this test and the creation.
  bool taken = WaitNamedPipeW(path.c_str(), 1) || GetLastError() != ERROR_FILE_NOT_FOUND;
  if (taken) {
    Log(L"%ls is served by another relay; ending", path.c_str());
    return 2;
  }
  PipeSecurity security;
  if (!security.Attributes()) {
    Log(L"cannot make the security of %ls (error %lu); ending", path.c_str(), GetLastError());
    return 2;
  }
  HANDLE pipe = MakeInstance(path, true, security.Attributes());
  if (pipe == INVALID_HANDLE_VALUE) {
    Log(L"cannot serve %ls (error %lu); is another relay running?", path.c_str(), GetLastError());
    return 2;
  }
  HANDLE connectEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  Log(L"serving %ls (idle time %lu s)", path.c_str(), options_.idleSeconds);
  for (;;) {
    OVERLAPPED ol{};
    ol.hEvent = connectEvent;
    ResetEvent(connectEvent);
    bool connected = false;
    bool failed = false;
    if (ConnectNamedPipe(pipe, &ol)) {
      connected = true;
    } else {
      DWORD error = GetLastError();
      if (error == ERROR_PIPE_CONNECTED) {
        connected = true;
      } else if (error != ERROR_IO_PENDING) {
        Log(L"connect failed (error %lu)", error);
        failed = true;
      }
    }
    while (!connected && !failed) {
      DWORD r = WaitForSingleObject(connectEvent, 250);
      if (r == WAIT_OBJECT_0) {
        DWORD n;
        connected = GetOverlappedResult(pipe, &ol, &n, FALSE) != 0;
        failed = !connected;  // a client that left at once: make a new instance
      } else {
        bool idle;
        {
          std::lock_guard<std::mutex> lock(lock_);
          idle = clients_.empty() && GetTickCount64() - idleSince_ >= options_.idleSeconds * 1000ULL;
        }
        if (idle) {
          CancelIo(pipe);
          DWORD n;
          GetOverlappedResult(pipe, &ol, &n, TRUE);
          CloseHandle(pipe);
          CloseHandle(connectEvent);
          Log(L"no clients for %lu s, ending", options_.idleSeconds);
          return 0;
        }
      }
    }
    // The next instance listens before the new client is set up, so that a client
    // arriving meanwhile finds one.
    HANDLE next = MakeInstance(path, false, security.Attributes());
    if (connected) {
      Accept(pipe);
    } else {
      CloseHandle(pipe);
    }
    while (next == INVALID_HANDLE_VALUE) {
      Log(L"cannot make a pipe instance (error %lu)", GetLastError());
      Sleep(500);
      next = MakeInstance(path, false, security.Attributes());
    }
    pipe = next;
  }
}

bool ParseOptions(Options& options) {
  int argc = 0;
  LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (!argv) return false;
  bool ok = true;
  for (int i = 1; i < argc && ok; ++i) {
    std::wstring arg = argv[i];
    bool hasValue = i + 1 < argc;
    if (arg == L"--pipe" && hasValue) {
      options.pipeName = argv[++i];
      ok = !options.pipeName.empty() && options.pipeName.size() <= 200 &&
           options.pipeName.find(L'\\') == std::wstring::npos;
    } else if (arg == L"--idle" && hasValue) {
      wchar_t* end = nullptr;
      unsigned long v = wcstoul(argv[++i], &end, 10);
      ok = end && *end == 0 && v > 0 && v < 86400 * 7;
      options.idleSeconds = static_cast<DWORD>(v);
    } else if (arg == L"--max-queue" && hasValue) {
      wchar_t* end = nullptr;
      unsigned long long v = wcstoull(argv[++i], &end, 10);
      ok = end && *end == 0 && v >= 1024;
      options.maxQueueBytes = static_cast<size_t>(v);
    } else if (arg == L"--log" && hasValue) {
      options.logFile = argv[++i];
    } else {
      ok = false;
    }
  }
  LocalFree(argv);
  return ok;
}

}  // namespace

int main() {
  Options options;
  if (!ParseOptions(options)) {
    fwprintf(stderr, L"usage: pipesrv [--pipe NAME] [--idle SECONDS] [--max-queue BYTES] [--log FILE]\n");
    return 1;
  }
  if (!options.logFile.empty()) {
    g_log = _wfopen(options.logFile.c_str(), L"a");
    if (!g_log) {
      fwprintf(stderr, L"pipesrv: cannot open the log file\n");
      return 1;
    }
  }
  int result = Relay(options).Serve();
  if (g_log) fclose(g_log);
  return result;
}
