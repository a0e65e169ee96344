/*
 * Checks the money rules: rounding to 0.05, VAT, exchange rates, the zero test, a small stack and
 * the masks put on amount columns. The functions depend on process-wide state such as SwissMode,
 * DecimalsMode, CurrencySetup and the separators, so a test sets what it needs first and then
 * calls. The rounding returns in the VAT and exchange rate tests, where the settings decide
 * whether it applies. FakeGrid keeps what FormatAmountColumns sets, column by column, for
 * comparison.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/UQXCurrencySetup.h"
#include "core/UQXMoney.h"
#include "platform/rtl/SysUtils.h"

namespace {

// Every test starts in euro mode with the built-in texts and gets the process state back.
class Money : public testing::Test {
 protected:
  void SetUp() override {
    savedDecimal_ = DecimalSeparator;
    savedThousand_ = ThousandSeparator;
    SwissMode = false;
    DecimalsMode = 0;
    CurrencySetup = TQXCurrencySetup();
    SecondCurrencyText = " \x80";
  }
  void TearDown() override {
    SwissMode = false;
    DecimalsMode = 0;
    CurrencySetup = TQXCurrencySetup();
    DecimalSeparator = savedDecimal_;
    ThousandSeparator = savedThousand_;
  }
  static void Swiss() {
    SwissMode = true;
    DecimalSeparator = '.';
    ThousandSeparator = '\'';
  }
  char savedDecimal_ = ',';
  char savedThousand_ = '.';
};

// Results are written as twentieths: 12.34 * 20 = 246.8 becomes 247, which is 12.35. A half goes
// away from zero, so 0.125 * 20 = 2.5 becomes 3, where rounding to even would give 2. The
// comparison is exact, so the expected value is a whole number divided by 20 rather than a decimal
// literal.
TEST_F(Money, RoundTo5HalvesAwayFromZero) {
  struct {
    Extended in;
    int twentieths;  // expected result * 20
  } cases[] = {
      {12.34L, 247}, {12.32L, 246}, {-12.34L, -247}, {-12.32L, -246}, {0.125L, 3},
      {-0.125L, -3}, {0.375L, 8},   {0.02L, 0},      {0, 0},          {1234567.99L, 24691360},
  };
  for (const auto& c : cases) EXPECT_EQ(RoundTo5(c.in), static_cast<Extended>(c.twentieths) / 20) << (double)c.in;
}

// The text is rounded in place and written back without trailing zeros, so 12,32 gives 12,3 and
// 99.98 gives 100. It is left alone when it doesn't parse with the current decimal separator.
TEST_F(Money, RoundTo5Text) {
  struct {
    char decimal;
    AnsiString in;
    AnsiString out;
  } cases[] = {
      {',', "12,34", "12,35"},
      {',', "12,32", "12,3"},
      {',', "-12,34", "-12,35"},
      {',', "0,02", "0,02"},    // rounds to 0: kept
      {',', "abc", "abc"},      // no number: kept
      {',', "12.34", "12.34"},  // not a number with a decimal comma
      {'.', "12.34", "12.35"},
      {'.', "99.98", "100"},
  };
  for (const auto& c : cases) {
    DecimalSeparator = c.decimal;
    AnsiString text = c.in;
    RoundTo5Text(text);
    EXPECT_EQ(text, c.out) << c.in;
  }
}

struct SettingsCase {
  bool swiss;
  bool singleExempt;
  bool roundAlternative;
  bool notForSingle;
  bool single;
  // In this table 1 is the own currency and 0 the alternative one; it is handed to the text
  // function alone.
  int kind;
  bool textRounded;   // RoundAmountTextBySettings
  bool valueRounded;  // RoundAmountBySettings (Kind plays no part)
};

// The two functions differ. In Swiss mode the value is rounded in each row, whereas a text of kind
// 1 is skipped for an exempt single amount. In euro mode RoundAlternative rounds the text of a
// single amount unless NotForSingleAmounts is set, but leaves the value of a single amount alone
// even without that switch.
const SettingsCase settingsCases[] = {
    // euro mode: the own currency is never rounded
    {false, false, false, false, false, 1, false, false},
    {false, false, false, false, true, 1, false, false},
    // Swiss mode
    {true, false, false, false, false, 1, true, true},
    {true, false, false, false, true, 1, true, true},
    {true, true, false, false, false, 1, true, true},
    {true, true, false, false, true, 1, false, true},  // exempt texts, values still rounded
    // the alternative currency's own switches
    {false, false, true, false, false, 0, true, true},
    {false, false, true, false, true, 0, true, false},
    {false, false, true, true, true, 0, false, false},
    {false, false, false, false, false, 0, false, false},
    {true, false, false, false, false, 0, false, true},
    // other kinds never round a text
    {true, false, true, false, false, 2, false, true},
    {true, false, true, false, false, -1, false, true},
};

TEST_F(Money, RoundingBySettings) {
  for (const SettingsCase& c : settingsCases) {
    SwissMode = c.swiss;
    // The comma stays in Swiss rows too, because the test text is "12,34" and would not parse with
    // a point.
    DecimalSeparator = ',';
    CurrencySetup.SingleAmountsExempt = c.singleExempt;
    CurrencySetup.AlterCurrency.RoundAlternative = c.roundAlternative;
    CurrencySetup.AlterCurrency.NotForSingleAmounts = c.notForSingle;
    AnsiString text = "12,34";
    RoundAmountTextBySettings(text, c.single, c.kind);
    EXPECT_EQ(text, c.textRounded ? "12,35" : "12,34")
        << "swiss " << c.swiss << " exempt " << c.singleExempt << " alt " << c.roundAlternative
        << " notSingle " << c.notForSingle << " single " << c.single << " kind " << c.kind;
    Extended value = 12.34L;
    RoundAmountBySettings(value, c.single);
    EXPECT_EQ(value, c.valueRounded ? 247.0L / 20 : 12.34L)
        << "swiss " << c.swiss << " alt " << c.roundAlternative << " single " << c.single;
  }
}

TEST_F(Money, GrossAndNet) {
  struct {
    bool swiss;
    bool single;
    Extended amount;
    Extended vat;
    Extended gross;  // GrossFromNet(amount)
    Extended net;    // NetFromGross(amount)
  } cases[] = {
      {false, false, 100, 19, 119, 10000.0L / 119},
      {false, false, 200, 19, 238, 20000.0L / 119},
      {false, false, 119, 19, 119 + 119 / 100.0L * 19, 100},
      {true, false, 10.01L, 7.7L, 216.0L / 20, 186.0L / 20},   // 10.78077 -> 10.80, 9.2943 -> 9.30
      {true, true, 10.80L, 7.7L, 233.0L / 20, 201.0L / 20},    // single amounts too
      {false, false, 50, 0, 50, 50},
      {false, false, 50, -100, 0, 50},  // no net amount from a -100 % rate: kept
  };
  for (const auto& c : cases) {
    SwissMode = c.swiss;
    EXPECT_EQ(GrossFromNet(c.single, c.amount, c.vat), c.gross) << (double)c.amount << " " << (double)c.vat;
    EXPECT_EQ(NetFromGross(c.single, c.amount, c.vat), c.net) << (double)c.amount << " " << (double)c.vat;
  }
  SwissMode = false;
  EXPECT_EQ(NetFromGross(false, GrossFromNet(false, 100, 19), 19), 100);
}

TEST_F(Money, ExchangeRate) {
  EXPECT_EQ(DivideByExchangeRate(12.5L), 12.5L);  // no rate yet
  EXPECT_EQ(MultiplyByExchangeRate(12.5L), 0);
  CurrencySetup.AlterCurrency.ExchangeRate = 1.5;
  EXPECT_EQ(MultiplyByExchangeRate(10), 15);
  EXPECT_EQ(DivideByExchangeRate(15), 10);
  // 10.01 * 1.5 = 15.015
  EXPECT_EQ(MultiplyByExchangeRateRounded(false, 10.01L), 10.01L * 1.5L);
  CurrencySetup.AlterCurrency.RoundAlternative = true;
  // 15.015 * 20 = 300.3 becomes 300, which is 15. The single amount in the next line stays
  // unrounded until Swiss mode is on.
  EXPECT_EQ(MultiplyByExchangeRateRounded(false, 10.01L), 15);
  EXPECT_EQ(MultiplyByExchangeRateRounded(true, 10.01L), 10.01L * 1.5L);
  Swiss();
  EXPECT_EQ(MultiplyByExchangeRateRounded(true, 10.01L), 15);
}

// The limit of 0.001 itself still counts as zero, on both sides.
TEST_F(Money, IsZeroAmount) {
  EXPECT_TRUE(IsZeroAmount(0));
  EXPECT_TRUE(IsZeroAmount(0.001L));
  EXPECT_TRUE(IsZeroAmount(-0.001L));
  EXPECT_FALSE(IsZeroAmount(0.0011L));
  EXPECT_FALSE(IsZeroAmount(-0.0011L));
}

// Last in, first out, with value and text kept together; Pop on an empty stack throws instead of
// returning a default item.
TEST_F(Money, ZSStack) {
  TZSStack stack;
  stack.Push(1, "a");
  stack.Push(2, "b");
  EXPECT_EQ(stack.Count(), 2);
  TZSItem top = stack.Pop();
  EXPECT_EQ(top.Value, 2);
  EXPECT_EQ(top.Text, "b");
  stack.Clear();
  EXPECT_EQ(stack.Count(), 0);
  EXPECT_THROW(stack.Pop(), EListError);
}

// Records what the money rules set on each column.
class FakeGrid : public IAmountColumnGrid {
 public:
  // The start values are ones that no expected mask, digit count or colour uses, so a skipped
  // column can be told from one that was set.
  struct Column {
    AnsiString name;
    Integer titleColor = -1;
    AnsiString displayMask = "untouched";
    int digits = -1;
    AnsiString editMask = "untouched";
  };
  explicit FakeGrid(std::vector<AnsiString> names) {
    for (auto& n : names) columns.push_back(Column{n});
  }
  int ColumnCount() const override { return static_cast<int>(columns.size()); }
  AnsiString ColumnFieldName(int c) const override { return columns[c].name; }
  void SetColumnTitleFontColor(int c, Integer color) override { columns[c].titleColor = color; }
  void SetColumnDisplayMask(int c, const AnsiString& m) override { columns[c].displayMask = m; }
  void SetColumnNumericDigits(int c, int d) override { columns[c].digits = d; }
  void SetColumnEditMask(int c, const AnsiString& m) override { columns[c].editMask = m; }
  std::vector<Column> columns;
};

// Columns are found by field name regardless of case. SummeBetrag gets two decimals in each mode
// tested and keeps its title colour and edit mask, whereas Einzelbetrag follows DecimalsMode and
// gets both. useAlt puts in the alternative currency's text, and with altDisplay set as well the
// mask has no text.
TEST_F(Money, FormatAmountColumns) {
  struct {
    int decimalsMode;
    bool useAlt;
    bool altDisplay;
    bool titleBlack;
    // The sections are for positive, negative and zero amounts; the last one, a lone #, prints
    // nothing for 0.
    AnsiString sumMask;
    AnsiString singleMask;
    int digits;
    AnsiString editMask;
    Integer titleColor;
  } cases[] = {
      {0, false, false, true, ",#############0.00 \x80;-,#############0.00 \x80;#",
       ",#############0.00 \x80;-,#############0.00 \x80;#", 2, "#######.00", 0x000000},
      {1, false, false, false, ",#############0.00 \x80;-,#############0.00 \x80;#",
       ",#############0.000 \x80;-,#############0.000 \x80;#", 3, "#######.000", 0x0000FF},
      {4, true, false, true, ",#############0.00 USD;-,#############0.00 USD;#",
       ",#############0.0000 USD;-,#############0.0000 USD;#", 4, "#######.0000", 0x000000},
      {0, true, true, true, ",#############0.00;-,#############0.00;#", ",#############0.00;-,#############0.00;#",
       2, "#######.00", 0x000000},
  };
  for (const auto& c : cases) {
    DecimalsMode = c.decimalsMode;
    CurrencySetup.AltCurrencyDisplay = c.altDisplay;
    CurrencySetup.AlterCurrency.AlternativeCurrencyText = " USD";
    FakeGrid grid({"Bezeichnung1", "einzelbetrag", "SUMMEBETRAG"});
    FormatAmountColumns(c.useAlt, c.titleBlack, &grid);
    const auto& other = grid.columns[0];
    EXPECT_EQ(other.displayMask, "untouched");
    EXPECT_EQ(other.titleColor, -1);
    const auto& single = grid.columns[1];
    EXPECT_EQ(single.displayMask, c.singleMask) << c.decimalsMode;
    EXPECT_EQ(single.digits, c.digits);
    EXPECT_EQ(single.editMask, c.editMask);
    EXPECT_EQ(single.titleColor, c.titleColor);
    const auto& sum = grid.columns[2];
    EXPECT_EQ(sum.displayMask, c.sumMask) << c.decimalsMode;
    EXPECT_EQ(sum.titleColor, -1);
    EXPECT_EQ(sum.editMask, "untouched");
  }
  FakeGrid none({"Menge", "Preis"});
  FormatAmountColumns(false, true, &none);
  for (const auto& col : none.columns) EXPECT_EQ(col.displayMask, "untouched");
}

TEST_F(Money, CurrencyTextsWithPictureCharactersStayLiteral) {
  // The built-in texts go in unquoted (previous test); one a picture would read is quoted,
  // so its characters are printed rather than taken as decimals, grouping or sections.
  struct {
    bool swiss;
    bool useAlt;
    AnsiString currency;
    // The text goes between double quotes, except that a double quote inside it is put between
    // single quotes. The row with 'a"b thus has three pieces: " 'a", then '"', then "b".
    AnsiString quoted;
    AnsiString shown;  // 1234.5 through the SummeBetrag mask
  } cases[] = {
      {false, false, " SFr.", "\" SFr.\"", "1.234,50 SFr."},
      {true, false, " SFr.", "\" SFr.\"", "1'234.50 SFr."},
      {true, true, " Fr.;#", "\" Fr.;#\"", "1'234.50 Fr.;#"},
      {false, true, " E+0", "\" E+0\"", "1.234,50 E+0"},
      {false, true, " 'a\"b", "\" 'a\"'\"'\"b\"", "1.234,50 'a\"b"},
      {false, true, " EUR", " EUR", "1.234,50 EUR"},
  };
  for (const auto& c : cases) {
    if (c.swiss) {
      Swiss();
    } else {
      // A Swiss row earlier in the table leaves its mode and separators behind.
      SwissMode = false;
      DecimalSeparator = ',';
      ThousandSeparator = '.';
    }
    // Both sources get the same text, so useAlt changes where it is read from but not the expected
    // result.
    SecondCurrencyText = c.currency;
    CurrencySetup.AlterCurrency.AlternativeCurrencyText = c.currency;
    FakeGrid grid({"SummeBetrag", "Einzelbetrag"});
    FormatAmountColumns(c.useAlt, true, &grid);
    const AnsiString f = ",#############0.00" + c.quoted;
    EXPECT_EQ(grid.columns[0].displayMask, f + ";-" + f + ";#") << c.currency;
    EXPECT_EQ(FormatFloat(grid.columns[0].displayMask, 1234.5L), c.shown) << c.currency;
    // The amount takes the first 8 characters of shown, as in 1.234,50, so substr(8) leaves just
    // the currency text to follow -2,00.
    EXPECT_EQ(FormatFloat(grid.columns[0].displayMask, -2.0L),
              "-2" + AnsiString(1, DecimalSeparator) + "00" + c.shown.substr(8))
        << c.currency;
    EXPECT_EQ(FormatFloat(grid.columns[0].displayMask, 0.0L), "") << c.currency;
    EXPECT_EQ(grid.columns[1].displayMask,
              ",#############0.00" + c.quoted + ";-,#############0.00" + c.quoted + ";#");
  }
}

}  // namespace
