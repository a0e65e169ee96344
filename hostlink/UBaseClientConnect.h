// Base of the connections to the suite's relay: the receive callback and the listeners
// that pick messages by their route.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

#include "hostlink/UPipeMessage.h"
#include "platform/rtl/Classes.h"

// Params is null when the body was not decoded; Stream is null when it was.
using TClientReceiveEvent = std::function<void(const TPipeMessageHeader& Header, TClientBackData* Params,
                                               Integer Extra, const AnsiString& Text20, const AnsiString& Text19,
                                               TStream* Stream)>;

class TBaseClientConnect : public TComponent {
 public:
  TBaseClientConnect(TComponent* AOwner, TClientReceiveEvent OnReceive, const TIdentity& Identity);
  ~TBaseClientConnect() override;
  AnsiString ClassName() const override { return "TBaseClientConnect"; }

  // The first listener for Id receives every message routed to it.
  void AddListener(Integer Id, TClientReceiveEvent Handler);
  void DispatchToListeners(const TPipeMessageHeader& Header, TClientBackData* Params, Integer Extra,
                           const AnsiString& Text20, const AnsiString& Text19, TStream* Stream);
  void ClearListeners();

  const TIdentity& Identity() const { return identity_; }
  // Received bodies that could not be decoded; each still arrives, with the failure in
  // Params[19] and Params[20].
  Cardinal DecodingFailures() const { return decodingFailures_; }
  void CountDecodingFailure() { ++decodingFailures_; }
  TClientReceiveEvent OnReceive;

 private:
  struct TListener {
    Integer Id;
    TClientReceiveEvent Handler;
  };
  std::recursive_mutex listenerLock_;
  std::vector<TListener> listeners_;
  TIdentity identity_;
  std::atomic<Cardinal> decodingFailures_{0};
};
