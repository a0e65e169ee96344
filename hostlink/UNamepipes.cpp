#include "hostlink/UNamepipes.h"

// after windows.h, which it needs
#include <aclapi.h>

#include <cstring>
#include <memory>
#include <utility>

#include "core/UProcessTools.h"
#include "platform/win/FaultPlan.h"
#include "platform/win/UtilWindow.h"

namespace {

const wchar_t kPipeWindowClass[] = L"XElUtilWindow";
const char kConnectedError[] = "Cannot change property when client is connected!";

struct PipeWindowRecord {
  TObject* owner;
  TPipeWndMethod method;
};

LRESULT CALLBACK PipeUtilWndProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* record = reinterpret_cast<PipeWindowRecord*>(GetWindowLongPtrW(wnd, GWLP_USERDATA));
  if (!record || !record->method) return DefWindowProcW(wnd, msg, wParam, lParam);
  LRESULT result = 0;
  CallGuarded([&] { record->method(msg, wParam, lParam, result); });
  return result;
}

std::vector<uint8_t> SidBytes(PSID sid) {
  if (!sid || !IsValidSid(sid)) return {};
  const auto* p = static_cast<const uint8_t*>(sid);
  return std::vector<uint8_t>(p, p + GetLengthSid(sid));
}

}  // namespace

TPipeServerUserProc PipeServerUserProc;

std::vector<uint8_t> CurrentUserSid() { return ProcessUserSid(GetCurrentProcess()); }

std::vector<uint8_t> PipeServerUser(HANDLE Pipe, DWORD& ProcessId) {
  if (PipeServerUserProc) return PipeServerUserProc(Pipe, ProcessId);
  ULONG id = 0;
  ProcessId = GetNamedPipeServerProcessId(Pipe, &id) ? id : 0;
  if (ProcessId != 0) {
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, ProcessId);
    if (process) {
      std::vector<uint8_t> sid = ProcessUserSid(process);
      CloseHandle(process);
      if (!sid.empty()) return sid;
    }
  }
  // A process this user may not look into: the pipe's owner tells who made it.
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR sd = nullptr;
  std::vector<uint8_t> sid;
  if (GetSecurityInfo(Pipe, SE_KERNEL_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr, nullptr,
                      &sd) == ERROR_SUCCESS)
    sid = SidBytes(owner);
  if (sd) LocalFree(sd);
  return sid;
}

HWND AllocatePipeWindow(TObject* Owner, TPipeWndMethod Method) {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSW existing{};
  bool registered = GetClassInfoW(instance, kPipeWindowClass, &existing) != 0;
  if (registered && existing.lpfnWndProc != PipeUtilWndProc) {
    UnregisterClassW(kPipeWindowClass, instance);
    registered = false;
  }
  if (!registered) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = PipeUtilWndProc;
    wc.hInstance = instance;
    wc.lpszClassName = kPipeWindowClass;
    RegisterClassW(&wc);
  }
  // Message-only: not listed among the desktop's windows and never a target of broadcasts.
  HWND wnd =
      CreateWindowExW(0, kPipeWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance, nullptr);
  if (!wnd) return nullptr;
  SetWindowLongPtrW(wnd, GWLP_USERDATA,
                    reinterpret_cast<LONG_PTR>(new PipeWindowRecord{Owner, std::move(Method)}));
  return wnd;
}

void DeallocatePipeWindow(HWND Wnd) {
  if (!Wnd) return;
  auto* record = reinterpret_cast<PipeWindowRecord*>(GetWindowLongPtrW(Wnd, GWLP_USERDATA));
  SetWindowLongPtrW(Wnd, GWLP_USERDATA, 0);
  DestroyWindow(Wnd);
  delete record;
}

// ---- TWriteQueue ------------------------------------------------------------------------

TWriteQueue::TWriteQueue() : queueEvent_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
  if (!queueEvent_) throw EPipeException("Write queue: no event available");
}

TWriteQueue::~TWriteQueue() {
  Clear();
  CloseHandle(queueEvent_);
}

void TWriteQueue::Enqueue(TPipeBuffer* Buffer) {
  Node* node = new Node{Buffer, nullptr};
  if (tail_) {
    tail_->next = node;
  } else {
    head_ = node;
  }
  tail_ = node;
  // The event stays set while the queue holds anything: only the first buffer sets it.
  if (++count_ == 1) SetEvent(queueEvent_);
}

void TWriteQueue::PushFront(TPipeBuffer* Buffer) {
  head_ = new Node{Buffer, head_};
  if (!tail_) tail_ = head_;
  if (++count_ == 1) SetEvent(queueEvent_);
}

TPipeBuffer* TWriteQueue::Dequeue() {
  if (!head_) return nullptr;
  Node* node = head_;
  head_ = node->next;
  if (!head_) tail_ = nullptr;
  TPipeBuffer* buffer = node->buffer;
  delete node;
  if (--count_ == 0) ResetEvent(queueEvent_);
  return buffer;
}

void TWriteQueue::Clear() {
  ResetEvent(queueEvent_);
  while (head_) {
    Node* node = head_;
    head_ = node->next;
    delete node->buffer;
    delete node;
  }
  tail_ = nullptr;
  count_ = 0;
}

// ---- TPipeClientThread --------------------------------------------------------------------

TPipeClientThread::TPipeClientThread(HWND NotifyWindow, HANDLE Pipe, TPipeClient* Client, HANDLE QueueEvent,
                                     HANDLE TerminateEvent)
    : notifyWindow_(NotifyWindow), pipe_(Pipe), client_(Client) {
  ResetEvent(TerminateEvent);
  readBuffer_.resize(4096);
  events_[0] = TerminateEvent;
  events_[1] = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  events_[2] = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  events_[3] = QueueEvent;
  if (!events_[1] || !events_[2]) {
    if (events_[1]) CloseHandle(events_[1]);
    if (events_[2]) CloseHandle(events_[2]);
    throw EPipeException("Pipe thread: no event available");
  }
  olRead_.hEvent = events_[1];
  olWrite_.hEvent = events_[2];
}

TPipeClientThread::~TPipeClientThread() {
  // The base waits for a running thread; here it has ended or never started.
  if (Started() && !Finished()) {
    Terminate();
    SetEvent(events_[0]);
    WaitFor();
  }
  if (!Started()) {
    CloseHandle(events_[1]);
    CloseHandle(events_[2]);
  }
  delete writeBuffer_;
  delete unsent_;
}

TPipeBuffer* TPipeClientThread::TakeUnsent() {
  TPipeBuffer* buffer = unsent_;
  unsent_ = nullptr;
  return buffer;
}

void TPipeClientThread::Execute() {
  while (!Terminated()) {
    bool ok = StartRead() && StartWrite();
    if (ok && !Terminated()) {
      DWORD count = writePending_ ? 3 : 4;
      DWORD result = WaitForMultipleObjects(count, events_, FALSE, INFINITE);
      switch (result) {
        case WAIT_OBJECT_0:
          Terminate();
          break;
        case WAIT_OBJECT_0 + 1:
          ok = CompleteRead();
          break;
        case WAIT_OBJECT_0 + 2:
          ok = CompleteWrite();
          break;
        case WAIT_OBJECT_0 + 3:
          break;  // the next pass starts the write
        default:
          lastError_ = GetLastError();
          ok = false;
      }
    }
    if (!ok) {
      if (lastError_ != ERROR_PIPE_NOT_CONNECTED) {
        const auto wParam = reinterpret_cast<WPARAM>(pipe_);
        const auto lParam = static_cast<LPARAM>(lastError_);
        client_->BookNotice(WM_PIPE_ERROR, wParam, lParam);
        if (!PostMessageW(notifyWindow_, WM_PIPE_ERROR, wParam, lParam))
          client_->TakeNotice(WM_PIPE_ERROR, wParam, lParam);
      }
      Terminate();
    }
  }
  if (lastError_ != ERROR_INVALID_HANDLE) {
    ReleasePendingIo();
    DisconnectNamedPipe(pipe_);
    CloseHandle(pipe_);
  }
  CloseHandle(events_[1]);
  CloseHandle(events_[2]);
}

// Closing the handle alone would let a cancelled read or write finish into the buffers
// and OVERLAPPED records of this object after it is gone; wait for them first.
void TPipeClientThread::ReleasePendingIo() {
  if (!readPending_ && !writePending_) return;
  CancelIo(pipe_);
  DWORD n = 0;
  if (readPending_) GetOverlappedResult(pipe_, &olRead_, &n, TRUE);
  // A write the pipe did not take goes back to the queue for the next connection.
  if (writePending_ && !GetOverlappedResult(pipe_, &olWrite_, &n, TRUE)) std::swap(unsent_, writeBuffer_);
  readPending_ = writePending_ = false;
  delete writeBuffer_;
  writeBuffer_ = nullptr;
}

void TPipeClientThread::AppendRead(size_t count) {
  if (dropping_) return;
  if (message_.size() + count > MaxPipeMessageBytes) {
    dropping_ = true;
    message_.clear();
    message_.shrink_to_fit();
    return;
  }
  message_.insert(message_.end(), readBuffer_.begin(),
                  readBuffer_.begin() + static_cast<std::ptrdiff_t>(count));
}

bool TPipeClientThread::ContinueMessage() {
  AppendRead(readBuffer_.size());
  DWORD left = 0;
  // A server that wrote and left at once: the pipe no longer answers, but the rest of what it
  // wrote is still there, read piece by piece (a read after the last finds the pipe broken).
  if (!PeekNamedPipe(pipe_, nullptr, 0, nullptr, nullptr, &left)) left = 0;
  if (message_.size() + left > MaxPipeMessageBytes) {
    // Read on in pieces and drop it, rather than holding it.
    dropping_ = true;
    message_.clear();
    message_.shrink_to_fit();
    if (readBuffer_.size() < 65536) readBuffer_.resize(65536);
    return true;
  }
  if (left > readBuffer_.size()) readBuffer_.resize(left);
  return true;
}

bool TPipeClientThread::StartRead() {
  if (readPending_) return true;
  message_.clear();
  readBuffer_.resize(4096);
  for (;;) {
    bytesRead_ = 0;
    BOOL ok =
        ReadFile(pipe_, readBuffer_.data(), static_cast<DWORD>(readBuffer_.size()), &bytesRead_, &olRead_);
    lastError_ = ok ? ERROR_SUCCESS : GetLastError();
    if (ok) {
      AppendRead(bytesRead_);
      PostMessageData();
    } else if (lastError_ == ERROR_MORE_DATA) {
      if (!ContinueMessage()) return false;
    } else if (lastError_ == ERROR_IO_PENDING) {
      readPending_ = true;
      return true;
    } else {
      return false;
    }
  }
}

bool TPipeClientThread::CompleteRead() {
  ResetEvent(events_[1]);
  bytesRead_ = 0;
  if (GetOverlappedResult(pipe_, &olRead_, &bytesRead_, TRUE)) {
    AppendRead(bytesRead_);
    PostMessageData();
    readPending_ = false;
    return true;
  }
  lastError_ = GetLastError();
  if (lastError_ != ERROR_MORE_DATA) return false;
  for (;;) {
    if (!ContinueMessage()) return false;
    bytesRead_ = 0;
    BOOL ok =
        ReadFile(pipe_, readBuffer_.data(), static_cast<DWORD>(readBuffer_.size()), &bytesRead_, &olRead_);
    lastError_ = ok ? ERROR_SUCCESS : GetLastError();
    if (ok) {
      AppendRead(bytesRead_);
      PostMessageData();
      readPending_ = false;
      return true;
    }
    if (lastError_ == ERROR_IO_PENDING) return true;  // still pending
    if (lastError_ != ERROR_MORE_DATA) return false;
  }
}

void TPipeClientThread::PostMessageData() {
  if (dropping_) {
    dropping_ = false;
    message_.clear();
    return;
  }
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, message_.size());
  if (block) {
    if (!message_.empty()) {
      void* p = GlobalLock(block);
      std::memcpy(p, message_.data(), message_.size());
      GlobalUnlock(block);
    }
    // The window frees a block it finds booked; one that cannot be posted is ours to free.
    const auto wParam = reinterpret_cast<WPARAM>(pipe_);
    const auto lParam = reinterpret_cast<LPARAM>(block);
    client_->BookNotice(WM_PIPE_MESSAGE, wParam, lParam);
    if (!PostMessageW(notifyWindow_, WM_PIPE_MESSAGE, wParam, lParam)) {
      if (client_->TakeNotice(WM_PIPE_MESSAGE, wParam, lParam)) GlobalFree(block);
    }
  }
  message_.clear();
}

void TPipeClientThread::PostSent() {
  const auto wParam = reinterpret_cast<WPARAM>(pipe_);
  const auto lParam = static_cast<LPARAM>(bytesWritten_);
  client_->BookNotice(WM_PIPE_SENT, wParam, lParam);
  if (!PostMessageW(notifyWindow_, WM_PIPE_SENT, wParam, lParam))
    client_->TakeNotice(WM_PIPE_SENT, wParam, lParam);
}

bool TPipeClientThread::StartWrite() {
  if (writePending_ || WaitForSingleObject(events_[3], 0) != WAIT_OBJECT_0) return true;
  TPipeBuffer* buffer = nullptr;
  try {
    Synchronize([&] { buffer = client_->DequeueWrite(); });
  } catch (...) {
    Terminate();
    return true;
  }
  if (!buffer) return true;
  bytesWritten_ = 0;
  BOOL ok = WriteFile(pipe_, buffer->Data.data(), buffer->Size(), &bytesWritten_, &olWrite_);
  lastError_ = ok ? ERROR_SUCCESS : GetLastError();
  if (ok) {
#ifdef GLAS_FAULTS
    faults::LogSuiteMessage("sent", buffer->Data.data(), buffer->Size());
#endif
    PostSent();
    delete buffer;
    ResetEvent(events_[2]);
    return true;
  }
  if (lastError_ == ERROR_IO_PENDING) {
    writeBuffer_ = buffer;
    writePending_ = true;
    return true;
  }
  // The pipe broke: the message waits for the next connection.
  unsent_ = buffer;
  return false;
}

bool TPipeClientThread::CompleteWrite() {
  ResetEvent(events_[2]);
  bytesWritten_ = 0;
  bool ok = GetOverlappedResult(pipe_, &olWrite_, &bytesWritten_, TRUE) != 0;
  if (ok) {
#ifdef GLAS_FAULTS
    faults::LogSuiteMessage("sent", writeBuffer_->Data.data(), writeBuffer_->Size());
#endif
    PostSent();
  } else {
    // Not taken whole (a relay that ends never passes on part of a message): sent again
    // on the next connection.
    lastError_ = GetLastError();
    std::swap(unsent_, writeBuffer_);
  }
  delete writeBuffer_;
  writeBuffer_ = nullptr;
  writePending_ = false;
  return ok;
}

// ---- TPipeClient ----------------------------------------------------------------------------

TPipeClient::TPipeClient(TComponent* AOwner) : TComponent(AOwner), pipeName_("KexonPipeServer001") {
  // Default security and no inheritance: nothing outside this process gets the handles.
  terminateEvent_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (!terminateEvent_) throw EPipeException("Pipe client: no event available");
  queue_ = new TWriteQueue();
  utilWindow_ =
      AllocatePipeWindow(this, [this](UINT m, WPARAM w, LPARAM l, LRESULT& r) { WndMethod(m, w, l, r); });
}

TPipeClient::~TPipeClient() {
  destroying_ = true;
  Disconnect();
  FreeFinishedThread();
  CloseHandle(terminateEvent_);
  delete queue_;
  // Received messages still waiting in the window's queue carry blocks that only this
  // window would free: every block booked and not taken.
  DeallocatePipeWindow(utilWindow_);
  std::lock_guard<std::mutex> lock(noticeLock_);
  for (const auto& [msg, wParam, lParam] : notices_)
    if (msg == WM_PIPE_MESSAGE) GlobalFree(reinterpret_cast<HGLOBAL>(lParam));
  notices_.clear();
}

void TPipeClient::BookNotice(UINT Msg, WPARAM WParam, LPARAM LParam) {
  std::lock_guard<std::mutex> lock(noticeLock_);
  notices_.emplace(Msg, WParam, LParam);
}

bool TPipeClient::TakeNotice(UINT Msg, WPARAM WParam, LPARAM LParam) {
  std::lock_guard<std::mutex> lock(noticeLock_);
  const auto found = notices_.find(std::make_tuple(Msg, WParam, LParam));
  if (found == notices_.end()) return false;
  notices_.erase(found);
  return true;
}

void TPipeClient::FreeFinishedThread() {
  delete thread_;
  thread_ = nullptr;
}

void TPipeClient::CheckPipeName(const AnsiString& Name) {
  if (Name.empty() || Name.find('\\') != AnsiString::npos || Name.size() > 63) {
    throw EPipeException("Invalid pipe name specified!");
  }
}

void TPipeClient::SetPipeName(const AnsiString& Value) {
  if (connected_) throw EPipeException(kConnectedError);
  CheckPipeName(Value);
  pipeName_ = Value;
}

void TPipeClient::SetServerName(const AnsiString& Value) {
  if (connected_) throw EPipeException(kConnectedError);
  serverName_ = Value;
}

bool TPipeClient::Connect() {
  if (connected_) return true;
  wchar_t nameBuffer[1024];
  DWORD nameLength = 1024;
  AnsiString computer;
  if (GetComputerNameW(nameBuffer, &nameLength))
    computer = WideToAnsi(WideString(nameBuffer, nameBuffer + nameLength));
  const AnsiString server =
      serverName_.empty() || AnsiSameText(serverName_, computer) ? AnsiString(1, '.') : serverName_;
  AnsiString text;
  text.reserve(server.size() + pipeName_.size() + 8);
  text.append("\\\\").append(server).append("\\pipe\\").append(pipeName_);
  WideString path = AnsiToWide(text);
  std::wstring wpath(path.begin(), path.end());
  if (!WaitNamedPipeW(wpath.c_str(), NMPWAIT_USE_DEFAULT_WAIT)) return false;
  // Identification only: the server may learn who we are but never act as us.
  HANDLE pipe = CreateFileW(
      wpath.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
      FILE_FLAG_OVERLAPPED | FILE_ATTRIBUTE_NORMAL | SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION,
      nullptr);
  if (pipe == INVALID_HANDLE_VALUE) return false;
  // Anyone may make a pipe of this name before the relay does; only a server of this
  // process's own user gets the messages.
  DWORD serverProcess = 0;
  const std::vector<uint8_t> serverUser = PipeServerUser(pipe, serverProcess);
  const std::vector<uint8_t> ownUser = CurrentUserSid();
  if (serverUser.empty() || ownUser.empty() || serverUser != ownUser) {
    CloseHandle(pipe);
    connectError_ = serverUser.empty()
                        ? "The user of the server of " + text + " cannot be read; not connected."
                        : text + " is served by a process of another user (process " +
                              IntToStr(static_cast<Integer>(serverProcess)) + "); not connected.";
    const WideString note = AnsiToWide(connectError_);
    OutputDebugStringW(std::wstring(note.begin(), note.end()).c_str());
    return false;
  }
  connectError_.clear();
  DWORD mode = PIPE_READMODE_MESSAGE;
  SetNamedPipeHandleState(pipe, &mode, nullptr, nullptr);
  // A message the broken connection could not hand over goes first on this one.
  if (thread_)
    if (TPipeBuffer* unsent = thread_->TakeUnsent()) queue_->PushFront(unsent);
  FreeFinishedThread();
  try {
    thread_ = new TPipeClientThread(utilWindow_, pipe, this, queue_->QueueEvent(), terminateEvent_);
    thread_->OnTerminate = [this](TThread* sender) { ThreadTerminated(sender); };
    pipeHandle_ = pipe;
    connected_ = true;
    thread_->Start();
  } catch (...) {
    delete thread_;
    thread_ = nullptr;
    CloseHandle(pipe);
    pipeHandle_ = INVALID_HANDLE_VALUE;
    connected_ = false;
    throw;
  }
  return connected_;
}

void TPipeClient::Disconnect() {
  if (!connected_) return;
  SetEvent(terminateEvent_);
  if (thread_) {
    thread_->Terminate();
    thread_->WaitFor();
    delete thread_;
    thread_ = nullptr;
  }
  connected_ = false;
}

bool TPipeClient::Write(const void* Data, Cardinal Size) {
  if (!connected_) return false;
  auto buffer = std::make_unique<TPipeBuffer>();
  const auto* bytes = static_cast<const uint8_t*>(Data);
  buffer->Data.assign(bytes, bytes + Size);
#ifdef GLAS_FAULTS
  faults::LogSuiteMessage("queued", bytes, Size);
#endif
  queue_->Enqueue(buffer.release());
  return true;
}

TPipeBuffer* TPipeClient::DequeueWrite() { return queue_->Dequeue(); }

void TPipeClient::ThreadTerminated(TThread*) {
  if (!destroying_ && OnPipeDisconnect) {
    OnPipeDisconnect(this, static_cast<Cardinal>(reinterpret_cast<uintptr_t>(pipeHandle_)));
  }
  pipeHandle_ = INVALID_HANDLE_VALUE;
  connected_ = false;
}

void TPipeClient::WndMethod(UINT Msg, WPARAM WParam, LPARAM LParam, LRESULT& Result) {
  Cardinal pipe = static_cast<Cardinal>(WParam);
  switch (Msg) {
    case WM_QUERYENDSESSION:
      if (!shuttingDown_) {
        Disconnect();
        shuttingDown_ = true;
      }
      DefWindowProcW(utilWindow_, Msg, WParam, LParam);
      Result = 1;
      break;
    // Notices that the worker did not book came from elsewhere: ignored, so that no other
    // process can make this one free memory or reconnect.
    case WM_PIPE_ERROR:
      if (TakeNotice(Msg, WParam, LParam) && OnPipeError)
        OnPipeError(this, pipe, pcWorker, static_cast<Integer>(LParam));
      break;
    case WM_PIPE_DISCONNECT:
      // Nothing of this process posts it.
      break;
    case WM_CLOSE:
      // The window goes with its client only: a close that another program posts (the
      // default would destroy the window) would leave the worker's notices nowhere to go.
      break;
    case WM_PIPE_SENT:
      if (TakeNotice(Msg, WParam, LParam) && OnPipeSent)
        OnPipeSent(this, pipe, static_cast<Cardinal>(LParam));
      break;
    case WM_PIPE_MESSAGE: {
      HGLOBAL block = reinterpret_cast<HGLOBAL>(LParam);
      if (!TakeNotice(Msg, WParam, LParam)) break;
      // The block is ours in every case, also when a handler raises.
      std::unique_ptr<void, decltype(&GlobalFree)> owner(block, &GlobalFree);
      SIZE_T size = block ? GlobalSize(block) : 0;
      if (size > 0) {
        TMemoryStream stream;
        void* p = GlobalLock(block);
        if (p) {
          stream.WriteBuffer(p, static_cast<Integer>(size));
          GlobalUnlock(block);
          stream.SetPosition(0);
          if (OnPipeMessage) OnPipeMessage(this, pipe, &stream);
        }
      }
      break;
    }
    default:
      Result = DefWindowProcW(utilWindow_, Msg, WParam, LParam);
  }
}
