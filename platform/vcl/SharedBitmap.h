// A scratch bitmap that several controls of the process draw through: the first holder
// makes it, the last to let go frees it.
#pragma once

#include <memory>

#include "platform/vcl/Graphics.h"

class TSharedBitmap {
 public:
  TSharedBitmap() = default;
  TSharedBitmap(const TSharedBitmap&) = delete;
  TSharedBitmap& operator=(const TSharedBitmap&) = delete;

  // One more holder; the bitmap (made by the first).
  TBitmap* Acquire();
  // One holder less; the last frees the bitmap. Without holders nothing happens.
  void Release();
  // nullptr while nobody holds it.
  TBitmap* Bitmap() const { return bitmap_.get(); }
  int Users() const { return users_; }

 private:
  std::unique_ptr<TBitmap> bitmap_;
  int users_ = 0;
};

// The grids' one: cells, titles and drag pictures are drawn into it and copied from it.
TSharedBitmap& GridOffscreenBitmap();
