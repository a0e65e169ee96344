/*
 * Holds the address grid's extra columns and the choices for building names, and converts sizes to
 * 96 dots per inch. AdressExtraSetup makes the shared instance on demand and Finalize deletes it;
 * pointers taken earlier are then invalid, and a later call makes a new, empty instance.
 */
#include "core/UAdressExtraSetup.h"

#include <algorithm>

#include "platform/rtl/SysUtils.h"

namespace {

TAdressExtraSetup* instance = nullptr;

}  // namespace

TAdressExtraSetup::TAdressExtraSetup() : nameColumnTitles_(new TStringList()) {}

TAdressExtraSetup::~TAdressExtraSetup() { delete nameColumnTitles_; }

void TAdressExtraSetup::AddDefaults() {
  if (!columns_.empty()) return;
  struct TDefault {
    const char* Caption;
    int Width;
    bool Bold;
  };
  static const TDefault defaults[] = {
      {"", 0, false}, {"Name", 100, true}, {"Telefon", 60, false}, {"Fax", 60, false}, {"Email", 60, false}};
  for (const TDefault& d : defaults) {
    TColProp column;
    column.Caption = d.Caption;
    column.Width = d.Width;
    if (d.Bold) column.Style.Include(fsBold);
    // Taken before the push, so Count() is the position the column is about to get.
    column.Index = Count();
    columns_.push_back(column);
  }
}

void TAdressExtraSetup::Clear() {
  ExtraValue1 = 0;
  ExtraValue2 = 0;
  PlainNameLines = false;
  SalutationMode = 0;
  nameColumnTitles_->Clear();
  columns_.clear();
}

void TAdressExtraSetup::Get(int Index, TColProp& Column) const {
  if (Index < 0 || Index >= Count()) TList::Error("Listenindex überschreitet das Maximum (%d)", Index);
  Column = columns_[static_cast<size_t>(Index)];
}

TAdressExtraSetup* AdressExtraSetup() {
  if (instance == nullptr) instance = new TAdressExtraSetup();
  return instance;
}

// 100 at 72 pixels per inch gives 9600 / 72 = 133; at 120 the quotient is 80, so the result stays
// 100.
int ScaleTo96Dpi(int Value, int PixelsPerInch) {
  if (PixelsPerInch <= 0) PixelsPerInch = 96;
  // Value / (ppi / 96) rounded down, in whole numbers.
  const long long scaled = static_cast<long long>(Value) * 96;
  long long quotient = scaled / PixelsPerInch;
  // Division cuts towards zero, so a negative remainder needs one less: -10 at 144 gives -6 and
  // then -7.
  if (scaled % PixelsPerInch != 0 && scaled < 0) --quotient;
  return static_cast<int>(std::max<long long>(Value, quotient));
}

int ScaleTo96Dpi(int Value) { return ScaleTo96Dpi(Value, graphics::ScreenPixelsPerInch()); }

namespace UAdressExtraSetup {

void Finalize() {
  delete instance;
  instance = nullptr;
}

}  // namespace UAdressExtraSetup
