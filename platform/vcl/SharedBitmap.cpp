/*
 * Counts the holders of a lazily made bitmap, whose pointer dies when Release brings the count to
 * zero.
 */
#include "platform/vcl/SharedBitmap.h"

TBitmap* TSharedBitmap::Acquire() {
  if (!bitmap_) bitmap_ = std::make_unique<TBitmap>();
  ++users_;
  return bitmap_.get();
}

void TSharedBitmap::Release() {
  if (users_ == 0) return;
  if (--users_ == 0) bitmap_.reset();
}

TSharedBitmap& GridOffscreenBitmap() {
  static TSharedBitmap bitmap;
  return bitmap;
}
