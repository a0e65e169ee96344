// The typing template of the date edit: digits typed into a fixed pattern that puts the
// separators in place by itself. Portable, so the whole key handling is a table of texts.
//
// In a pattern a "0" is a digit position, a "|" makes the next character a literal, and
// the literal "a" starts the optional time part (shown as 00:00:00 once the year is
// complete). The edit keeps its text; each typed digit or Delete strips the text to its
// digits (RawDigits), edits them and lays them out again through the pattern.
#pragma once

#include <vector>

#include "editctrls/UEditTools.h"

// The pattern with the separators filled in: %0 the date separator, %1 the time separator.
AnsiString FormatDateTemplate(const AnsiString& Pattern, char DateSeparator, char TimeSeparator);
// 8 for dkDate, 14 for dkDateTime.
int DateTemplateCapacity(TDateEditKind Kind);

// An edit's text with its selection (SelLength 0: the caret at SelStart).
struct TDateTyping {
  AnsiString Text;
  int SelStart = 0, SelLength = 0;
  bool operator==(const TDateTyping&) const = default;
};

class TDateTemplateEngine {
 public:
  TDateTemplateEngine(const AnsiString& Template, int Capacity);

  // The working state of one edit step.
  AnsiString RawDigits;
  int RawCaret = 0, RawSelEnd = 0;

  // The digits of the text, at most Capacity of them, every other character dropped;
  // RawCaret counts the digits before SelStart, RawSelEnd those before the selection's end
  // (before SelStart + 1 without a selection).
  void StripDateLiterals(const TDateTyping& Input);
  // Removes the digits from RawCaret up to RawSelEnd.
  void DeleteRawDigits();
  // The digits laid out through the template, the caret behind the RawCaret'th digit.
  TDateTyping ApplyDateTemplate() const;

  // A typed digit: a selection is replaced; when full, the digit overwrites (at most the
  // last one).
  TDateTyping TypeDigit(const TDateTyping& Input, char Digit);
  // The Delete key: the selection, or the digit after the caret.
  TDateTyping DeleteForward(const TDateTyping& Input);

 private:
  struct TItem {
    bool Digit;
    char Literal;
  };
  std::vector<TItem> items_;
  int capacity_;
};
