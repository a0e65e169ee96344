// The date edit's typing template as a table: text, selection and key give text and caret.
#include <gtest/gtest.h>

#include "editctrls/UDateTemplate.h"

namespace {

const char* const kDatePattern = "00|%0:s00|%0:s0000";
const char* const kDateTimePattern = "00|%0:s00|%0:s0000|a| 00|%1:s00|%1:s00";

TEST(DateTemplate, PatternsAndCapacities) {
  EXPECT_EQ(FormatDateTemplate(kDatePattern, '.', ':'), "00|.00|.0000");
  EXPECT_EQ(FormatDateTemplate(kDateTimePattern, '/', '-'), "00|/00|/0000|a| 00|-00|-00");
  EXPECT_EQ(DateTemplateCapacity(UEditTools::dkDate), 8);
  EXPECT_EQ(DateTemplateCapacity(UEditTools::dkDateTime), 14);
}

TEST(DateTemplate, KeysGiveTextAndCaret) {
  using UEditTools::dkDate;
  using UEditTools::dkDateTime;
  struct Case {
    TDateEditKind kind;
    char separator;
    const char* text;
    int selStart, selLength;
    char key;  // a digit, or 'D' for Delete
    const char* result;
    int caret;
  } cases[] = {
      // Typing into an empty edit puts the separators in place.
      {dkDate, '.', "", 0, 0, '1', "1", 1},
      {dkDate, '.', "1", 1, 0, '2', "12.", 3},
      {dkDate, '.', "12.", 3, 0, '0', "12.0", 4},
      {dkDate, '.', "12.0", 4, 0, '5', "12.05.", 6},
      {dkDate, '.', "12.05.", 6, 0, '2', "12.05.2", 7},
      {dkDate, '.', "12.05.202", 9, 0, '4', "12.05.2024", 10},
      {dkDate, '/', "12/0", 4, 0, '5', "12/05/", 6},
      // Full: a digit overwrites, at the end the last one.
      {dkDate, '.', "12.05.2024", 10, 0, '7', "12.05.2027", 10},
      {dkDate, '.', "12.05.2024", 0, 0, '3', "32.05.2024", 1},
      // A selection is replaced.
      {dkDate, '.', "12.05.2024", 3, 2, '1', "12.12.024", 4},
      {dkDate, '.', "12.05.2024", 0, 10, '0', "0", 1},
      // Delete: the digit after the caret, or the selection; in front of a separator the caret only steps
      // over it.
      {dkDate, '.', "12.05.2024", 0, 0, 'D', "20.52.024", 0},
      {dkDate, '.', "12.05.2024", 6, 4, 'D', "12.05.", 6},
      {dkDate, '.', "12.05.2024", 2, 0, 'D', "12.05.2024", 3},
      {dkDate, '.', "12.05.2024", 10, 0, 'D', "12.05.2024", 10},
      // The time part appears with the year and is typed over.
      {dkDateTime, '.', "12.05.202", 9, 0, '4', "12.05.2024 00:00:00", 11},
      {dkDateTime, '.', "12.05.2024 00:00:00", 11, 0, '1', "12.05.2024 10:00:00", 12},
      {dkDateTime, '.', "12.05.2024 10:00:00", 12, 0, '3', "12.05.2024 13:00:00", 14},
      {dkDateTime, '.', "12.05.2024 13:00:00", 17, 2, 'D', "12.05.2024 13:00:00", 17},
      // After a native Backspace, cut or paste: the digits count, nothing else.
      {dkDate, '.', "1205.2024", 2, 0, '3', "12.35.2024", 4},
      {dkDate, '.', "12.5.2024", 3, 0, '0', "12.05.2024", 4},
      {dkDate, '.', "2024-05-12 and 99999", 20, 0, '1', "20.24.0511", 10},
      {dkDate, '.', "abc", 3, 0, '1', "1", 1},
      {dkDate, '.', "x1.y2", 5, 0, '3', "12.3", 4},
  };
  for (const auto& c : cases) {
    const char time = ':';
    TDateTemplateEngine engine(
        FormatDateTemplate(c.kind == dkDate ? kDatePattern : kDateTimePattern, c.separator, time),
        DateTemplateCapacity(c.kind));
    const TDateTyping input{c.text, c.selStart, c.selLength};
    const TDateTyping out = c.key == 'D' ? engine.DeleteForward(input) : engine.TypeDigit(input, c.key);
    EXPECT_EQ(out, (TDateTyping{c.result, c.caret, 0}))
        << "'" << c.text << "' at " << c.selStart << "+" << c.selLength << " key " << c.key << " gave '"
        << out.Text << "' caret " << out.SelStart;
  }
}

TEST(DateTemplate, StripCountsDigitsBeforeTheCaretAndTheSelectionEnd) {
  TDateTemplateEngine engine(FormatDateTemplate(kDatePattern, '.', ':'), 8);
  struct Case {
    const char* text;
    int selStart, selLength;
    const char* digits;
    int caret, selEnd;
  } cases[] = {
      {"12.05.2024", 3, 0, "12052024", 2, 3},
      {"12.05.2024", 2, 0, "12052024", 2, 2},
      {"12.05.2024", 1, 5, "12052024", 1, 4},
      {"123456789", 9, 0, "12345678", 8, 8},
      {"", 0, 0, "", 0, 0},
  };
  for (const auto& c : cases) {
    engine.StripDateLiterals({c.text, c.selStart, c.selLength});
    EXPECT_EQ(engine.RawDigits, c.digits) << c.text;
    EXPECT_EQ(engine.RawCaret, c.caret) << c.text << " at " << c.selStart;
    EXPECT_EQ(engine.RawSelEnd, c.selEnd) << c.text << " at " << c.selStart;
  }
}

}  // namespace
