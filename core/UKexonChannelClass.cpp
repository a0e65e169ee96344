/*
 * Passes a channel's text and numbers to its OnSend handler, and the eight constructor values of a
 * simple channel to Setup.
 */
#include "core/UKexonChannelClass.h"

void TFKexonChannel::SendText(const AnsiString& Text, int A, int B) {
  if (OnSend) OnSend(this, Text, A, B);
}

TFKexonSimpleChannel::TFKexonSimpleChannel(const Variant& V1, const Variant& V2, const Variant& V3,
                                           const Variant& V4, const Variant& V5, const Variant& V6,
                                           const Variant& V7, const Variant& V8) {
  Setup(V1, V2, V3, V4, V5, V6, V7, V8);
}
