/*
 * Translates between clipboard format names and system ids through the wide Windows calls, with
 * the path helpers converting the text.
 */
#include "platform/win/ClipboardFormats.h"

#include <windows.h>

#include "platform/win/Files.h"

unsigned RegisterClipboardFormatName(const AnsiString& Name) {
  return RegisterClipboardFormatW(ToWidePath(Name).c_str());
}

AnsiString ClipboardFormatName(unsigned Format) {
  wchar_t buffer[256];
  const int length = GetClipboardFormatNameW(Format, buffer, 256);
  if (length <= 0) return AnsiString();
  buffer[length] = L'\0';
  return FromWidePath(buffer);
}
