/*
 * Reads and writes the clipboard as Unicode text, converting from and to AnsiString. A successful
 * open is paired with CloseClipboard, since other programs are locked out until then.
 */
#include "platform/vcl/Clipbrd.h"

#include <cstring>
#include <memory>

namespace {
// Another program may hold the clipboard for a moment: a few short tries.
bool OpenClipboardRetrying() {
  // A failed try sleeps 5 ms, so a caller waits roughly 50 ms before it gets false.
  for (int i = 0; i < 10; ++i) {
    if (OpenClipboard(nullptr)) return true;
    Sleep(5);
  }
  return false;
}
}  // namespace

AnsiString TClipboard::AsText() {
  if (!IsClipboardFormatAvailable(CF_UNICODETEXT) || !OpenClipboardRetrying()) return AnsiString();
  AnsiString result;
  if (HANDLE h = GetClipboardData(CF_UNICODETEXT)) {
    if (const auto* p = static_cast<const char16_t*>(GlobalLock(h))) {
      // The block's size bounds the search, so text without a terminator is not read past its end.
      size_t cap = GlobalSize(h) / sizeof(char16_t), n = 0;
      while (n < cap && p[n] != 0) ++n;
      result = WideToAnsi(WideString(p, n));
      GlobalUnlock(h);
    }
  }
  CloseClipboard();
  return result;
}

bool TClipboard::SetAsText(const AnsiString& value) {
  WideString w = AnsiToWide(value);
  if (!OpenClipboardRetrying()) return false;
  EmptyClipboard();
  bool ok = false;
  // One unit more for the terminating NUL: "abc" takes 4 units, 8 bytes.
  if (HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, (w.size() + 1) * sizeof(char16_t))) {
    if (void* p = GlobalLock(h)) {
      std::memcpy(p, w.c_str(), (w.size() + 1) * sizeof(char16_t));
      GlobalUnlock(h);
      ok = SetClipboardData(CF_UNICODETEXT, h) != nullptr;
    }
    if (!ok) GlobalFree(h);  // the clipboard owns it only once set
  }
  CloseClipboard();
  return ok;
}

bool TClipboard::HasFormat(UINT format) { return IsClipboardFormatAvailable(format) != 0; }

void TClipboard::Clear() {
  if (!OpenClipboardRetrying()) return;
  EmptyClipboard();
  CloseClipboard();
}

TClipboard* Clipboard() {
  static std::unique_ptr<TClipboard> clipboard(new TClipboard);
  return clipboard.get();
}
