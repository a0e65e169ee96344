// Client of a message-mode named pipe with overlapped I/O. One worker thread per
// connection owns every read and write; outgoing messages wait in a write queue that
// only the main thread touches; results reach the main thread as messages posted to a
// hidden window, which turns them into the component's events.
#pragma once

#include <windows.h>

#include <functional>
#include <mutex>
#include <set>
#include <tuple>
#include <vector>

#include "platform/rtl/Classes.h"
#include "platform/rtl/SysUtils.h"
#include "platform/win/Thread.h"

constexpr UINT WM_PIPE_ERROR = WM_USER + 101;
constexpr UINT WM_PIPE_DISCONNECT = WM_USER + 103;
constexpr UINT WM_PIPE_SENT = WM_USER + 104;
constexpr UINT WM_PIPE_MESSAGE = WM_USER + 105;

// The largest message taken from the pipe; a larger one is dropped (and counted as such by
// the connection above, which never sees it).
constexpr size_t MaxPipeMessageBytes = 16u * 1024 * 1024;

// Where a pipe error came from; the worker thread reports pcWorker (1).
enum TPipeContext : Integer { pcListener = 0, pcWorker = 1 };

using TOnPipeError =
    std::function<void(TObject* Sender, Cardinal Pipe, TPipeContext PipeContext, Integer ErrorCode)>;
using TOnPipeDisconnect = std::function<void(TObject* Sender, Cardinal Pipe)>;
using TOnPipeMessage = std::function<void(TObject* Sender, Cardinal Pipe, TStream* Stream)>;
using TOnPipeSent = std::function<void(TObject* Sender, Cardinal Pipe, Cardinal Size)>;

GLAS_DECLARE_EXCEPTION(EPipeException, Exception);

// One queued message: a private copy of its bytes.
struct TPipeBuffer {
  std::vector<uint8_t> Data;
  DWORD Size() const { return static_cast<DWORD>(Data.size()); }
};

// First in, first out; QueueEvent is signalled while the queue is not empty.
class TWriteQueue : public TObject {
 public:
  TWriteQueue();
  ~TWriteQueue() override;
  TWriteQueue(const TWriteQueue&) = delete;
  TWriteQueue& operator=(const TWriteQueue&) = delete;
  AnsiString ClassName() const override { return "TWriteQueue"; }

  void Enqueue(TPipeBuffer* Buffer);
  // Puts a buffer back in front of the others (one taken out and not sent).
  void PushFront(TPipeBuffer* Buffer);
  TPipeBuffer* Dequeue();
  void Clear();
  HANDLE QueueEvent() const { return queueEvent_; }
  int Count() const { return count_; }

 private:
  struct Node {
    TPipeBuffer* buffer;
    Node* next;
  };
  int count_ = 0;
  HANDLE queueEvent_;
  Node* head_ = nullptr;
  Node* tail_ = nullptr;
};

class TPipeClient;

// The user a pipe's server runs as (a SID in bytes): the user of the server's process
// (GetNamedPipeServerProcessId and its token), else the pipe's owner; empty when neither
// can be read. ProcessId is the server's process, 0 when unknown.
std::vector<uint8_t> PipeServerUser(HANDLE Pipe, DWORD& ProcessId);
// The user this process runs as.
std::vector<uint8_t> CurrentUserSid();
// Replaces PipeServerUser for tests (a server of another user cannot be had on one
// account); nullptr restores the system's answer.
using TPipeServerUserProc = std::function<std::vector<uint8_t>(HANDLE Pipe, DWORD& ProcessId)>;
extern TPipeServerUserProc PipeServerUserProc;

// Base of the pipe worker threads.
class TPipeThread : public TThread {
 public:
  using TThread::TThread;
};

class TPipeClientThread : public TPipeThread {
 public:
  TPipeClientThread(HWND NotifyWindow, HANDLE Pipe, TPipeClient* Client, HANDLE QueueEvent,
                    HANDLE TerminateEvent);
  ~TPipeClientThread() override;
  // Once the thread has ended: the buffer whose write failed, which the pipe did not take
  // (the caller owns it), or nullptr.
  TPipeBuffer* TakeUnsent();

 protected:
  void Execute() override;

 private:
  bool StartRead();
  bool CompleteRead();
  bool StartWrite();
  bool CompleteWrite();
  // Appends the read buffer's first count bytes; asks for the rest of the message and
  // grows the buffer to hold it. A message beyond MaxPipeMessageBytes is read on but
  // dropped.
  bool ContinueMessage();
  void AppendRead(size_t count);
  void PostMessageData();
  void PostSent();
  void ReleasePendingIo();

  HWND notifyWindow_;
  HANDLE pipe_;
  DWORD lastError_ = 0;
  TPipeClient* client_;
  DWORD bytesWritten_ = 0;
  TPipeBuffer* writeBuffer_ = nullptr;
  TPipeBuffer* unsent_ = nullptr;
  DWORD bytesRead_ = 0;
  bool readPending_ = false;
  bool writePending_ = false;
  std::vector<uint8_t> message_;
  bool dropping_ = false;  // the message being read is too large and is dropped
  std::vector<uint8_t> readBuffer_;
  HANDLE events_[4];  // terminate, read, write, queue
  OVERLAPPED olRead_{};
  OVERLAPPED olWrite_{};
};

class TPipeClient : public TComponent {
 public:
  explicit TPipeClient(TComponent* AOwner);
  ~TPipeClient() override;
  AnsiString ClassName() const override { return "TPipeClient"; }

  // False when there is no server, or when the server runs as another user than this
  // process: a pipe of the same name made first by someone else is refused before anything
  // is written to it (ConnectError then says so).
  bool Connect();
  void Disconnect();
  // Why the last Connect refused a server; empty after a connect that succeeded or found
  // no server.
  const AnsiString& ConnectError() const { return connectError_; }
  // Queues a copy of the bytes while connected; false (and nothing queued) otherwise.
  bool Write(const void* Data, Cardinal Size);
  // The next queued buffer (the caller owns it), or nullptr.
  TPipeBuffer* DequeueWrite();

  // Raises EPipeException "Invalid pipe name specified!" for an empty name, one with a
  // backslash or one longer than 63 characters.
  static void CheckPipeName(const AnsiString& Name);

  const AnsiString& PipeName() const { return pipeName_; }
  void SetPipeName(const AnsiString& Value);
  const AnsiString& ServerName() const { return serverName_; }
  void SetServerName(const AnsiString& Value);
  bool Connected() const { return connected_; }
  HANDLE PipeHandle() const { return pipeHandle_; }
  bool ShuttingDown() const { return shuttingDown_; }
  HWND UtilWindow() const { return utilWindow_; }
  int WriteCount() const { return queue_->Count(); }

  TOnPipeError OnPipeError;
  TOnPipeDisconnect OnPipeDisconnect;
  TOnPipeMessage OnPipeMessage;
  TOnPipeSent OnPipeSent;

  // The worker books every notice with its parameters before it posts it, and the window
  // acts only on a notice it finds booked with the same parameters: any process on the
  // desktop can post to the window, and a message block that the window took from a foreign
  // lParam would free an arbitrary value, a foreign error or size taken in place of a booked
  // one would act on a value the worker never reported.
  void BookNotice(UINT Msg, WPARAM WParam, LPARAM LParam);
  // True when such a notice was booked; the booking is used up.
  bool TakeNotice(UINT Msg, WPARAM WParam, LPARAM LParam);

 private:
  void WndMethod(UINT Msg, WPARAM WParam, LPARAM LParam, LRESULT& Result);
  void ThreadTerminated(TThread* Sender);
  void FreeFinishedThread();

  bool shuttingDown_ = false;
  HWND utilWindow_ = nullptr;
  HANDLE pipeHandle_ = INVALID_HANDLE_VALUE;
  AnsiString pipeName_;
  AnsiString serverName_;
  bool connected_ = false;
  AnsiString connectError_;
  TWriteQueue* queue_ = nullptr;
  TPipeClientThread* thread_ = nullptr;
  HANDLE terminateEvent_ = nullptr;
  bool destroying_ = false;
  std::mutex noticeLock_;
  // Notices posted and not yet taken; those of WM_PIPE_MESSAGE hand over their block.
  std::multiset<std::tuple<UINT, WPARAM, LPARAM>> notices_;
};

// The hidden window of a pipe client, of the class "XElUtilWindow": a message-only window,
// which no enumeration of the desktop's windows lists.
using TPipeWndMethod = std::function<void(UINT Msg, WPARAM WParam, LPARAM LParam, LRESULT& Result)>;
HWND AllocatePipeWindow(TObject* Owner, TPipeWndMethod Method);
void DeallocatePipeWindow(HWND Wnd);
