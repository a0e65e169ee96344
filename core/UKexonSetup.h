// The suite's settings object: print texts of the document kinds, the document-number
// template, page layout, info fields, automatic actions, price groups, a printer definition,
// the alternative currency and the tax-summary table. This module never loads it: it holds
// its defaults, and the grids' searches read the default tax rate and whether a quick search
// capitalises its first letter.
#pragma once

#include <array>
#include <functional>

#include "core/UAutoActions.h"
#include "core/UParts.h"
#include "core/USuiteVocabulary.h"
#include "platform/db/MemTable.h"
#include "platform/rtl/Classes.h"

GLAS_DECLARE_EXCEPTION(ESettingsError, Exception);

// The choice labels of the suite's settings pages, in their order.
extern const std::array<const char*, 3> CaseChoiceLabels;           // "Ignorieren" ...
extern const std::array<const char*, 3> OpenChoiceLabels;           // "Manuell" ...
extern const std::array<const char*, 3> DateQueryChoiceLabels;      // "Nachfragen" ...
extern const std::array<const char*, 4> PositionWidthChoiceLabels;  // "Volle Breite" ...
extern const std::array<const char*, 4> AddressNameChoiceLabels;    // "Firma" ...
extern const std::array<const char*, 6> JumpTargetChoiceLabels;     // "Adressauswahl" ...
extern const std::array<const char*, 6> BookingKindLabels;          // "Eingang" ...
extern const std::array<const char*, 3> ChangedFilterLabels;        // "Heute geändert" ...
extern const std::array<const char*, 3> AveragePriceChoiceLabels;

// The first entry of the print-as list: the document keeps its own kind.
extern const char* const PrintAsKeepText;  // "Nicht ändern"

class TDefaultFont : public TObject {
 public:
  TDefaultFont() { Reset(); }
  AnsiString ClassName() const override { return "TDefaultFont"; }
  // "ARIAL", 10, no style, black.
  void Reset();
  AnsiString Name;
  int Size = 0;
  int Style = 0;
  int Color = 0;
};

class TUserPrinterDef : public TObject {
 public:
  AnsiString ClassName() const override { return "TUserPrinterDef"; }
  AnsiString PrinterName;
  TDefaultFont Font;
};

class TUpperLowerPartField : public TObject {
 public:
  AnsiString ClassName() const override { return "TUpperLowerPartField"; }
  bool UpperPart = false;
  bool LowerPart = false;
  bool PrintBoth = false;
};

class TAlterCurrencyInfo : public TObject {
 public:
  AnsiString ClassName() const override { return "TAlterCurrencyInfo"; }
  bool Show = false;
  bool PrintTotal = false;
};

// The tax-summary lines of a document in an in-memory table ("Text", "Text2",
// "Text1Netto", "Text2Netto", "Steuer", "Value"), open from the start, with a data source on
// it; saved and loaded in the table's CSV format with the local number and date formats.
class TVSOBJ : public TObject {
 public:
  TVSOBJ();
  ~TVSOBJ() override;
  TVSOBJ(const TVSOBJ&) = delete;
  TVSOBJ& operator=(const TVSOBJ&) = delete;
  AnsiString ClassName() const override { return "TVSOBJ"; }

  TkbmMemTable* Table() const { return table_; }
  TDataSource* DataSource() const { return dataSource_; }
  TkbmCSVStreamFormat* StreamFormat() const { return format_; }

 private:
  TComponent* owner_;  // owns the table, its format and the data source
  TkbmMemTable* table_;
  TkbmCSVStreamFormat* format_;
  TDataSource* dataSource_;
};

// Makes the table's CSV format with local number and date formats and makes it the
// table's default stream format; the table owns it.
TkbmCSVStreamFormat* AttachCSVStreamFormat(TkbmMemTable* Table);

// The eight footer labels of one document kind: net documents, then gross documents;
// "[ST1]" stands for the tax rate.
struct TDocFooterLabels {
  std::array<AnsiString, 4> Net;
  std::array<AnsiString, 4> Gross;
};

struct TInfoFieldSetup {
  AnsiString Name;
  AnsiString Caption;
  int Left = 0;
  int Top = 0;
  bool Visible = true;
  bool Printed = true;
};

// The settings object calls this to hand its grid option to the grids, which fill it at
// their start-up; empty: the value is only kept.
using TGridOptionHook = std::function<void(int Value)>;
void SetGridOptionHook(TGridOptionHook Hook);

class TSettings : public TComponent {
 public:
  explicit TSettings(TComponent* AOwner);
  ~TSettings() override;
  AnsiString ClassName() const override { return "TSettings"; }

  // False: the list becomes "Nicht ändern", "LIEFERSCHEIN", "AUFTRAGSBESTÄTIGUNG". True:
  // an empty list is filled so; otherwise "Nicht ändern" is put first unless the first
  // entry begins with it.
  void InitPrintAsList(bool KeepExisting);
  // Brings template, prefix, suffix and counter into their allowed forms: the template
  // keeps only the zeros of its first ten characters ("0" when none), prefix and suffix are
  // trimmed and cut so that all three fit in 20 characters, and the counter is written
  // without leading zeros, cut from the end to the template's length (0 gives "").
  void NormalizeDocNumber();
  // Margins 30, 10, 30, 50, the measure 20.0, the first layout flag on.
  void SetDefaultMargins();
  // Kept here and mirrored into the number mode's currency record.
  void SetAltCurrencyDisplay(bool Value);
  // Kept here and handed to the grids through the grid-option hook.
  void SetGridOption(int Value);

  double DefaultTaxRate = 0;
  bool CapitalizeSearch = false;
  bool AltCurrencyDisplay() const { return altCurrencyDisplay_; }
  int GridOption() const { return gridOption_; }

  TStringList* PrintAsList() const { return printAsList_; }
  // Index 0 is document kind 1.
  std::array<TDocFooterLabels, DocumentKindCount> FooterLabels;
  AnsiString NumberLabel, DateLabel, CustomerNumberLabel, OrderLabel, FromLabel;

  AnsiString DocNumberTemplate;
  AnsiString DocNumberPrefix;
  AnsiString DocNumberSuffix;
  AnsiString DocNumberCounter;
  AnsiString StartNumber;

  std::array<int, 4> Margins{};
  double Measure = 0;
  std::array<bool, 3> LayoutFlags{};

  std::array<AnsiString, 3> PositionTextColumns;
  std::array<AnsiString, FreeFieldCount> FreeFieldCaptions;
  std::array<TInfoFieldSetup, InfoFieldCount> InfoFields;

  TUserPrinterDef* PrinterDef() const { return printerDef_; }
  TUpperLowerPartField* UpperLowerPartField() const { return upperLower_; }
  TAlterCurrencyInfo* AlterCurrencyInfo() const { return alterCurrency_; }
  TAutoActionItems* AutoActions() const { return autoActions_; }
  TPartsGroup* PartsGroup() const { return partsGroup_; }
  TVSOBJ* VSOBJ() const { return vsobj_; }

 private:
  bool altCurrencyDisplay_ = false;
  int gridOption_ = 0;
  TStringList* printAsList_ = nullptr;
  TUserPrinterDef* printerDef_ = nullptr;
  TUpperLowerPartField* upperLower_ = nullptr;
  TAlterCurrencyInfo* alterCurrency_ = nullptr;
  TAutoActionItems* autoActions_ = nullptr;
  TPartsGroup* partsGroup_ = nullptr;
  TVSOBJ* vsobj_ = nullptr;
};

// The one settings object of the process, made on the first call with the owner given to
// UKexonSetup::Initialize. After the exit freed it, ESettingsError.
TSettings* GetSettings();

namespace UKexonSetup {
// Owner: the application (nullptr: the unit frees the object alone).
void Initialize(TComponent* Owner);
// Frees the settings object; GetSettings raises from here on until the next Initialize.
void Finalize();
}  // namespace UKexonSetup
