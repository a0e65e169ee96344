/*
 * Turns a mask text into a flat array of items and matches edited text against it from left to
 * right. CompileEditMask builds the array; ApplyMask walks text and items together and converts
 * characters as it goes. InsertMasked and DeleteMasked try a version of the text on ApplyMask,
 * shorten it when the match fails and try again. The item index that ApplyMask hands back last
 * tells AppendMaskLiterals where to go on adding literals. No state is kept between calls, and
 * matching never changes the mask.
 */
#include "editctrls/UEditMask.h"

#include <algorithm>

namespace {

std::bitset<256> Digits() {
  std::bitset<256> s;
  for (int c = '0'; c <= '9'; ++c) s.set(c);
  return s;
}

std::bitset<256> Letters() {
  std::bitset<256> s;
  for (int c = 'A'; c <= 'Z'; ++c) s.set(c);
  for (int c = 'a'; c <= 'z'; ++c) s.set(c);
  s.set(0xA8);
  s.set(0xB8);
  for (int c = 0xC0; c <= 0xFF; ++c) s.set(c);
  return s;
}

// Windows-1252 case conversion of one character.
uint8_t ToUpper1252(uint8_t c) {
  if (c >= 'a' && c <= 'z') return c - 32;
  if (c == 0x9A || c == 0x9C || c == 0x9E) return c - 16;
  // Has to come before the range test below, which would turn 0xFF into 0xDF; its capital lies
  // outside that block, at 0x9F.
  if (c == 0xFF) return 0x9F;
  if (c >= 0xE0 && c != 0xF7) return c - 32;
  return c;
}
uint8_t ToLower1252(uint8_t c) {
  if (c >= 'A' && c <= 'Z') return c + 32;
  if (c == 0x8A || c == 0x8C || c == 0x8E) return c + 16;
  if (c == 0x9F) return 0xFF;
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
  return c;
}

void AddItem(TEditMask& mask, const TEditMaskItem& item) {
  if (mask.Count >= MaxEditMaskItems) return;
  if (mask.Count == mask.Capacity) {
    mask.Capacity += 4;
    mask.Items.resize(static_cast<size_t>(mask.Capacity));
  }
  // Items holds Capacity entries, the spare ones at their defaults, so a loop over a mask must
  // stop at Count and not at Items.size().
  mask.Items[static_cast<size_t>(mask.Count++)] = item;
}

TEditMaskItem Literal(uint8_t c) {
  TEditMaskItem it;
  it.Kind = 1;
  it.Flags = c;
  return it;
}

bool Accepts(const TEditMaskItem& it, uint8_t c) {
  // An input item with an empty set takes any character. A plain literal takes only its own
  // character, a set literal only the members of its set.
  if (it.Kind == 0) return it.SetFlag ? !it.CharSet.test(c) : (it.CharSet.none() || it.CharSet.test(c));
  return it.SetFlag ? it.CharSet.test(c) : c == it.Flags;
}

char Converted(const TEditMaskItem& it, uint8_t c) {
  // A set literal writes the character it stands for, whichever member of its set was typed.
  if (it.Kind == 1) return static_cast<char>(it.SetFlag ? it.Flags : c);
  // Upper case is applied first, so a letter ends in lower case when both bits are set.
  if (it.Flags & 2) c = ToUpper1252(c);
  if (it.Flags & 1) c = ToLower1252(c);
  return static_cast<char>(c);
}

bool IsRequiredInput(const TEditMaskItem& it) { return it.Kind == 0 && (it.Flags & 4); }

}  // namespace

void CompileEditMask(const AnsiString& text, TEditMask& mask) {
  mask.Count = 0;
  mask.Capacity = 0;
  mask.Items.clear();
  const size_t n = text.size();
  // Carried from item to item: case bits stay until a later "<...>" block changes them, while each
  // class letter sets or clears bit 4 anew.
  uint8_t flags = 0;  // case bits and the required bit
  size_t i = 0;
  auto at = [&](size_t k) -> uint8_t { return static_cast<uint8_t>(text[k]); };
  while (i < n && mask.Count < MaxEditMaskItems) {
    const char c = text[i++];
    std::bitset<256> set;
    bool classLetter = true;
    switch (c) {
      case '0':
        flags |= 4;
        set = Digits();
        break;
      case '9':
        flags &= ~4;
        set = Digits();
        break;
      case 'A':
        flags |= 4;
        set = Letters() | Digits();
        break;
      case 'a':
        flags &= ~4;
        set = Letters() | Digits();
        break;
      case 'L':
        flags |= 4;
        set = Letters();
        break;
      case 'l':
        flags &= ~4;
        set = Letters();
        break;
      case 'C':
        flags |= 4;
        break;
      case 'c':
        flags &= ~4;
        break;
      default:
        classLetter = false;
    }
    if (classLetter) {
      TEditMaskItem item;
      item.Kind = 0;
      // An optional character list.
      if (i < n && (text[i] == '[' || text[i] == '(')) {
        const char close = text[i] == '[' ? ']' : ')';
        const bool negate = text[i] == '(';
        ++i;
        std::bitset<256> list;
        while (i < n && text[i] != close) {
          // "#" lets the closing bracket into the list: "C[#]]" accepts just "]".
          if (text[i] == '#' && i + 1 < n) ++i;
          list.set(at(i));
          ++i;
        }
        if (i < n) ++i;  // the closing bracket
        // With a class that has its own set the list only adds to it, so "0[.]" takes digits and
        // the point. C and c have none, so the list becomes the whole set, and round brackets
        // negate it: "C(.)" takes anything but the point.
        if (set.any()) {
          set |= list;
        } else {
          set = list;
          item.SetFlag = negate;
        }
      }
      item.CharSet = set;
      item.Flags = flags;
      // An optional repeat.
      int repeat = 1;
      if (i < n && text[i] == '{') {
        size_t close = text.find('}', i + 1);
        if (close == AnsiString::npos) {
          // Without a closing brace the item is dropped and the rest of the mask text is used up.
          repeat = 0;
          i = n;
        } else {
          AnsiString digits = text.substr(i + 1, close - i - 1);
          repeat = 0;
          // At most six digits, so std::stoi cannot overflow and throw. Anything else between the
          // braces leaves repeat at 0, and the item is not added.
          bool number = !digits.empty() && digits.size() <= 6;
          for (char d : digits) number = number && d >= '0' && d <= '9';
          if (number) repeat = std::stoi(digits);
          i = close + 1;
        }
      }
      // The outer loop runs only while Count is below the limit, so this bound is at least 1;
      // "0{300}" alone gives 256 items.
      repeat = std::min(repeat, MaxEditMaskItems - mask.Count);
      for (int k = 0; k < repeat; ++k) AddItem(mask, item);
      continue;
    }
    if (c == '!') {
      if (i >= n) break;
      if (text[i] == '(') {
        // A set literal: !(chars)X
        size_t close = text.find(')', i + 1);
        if (close == AnsiString::npos || close + 1 >= n) {
          i = n;
          continue;
        }
        // "!(.,)-" makes one position that accepts "." or "," and puts "-" into the text. "#" is
        // no escape inside these brackets.
        TEditMaskItem item = Literal(at(close + 1));
        item.SetFlag = true;
        for (size_t k = i + 1; k < close; ++k) item.CharSet.set(at(k));
        AddItem(mask, item);
        i = close + 2;
      } else if (text[i] == '[') {
        // Every character up to "]" is a literal; "#" takes the next one as it is.
        ++i;
        while (i < n && text[i] != ']') {
          if (text[i] == '#' && i + 1 < n) ++i;
          AddItem(mask, Literal(at(i)));
          ++i;
        }
        if (i < n) ++i;
      } else if (text[i] == '#') {
        // "!#X": X, then further "#"-escaped characters, then one ordinary character
        // that ends the run, all literal positions.
        ++i;
        if (i >= n) break;
        AddItem(mask, Literal(at(i++)));
        while (i < n) {
          if (text[i] == '#' && i + 1 < n) {
            AddItem(mask, Literal(at(i + 1)));
            i += 2;
            continue;
          }
          AddItem(mask, Literal(at(i++)));
          break;
        }
      } else {
        AddItem(mask, Literal(at(i++)));
        if (i < n && text[i] == ']') AddItem(mask, Literal(at(i++)));
      }
      continue;
    }
    if (c == '<') {
      // Once "/" has been read, the letters after it in the same block clear their bit instead of
      // setting it.
      bool clear = false;
      while (i < n && text[i] != '>') {
        const char d = text[i++];
        if (d == '/')
          clear = true;
        else if (d == 'l')
          flags = clear ? flags & ~2 : flags | 2;
        else if (d == 'u')
          flags = clear ? flags & ~1 : flags | 1;
      }
      if (i < n) ++i;
    }
    // Any other character is ignored.
  }
}

int ApplyMask(AnsiString& text, const TEditMask& mask, bool skipLiterals, int& skipped, bool mustComplete,
              int& endItem) {
  const int count = mask.Count;
  // Every character must use up an item, so this refusal also bounds the work done below.
  const auto& items = mask.Items;
  // Each character takes a position of its own.
  if (text.size() > static_cast<size_t>(std::max(count, 0))) return -1;
  int start = 0;
  AnsiString result;
  // The matcher restarts at most once per item.
  while (true) {
    result.clear();
    skipped = 0;
    size_t ch = 0;
    int item = start;
    bool restart = false, fail = false;
    while (ch < text.size() && item < count) {
      const TEditMaskItem& it = items[static_cast<size_t>(item)];
      // For a text that holds no literals: these positions are passed without using a character
      // and are counted, not written to the result.
      if (skipLiterals && it.Kind == 1) {
        ++skipped;
        ++item;
        continue;
      }
      const uint8_t c = static_cast<uint8_t>(text[ch]);
      if (Accepts(it, c)) {
        result += Converted(it, c);
        ++ch;
        ++item;
      } else if (IsRequiredInput(it)) {
        // A required first item cannot be passed over, so no later start could help. Otherwise the
        // match is tried again further right: "90!-" with "5-" fails from item 0, as "-" meets the
        // required digit, but matches from item 1.
        if (IsRequiredInput(items[static_cast<size_t>(start)])) {
          fail = true;
        } else {
          restart = true;
        }
        break;
      } else {
        // An optional input or a literal that does not fit is passed over and the same character
        // tried on the next item; a literal absent from the text is not inserted here.
        ++item;
        if (start == 0) start = 1;
      }
    }
    if (fail) return -1;
    if (restart) {
      if (++start >= count) return -1;
      continue;
    }
    // Set before the last checks, so it can change even when the result is -1.
    endItem = item;
    if (ch < text.size()) return -1;
    if (item >= count || !mustComplete) break;
    // Completion: only optional items and literals may be left.
    int k = item;
    while (k < count && !IsRequiredInput(items[static_cast<size_t>(k)])) ++k;
    if (k >= count) break;
    const TEditMaskItem& first = items[static_cast<size_t>(start)];
    // Leading optional items give way so that the text can fill the required ones. "990" with "5"
    // stops before the required digit from items 0 and 1, then completes from item 2, which is the
    // result.
    if (first.Kind == 0 && !(first.Flags & 4) && start + 1 < count) {
      ++start;
      continue;
    }
    return -1;
  }
  // The only write to the caller's text, so each failing return leaves it as it was.
  text = result;
  return start;
}

void AppendMaskLiterals(AnsiString& text, const TEditMask& mask, int item, int& selStart, int& selEnd) {
  // Goes on from the item after the match up to the next input item. With "00!.00", "12" and item
  // 2 the text becomes "12." and both selection ends move on by one.
  while (item >= 0 && item < mask.Count && mask.Items[static_cast<size_t>(item)].Kind == 1) {
    text += static_cast<char>(mask.Items[static_cast<size_t>(item)].Flags);
    ++selStart;
    ++selEnd;
    ++item;
  }
}

void RemoveTrailingLiterals(AnsiString& text, const TEditMask& mask, int item) {
  if (item < 0 || item >= mask.Count || mask.Items[static_cast<size_t>(item)].Kind != 1) return;
  int first = item;
  while (first > 0 && mask.Items[static_cast<size_t>(first - 1)].Kind == 1) --first;
  if (first == 0) return;  // no input item precedes the run
  // The run from first to item, plus the input character before it: "12-" under "00!-" with item 2
  // loses two characters and becomes "1".
  const size_t drop = std::min(text.size(), static_cast<size_t>(item - first + 1) + 1);
  text.erase(text.size() - drop);
}

int DeleteMasked(AnsiString& text, const TEditMask& mask, int selStart, int selEnd) {
  AnsiString t = text;
  const int len = static_cast<int>(t.size());
  selStart = std::clamp(selStart, 0, len);
  selEnd = std::clamp(selEnd, selStart, len);
  if (selEnd > selStart)
    t.erase(static_cast<size_t>(selStart), static_cast<size_t>(selEnd - selStart));
  else if (selStart < len)
    t.erase(static_cast<size_t>(selStart), 1);
  // A text longer than the mask's positions cannot match: what the loop below would take
  // off one by one (at the place, then from the end) goes at once.
  const size_t limit = static_cast<size_t>(std::max(mask.Count, 0));
  if (t.size() > limit) {
    // With 5 positions, 9 characters and the place at 7, the excess is 4: two go from the place
    // on, the other two from the new end.
    size_t excess = t.size() - limit;
    const size_t place = std::min(static_cast<size_t>(selStart), t.size());
    const size_t atPlace = std::min(excess, t.size() - place);
    t.erase(place, atPlace);
    excess -= atPlace;
    t.erase(t.size() - excess);
  }
  // Ends at the latest with the empty text, which matches because completion is not asked for.
  // Under "00!.00", deleting the first character of "12.34" leaves "2.34", which fails, as does
  // ".34"; "34" matches.
  while (true) {
    AnsiString probe = t;
    int skipped = 0, end = 0;
    if (ApplyMask(probe, mask, false, skipped, false, end) >= 0) {
      text = probe;
      return end;
    }
    if (t.empty()) break;
    // One character more at the same place, or at the end once the place is past it.
    t.erase(static_cast<size_t>(selStart) < t.size() ? static_cast<size_t>(selStart) : t.size() - 1, 1);
  }
  text = t;
  return 0;
}

void InsertMasked(AnsiString& text, const AnsiString& insert, const TEditMask& mask, int& selStart,
                  int& selEnd) {
  AnsiString base = text;
  int start = std::clamp(selStart, 0, static_cast<int>(base.size()));
  int end = std::clamp(selEnd, start, static_cast<int>(base.size()));
  if (start < end) base.erase(static_cast<size_t>(start), static_cast<size_t>(end - start));
  // No version longer than the items left after the rest of the text can match: cut at
  // once, so that a long paste costs no quadratic time.
  const int rest = static_cast<int>(base.size()) - start;
  // Characters behind the insertion point need positions too: with 5 positions, "12" and the caret
  // at 1, one is kept back and at most 4 characters are tried.
  const size_t room = static_cast<size_t>(std::max(0, mask.Count - rest));
  AnsiString piece = insert.substr(0, std::min(insert.size(), room));
  while (true) {
    AnsiString candidate = base;
    candidate.insert(static_cast<size_t>(start), piece);
    int skipped = 0, endItem = 0;
    if (ApplyMask(candidate, mask, false, skipped, false, endItem) >= 0) {
      text = candidate;
      selStart = start + static_cast<int>(piece.size());
      selEnd = selStart;
      AppendMaskLiterals(text, mask, endItem, selStart, selEnd);
      return;
    }
    // The empty piece has been tried by now as well, so on this way out the text and selection
    // stay as they came in.
    if (piece.empty()) break;
    piece.pop_back();
  }
}

void FuzzEditMask(const uint8_t* data, size_t size) {
  // The first byte tells how much of the rest is the mask.
  if (size == 0) return;
  // Capped at the bytes that follow, so the mask part cannot run past the data.
  const size_t maskLen = std::min<size_t>(data[0], size - 1);
  AnsiString maskText(reinterpret_cast<const char*>(data + 1), maskLen);
  AnsiString text(reinterpret_cast<const char*>(data + 1 + maskLen), size - 1 - maskLen);
  TEditMask mask;
  CompileEditMask(maskText, mask);
  for (bool complete : {false, true})
    for (bool skip : {false, true}) {
      AnsiString t = text;
      int skipped = 0, end = 0;
      ApplyMask(t, mask, skip, skipped, complete, end);
    }
  const int len = static_cast<int>(text.size());
  AnsiString t = text;
  int s = len / 3, e = len / 2;
  InsertMasked(t, text, mask, s, e);
  t = text;
  DeleteMasked(t, mask, len / 4, len / 2);
  // The remainder runs from 0 to Count, so the index just past the last item is tried too, and an
  // empty mask causes no division by zero.
  AppendMaskLiterals(t, mask, len % (mask.Count + 1), s, e);
  RemoveTrailingLiterals(t, mask, len % (mask.Count + 1));
}
