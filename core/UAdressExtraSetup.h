// The extra columns of the address grid and how it builds name lines, and the conversion
// of sizes to 96 dots per inch.
#pragma once

#include <vector>

#include "platform/vcl/Graphics.h"

struct TColProp {
  AnsiString Caption;
  TFontStyles Style;
  int Width = 0;
  std::vector<AnsiString> Items;
  int Index = 0;
};

class TAdressExtraSetup : public TPersistent {
 public:
  TAdressExtraSetup();
  ~TAdressExtraSetup() override;
  AnsiString ClassName() const override { return "TAdressExtraSetup"; }

  // Only while there is no column: index 0 without caption and width, then "Name" (bold,
  // width 100), "Telefon", "Fax" and "Email" (plain, width 60), each with its index.
  void AddDefaults();
  // Every column, the numbers, the switch, the titles and the mode back to nothing.
  void Clear();
  // A copy of column Index; EListError outside 0..Count - 1.
  void Get(int Index, TColProp& Column) const;
  int Count() const { return static_cast<int>(columns_.size()); }
  void Add(const TColProp& Column) { columns_.push_back(Column); }

  int ExtraValue1 = 0;
  int ExtraValue2 = 0;
  bool PlainNameLines = false;
  TStringList* NameColumnTitles() const { return nameColumnTitles_; }
  // 0 none, 1 the first word, 2 the last word.
  int SalutationMode = 0;

 private:
  std::vector<TColProp> columns_;
  TStringList* nameColumnTitles_;
};

// The process's instance, made on the first call; UAdressExtraSetup::Finalize frees it.
TAdressExtraSetup* AdressExtraSetup();

// The larger of Value and Value divided by (PixelsPerInch / 96), rounded down: Value
// itself at 96 pixels per inch and above. 0 or fewer pixels per inch count as 96.
int ScaleTo96Dpi(int Value, int PixelsPerInch);
// The same at the screen's pixels per inch.
int ScaleTo96Dpi(int Value);

namespace UAdressExtraSetup {
void Finalize();
}  // namespace UAdressExtraSetup
