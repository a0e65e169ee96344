// Money rules of the number mode: rounding to 0.05 (the Swiss rule, with the exemption of
// single amounts), gross and net with a VAT percentage, the exchange rate of the
// alternative currency, and the formats of a position grid's amount columns. Amounts are
// Extended throughout; a value that passed through a double rounds differently at halves.
#pragma once

#include <vector>

#include "platform/rtl/Classes.h"
#include "platform/rtl/System.h"

// x rounded to a multiple of 0.05, halves away from zero.
Extended RoundTo5(Extended X);
// Rounds a number text to 0.05 and writes it back in the general float format; a text
// that is no number or that rounds to 0 is kept as it is.
void RoundTo5Text(AnsiString& Text);
// Kind 1: own currency (Swiss mode, single amounts unless exempt); Kind 0: alternative
// currency (its own switches); any other Kind never rounds.
void RoundAmountTextBySettings(AnsiString& Text, bool SingleAmount, Integer Kind);
// Swiss mode always rounds, whatever the exemption of single amounts says; otherwise
// only totals of an alternative currency that asks for it.
void RoundAmountBySettings(Extended& Value, bool SingleAmount);

Extended GrossFromNet(bool SingleAmount, Extended Net, Extended VatPercent);
// A VatPercent of -100 (no gross amount can come from it) gives Gross unchanged.
Extended NetFromGross(bool SingleAmount, Extended Gross, Extended VatPercent);
Extended MultiplyByExchangeRate(Extended Value);
Extended MultiplyByExchangeRateRounded(bool SingleAmount, Extended Value);
// Value unchanged while no rate is set (0).
Extended DivideByExchangeRate(Extended Value);
bool IsZeroAmount(Extended Value);

struct TZSItem {
  Integer Value = 0;
  AnsiString Text;
};

// A stack of value/text pairs; the process holds one (ZSStack) from unit start to exit.
class TZSStack : public TObject {
 public:
  TZSStack() = default;
  ~TZSStack() override;
  AnsiString ClassName() const override { return "TZSStack"; }
  void Push(Integer Value, const AnsiString& Text);
  // The top item, taken off; raises EListError on an empty stack.
  TZSItem Pop();
  int Count() const { return static_cast<int>(items_.size()); }
  void Clear();

 private:
  std::vector<TZSItem*> items_;
};

extern TZSStack* ZSStack;

// The amount columns of a position grid, as the money rules need them. The grid layer
// implements it; core cannot see the grid itself.
class IAmountColumnGrid {
 public:
  virtual ~IAmountColumnGrid() = default;
  virtual int ColumnCount() const = 0;
  virtual AnsiString ColumnFieldName(int Column) const = 0;
  // Colour as the platform's colour value (red in the lowest byte).
  virtual void SetColumnTitleFontColor(int Column, Integer Color) = 0;
  virtual void SetColumnDisplayMask(int Column, const AnsiString& Mask) = 0;
  virtual void SetColumnNumericDigits(int Column, int Digits) = 0;
  virtual void SetColumnEditMask(int Column, const AnsiString& Mask) = 0;
};

// Titles, display masks and digits of the columns "Einzelbetrag" and "SummeBetrag" by
// the number mode; other columns are not touched.
void FormatAmountColumns(bool UseAltCurrency, bool TitleBlack, IAmountColumnGrid* Grid);

namespace UQXMoney {
void Initialize();
void Finalize();
}  // namespace UQXMoney
