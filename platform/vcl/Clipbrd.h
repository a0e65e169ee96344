// The clipboard: the text of the clipboard as Windows-1252 bytes.
#pragma once

#include <windows.h>

#include "platform/rtl/Classes.h"

class TClipboard : public TPersistent {
 public:
  AnsiString ClassName() const override { return "TClipboard"; }
  // The Unicode text of the clipboard through the CP1252 table; "" when it holds none or
  // another program keeps it open.
  AnsiString AsText();
  // Replaces the clipboard's content by the text; false when the clipboard cannot be opened.
  bool SetAsText(const AnsiString& Value);
  bool HasFormat(UINT Format);
  void Clear();
};

// The process's clipboard object, made on first use.
TClipboard* Clipboard();
