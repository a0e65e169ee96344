/*
 * Keeps handlers under route ids and passes a message to the first entry whose Id equals
 * Header.Route, holding the list's lock, which is recursive, so a handler can dispatch again on
 * the same thread.
 */
#include "hostlink/UBaseClientConnect.h"

TBaseClientConnect::TBaseClientConnect(TComponent* AOwner, TClientReceiveEvent OnReceive, const TIdentity& Identity)
    : TComponent(AOwner), OnReceive(std::move(OnReceive)), identity_(Identity) {}

TBaseClientConnect::~TBaseClientConnect() { ClearListeners(); }

void TBaseClientConnect::AddListener(Integer Id, TClientReceiveEvent Handler) {
  std::lock_guard<std::recursive_mutex> lock(listenerLock_);
  listeners_.push_back({Id, std::move(Handler)});
}

void TBaseClientConnect::DispatchToListeners(const TPipeMessageHeader& Header, TClientBackData* Params, Integer Extra,
                                             const AnsiString& Text20, const AnsiString& Text19, TStream* Stream) {
  std::lock_guard<std::recursive_mutex> lock(listenerLock_);
  for (const TListener& listener : listeners_) {
    if (listener.Id != Header.Route) continue;
    if (listener.Handler) listener.Handler(Header, Params, Extra, Text20, Text19, Stream);
    // The search ends at the first match even if its handler is empty; a message without a match
    // is dropped silently.
    return;
  }
}

void TBaseClientConnect::ClearListeners() {
  std::lock_guard<std::recursive_mutex> lock(listenerLock_);
  listeners_.clear();
}
