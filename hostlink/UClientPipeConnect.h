// The connection to the suite's relay over the named pipe: connects (starting the relay
// beside the executable when none runs), reconnects after a broken pipe, frames outgoing
// messages and decodes incoming ones.
#pragma once

#include <windows.h>

#include "hostlink/UBaseClientConnect.h"
#include "hostlink/UNamepipes.h"

// The relay that every program of the suite talks through; started from the module's own
// folder, never searched for.
extern const char* const RelayProgramName;  // "pipesrv.exe"
// Shown once when the pipe keeps breaking.
extern const char* const RelayBlockedMessage;

// The header and body of one outgoing message: Params[3] = Data, Params[16] = Stamp.
void WriteClientMessage(TStream* Stream, Integer Kind, const AnsiString& Data, Integer Route, Integer Tag,
                        const AnsiString& Stamp);
// Computer name, "<>" and user name; a name that cannot be read is empty.
AnsiString SenderStamp();

class TPipeClientConnect : public TBaseClientConnect {
 public:
  // How long the drain and a relay start may take, and how often the relay is started.
  static constexpr Cardinal RelayStartWaitMs = 10000;
  static constexpr Cardinal RelayRestartIntervalMs = 10000;
  static constexpr Cardinal DrainTimeoutMs = 5000;
  static constexpr Integer MaxReconnectTries = 20;
  // After starting the relay: how long the others get to join it before this one connects
  // and sends what it has queued (the relay passes a message only to those connected).
  static constexpr Cardinal RelayJoinPauseMs = 500;

  TPipeClientConnect(TComponent* AOwner, TClientReceiveEvent OnReceive, const TIdentity& Identity);
  ~TPipeClientConnect() override;
  AnsiString ClassName() const override { return "TPipeClientConnect"; }

  // False (nothing sent) when no connection can be had.
  bool Send(Integer Kind, const AnsiString& Data, Integer Route, Integer Tag);
  // Connected afterwards. Never nests: while one attempt runs, others answer at once;
  // the relay is started at most once per RelayRestartIntervalMs.
  bool EnsureConnected();
  // One connection attempt that neither starts the relay nor waits; false while a
  // reconnection is under way.
  bool TryConnect();
  // Waits until the write queue is empty, the pipe is lost or DrainTimeoutMs has passed,
  // serving the worker's synchronised dequeue meanwhile.
  void DrainWriteQueue();

  void PipeMessage(TObject* Sender, Cardinal Pipe, TStream* Stream);
  void PipeError(TObject* Sender, Cardinal Pipe, TPipeContext PipeContext, Integer ErrorCode);

  Integer ReconnectTries() const { return reconnectTries_; }
  TPipeClient* Client() const { return client_; }
  // Time given to the ended pipe thread before reconnecting after error 109.
  Cardinal ReconnectPauseMs = 1000;

 protected:
  bool destroying_ = false;

 private:
  Integer reconnectTries_ = 0;
  TPipeClient* client_ = nullptr;
  bool connecting_ = false;
  bool inPipeError_ = false;
  bool relayStarted_ = false;
  ULONGLONG relayStartTick_ = 0;
  AnsiString stamp_;
};
