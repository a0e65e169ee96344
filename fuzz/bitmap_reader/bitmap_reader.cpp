// The class library's bitmap reader on any bytes: a file that is no bitmap, is cut short or
// asks for what its bytes cannot give raises EInvalidGraphic and nothing else and leaves the
// picture that was there; a bitmap that loads has the size its header states, saves, and loads
// again from what it saved to the same picture.
#include "fuzz/FuzzClassLibrary.h"
#include "fuzz/FuzzTarget.h"

namespace {

AnsiString Saved(TBitmap& b) {
  TMemoryStream s;
  b.SaveToStream(&s);
  return AnsiString(static_cast<const char*>(s.Memory()), static_cast<size_t>(s.Size()));
}

}  // namespace

GLAS_FUZZ_TARGET(bitmap_reader) {
  StartFuzzClassLibrary();
  TMemoryStream in;
  if (size > 0) in.WriteBuffer(data, static_cast<Integer>(size));
  in.SetPosition(0);
  TBitmap bitmap(3, 1);
  bitmap.SetPixel(1, 0, clRed);
  try {
    bitmap.LoadFromStream(&in);
  } catch (const EInvalidGraphic&) {
    FUZZ_CHECK(bitmap.Width() == 3 && bitmap.Height() == 1 && bitmap.Pixel(1, 0) == clRed);
    return 0;
  }
  // The size of the header (14 bytes of file header, then the information header).
  BITMAPINFOHEADER header{};
  FUZZ_CHECK(size >= 14 + sizeof header);
  std::memcpy(&header, data + 14, sizeof header);
  FUZZ_CHECK(bitmap.Width() == header.biWidth);
  FUZZ_CHECK(bitmap.Height() == std::abs(header.biHeight));
  FUZZ_CHECK(bitmap.Handle() != nullptr);
  const AnsiString saved = Saved(bitmap);
  TMemoryStream again;
  again.WriteBuffer(saved.data(), static_cast<Integer>(saved.size()));
  again.SetPosition(0);
  TBitmap copy;
  copy.LoadFromStream(&again);
  FUZZ_CHECK(copy.Width() == bitmap.Width() && copy.Height() == bitmap.Height());
  FUZZ_CHECK(Saved(copy) == saved);
  return 0;
}
