/*
 * Sends keyboard lookups through one replaceable source; the built-in one, used unless another is
 * set, passes each question straight to the Windows layout calls.
 */
#include "platform/win/KeyTable.h"

#include <windows.h>

int16_t TKeyTableSource::KeyScan(char16_t Character) { return VkKeyScanW(static_cast<wchar_t>(Character)); }

unsigned TKeyTableSource::ScanCode(unsigned VirtualKey) {
  return MapVirtualKeyW(VirtualKey, MAPVK_VK_TO_VSC);
}

namespace {
TKeyTableSource realKeyboard;
TKeyTableSource* current = &realKeyboard;
}  // namespace

TKeyTableSource& KeyTableSource() { return *current; }

void SetKeyTableSource(TKeyTableSource* Source) { current = Source ? Source : &realKeyboard; }
