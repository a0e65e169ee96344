// The keyboard's table of characters and keys: which key and shift state type a character
// (VkKeyScanW) and the scan code of a key (MapVirtualKeyW). The real keyboard answers unless
// a table of its own is set, as tests do with a fixed layout.
#pragma once

#include <cstdint>

class TKeyTableSource {
 public:
  virtual ~TKeyTableSource() = default;
  // As VkKeyScanW: the virtual key in the low byte, the shift state in the high byte
  // (1 Shift, 2 Ctrl, 4 Alt; Ctrl+Alt is AltGr); -1 when no key types the character.
  virtual int16_t KeyScan(char16_t Character);
  // As MapVirtualKeyW(Key, MAPVK_VK_TO_VSC): the scan code, 0 when the key has none.
  virtual unsigned ScanCode(unsigned VirtualKey);
};

// The source in use; SetKeyTableSource(nullptr) restores the real keyboard's.
TKeyTableSource& KeyTableSource();
void SetKeyTableSource(TKeyTableSource* Source);
