/*
 * Rounds and converts amounts by SwissMode and CurrencySetup, and builds the column masks of a
 * grid from the same settings. The switches are read at each call, so a change of mode counts from
 * the next call on, but a grid keeps its old masks until FormatAmountColumns runs again. Computed
 * amounts pass through RoundAmountBySettings, typed texts through RoundAmountTextBySettings, and
 * the two treat single amounts differently. ZSStack is separate from this and exists only between
 * Initialize and Finalize.
 */
#include "core/UQXMoney.h"

#include <cmath>

#include "core/UQXCurrencySetup.h"
#include "core/Ustrutils.h"
#include "platform/rtl/SysUtils.h"

TZSStack* ZSStack = nullptr;

namespace {
const Integer colorBlack = 0x000000;
const Integer colorRed = 0x0000FF;

// F;-F;# : positive amounts, negative ones with a minus sign, an empty cell for zero.
AnsiString AmountMask(const AnsiString& format) { return format + ";-" + format + ";#"; }

// A currency text holding a character that a picture reads ("SFr." would lose its point to
// the decimals) goes into the mask as a quoted literal; others stay as they are.
AnsiString CurrencyLiteral(const AnsiString& text) {
  bool picture = text.find_first_of("0#.,;\"'") != AnsiString::npos;
  // An E followed by a sign would read as an exponent: "E+" gets quoted, "EUR" does not.
  for (size_t i = 0; !picture && i + 1 < text.size(); ++i)
    picture = (text[i] == 'E' || text[i] == 'e') && (text[i + 1] == '+' || text[i + 1] == '-');
  if (!picture) return text;
  // Double quotes around the whole; a double quote itself goes in single quotes.
  AnsiString out = "\"";
  // The five characters close the outer literal, add the quote inside single quotes and open the
  // literal again.
  for (char c : text) out += c == '"' ? AnsiString("\"'\"'\"") : AnsiString(1, c);
  return out + "\"";
}
}  // namespace

// Counts in twentieths: 2.37 gives 47.4, plus 0.5 is 47.9, cut to 47, so 2.35. Because trunc cuts
// towards zero, negative values need the half subtracted: -2.38 gives -48.1, cut to -48, so -2.40.
Extended RoundTo5(Extended X) {
  if (X >= 0) return std::trunc(X * 20 + 0.5L) / 20;
  return std::trunc(X * 20 - 0.5L) / 20;
}

void RoundTo5Text(AnsiString& Text) {
  AnsiString rounded = FloatToStr(RoundTo5(TextToFloatOrZero(Text)));
  // An unreadable text also arrives here as 0, so a zero result cannot be told from a failure and
  // the text stays. An amount of 0.02 therefore keeps its digits too.
  if (rounded != "0") Text = rounded;
}

void RoundAmountTextBySettings(AnsiString& Text, bool SingleAmount, Integer Kind) {
  bool round = false;
  if (Kind == 1)
    round = SwissMode && !(SingleAmount && CurrencySetup.SingleAmountsExempt);
  else if (Kind == 0)
    round = CurrencySetup.AlterCurrency.RoundAlternative &&
            !(SingleAmount && CurrencySetup.AlterCurrency.NotForSingleAmounts);
  if (round) RoundTo5Text(Text);
}

// Neither exemption switch is read here: Swiss mode rounds single amounts as well, and outside it
// they are left alone.
void RoundAmountBySettings(Extended& Value, bool SingleAmount) {
  if (SwissMode || (!SingleAmount && CurrencySetup.AlterCurrency.RoundAlternative))
    Value = RoundTo5(Value);
}

// With rounding on, 9.99 at 8.1 percent gives 10.79919 and then 10.80.
Extended GrossFromNet(bool SingleAmount, Extended Net, Extended VatPercent) {
  Extended gross = Net + Net / 100 * VatPercent;
  RoundAmountBySettings(gross, SingleAmount);
  return gross;
}

Extended NetFromGross(bool SingleAmount, Extended Gross, Extended VatPercent) {
  Extended net = Gross;
  // Keeps the divisor from being 0 at -100 percent; the amount still passes through the rounding
  // below.
  if (VatPercent + 100 != 0) net = Gross * 100 / (VatPercent + 100);
  RoundAmountBySettings(net, SingleAmount);
  return net;
}

Extended MultiplyByExchangeRate(Extended Value) {
  return Value * static_cast<Extended>(CurrencySetup.AlterCurrency.ExchangeRate);
}

Extended MultiplyByExchangeRateRounded(bool SingleAmount, Extended Value) {
  Extended result = MultiplyByExchangeRate(Value);
  RoundAmountBySettings(result, SingleAmount);
  return result;
}

Extended DivideByExchangeRate(Extended Value) {
  Extended rate = CurrencySetup.AlterCurrency.ExchangeRate;
  // Only this direction needs the guard; multiplying by a rate of 0 simply gives 0.
  if (rate == 0) return Value;
  return Value / rate;
}

// The tolerance swallows remainders of binary arithmetic: 0.0009 counts as zero, 0.005 does not.
bool IsZeroAmount(Extended Value) { return std::fabs(Value) <= 0.001L; }

TZSStack::~TZSStack() { Clear(); }

void TZSStack::Push(Integer Value, const AnsiString& Text) { items_.push_back(new TZSItem{Value, Text}); }

TZSItem TZSStack::Pop() {
  if (items_.empty()) throw EListError("Der Stapel ist leer");
  TZSItem* top = items_.back();
  items_.pop_back();
  // Copied before the delete, so the caller's item does not depend on the freed one.
  TZSItem item = *top;
  delete top;
  return item;
}

void TZSStack::Clear() {
  // The vector holds plain pointers, so emptying it alone would leak the items.
  for (TZSItem* item : items_) delete item;
  items_.clear();
}

void FormatAmountColumns(bool UseAltCurrency, bool TitleBlack, IAmountColumnGrid* Grid) {
  if (Grid == nullptr) return;
  AnsiString currency;
  // The text stays empty while AltCurrencyDisplay is set, and the masks then end after the digits.
  if (!CurrencySetup.AltCurrencyDisplay)
    currency = CurrencyLiteral(UseAltCurrency ? CurrencySetup.AlterCurrency.AlternativeCurrencyText
                                              : SecondCurrencyText);
  for (int column = 0; column < Grid->ColumnCount(); ++column) {
    AnsiString name = Grid->ColumnFieldName(column);
    if (SameText(name, "SummeBetrag")) {
      // No blank is added before the currency: format "0.00" with "CHF" becomes
      // "0.00CHF;-0.00CHF;#". A wanted gap must be part of the currency text.
      Grid->SetColumnDisplayMask(column, AmountMask(ThousandsFormatPrefix() + AmountFormatLong2() + currency));
    } else if (SameText(name, "Einzelbetrag")) {
      Grid->SetColumnTitleFontColor(column, TitleBlack ? colorBlack : colorRed);
      Grid->SetColumnDisplayMask(column, AmountMask(ThousandsFormatPrefix() + AmountFormatLong() + currency));
      Grid->SetColumnNumericDigits(column, AmountDecimals());
      // While editing, neither the thousands prefix nor the currency text applies.
      Grid->SetColumnEditMask(column, AmountFormatShort());
    }
  }
}

namespace UQXMoney {

void Initialize() {
  if (ZSStack == nullptr) ZSStack = new TZSStack();
}

void Finalize() {
  delete ZSStack;
  ZSStack = nullptr;
}

}  // namespace UQXMoney
