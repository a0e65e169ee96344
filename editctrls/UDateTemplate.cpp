/*
 * Turns typed digits into a date text with its separators. TypeDigit and DeleteForward run the
 * same steps: StripDateLiterals reduces the edit's text and selection to bare digits, those digits
 * are changed, and ApplyDateTemplate lays them out again through the items the constructor parsed.
 * The steps hand their state on in the public fields RawDigits, RawCaret and RawSelEnd, so they
 * must run in this order.
 */
#include "editctrls/UDateTemplate.h"

#include <algorithm>

#include "platform/rtl/SysUtils.h"

AnsiString FormatDateTemplate(const AnsiString& Pattern, char DateSeparator, char TimeSeparator) {
  return Format(Pattern, {AnsiString(1, DateSeparator), AnsiString(1, TimeSeparator)});
}

int DateTemplateCapacity(TDateEditKind Kind) { return Kind == UEditTools::dkDateTime ? 14 : 8; }

TDateTemplateEngine::TDateTemplateEngine(const AnsiString& Template, int Capacity) : capacity_(Capacity) {
  for (size_t i = 0; i < Template.size(); ++i) {
    // A "|" at the very end has nothing to escape and becomes a literal itself.
    if (Template[i] == '|' && i + 1 < Template.size())
      items_.push_back({false, Template[++i]});
    else if (Template[i] == '0')
      items_.push_back({true, 0});
    else
      items_.push_back({false, Template[i]});
  }
}

void TDateTemplateEngine::StripDateLiterals(const TDateTyping& input) {
  const int start = std::clamp(input.SelStart, 0, static_cast<int>(input.Text.size()));
  // Without a selection the range is one character, so Delete in front of a separator removes no
  // digit: in "31.12" with the caret at 2, RawCaret and RawSelEnd are both 2. The new layout then
  // puts the caret at 3, behind the separator.
  const int end = input.SelLength > 0 ? start + input.SelLength : start + 1;
  RawDigits.clear();
  RawCaret = RawSelEnd = 0;
  for (int i = 0; i < static_cast<int>(input.Text.size()); ++i) {
    const char c = input.Text[static_cast<size_t>(i)];
    if (c < '0' || c > '9' || static_cast<int>(RawDigits.size()) >= capacity_) continue;
    RawDigits += c;
    if (i < start) ++RawCaret;
    if (i < end) ++RawSelEnd;
  }
}

void TDateTemplateEngine::DeleteRawDigits() {
  const int size = static_cast<int>(RawDigits.size());
  const int from = std::min(RawCaret, size), to = std::clamp(RawSelEnd, from, size);
  RawDigits.erase(static_cast<size_t>(from), static_cast<size_t>(to - from));
}

TDateTyping TDateTemplateEngine::ApplyDateTemplate() const {
  TDateTyping out;
  int caret = RawCaret;
  size_t pos = 0;
  bool optional = false;
  for (int k = 0; k < static_cast<int>(RawDigits.size()); ++k) {
    while (pos < items_.size() && !items_[pos].Digit) ++pos;  // a template starting with a literal
    if (pos >= items_.size()) break;
    out.Text += RawDigits[static_cast<size_t>(k)];
    ++pos;
    if (pos < items_.size() && !items_[pos].Digit && items_[pos].Literal == 'a') {
      optional = true;
      ++pos;
    }
    if (pos < items_.size() && !items_[pos].Digit) {
      out.Text += items_[pos].Literal;
      ++pos;
      // Only separators in front of the caret move it: "311" with RawCaret 3 becomes "31.1" with
      // the caret at 4.
      if (k < RawCaret) ++caret;
    }
  }
  if (optional)
    for (; pos < items_.size(); ++pos) out.Text += items_[pos].Digit ? '0' : items_[pos].Literal;
  out.SelStart = std::min<int>(caret, static_cast<int>(out.Text.size()));
  return out;
}

TDateTyping TDateTemplateEngine::TypeDigit(const TDateTyping& input, char digit) {
  StripDateLiterals(input);
  // Without a selection RawSelEnd covers the digit after the caret, which Delete removes but an
  // insertion must keep.
  if (RawSelEnd != RawCaret + 1 || input.SelLength > 0) DeleteRawDigits();
  if (static_cast<int>(RawDigits.size()) < capacity_) {
    RawDigits.insert(static_cast<size_t>(std::min<int>(RawCaret, static_cast<int>(RawDigits.size()))), 1,
                     digit);
  } else {
    RawCaret = std::min(RawCaret, capacity_ - 1);
    RawDigits[static_cast<size_t>(RawCaret)] = digit;
  }
  ++RawCaret;
  return ApplyDateTemplate();
}

TDateTyping TDateTemplateEngine::DeleteForward(const TDateTyping& input) {
  StripDateLiterals(input);
  DeleteRawDigits();
  return ApplyDateTemplate();
}
