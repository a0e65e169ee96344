// The class library's icon reader on any bytes: bytes that are no icon file, or whose first
// image is none, raise EInvalidGraphic and nothing else and leave the icon empty; an icon
// that loads has the size its directory states, in its handle as well, draws, and saves the
// file it was loaded from.
#include "fuzz/FuzzClassLibrary.h"
#include "fuzz/FuzzTarget.h"
#include "platform/vcl/Pictures.h"

namespace {

// The size of the icon's image as the system made it.
TPoint HandleSize(HICON icon) {
  ICONINFO info{};
  FUZZ_CHECK(GetIconInfo(icon, &info));
  BITMAP bm{};
  GetObjectW(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof bm, &bm);
  const int height = info.hbmColor ? bm.bmHeight : bm.bmHeight / 2;  // a mask-only icon: AND over XOR
  if (info.hbmColor) DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);
  return TPoint{bm.bmWidth, height};
}

}  // namespace

GLAS_FUZZ_TARGET(icon_reader) {
  StartFuzzClassLibrary();
  TMemoryStream in;
  if (size > 0) in.WriteBuffer(data, static_cast<Integer>(size));
  in.SetPosition(0);
  TIcon icon;
  try {
    icon.LoadFromStream(&in);
  } catch (const EInvalidGraphic&) {
    FUZZ_CHECK(icon.Empty());
    return 0;
  }
  // The first entry of the directory: width and height bytes, 0 for 256.
  FUZZ_CHECK(size >= 8 && !icon.Empty());
  const int width = data[6] ? data[6] : 256, height = data[7] ? data[7] : 256;
  FUZZ_CHECK(icon.Width() == width && icon.Height() == height);
  const TPoint made = HandleSize(icon.Handle());
  FUZZ_CHECK(made.x == width && made.y == height);
  static TBitmap* canvas = new TBitmap(32, 32);
  icon.Draw(canvas->Canvas(), Rect(0, 0, 32, 32));
  TMemoryStream saved;
  icon.SaveToStream(&saved);
  FUZZ_CHECK(saved.Size() == static_cast<Int64>(size));
  FUZZ_CHECK(std::memcmp(saved.Memory(), data, size) == 0);
  return 0;
}
