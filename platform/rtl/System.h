// Basic types of the runtime and the Windows-1252 character tables.
#pragma once

#include <cstdint>
#include <string>

using Integer = int32_t;
using Cardinal = uint32_t;
using Int64 = int64_t;
using Byte = uint8_t;
using Word = uint16_t;
using LongWord = uint32_t;
using SmallInt = int16_t;
using ShortInt = int8_t;
using Extended = long double;
using Double = double;
using Single = float;
using Boolean = bool;
using TDateTime = double;  // days since 1899-12-30, time as the fraction

// Texts are Windows-1252 bytes, one byte per character.
using AnsiString = std::string;
using WideString = std::u16string;

// The full Windows-1252 table; the five bytes without a character (0x81, 0x8D, 0x8F,
// 0x90, 0x9D) map to the code points of the same value so that every byte round-trips.
char16_t Cp1252ToUtf16(uint8_t b);
// Answers false for a code point that Windows-1252 cannot hold.
bool Utf16ToCp1252(char16_t c, uint8_t& b);

WideString AnsiToWide(const AnsiString& s);
// Characters outside Windows-1252 become '?'.
AnsiString WideToAnsi(const WideString& s);
// UTF-8 is how the Linux side of the tools speaks; the system's own texts are not.
AnsiString Utf8ToAnsi(const std::string& s);
std::string AnsiToUtf8(const AnsiString& s);

// Fixed case tables over Windows-1252 (German letters included); never the C locale.
uint8_t AnsiUpperChar(uint8_t b);
uint8_t AnsiLowerChar(uint8_t b);
