// pipesrv: the relay between the programs of the suite. It serves a message-mode named
// pipe with an instance per client and passes every message it receives on to every other
// connected client, whole and in order. One thread serves all clients with overlapped I/O,
// so a message goes on from the thread that read it; each client has its own bounded queue
// of messages still to be written, so a slow client never holds up the others, and a
// client whose queue overflows is dropped. Without clients for the idle time the relay
// ends itself.
//
// Only the user who runs the relay (and SYSTEM) may open the pipe, only from this logon
// session, and no message may exceed 16 MB: the relay carries orders and host data, which
// other users of a terminal server must not see. A pipe of its name made first by anyone
// else is never joined: the relay says who holds the name and ends.
//
//   pipesrv.exe [--pipe NAME] [--idle SECONDS] [--max-queue BYTES] [--log FILE] [--freeze-on FILE]
//
// --freeze-on is for tests only: once FILE exists the relay stops reading (it still
// accepts clients and writes what it has), as a relay would that hangs.

#include <windows.h>
// After windows.h, which it needs.
#include <sddl.h>
#include <shellapi.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <deque>
#include <memory>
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
  std::wstring freezeFile;  // tests: stop reading once this file exists
};

// ---- Log: one line per event, with the local time ----------------------------------------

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
  FILE* out = g_log ? g_log : stdout;
  fwprintf(out, L"%04u-%02u-%02u %02u:%02u:%02u pipesrv: %ls\n", t.wYear, t.wMonth, t.wDay, t.wHour,
           t.wMinute, t.wSecond, text);
  fflush(out);
}

// ---- Clients -------------------------------------------------------------------------------

class Relay;

// One connected client: a read always pending, and the messages for it written one after
// the other from its queue. Everything runs on the relay's thread.
class Client {
 public:
  Client(Relay& relay, int id, HANDLE pipe);
  ~Client();
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  int Id() const { return id_; }
  bool Failed() const { return failed_; }
  void Drop() { failed_ = true; }
  HANDLE ReadEvent() const { return readEvent_; }
  HANDLE WriteEvent() const { return writeEvent_; }
  bool Writing() const { return writing_ != nullptr; }
  bool Reading() const { return reading_; }

  // The first read.
  void Start();
  // Reads no more: a pending read is cancelled (what it completed meanwhile goes on).
  void Freeze();
  // The read or the write signalled its event.
  void ReadDone();
  void WriteDone();
  // Queues a message for this client and writes it when nothing else is being written;
  // false when that would pass the bound.
  bool Offer(const Message& m, size_t maxBytes);

 private:
  void StartRead();
  void StartWrite();
  bool GrowForRest();
  void Deliver(DWORD n);

  Relay& relay_;
  int id_;
  HANDLE pipe_;
  HANDLE readEvent_;
  HANDLE writeEvent_;
  OVERLAPPED olRead_{};
  OVERLAPPED olWrite_{};
  std::vector<uint8_t> buffer_;
  std::vector<uint8_t> message_;
  bool reading_ = false;
  bool frozen_ = false;
  bool failed_ = false;
  Message writing_;
  std::deque<Message> queue_;
  size_t queuedBytes_ = 0;
};

class Relay {
 public:
  explicit Relay(const Options& options) : options_(options) { idleSince_ = GetTickCount64(); }

  int Serve();
  void Broadcast(const Client* sender, const Message& m);

 private:
  // Every wait covers the listening instance and two events per client.
  static constexpr size_t kMaxClients = (MAXIMUM_WAIT_OBJECTS - 1) / 2;

  void Accept(HANDLE pipe);
  void RemoveFailed();
  // Once the freeze file exists: no client is read any more.
  void FreezeWhenAsked();

  Options options_;
  std::vector<std::unique_ptr<Client>> clients_;
  ULONGLONG idleSince_;
  int nextId_ = 1;
  bool frozen_ = false;
  size_t turn_ = 0;  // which client's events come first in the next wait
};

Client::Client(Relay& relay, int id, HANDLE pipe)
    : relay_(relay),
      id_(id),
      pipe_(pipe),
      readEvent_(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
      writeEvent_(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
      buffer_(4096) {
  olRead_.hEvent = readEvent_;
  olWrite_.hEvent = writeEvent_;
  failed_ = !readEvent_ || !writeEvent_;
}

Client::~Client() {
  // Pending I/O must finish before its buffers go.
  if (reading_ || writing_) {
    CancelIo(pipe_);
    DWORD n;
    if (reading_) GetOverlappedResult(pipe_, &olRead_, &n, TRUE);
    if (writing_) GetOverlappedResult(pipe_, &olWrite_, &n, TRUE);
  }
  DisconnectNamedPipe(pipe_);
  CloseHandle(pipe_);
  for (HANDLE h : {readEvent_, writeEvent_}) {
    if (h) CloseHandle(h);
  }
}

void Client::Start() {
  if (!failed_) StartRead();
}

void Client::Freeze() {
  frozen_ = true;
  if (!reading_) return;
  CancelIoEx(pipe_, &olRead_);
  DWORD n = 0;
  const BOOL ok = GetOverlappedResult(pipe_, &olRead_, &n, TRUE);
  reading_ = false;
  ResetEvent(readEvent_);
  if (ok) Deliver(n);
}

bool Client::Offer(const Message& m, size_t maxBytes) {
  if (failed_) return true;
  // A single message larger than the bound still goes to a client that keeps up.
  if (!queue_.empty() && queuedBytes_ + m->size() > maxBytes) return false;
  queue_.push_back(m);
  queuedBytes_ += m->size();
  if (!writing_) StartWrite();
  return true;
}

bool Client::GrowForRest() {
  DWORD left = 0;
  // A client that wrote and left at once: the pipe no longer answers, but the rest of what it
  // wrote is still there, read piece by piece (a read after the last finds the pipe broken).
  if (!PeekNamedPipe(pipe_, nullptr, 0, nullptr, nullptr, &left)) left = 0;
  if (message_.size() + left > kMaxMessageBytes) {
    Log(L"client %d dropped: a message of more than %llu bytes", Id(),
        static_cast<unsigned long long>(kMaxMessageBytes));
    return false;
  }
  if (left > buffer_.size()) buffer_.resize(left);
  return true;
}

void Client::Deliver(DWORD n) {
  message_.insert(message_.end(), buffer_.begin(), buffer_.begin() + n);
  Message m = std::make_shared<const std::vector<uint8_t>>(std::move(message_));
  message_.clear();
  relay_.Broadcast(this, m);
}

// Reads until a read stays pending; every whole message goes on at once.
void Client::StartRead() {
  while (!reading_ && !failed_ && !frozen_) {
    DWORD n = 0;
    if (ReadFile(pipe_, buffer_.data(), static_cast<DWORD>(buffer_.size()), &n, &olRead_)) {
      Deliver(n);
      continue;
    }
    DWORD error = GetLastError();
    if (error == ERROR_MORE_DATA) {
      message_.insert(message_.end(), buffer_.begin(), buffer_.end());
      if (!GrowForRest()) failed_ = true;
    } else if (error == ERROR_IO_PENDING) {
      reading_ = true;
    } else {
      failed_ = true;
    }
  }
}

void Client::ReadDone() {
  DWORD n = 0;
  reading_ = false;
  BOOL ok = GetOverlappedResult(pipe_, &olRead_, &n, TRUE);
  ResetEvent(readEvent_);
  if (ok) {
    Deliver(n);
  } else if (GetLastError() == ERROR_MORE_DATA) {
    message_.insert(message_.end(), buffer_.begin(), buffer_.begin() + (n ? n : buffer_.size()));
    if (!GrowForRest()) failed_ = true;  // else the next read continues the message
  } else {
    failed_ = true;
  }
  StartRead();
}

// Writes from the queue until a write stays pending or the queue is empty.
void Client::StartWrite() {
  while (!writing_ && !failed_ && !queue_.empty()) {
    writing_ = queue_.front();
    queue_.pop_front();
    queuedBytes_ -= writing_->size();
    DWORD n = 0;
    if (WriteFile(pipe_, writing_->data(), static_cast<DWORD>(writing_->size()), &n, &olWrite_)) {
      writing_.reset();
      continue;
    }
    if (GetLastError() != ERROR_IO_PENDING) {
      writing_.reset();  // nothing is pending on it
      failed_ = true;
    }
  }
}

void Client::WriteDone() {
  DWORD n = 0;
  BOOL ok = GetOverlappedResult(pipe_, &olWrite_, &n, TRUE);
  ResetEvent(writeEvent_);
  writing_.reset();
  if (!ok) failed_ = true;
  StartWrite();
}

// ---- Relay ---------------------------------------------------------------------------------

void Relay::Broadcast(const Client* sender, const Message& m) {
  for (auto& c : clients_) {
    if (c.get() == sender || c->Failed()) continue;
    if (!c->Offer(m, options_.maxQueueBytes)) {
      Log(L"client %d dropped: more than %llu bytes waiting", c->Id(),
          static_cast<unsigned long long>(options_.maxQueueBytes));
      c->Drop();
    }
  }
}

void Relay::FreezeWhenAsked() {
  if (!frozen_ && !options_.freezeFile.empty() &&
      GetFileAttributesW(options_.freezeFile.c_str()) != INVALID_FILE_ATTRIBUTES) {
    frozen_ = true;
    Log(L"frozen: reading no more");
  }
  if (!frozen_) return;
  for (auto& c : clients_) c->Freeze();
}

void Relay::RemoveFailed() {
  for (size_t i = 0; i < clients_.size();) {
    if (!clients_[i]->Failed()) {
      ++i;
      continue;
    }
    int id = clients_[i]->Id();
    clients_.erase(clients_.begin() + static_cast<std::ptrdiff_t>(i));
    if (clients_.empty()) idleSince_ = GetTickCount64();
    Log(L"client %d disconnected (%u connected)", id, static_cast<unsigned>(clients_.size()));
  }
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
  clients_.push_back(std::make_unique<Client>(*this, nextId_++, pipe));
  Client& client = *clients_.back();
  Log(L"client %d connected (%u connected)", client.Id(), static_cast<unsigned>(clients_.size()));
  if (frozen_)
    client.Freeze();
  else
    client.Start();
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

// The user a process runs as; empty when it cannot be read.
std::vector<uint8_t> ProcessUser(HANDLE process) {
  std::vector<uint8_t> sid;
  HANDLE token = nullptr;
  if (!OpenProcessToken(process, TOKEN_QUERY, &token)) return sid;
  DWORD size = 0;
  GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  std::vector<uint8_t> user(size ? size : 1);
  if (size && GetTokenInformation(token, TokenUser, user.data(), size, &size)) {
    PSID s = reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid;
    sid.assign(static_cast<uint8_t*>(s), static_cast<uint8_t*>(s) + GetLengthSid(s));
  }
  CloseHandle(token);
  return sid;
}

// Says who holds a pipe name that this relay could not take: it asks the pipe, as a client
// that lets the holder identify it but never act as it, for the server's process.
void LogNameTaken(const std::wstring& path, DWORD error) {
  HANDLE pipe = CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                            SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION, nullptr);
  if (pipe == INVALID_HANDLE_VALUE) {
    Log(L"the pipe name %ls is taken by a process that this user cannot reach (error %lu, then %lu); ending",
        path.c_str(), error, GetLastError());
    return;
  }
  ULONG id = 0;
  GetNamedPipeServerProcessId(pipe, &id);
  CloseHandle(pipe);
  std::vector<uint8_t> holderUser;
  if (HANDLE process = id ? OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id) : nullptr) {
    holderUser = ProcessUser(process);
    CloseHandle(process);
  }
  const std::vector<uint8_t> ownUser = ProcessUser(GetCurrentProcess());
  const wchar_t* whose = holderUser.empty()      ? L"of a user that cannot be read"
                         : holderUser == ownUser ? L"of this user"
                                                 : L"of another user";
  Log(L"the pipe name %ls is taken by process %lu %ls; ending", path.c_str(), id, whose);
}

// Only clients on this computer, and never a second relay on the same name.
HANDLE MakeInstance(const std::wstring& path, bool first, SECURITY_ATTRIBUTES* security) {
  DWORD openMode = PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED | (first ? FILE_FLAG_FIRST_PIPE_INSTANCE : 0);
  // Clients wait up to this long (ms) for a free instance.
  const DWORD defaultTimeOut = 5000;
  // No inbound buffer: a client's write completes once the relay has read the message, so
  // nothing a client counts as sent is lost in the pipe when the relay ends; a write that
  // did not complete is sent again on the client's next connection.
  return CreateNamedPipeW(path.c_str(), openMode,
                          PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS,
                          PIPE_UNLIMITED_INSTANCES, 65536, 0, defaultTimeOut, security);
}

// The instance that waits for the next client.
class Listener {
 public:
  Listener() : event_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
  ~Listener() {
    Close();
    if (event_) CloseHandle(event_);
  }
  Listener(const Listener&) = delete;
  Listener& operator=(const Listener&) = delete;

  HANDLE Event() const { return event_; }
  bool Listening() const { return pipe_ != INVALID_HANDLE_VALUE; }

  // Starts listening on pipe; true when a client is already there.
  bool Listen(HANDLE pipe) {
    pipe_ = pipe;
    ol_ = OVERLAPPED{};
    ol_.hEvent = event_;
    ResetEvent(event_);
    pending_ = false;
    if (ConnectNamedPipe(pipe_, &ol_)) return true;
    DWORD error = GetLastError();
    // A client that came, wrote and left before this call: its messages are still to be
    // read (then the read finds the pipe broken and the client goes).
    if (error == ERROR_PIPE_CONNECTED || error == ERROR_NO_DATA) return true;
    if (error == ERROR_IO_PENDING) {
      pending_ = true;
      return false;
    }
    Log(L"connect failed (error %lu)", error);
    Close();
    return false;
  }

  // After the event: the connected instance, or INVALID_HANDLE_VALUE for a client that
  // left at once (its instance is closed).
  HANDLE Connected() {
    DWORD n;
    pending_ = false;
    bool ok = GetOverlappedResult(pipe_, &ol_, &n, FALSE) != 0;
    return ok ? Take() : (Close(), INVALID_HANDLE_VALUE);
  }

  HANDLE Take() {
    HANDLE pipe = pipe_;
    pipe_ = INVALID_HANDLE_VALUE;
    pending_ = false;
    return pipe;
  }

  void Close() {
    if (pipe_ == INVALID_HANDLE_VALUE) return;
    if (pending_) {
      CancelIo(pipe_);
      DWORD n;
      GetOverlappedResult(pipe_, &ol_, &n, TRUE);
      pending_ = false;
    }
    CloseHandle(pipe_);
    pipe_ = INVALID_HANDLE_VALUE;
  }

 private:
  HANDLE event_;
  HANDLE pipe_ = INVALID_HANDLE_VALUE;
  OVERLAPPED ol_{};
  bool pending_ = false;
};

int Relay::Serve() {
  std::wstring path = L"\\\\.\\pipe\\" + options_.pipeName;
  // A name that answers at all is taken. The first-instance flag below closes the gap
  // between this test and the creation (where the system honours it).
  if (WaitNamedPipeW(path.c_str(), 1) || GetLastError() != ERROR_FILE_NOT_FOUND) {
    LogNameTaken(path, GetLastError());
    return 2;
  }
  PipeSecurity security;
  if (!security.Attributes()) {
    Log(L"cannot make the security of %ls (error %lu); ending", path.c_str(), GetLastError());
    return 2;
  }
  // The first-instance flag makes the name ours or fails: a pipe of that name made by
  // anyone before (another relay, or a stranger waiting for the suite's messages) is never
  // joined.
  HANDLE first = MakeInstance(path, true, security.Attributes());
  if (first == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (error == ERROR_ACCESS_DENIED || error == ERROR_PIPE_BUSY)
      LogNameTaken(path, error);
    else
      Log(L"cannot serve %ls (error %lu); ending", path.c_str(), error);
    return 2;
  }
  Listener listener;
  Log(L"serving %ls (idle time %lu s)", path.c_str(), options_.idleSeconds);
  HANDLE next = first;
  ULONGLONG retryAt = 0;
  std::vector<HANDLE> handles;
  std::vector<std::pair<Client*, bool>> owners;  // per handle after the first: client, is read
  for (;;) {
    // Listen whenever there is room for another client; a client that connects while the
    // listening instance is being set up is taken at once.
    while (!listener.Listening() && clients_.size() < kMaxClients && GetTickCount64() >= retryAt) {
      if (next == INVALID_HANDLE_VALUE) next = MakeInstance(path, false, security.Attributes());
      if (next == INVALID_HANDLE_VALUE) {
        Log(L"cannot make a pipe instance (error %lu)", GetLastError());
        retryAt = GetTickCount64() + 500;
        break;
      }
      HANDLE pipe = next;
      next = INVALID_HANDLE_VALUE;
      if (listener.Listen(pipe))
        Accept(listener.Take());
      else if (!listener.Listening())
        retryAt = GetTickCount64() + 500;
      if (clients_.size() == kMaxClients)
        Log(L"%u clients connected: the next waits until one leaves", static_cast<unsigned>(kMaxClients));
    }

    FreezeWhenAsked();
    handles.clear();
    owners.clear();
    handles.push_back(listener.Event());
    const size_t n = clients_.size();
    for (size_t k = 0; k < n; ++k) {
      Client* c = clients_[(turn_ + k) % n].get();
      if (c->Reading()) {
        handles.push_back(c->ReadEvent());
        owners.emplace_back(c, true);
      }
      if (c->Writing()) {
        handles.push_back(c->WriteEvent());
        owners.emplace_back(c, false);
      }
    }
    turn_ = n ? (turn_ + 1) % n : 0;
    DWORD skip = listener.Listening() ? 0 : 1;
    const DWORD count = static_cast<DWORD>(handles.size() - skip);
    DWORD r = WAIT_TIMEOUT;
    if (count)
      r = WaitForMultipleObjects(count, handles.data() + skip, FALSE, 250);
    else
      Sleep(250);
    if (r == WAIT_TIMEOUT) {
      if (clients_.empty() && GetTickCount64() - idleSince_ >= options_.idleSeconds * 1000ULL) {
        Log(L"no clients for %lu s, ending", options_.idleSeconds);
        return 0;
      }
      continue;
    }
    if (r == WAIT_FAILED || r >= WAIT_OBJECT_0 + count) {
      Log(L"wait failed (error %lu)", GetLastError());
      Sleep(50);
      continue;
    }
    size_t index = r - WAIT_OBJECT_0 + skip;
    if (index == 0) {
      HANDLE pipe = listener.Connected();
      if (pipe != INVALID_HANDLE_VALUE) Accept(pipe);
    } else {
      auto [client, read] = owners[index - 1];
      if (read)
        client->ReadDone();
      else
        client->WriteDone();
    }
    RemoveFailed();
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
    } else if (arg == L"--freeze-on" && hasValue) {
      options.freezeFile = argv[++i];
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
    fwprintf(stderr,
             L"usage: pipesrv [--pipe NAME] [--idle SECONDS] [--max-queue BYTES] [--log FILE] [--freeze-on "
             L"FILE]\n");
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
