/*
 * Keeps a named pipe connection to the relay, sends framed messages over it and hands received
 * ones to OnReceive and the listeners. Send makes sure of a connection, starting the relay if need
 * be, then frames the message and passes it to the client's write queue; the destructor drains
 * that queue. The waits while connecting pump messages, so handlers can call back into the object
 * meanwhile: connecting_, inPipeError_ and destroying_ turn such nested calls away.
 */
#include "hostlink/UClientPipeConnect.h"

#include <memory>

#include "core/UProcessTools.h"
#include "core/Ustrutils.h"
#include "platform/vcl/Forms.h"
#include "platform/win/Files.h"
#include "platform/win/Thread.h"

const char* const RelayProgramName = "pipesrv.exe";
const char* const RelayBlockedMessage =
    "Die internerne Kommunikation wurde unterbrochen.\r\n"
    "Das Programm \"pipesrv.exe\" wird anscheinend durch Ihr System an der Ausführung gehindert.";

namespace {

constexpr Integer kErrorBrokenPipe = 109;

AnsiString ReadName(BOOL(WINAPI* reader)(LPWSTR, LPDWORD)) {
  wchar_t buffer[261];
  DWORD size = 260;
  if (!reader(buffer, &size)) return AnsiString();
  // The user-name call counts the terminating zero, the computer-name call does not.
  std::wstring text(buffer);
  return WideToAnsi(WideString(text.begin(), text.end()));
}

BOOL WINAPI ReadComputerName(LPWSTR buffer, LPDWORD size) { return GetComputerNameW(buffer, size); }
BOOL WINAPI ReadUserName(LPWSTR buffer, LPDWORD size) { return GetUserNameW(buffer, size); }

// Flag that is set for the lifetime of the guard.
class TFlagGuard {
 public:
  // The destructor clears the flag instead of restoring its old value, so test the flag before
  // making a guard: a nested guard would clear it for the outer one.
  explicit TFlagGuard(bool& flag) : flag_(flag) { flag_ = true; }
  ~TFlagGuard() { flag_ = false; }
  TFlagGuard(const TFlagGuard&) = delete;
  TFlagGuard& operator=(const TFlagGuard&) = delete;

 private:
  bool& flag_;
};

// The program is ending (a close handled while waiting posted the quit): waiting on for the
// relay would only hold the end up.
bool QuitPending() {
  MSG msg;
  // PM_NOREMOVE leaves the WM_QUIT in the queue for the main message loop, which still has to see
  // it.
  return PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE) != 0;
}

}  // namespace

AnsiString SenderStamp() { return ReadName(&ReadComputerName) + "<>" + ReadName(&ReadUserName); }

void WriteClientMessage(TStream* Stream, Integer Kind, const AnsiString& Data, Integer Route, Integer Tag,
                        const AnsiString& Stamp) {
  TPipeMessageHeader header;
  InitPipeHeader(Kind, Route, Tag, 0, PIPE_BODY_MESSAGE, header);
  WritePipeHeader(Stream, header);
  TInternalMessage message = NewInternalMessage(TIdentity());
  message.Id = Kind;
  message.Params = NewParamArray();
  message.Params[3] = Variant(Data);
  message.Params[16] = Variant(Stamp);
  WriteInternalMessage(message, Stream);
}

TPipeClientConnect::TPipeClientConnect(TComponent* AOwner, TClientReceiveEvent OnReceive,
                                       const TIdentity& Identity)
    : TBaseClientConnect(AOwner, std::move(OnReceive), Identity), stamp_(SenderStamp()) {
  client_ = new TPipeClient(nullptr);
  client_->OnPipeMessage = [this](TObject* s, Cardinal p, TStream* st) { PipeMessage(s, p, st); };
  client_->OnPipeError = [this](TObject* s, Cardinal p, TPipeContext c, Integer e) { PipeError(s, p, c, e); };
  client_->OnPipeDisconnect = [](TObject*, Cardinal) {};
  client_->OnPipeSent = [](TObject*, Cardinal, Cardinal) {};
  // Comes last because connecting can pump messages, and the handlers must be in place by then. A
  // failure is not reported here: Send tries again.
  EnsureConnected();
}

TPipeClientConnect::~TPipeClientConnect() {
  // From here on nothing received is delivered: the descendant's handlers are gone.
  destroying_ = true;
  // Draining needs the client, so it comes before the delete; the client was made without an owner
  // that would free it.
  DrainWriteQueue();
  ClearListeners();
  delete client_;
  client_ = nullptr;
}

bool TPipeClientConnect::EnsureConnected() {
  if (client_->Connect()) return true;
  if (connecting_) return false;
  TFlagGuard guard(connecting_);
  const AnsiString path = ModuleExeFolder() + RelayProgramName;
  const ULONGLONG now = GetTickCount64();
  // The interval runs from the last attempt, successful or not: a call 4 s after it only retries
  // Connect, one after 10 s may start the relay again.
  const bool mayStart = !relayStarted_ || now - relayStartTick_ >= RelayRestartIntervalMs;
  if (mayStart && !client_->ShuttingDown() && FileExists(path)) {
    relayStarted_ = true;
    relayStartTick_ = now;
    if (RunProcess(path, AnsiString(), false) != 0) {
      const WideString name = AnsiToWide("\\\\.\\pipe\\" + client_->PipeName());
      const std::wstring pipe(name.begin(), name.end());
      for (;;) {
        // The relay serves: the suite's other programs (the host first) are given the join
        // pause to find it too, so that what this one has queued reaches them.
        if (WaitNamedPipeW(pipe.c_str(), 1)) {
          PumpMessagesFor(RelayJoinPauseMs);
          break;
        }
        // WaitNamedPipe returns at once while no such pipe exists, so this pause sets the pace of
        // the loop.
        PumpMessagesFor(100);
        if (destroying_ || QuitPending() || GetTickCount64() - relayStartTick_ > RelayStartWaitMs) break;
      }
    }
  }
  // Also reached when the relay was not started or did not answer in time; the result is that of
  // this last attempt.
  return client_->Connect();
}

bool TPipeClientConnect::TryConnect() {
  if (client_->Connected()) return true;
  if (connecting_ || destroying_) return false;
  return client_->Connect();
}

bool TPipeClientConnect::Send(Integer Kind, const AnsiString& Data, Integer Route, Integer Tag) {
  if (!EnsureConnected()) return false;
  TMemoryStream stream;
  WriteClientMessage(&stream, Kind, Data, Route, Tag, stamp_);
  return client_->Write(stream.Memory(), static_cast<Cardinal>(stream.Size()));
}

void TPipeClientConnect::DrainWriteQueue() {
  if (!client_) return;
  const int queued = client_->WriteCount();
  const ULONGLONG start = GetTickCount64();
  const HWND window = client_->UtilWindow();
  auto timeLeft = [&]() { return GetTickCount64() - start < DrainTimeoutMs; };
  while (client_->WriteCount() > 0 && client_->Connected() && timeLeft()) {
    // The worker takes each buffer through the main thread's synchronisation.
    CheckSynchronize();
    MSG msg;
    // Only messages posted to the client's own window are taken; those for other windows stay
    // queued.
    while (window && PeekMessageW(&msg, window, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    HANDLE sync = SyncEvent();
    MsgWaitForMultipleObjects(sync ? 1 : 0, sync ? &sync : nullptr, FALSE, 10,
                              QS_POSTMESSAGE | QS_SENDMESSAGE);
  }
  // The last buffer may still be on its way through the pipe.
  if (queued > 0 && client_->Connected()) {
    // 10 ms for each buffer queued at the start, at most 1 s: 3 buffers give 30 ms, 250 give 1000
    // ms. This comes on top of DrainTimeoutMs.
    const ULONGLONG settle = std::min<ULONGLONG>(10ull * static_cast<ULONGLONG>(queued), 1000);
    const ULONGLONG until = GetTickCount64() + settle;
    while (GetTickCount64() < until) {
      CheckSynchronize();
      Sleep(5);
    }
  }
}

void TPipeClientConnect::PipeMessage(TObject*, Cardinal, TStream* Stream) {
  if (destroying_ || !Stream) return;
  TReceivedPipeMessage message;
  if (!ReadReceivedPipeMessage(Stream, message)) return;
  if (message.DecodingFailed) CountDecodingFailure();
  // Receivers get either the parameters or the stream, the other being null. params points into
  // the local message and is valid only during these calls.
  TClientBackData* params = message.HasParams ? &message.Params : nullptr;
  TStream* rest = message.HasParams ? nullptr : Stream;
  if (OnReceive) OnReceive(message.Header, params, 0, message.Text20, message.Text19, rest);
  DispatchToListeners(message.Header, params, 0, message.Text20, message.Text19, rest);
}

void TPipeClientConnect::PipeError(TObject*, Cardinal, TPipeContext, Integer ErrorCode) {
  if (client_->ShuttingDown() || destroying_) return;
  // Up to 20 reconnections are tried and counted, whether they succeed or not; the next error of
  // whatever code shows the message. Before that, errors other than a broken pipe are ignored.
  if (reconnectTries_ < MaxReconnectTries && ErrorCode == kErrorBrokenPipe) {
    // A break reported while one reconnection is already under way is that same break.
    if (inPipeError_) return;
    TFlagGuard guard(inPipeError_);
    PumpMessagesFor(ReconnectPauseMs);
    EnsureConnected();
    ++reconnectTries_;
  } else if (reconnectTries_ == MaxReconnectTries) {
    // Raised past the limit before the box opens: the box pumps messages, and another error
    // arriving meanwhile would otherwise show a second one.
    reconnectTries_ = MaxReconnectTries + 1;
    ShowMessage(RelayBlockedMessage);
  }
}
