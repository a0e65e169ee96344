// Text utilities of the autocorrect and typo-tolerant search: the Windows-1252 case tables,
// a search that ignores case, and the table of typing errors, which includes the letter
// pairs lying next to each other on the user's keyboard.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/rtl/SysUtils.h"

// ---- Case --------------------------------------------------------------------------------

using TCaseTable = std::array<uint8_t, 256>;
// Every code through the runtime's Windows-1252 upper case and lower case (ÿ/Ÿ, š/Š, œ/Œ and
// ž/Ž pair as on Windows; ß and µ have no upper case). Made on first use.
const TCaseTable& AnsiUpperCaseTable();
const TCaseTable& AnsiLowerCaseTable();

// 1-based position of SubText in Text with case ignored; 0 when it is not there, -1 when
// either text is empty.
int PosTextIgnoreCase(const AnsiString& SubText, const AnsiString& Text);
// Text differs from its lower-case form.
bool HasUpperCase(const AnsiString& Text);

// ---- Typing errors -----------------------------------------------------------------------

struct TReplaceTableItem {
  AnsiString Search;
  AnsiString Replacement;
  int Kind = 0;
  bool Switch1 = false;
  AnsiString Context;  // letters that must stand next to the match
  bool Switch2 = false;
};

// The process-wide table of typing errors.
extern std::vector<TReplaceTableItem> ReplaceTable;
void AddReplaceItem(const AnsiString& Search, const AnsiString& Replacement, int Kind, bool Switch1,
                    const AnsiString& Context, bool Switch2);

// ---- Keyboard ----------------------------------------------------------------------------

// The shift states of the layout: none, Shift and AltGr (Ctrl+Alt).
enum TKeyShift { ksNone, ksShift, ksAltGr };
constexpr int KeyboardRows = 4;
// The number row and the three letter rows of a German keyboard, including the keys left of
// Y and right of Ä.
constexpr int KeyboardRowLength[KeyboardRows] = {13, 12, 12, 11};
constexpr int KeyboardPositions = 48;

// Fills the layout from the keyboard's table of characters and keys (platform/win/KeyTable)
// and the neighbour sets of the unshifted layout.
void BuildKeyboardNeighbours();
// The character at a position (rows and columns from 1); ' ' for a position no character
// reached, and outside the layout.
char KeyboardKey(TKeyShift Shift, int Row, int Column);
// The unshifted rows joined: 48 characters, ' ' where no character is.
AnsiString KeyboardLayoutText();
// The characters beside Key on the unshifted layout: in its own row and at the touching
// positions of the rows above and below. Empty for a character not on the layout.
AnsiString KeyboardNeighbours(char Key);
// A and B are both on the unshifted layout and B is one of A's neighbours.
bool AreKeyboardNeighbours(char A, char B);
// For every letter of "abcdefghijklmnopqrstuvwxyzöüäß" the letters of the same set beside it,
// each as an entry of kind 2 with Switch1.
void AddNeighbourTypos();
// The table as the unit start makes it: the fixed entries, then the keyboard's neighbours.
void BuildReplaceTable();

namespace UTextUtils {
// The case tables and the table of typing errors.
void Initialize();
void Finalize();
}  // namespace UTextUtils
