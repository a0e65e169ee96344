// A German keyboard (QWERTZ, with the key left of Y) as the keyboard's table of characters
// and keys, so that the layout tests do not depend on the machine's keyboard.
#pragma once

#include <map>

#include "platform/rtl/System.h"
#include "platform/win/KeyTable.h"

class TGermanKeyTable : public TKeyTableSource {
 public:
  TGermanKeyTable() {
    // Each key: scan code, virtual key, and the characters without shift, with Shift and
    // with AltGr (Windows-1252 text, "" for none).
    const struct {
      unsigned scan, vk;
      const char *normal, *shift, *altGr;
    } keys[] = {
        {41, 0xDC, "^", "°", ""},  {2, '1', "1", "!", ""},    {3, '2', "2", "\"", "²"},
        {4, '3', "3", "§", "³"},   {5, '4', "4", "$", ""},    {6, '5', "5", "%", ""},
        {7, '6', "6", "&", ""},    {8, '7', "7", "/", "{"},   {9, '8', "8", "(", "["},
        {10, '9', "9", ")", "]"},  {11, '0', "0", "=", "}"},  {12, 0xDB, "ß", "?", "\\"},
        {13, 0xDD, "´", "`", ""},  {16, 'Q', "q", "Q", "@"},  {17, 'W', "w", "W", ""},
        {18, 'E', "e", "E", "€"},  {19, 'R', "r", "R", ""},   {20, 'T', "t", "T", ""},
        {21, 'Z', "z", "Z", ""},   {22, 'U', "u", "U", ""},   {23, 'I', "i", "I", ""},
        {24, 'O', "o", "O", ""},   {25, 'P', "p", "P", ""},   {26, 0xBA, "ü", "Ü", ""},
        {27, 0xBB, "+", "*", "~"}, {30, 'A', "a", "A", ""},   {31, 'S', "s", "S", ""},
        {32, 'D', "d", "D", ""},   {33, 'F', "f", "F", ""},   {34, 'G', "g", "G", ""},
        {35, 'H', "h", "H", ""},   {36, 'J', "j", "J", ""},   {37, 'K', "k", "K", ""},
        {38, 'L', "l", "L", ""},   {39, 0xC0, "ö", "Ö", ""},  {40, 0xDE, "ä", "Ä", ""},
        {43, 0xBF, "#", "'", ""},  {86, 0xE2, "<", ">", "|"}, {44, 'Y', "y", "Y", ""},
        {45, 'X', "x", "X", ""},   {46, 'C', "c", "C", ""},   {47, 'V', "v", "V", ""},
        {48, 'B', "b", "B", ""},   {49, 'N', "n", "N", ""},   {50, 'M', "m", "M", "µ"},
        {51, 0xBC, ",", ";", ""},  {52, 0xBE, ".", ":", ""},  {53, 0xBD, "-", "_", ""},
        {57, 0x20, " ", "", ""},
    };
    for (const auto& k : keys) {
      scans_[k.vk] = k.scan;
      Put(k.normal, k.vk, 0);
      Put(k.shift, k.vk, 1);
      Put(k.altGr, k.vk, 6);
    }
  }

  int16_t KeyScan(char16_t Character) override {
    const auto it = chars_.find(Character);
    return it == chars_.end() ? -1 : it->second;
  }
  unsigned ScanCode(unsigned VirtualKey) override {
    const auto it = scans_.find(VirtualKey);
    return it == scans_.end() ? 0 : it->second;
  }
  // Lets another character be typed with a key of the table as well.
  void Put(const AnsiString& Character, unsigned VirtualKey, int ShiftState) {
    if (!Character.empty())
      chars_[Cp1252ToUtf16(static_cast<uint8_t>(Character[0]))] =
          static_cast<int16_t>((ShiftState << 8) | VirtualKey);
  }

 private:
  std::map<char16_t, int16_t> chars_;
  std::map<unsigned, unsigned> scans_;
};
