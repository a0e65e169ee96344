/*
 * Fills the settings object with its defaults, keeps document number parts within their limits and
 * manages the one object the process shares. GetSettings builds that object on first use under the
 * owner given to UKexonSetup::Initialize. It may be freed by that owner or by Finalize; both leave
 * the state Freed, after which GetSettings raises until Initialize is called again. Some settings
 * reach beyond the object: the constructor also sets the global free field captions, and two
 * setters pass their value to the currency setup or the grid hook.
 */
#include "core/UKexonSetup.h"

#include "core/UQXCurrencySetup.h"
#include "platform/rtl/SysUtils.h"

const std::array<const char*, 3> CaseChoiceLabels = {"Ignorieren", "Großschreibung", "Kleinschreibung"};
const std::array<const char*, 3> OpenChoiceLabels = {"Manuell", "Automatisch", "Öffnen"};
const std::array<const char*, 3> DateQueryChoiceLabels = {"Nachfragen", "Auf Heute", "Keine Abfrage"};
const std::array<const char*, 4> PositionWidthChoiceLabels = {"Volle Breite", "Einrücken",
                                                              "Breite Bezeichnung 1", "Optimal"};
const std::array<const char*, 4> AddressNameChoiceLabels = {"Firma", "Namen", "Firma und Namen",
                                                            "Namen und Firma"};
const std::array<const char*, 6> JumpTargetChoiceLabels = {
    "Adressauswahl", "2. Auftragskopf", "Internes Feld", "Referenz", "Oberer Text", "Artikel"};
const std::array<const char*, 6> BookingKindLabels = {"Eingang",   "Ausgang",    "storniert",
                                                      "umgebucht", "Einzahlung", "Konto"};
const std::array<const char*, 3> ChangedFilterLabels = {"Heute geändert", "Gestern geändert",
                                                        "Diese Woche geändert"};
const std::array<const char*, 3> AveragePriceChoiceLabels = {
    "Durchschnittlicher Einkaufspreis wird nicht gepflegt",
    "Durchschnittlicher Einkaufspreis wird beim Wareneingang gewichtet neu berechnet",
    "Durchschnittlicher Einkaufspreis folgt dem letzten Einkaufspreis"};

const char* const PrintAsKeepText = "Nicht ändern";

namespace {

TGridOptionHook gridOptionHook;

// Freed is kept apart from Unmade because the pointer is null in both, and only Unmade may lead to
// a new object.
enum class TSettingsState { Unmade, Made, Freed };
TSettingsState settingsState = TSettingsState::Unmade;
TSettings* settings = nullptr;
TComponent* settingsOwner = nullptr;

const char* const DocNumberCounterFormat = "##########";

// Text that is not a number counts as 0, and the format drops leading zeros: "00042" gives "42".
AnsiString CounterText(const AnsiString& Counter) {
  return FormatFloat(DocNumberCounterFormat, static_cast<long double>(StrToInt64Def(Counter, 0)));
}

}  // namespace

// ---- TDefaultFont, TVSOBJ ---------------------------------------------------------------

void TDefaultFont::Reset() {
  Name = "ARIAL";
  Size = 10;
  Style = 0;
  Color = 0;
}

// The format is created with Table as its owner; TVSOBJ keeps the returned pointer but does not
// delete it.
TkbmCSVStreamFormat* AttachCSVStreamFormat(TkbmMemTable* Table) {
  auto* format = new TkbmCSVStreamFormat(Table);
  format->LocalFormats = true;
  Table->SetDefaultFormat(format);
  return format;
}

// The table and data source hang on owner_, so the destructor's single delete takes them along.
// The fields must be defined before Open, which builds the table from them.
TVSOBJ::TVSOBJ() : owner_(new TComponent(nullptr)) {
  table_ = new TkbmMemTable(owner_);
  for (const char* name : {"Text", "Text2", "Text1Netto", "Text2Netto"})
    table_->FieldDefs().Add(name, ftString, 50);
  table_->FieldDefs().Add("Steuer", ftInteger);
  table_->FieldDefs().Add("Value", ftFloat);
  format_ = AttachCSVStreamFormat(table_);
  table_->Open();
  dataSource_ = new TDataSource(owner_);
  dataSource_->SetDataSet(table_);
}

TVSOBJ::~TVSOBJ() { delete owner_; }

// ---- TSettings --------------------------------------------------------------------------

void SetGridOptionHook(TGridOptionHook Hook) { gridOptionHook = std::move(Hook); }

TSettings::TSettings(TComponent* AOwner) : TComponent(AOwner) {
  printAsList_ = new TStringList();
  printerDef_ = new TUserPrinterDef();
  upperLower_ = new TUpperLowerPartField();
  alterCurrency_ = new TAlterCurrencyInfo();
  autoActions_ = new TAutoActionItems();
  partsGroup_ = new TPartsGroup();
  vsobj_ = new TVSOBJ();

  InitPrintAsList(false);
  for (TDocFooterLabels& labels : FooterLabels) {
    labels.Net = {"Warenwert:", "Zwischensumme:", "+Steuer: [ST1]%", "Rechnungsbetrag:"};
    labels.Gross = {"Warenwert:", "Zwischensumme:", "enthaltene Steuer [ST1]%:", "Rechnungsbetrag:"};
  }
  NumberLabel = "Nr:";
  DateLabel = "Datum ";
  CustomerNumberLabel = "Kundennummer ";
  OrderLabel = "Auftrag ";
  FromLabel = "vom ";
  // Runs on the values the members start with, so even a fresh object holds number parts that fit
  // together.
  NormalizeDocNumber();
  StartNumber = "000001";
  SetDefaultMargins();
  PositionTextColumns = {"Bezeichnung1", "Bezeichnung2", "Bestellnummer"};
  // Captions count from 1, so index 0 becomes "Freifeld1".
  for (int i = 0; i < FreeFieldCount; ++i)
    FreeFieldCaptions[static_cast<size_t>(i)] = "Freifeld" + IntToStr(i + 1);
  ::FreeFieldCaptions = FreeFieldCaptions;
  TInfoFields names;
  GetInfoFieldNames(names);
  for (size_t i = 0; i < InfoFields.size(); ++i) InfoFields[i].Name = names[i];
}

TSettings::~TSettings() {
  // Freed by its owner: the process's object is gone for good.
  if (settings == this) {
    // With the pointer cleared, a later Finalize deletes null instead of this object a second
    // time.
    settings = nullptr;
    settingsState = TSettingsState::Freed;
  }
  delete vsobj_;
  delete partsGroup_;
  delete autoActions_;
  delete alterCurrency_;
  delete upperLower_;
  delete printerDef_;
  delete printAsList_;
}

void TSettings::InitPrintAsList(bool KeepExisting) {
  // An existing list only gets the keep entry in front, and only if its first line does not
  // already start with it, so repeated calls add nothing. An empty list is filled with the
  // defaults even when KeepExisting is set.
  if (KeepExisting && printAsList_->Count() > 0) {
    if (!printAsList_->Strings(0).starts_with(PrintAsKeepText)) printAsList_->Insert(0, PrintAsKeepText);
    return;
  }
  printAsList_->Clear();
  printAsList_->Add(PrintAsKeepText);
  printAsList_->Add(DocumentKindTexts[5]);
  printAsList_->Add(DocumentKindTexts[6]);
}

void TSettings::NormalizeDocNumber() {
  AnsiString zeros;
  // Only zeros among the first 10 characters survive: "AB-0000" becomes "0000", and a template
  // without any becomes "0".
  for (char c : DocNumberTemplate.substr(0, 10)) {
    if (c == '0') zeros += c;
  }
  DocNumberTemplate = zeros.empty() ? AnsiString("0") : zeros;
  DocNumberPrefix = Trim(DocNumberPrefix).substr(0, 10);
  // Template, prefix and suffix share 20 characters, and the suffix gets what the others leave.
  // Six zeros and a prefix of 8 leave room for 6; ten and ten leave none.
  const size_t room = DocNumberTemplate.size() + DocNumberPrefix.size() < 20
                          ? 20 - DocNumberTemplate.size() - DocNumberPrefix.size()
                          : 0;
  DocNumberSuffix = Trim(DocNumberSuffix).substr(0, 10).substr(0, room);
  AnsiString counter = CounterText(DocNumberCounter);
  while (counter.size() > DocNumberTemplate.size()) counter.pop_back();
  DocNumberCounter = CounterText(counter);
}

void TSettings::SetDefaultMargins() {
  Margins = {30, 10, 30, 50};
  Measure = 20.0;
  LayoutFlags = {true, false, false};
}

void TSettings::SetAltCurrencyDisplay(bool Value) {
  altCurrencyDisplay_ = Value;
  // Copied at once so that code reading CurrencySetup sees the same choice as this object.
  CurrencySetup.AltCurrencyDisplay = Value;
}

void TSettings::SetGridOption(int Value) {
  // Stored before the hook runs, so a hook that reads the settings finds the new value. A hook
  // registered later is not told the current one.
  gridOption_ = Value;
  if (gridOptionHook) gridOptionHook(Value);
}

// ---- The process's settings object ------------------------------------------------------

TSettings* GetSettings() {
  // Tested before the null check, which would otherwise build a new object during shutdown.
  if (settingsState == TSettingsState::Freed)
    throw ESettingsError("Die Einstellungen sind nach dem Programmende nicht mehr verfügbar.");
  if (settings == nullptr) {
    // The pointer stays null until the constructor returns, so nothing reached from the
    // constructor may call GetSettings. If construction raises, the state is still Unmade and the
    // next call tries again.
    settings = new TSettings(settingsOwner);
    settingsState = TSettingsState::Made;
  }
  return settings;
}

namespace UKexonSetup {

// Has to run before the first GetSettings for Owner to take effect; an object already made keeps
// the owner it has.
void Initialize(TComponent* Owner) {
  settingsOwner = Owner;
  settingsState = TSettingsState::Unmade;
}

void Finalize() {
  // Also works when the owner has freed the object first, since the destructor has cleared the
  // pointer by then.
  delete settings;
  settings = nullptr;
  settingsOwner = nullptr;
  settingsState = TSettingsState::Freed;
}

}  // namespace UKexonSetup
