#include "platform/win/Resources.h"

#include <windows.h>

AnsiString LoadStr(int ident) {
  // With a buffer size of 0 the function hands out the text in the resource itself.
  const wchar_t* text = nullptr;
  int length =
      LoadStringW(GetModuleHandleW(nullptr), static_cast<UINT>(ident), reinterpret_cast<LPWSTR>(&text), 0);
  if (length <= 0 || !text) return AnsiString();
  return WideToAnsi(WideString(reinterpret_cast<const char16_t*>(text), static_cast<size_t>(length)));
}
