/*
 * Makes the data for case-blind search and for recognising typing errors. Case conversion is a
 * lookup in two 256-entry tables. The error table is built in a fixed order: BuildReplaceTable
 * clears it, adds the fixed entries, has the keyboard read into the shared layout and neighbour
 * arrays, and then turns neighbouring letters into further entries. The keyboard queries read
 * those same arrays, so they need BuildKeyboardNeighbours to have run first, and nothing here
 * locks them against use during a rebuild.
 */
#include "core/UTextUtils.h"

#include <algorithm>
#include <cstdlib>

#include "platform/win/KeyTable.h"

// ---- Case --------------------------------------------------------------------------------

namespace {

TCaseTable MakeTable(uint8_t (*convert)(uint8_t)) {
  TCaseTable table{};
  // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would not end.
  for (int i = 0; i < 256; ++i) table[i] = convert(static_cast<uint8_t>(i));
  return table;
}

AnsiString Converted(const AnsiString& Text, const TCaseTable& table) {
  AnsiString result = Text;
  // The cast to uint8_t comes first because a signed char such as ä (0xE4) would give the index
  // -28. One byte replaces one byte, so positions in the result also hold for the original text.
  for (char& c : result) c = static_cast<char>(table[static_cast<uint8_t>(c)]);
  return result;
}

}  // namespace

const TCaseTable& AnsiUpperCaseTable() {
  // A function-local static is built on the first call, so the table is ready even for a caller
  // that runs before Initialize.
  static const TCaseTable table = MakeTable(AnsiUpperChar);
  return table;
}

const TCaseTable& AnsiLowerCaseTable() {
  static const TCaseTable table = MakeTable(AnsiLowerChar);
  return table;
}

int PosTextIgnoreCase(const AnsiString& SubText, const AnsiString& Text) {
  if (SubText.empty() || Text.empty()) return -1;
  const TCaseTable& upper = AnsiUpperCaseTable();
  const size_t at = Converted(Text, upper).find(Converted(SubText, upper));
  // Turns the index from 0 into a position from 1: "welt" in "Hallo Welt" is found at 6 and
  // answers 7. Callers must test for > 0, since the -1 for an empty text also counts as true.
  return at == AnsiString::npos ? 0 : static_cast<int>(at) + 1;
}

bool HasUpperCase(const AnsiString& Text) { return Converted(Text, AnsiLowerCaseTable()) != Text; }

// ---- Typing errors -----------------------------------------------------------------------

std::vector<TReplaceTableItem> ReplaceTable;

void AddReplaceItem(const AnsiString& Search, const AnsiString& Replacement, int Kind, bool Switch1,
                    const AnsiString& Context, bool Switch2) {
  // Appends without looking for duplicates. The braces follow the order of the fields in
  // TReplaceTableItem, so the two must be changed together.
  ReplaceTable.push_back({Search, Replacement, Kind, Switch1, Context, Switch2});
}

namespace {

void AddFixedTypos() {
  const struct {
    const char* search;
    const char* replacement;
    int kind;
    bool switch1;
    const char* context;
  } fixed[] = {
      {"i", "ie", 2, true, "sng"},  {"e", "ei", 3, true, "sn"},       {"l", "ll", 2, true, ""},
      {"sh", "sch", 1, true, ""},   {"fn", "fen", 1, false, ""},      {"rf", "ref", 1, false, ""},
      {"tz", "zt", 1, false, ""},   {"rt", "tr", 1, false, ""},       {"ll", "l", 1, true, "e"},
      {"gl", "gel", 1, false, "e"}, {"rt", "t", 1, false, ""},        {"dr", "de", 2, false, ""},
      {"t", "th", 1, false, ""},    {"l", "ll", 1, true, ""},         {"n", "ni", 1, true, "us"},
      {"ie", "i", 2, true, "bdcd"}, {"gn", "gen", 2, true, "eisuoa"}, {"wrk", "werk", 1, false, ""},
      {"ad", "and", 2, true, ""},   {"te", "tle", 2, true, ""},       {"tl", "tle", 2, true, ""},
      {"tk", "tik", 2, true, ""},   {"ir", "ier", 2, true, ""},
  };
  // A search text may have several rows, such as "rt" with "tr" and with "t"; each becomes an
  // entry of its own, in this order.
  for (const auto& f : fixed) AddReplaceItem(f.search, f.replacement, f.kind, f.switch1, f.context, false);
}

// ---- Keyboard ----------------------------------------------------------------------------

char layout[3][KeyboardRows][13];
// Indexed by PositionIndex, one set for each of the 13 + 12 + 12 + 11 = 48 positions.
AnsiString neighbours[KeyboardPositions];

// Where each row's keys stand, in quarter key widths: a key of row r and column c begins at
// 4 * c + offset. The rows are staggered as on a German keyboard: the letter rows start a
// half, three quarters and a quarter key right of the number row's second key.
constexpr int kRowOffset[KeyboardRows] = {-4, 2, 3, 1};

int PositionIndex(int row, int column) {
  // Rows count from 0 but columns from 1: row 2, column 3 gives 2 + 13 + 12 = 27, and the last
  // key, row 3, column 11, gives 47.
  int index = column - 1;
  for (int r = 0; r < row; ++r) index += KeyboardRowLength[r];
  return index;
}

// Row and column (from 0 and 1) of a scan code; false for a key outside the four rows.
bool PlaceOfScanCode(unsigned scan, int& row, int& column) {
  if (scan >= 1 && scan <= 13) {
    row = 0, column = static_cast<int>(scan);
  } else if (scan >= 16 && scan <= 27) {
    row = 1, column = static_cast<int>(scan) - 15;
  } else if (scan >= 30 && scan <= 40) {
    row = 2, column = static_cast<int>(scan) - 29;
  } else if (scan == 43) {
    // The last key of this row has a code that does not follow on from 40.
    row = 2, column = 12;
  } else if (scan == 41) {
    row = 0, column = 1;
  } else if (scan >= 44 && scan <= 53) {
    // Starts at column 2, because column 1 belongs to code 86, the key left of Y.
    row = 3, column = static_cast<int>(scan) - 42;
  } else if (scan == 86) {
    row = 3, column = 1;
  } else {
    return false;
  }
  return true;
}

bool ShiftOfState(int state, TKeyShift& shift) {
  switch (state) {
    case 0:
      shift = ksNone;
      return true;
    case 1:
      shift = ksShift;
      return true;
    // Windows adds up 1 for Shift, 2 for Ctrl and 4 for Alt, so 6 is Ctrl+Alt. Other combinations,
    // such as Ctrl alone, are refused.
    case 6:
      shift = ksAltGr;
      return true;
    default:
      return false;
  }
}

int UnshiftedIndexOf(char key) {
  // A space marks an unfilled position, so searching for it would return the first gap as if it
  // were a key.
  if (key == ' ') return -1;
  for (int row = 0; row < KeyboardRows; ++row)
    for (int column = 1; column <= KeyboardRowLength[row]; ++column)
      if (layout[ksNone][row][column - 1] == key) return PositionIndex(row, column);
  return -1;
}

}  // namespace

void BuildKeyboardNeighbours() {
  for (auto& shift : layout)
    for (auto& row : shift)
      for (char& key : row) key = ' ';
  TKeyTableSource& keys = KeyTableSource();
  // Starts above 32, because the space already stands for an empty position.
  for (int code = 33; code <= 254; ++code) {
    const int scanned = keys.KeyScan(Cp1252ToUtf16(static_cast<uint8_t>(code)));
    const unsigned virtualKey = static_cast<unsigned>(scanned) & 0xFF;
    TKeyShift shift;
    // The low byte is the key and the next byte the shift state: 0x0141 means key 0x41 with Shift.
    // ShiftOfState is tested last, so shift is set whenever the loop goes on.
    if (scanned == -1 || virtualKey == 0xFF || !ShiftOfState((scanned >> 8) & 0xFF, shift)) continue;
    int row = 0, column = 0;
    if (!PlaceOfScanCode(keys.ScanCode(virtualKey), row, column)) continue;
    char& place = layout[shift][row][column - 1];
    // The first character to reach a position keeps it, which is the one with the lowest code.
    if (place == ' ') place = static_cast<char>(code);
  }
  // Needs the finished layout, since a key's neighbours may have higher codes than the key itself.
  for (int row = 0; row < KeyboardRows; ++row)
    for (int column = 1; column <= KeyboardRowLength[row]; ++column) {
      AnsiString& set = neighbours[PositionIndex(row, column)];
      set.clear();
      if (layout[ksNone][row][column - 1] == ' ') continue;
      // The first key of row 1 lies at 6. Number keys at 4 and 8 are 2 away and touch it; in the
      // row below, the key at 7 touches it, but the one at 11 is 5 away and does not.
      const int x = 4 * column + kRowOffset[row];
      for (int other = std::max(row - 1, 0); other <= std::min(row + 1, KeyboardRows - 1); ++other)
        for (int c = 1; c <= KeyboardRowLength[other]; ++c) {
          const char key = layout[ksNone][other][c - 1];
          if (key == ' ' || (other == row && c == column)) continue;
          const int distance = std::abs(4 * c + kRowOffset[other] - x);
          // Beside it in its own row, or touching it in the row above or below.
          if ((other == row && distance == 4) || (other != row && distance < 4)) set += key;
        }
    }
}

char KeyboardKey(TKeyShift Shift, int Row, int Column) {
  // Row is checked before it indexes KeyboardRowLength, and the column limit depends on that row.
  if (Shift < ksNone || Shift > ksAltGr || Row < 1 || Row > KeyboardRows || Column < 1 ||
      Column > KeyboardRowLength[Row - 1])
    return ' ';
  return layout[Shift][Row - 1][Column - 1];
}

AnsiString KeyboardLayoutText() {
  AnsiString text;
  // The length is passed because the rows are plain characters without a terminator, and the
  // shorter ones do not fill all 13 cells.
  for (int row = 0; row < KeyboardRows; ++row) text.append(layout[ksNone][row], KeyboardRowLength[row]);
  return text;
}

AnsiString KeyboardNeighbours(char Key) {
  const int index = UnshiftedIndexOf(Key);
  return index < 0 ? AnsiString() : neighbours[index];
}

bool AreKeyboardNeighbours(char A, char B) {
  return UnshiftedIndexOf(B) >= 0 && KeyboardNeighbours(A).find(B) != AnsiString::npos;
}

void AddNeighbourTypos() {
  // The loops go byte by byte, so each letter, umlauts included, must be a single byte in the
  // compiled text, like the codes in the layout. Each pair is tried both ways round, giving q for
  // w as well as w for q.
  const AnsiString letters = "abcdefghijklmnopqrstuvwxyzöüäß";
  for (char a : letters)
    for (char b : letters)
      if (AreKeyboardNeighbours(a, b)) AddReplaceItem(AnsiString(1, a), AnsiString(1, b), 2, true, "", false);
}

void BuildReplaceTable() {
  // Also drops entries that were added through AddReplaceItem before this call.
  ReplaceTable.clear();
  AddFixedTypos();
  BuildKeyboardNeighbours();
  AddNeighbourTypos();
}

namespace UTextUtils {

void Initialize() {
  AnsiUpperCaseTable();
  AnsiLowerCaseTable();
  BuildReplaceTable();
}

// The case tables and the keyboard arrays stay filled, so those queries still answer afterwards.
void Finalize() { ReplaceTable.clear(); }

}  // namespace UTextUtils
