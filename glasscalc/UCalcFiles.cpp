#include "glasscalc/UCalcFiles.h"

#include <algorithm>

#include "glasscalc/UCalcPricing.h"
#include "platform/gridpack/AdvGridModel.h"
#include "platform/rtl/SysUtils.h"

const char* const CalcFileMarkerKey = "D7C44164-E985-46F5-80BA-9D161F48E9BF";
const char* const CalcFilesFolderName = "GLASERCALCMODULEFILES";

namespace {

constexpr int kKeySize = 100;
// Saved columns of a page: 0 to 15; column 16 (the look-up group) is never stored.
constexpr int kSavedColumns = 16;

AnsiString CellKey(int ACol, int ARow, const AnsiString& Suffix) {
  return "ADVC" + IntToStr(ACol) + "ADVR" + IntToStr(ARow) + Suffix;
}

bool IsTextField(const TField* f) { return f && (f->DataType() == ftString || f->DataType() == ftMemo); }

}  // namespace

AnsiString CalcPageSuffix(int Position) { return Position == 0 ? AnsiString() : "-" + IntToStr(Position); }

// ---- The table --------------------------------------------------------------------------

TCalcFileTable::TCalcFileTable()
    : format_(std::make_unique<TkbmCSVStreamFormat>(nullptr)),
      table_(std::make_unique<TkbmMemTable>(nullptr)) {
  KM = table_.get();
  KMCSVStreamFormat = format_.get();
  KMCSVStreamFormat->SetName("KMCSVStreamFormat");
  KMCSVStreamFormat->WriteDefinition = true;
  KMCSVStreamFormat->ReadDefinition = true;
  KMCSVStreamFormat->WriteIndexDefinitions = true;
  KMCSVStreamFormat->ReadIndexDefinitions = true;
  KMCSVStreamFormat->LocalFormats = false;
  KM->SetName("KM");
  KM->SetDefaultFormat(KMCSVStreamFormat);
  ResetCalcTable();
}

TCalcFileTable::~TCalcFileTable() {
  // The table forgets its format before either goes.
  KM->SetDefaultFormat(nullptr);
}

void TCalcFileTable::ResetCalcTable() {
  values_.reset();
  KM->Close();
  KM->FieldDefs().Clear();
  KM->IndexDefs().Clear();
  KM->FieldDefs().Add("KEY", ftString, kKeySize);
  KM->FieldDefs().Add("DATA", ftString, CalcValueSize);
  KM->IndexDefs().Add("KEY", "KEY");
  KM->SetIndexName("KEY");
  KM->Open();
}

void TCalcFileTable::UseKeyIndex() {
  // A file may bring an index of that name on other fields or with other options.
  const int i = KM->IndexDefs().IndexOf("KEY");
  if (i >= 0) {
    const TIndexDef& d = KM->IndexDefs().Items(i);
    const TIndexOptions& o = d.Options;
    if (d.Fields != "KEY" || o.Descending || o.CaseInsensitive || o.Unique || o.NonMaintained)
      KM->DeleteIndex(d.Name);
  }
  if (KM->IndexDefs().IndexOf("KEY") < 0) KM->AddIndex("KEY", "KEY");
  KM->SetIndexName("KEY");
}

void TCalcFileTable::PutCalcValue(const AnsiString& Value, const AnsiString& Key) {
  values_.reset();
  KM->Append();
  KM->FieldByName("KEY")->SetAsString(Key);
  KM->FieldByName("DATA")->SetAsString(Value);
  KM->Post();
}

AnsiString TCalcFileTable::GetCalcValue(const AnsiString& Key) {
  if (values_) {
    const auto it = values_->find(Key);
    return it == values_->end() ? AnsiString() : it->second;
  }
  if (!KM->Locate("KEY", Key)) return "";
  return KM->FieldByName("DATA")->AsString();
}

TCalcFileState TCalcFileTable::ReadCalcTable(const AnsiString& Bytes) {
  ResetCalcTable();
  try {
    TStringStream stream(Bytes);
    KM->LoadFromStream(stream);
    if (KM->Active() && IsTextField(KM->FindField("KEY")) && IsTextField(KM->FindField("DATA")) &&
        !GetCalcValue(CalcFileMarkerKey).empty()) {
      UseKeyIndex();
      return cfsLoaded;
    }
  } catch (const std::exception&) {
    // Not a table: the file is treated as one that is not there.
  }
  ResetCalcTable();
  return cfsUnreadable;
}

AnsiString TCalcFileTable::CalcTableBytes() {
  TStringStream stream;
  KM->SaveToStream(stream);
  return stream.DataString();
}

// ---- Pages ------------------------------------------------------------------------------

void TCalcFileTable::WritePages(ICalcFilePages& Pages, const TCalcFileDocument& Document) {
  ResetCalcTable();
  // The records go in without an index to keep in order; the KEY index is built once when
  // all are in (a stable sort, so equal keys keep the order they were written in).
  KM->DeleteIndex("KEY");
  KM->DisableControls();
  try {
    PutCalcValue("YES", CalcFileMarkerKey);
    PutCalcValue(IntToStr(Pages.PageCount()), "XCalcCount");
    PutCalcValue(Pages.SfullModChecked() ? "1" : "0", "MASSE33");
    for (int i = 0; i < Pages.PageCount(); ++i) {
      TCalcPageContent* page = Pages.Page(i);
      if (!page) continue;
      page->SetSheetMultiLine(true);
      try {
        page->WriteCalcRecords(*this, CalcPageSuffix(i), Document);
      } catch (const std::exception&) {
        // The page's records end here; the next page follows.
        if (KM->State() != dsBrowse) KM->Cancel();
      }
      page->SetSheetMultiLine(false);
    }
  } catch (...) {
    if (KM->State() != dsBrowse) KM->Cancel();
    KM->EnableControls();
    UseKeyIndex();
    throw;
  }
  KM->EnableControls();
  UseKeyIndex();
}

namespace {

// The 0-based page position a page record's key carries in its suffix ("-" and the
// position); 0 for the first page's keys and for keys of no page.
int SuffixPosition(const AnsiString& Key) {
  const size_t dash = Key.rfind('-');
  if (dash == AnsiString::npos || dash + 1 >= Key.size() || Key.size() - dash > 10) return 0;
  for (size_t i = dash + 1; i < Key.size(); ++i)
    if (Key[i] < '0' || Key[i] > '9') return 0;
  const AnsiString stem = Key.substr(0, dash);
  static const char* const pageKeys[] = {"ADVROWCOUNT", "fla_begin",  "fla_end", "sons_begin",
                                         "sons_end",    "halt_begin", "halt_end"};
  bool ofPage = stem.compare(0, 4, "ADVC") == 0;
  for (const char* p : pageKeys) ofPage = ofPage || stem == p;
  return ofPage ? StrToIntDef(Key.substr(dash + 1), 0) : 0;
}

}  // namespace

AnsiString CalcFileCutsMessage(const TCalcFileCuts& Cuts) {
  if (!Cuts.Any()) return "";
  AnsiString text = "<B>Die Kalkulationsdatei ist größer, als die Kalkulation fassen kann.</B>";
  if (Cuts.PagesInFile > 0)
    text += "<BR>Sie enthält " + IntToStr(Cuts.PagesInFile) + " Seiten; geladen wurden die ersten " +
            IntToStr(Cuts.PagesLoaded) + ".";
  for (const auto& [page, rows] : Cuts.CutPages)
    text += "<BR>Seite " + IntToStr(page) + ": " + IntToStr(rows) + (rows == 1 ? " Zeile" : " Zeilen") +
            " am Ende der Bereiche nicht geladen (eine Seite hat höchstens " + IntToStr(CalcMaxRowCount) +
            " Zeilen).";
  text +=
      "<BR>Bei der Übernahme wird nur gespeichert, was geladen wurde; die ganze Datei wird daneben "
      "als Sicherung (.bak) aufbewahrt.";
  return text;
}

void TCalcFileTable::ReadPages(ICalcFilePages& Pages) {
  UseKeyIndex();
  // One pass over the records in place of a look-up in the index for every cell.
  auto values = std::make_unique<std::unordered_map<AnsiString, AnsiString>>();
  values->reserve(static_cast<size_t>(KM->RecordCount()));
  TField* key = KM->FieldByName("KEY");
  TField* data = KM->FieldByName("DATA");
  LoadedCuts = TCalcFileCuts();
  int highestPage = 0;  // 0-based position of the last page with records of its own
  for (KM->First(); !KM->Eof(); KM->Next()) {
    const AnsiString k = key->AsString();
    highestPage = std::max(highestPage, SuffixPosition(k));
    values->emplace(k, data->AsString());
  }
  values_ = std::move(values);
  struct ValuesDone {
    TCalcFileTable* file;
    ~ValuesDone() { file->values_.reset(); }
  } valuesDone{this};
  try {
    const int stored = std::max(StrToIntDef(GetCalcValue("XCalcCount"), 0), highestPage + 1);
    if (stored > CalcMaxPages) LoadedCuts.PagesInFile = stored;
    const int n = std::clamp(StrToIntDef(GetCalcValue("XCalcCount"), 0), 1, CalcMaxPages);
    Pages.FreeAllPages();
    Pages.SetSfullModChecked(StrToIntDef(GetCalcValue("MASSE33"), 1) == 1);
    Pages.CalcFileProgressStart("Seiten erzeugen..", n);
    for (int i = 0; i < n; ++i) {
      if (!Pages.AddPage()) break;
      Pages.CalcFileProgressStep();
    }
    const int count = Pages.PageCount();
    LoadedCuts.PagesLoaded = count;
    for (int i = 0; i < count; ++i) {
      const AnsiString text = "Seite " + IntToStr(i + 1) + " von " + IntToStr(count) + " laden..";
      if (i == 0)
        Pages.CalcFileProgressStart(text, count);
      else
        Pages.CalcFileProgressText(text);
      TCalcPageContent* page = Pages.Page(i);
      if (page) {
        page->Loading = true;
        try {
          int cutRows = 0;
          page->ReadCalcRecords(*this, CalcPageSuffix(i), &cutRows);
          if (cutRows > 0) LoadedCuts.CutPages.emplace_back(i + 1, cutRows);
        } catch (...) {
          page->Loading = false;
          throw;
        }
        page->Loading = false;
      }
      Pages.CalcFileProgressStep();
    }
  } catch (const std::exception&) {
    // Loading ends without a word; what was made is priced below.
  }
  Pages.CalcFileProgressStart("Seiten kalkulieren..", Pages.PageCount());
  for (int i = 0; i < Pages.PageCount(); ++i) {
    if (TCalcPageContent* page = Pages.Page(i)) page->Recalculate();
    Pages.CalcFileProgressStep();
  }
}

// ---- A page's records -------------------------------------------------------------------

void TCalcPageContent::WriteCalcRecords(TCalcFileTable& File, const AnsiString& Suffix,
                                        const TCalcFileDocument& Document) {
  const TAdvGridModel& g = *Sheet;
  const int rc = g.RowCount();
  File.PutCalcValue(DateToStr(Date()), "DATE");
  File.PutCalcValue(Document.AdressName, "BasisParameter.CP_AdressName");
  File.PutCalcValue(IntToStr(Document.AdressID), "BasisParameter.CP_AdressID");
  File.PutCalcValue(IntToStr(rc), "ADVROWCOUNT" + Suffix);
  for (int r = 0; r < rc; ++r)
    for (int c = 0; c < kSavedColumns; ++c) File.PutCalcValue(g.Cells(c, r), CellKey(c, r, Suffix));
  File.PutCalcValue(IntToStr(fla_begin), "fla_begin" + Suffix);
  File.PutCalcValue(IntToStr(fla_end), "fla_end" + Suffix);
  File.PutCalcValue(IntToStr(sons_begin), "sons_begin" + Suffix);
  File.PutCalcValue(IntToStr(sons_end), "sons_end" + Suffix);
  File.PutCalcValue(IntToStr(halt_begin), "halt_begin" + Suffix);
  File.PutCalcValue(IntToStr(halt_end), "halt_end" + Suffix);
}

bool TCalcPageContent::ReadCalcRecords(TCalcFileTable& File, const AnsiString& Suffix, int* CutRows) {
  if (CutRows) *CutRows = 0;
  auto number = [&](const char* key, int minimum) {
    return std::max(StrToIntDef(File.GetCalcValue(key + Suffix), minimum), minimum);
  };
  const int storedRows =
      std::max(StrToIntDef(File.GetCalcValue("ADVROWCOUNT" + Suffix), 2), CalcInitialRowCount);
  const int fb = number("fla_begin", 7), fe = number("fla_end", 7);
  const int sb = number("sons_begin", 8), se = number("sons_end", 8);
  const int hb = number("halt_begin", 9), he = number("halt_end", 9);
  // A layout the page's rules cannot hold stays a new page.
  if (!(fb <= fe && fe < sb && sb <= se && se < hb && hb <= he && he == storedRows - 6)) return false;
  // Rows beyond what the page may grow to come off the ends of the ranges, the last range
  // first; rows outside the ranges (glass, edges, assembly, the bottom four) all stay.
  int surplus = std::max(storedRows - CalcMaxRowCount, 0);
  const int cutHolders = std::min(surplus, he - hb);
  surplus -= cutHolders;
  const int cutArticles = std::min(surplus, se - sb);
  surplus -= cutArticles;
  const int cutOther = std::min(surplus, fe - fb);
  surplus -= cutOther;
  if (surplus > 0) return false;
  const int cut = cutHolders + cutArticles + cutOther;
  const int rc = storedRows - cut;
  // The stored row each row of the page comes from: the kept stretches between the cuts
  // (only those are walked, however many rows the file claims).
  std::vector<int> from;
  from.reserve(static_cast<size_t>(rc));
  const auto keep = [&](int first, int last) {
    for (int r = first; r <= last; ++r) from.push_back(r);
  };
  keep(0, fe - cutOther);
  keep(fe + 1, se - cutArticles);
  keep(se + 1, he - cutHolders);
  keep(he + 1, storedRows - 1);

  TAdvGridModel& g = *Sheet;
  g.SetCells(calccol::Text, g.RowCount() - 4, "");
  g.SplitAllCells();
  g.SetRowCount(rc);
  for (int r = 0; r < rc; ++r)
    for (int c = 0; c < kSavedColumns; ++c) g.SetCells(c, r, File.GetCalcValue(CellKey(c, from[r], Suffix)));
  fla_begin = fb, fla_end = fe - cutOther;
  sons_begin = sb - cutOther, sons_end = se - cutOther - cutArticles;
  halt_begin = hb - cutOther - cutArticles, halt_end = he - cut;
  for (int r = fla_begin; r <= halt_end; ++r) {
    const TCalcRowKind kind = RowKind(r);
    if (kind == crkOtherArea || kind == crkArticle || kind == crkHolder) RestoreRangeRow(r);
  }
  ApplyFixedMerges();
  const int taxRow = rc - 2;
  if (Calc && !g.Cells(calccol::Factor, taxRow).empty()) {
    const Extended high = Calc->CPSTEUERHIGH(), low = Calc->CPSTEUERLOW();
    g.SetCells(calccol::Factor, taxRow, FormatFloat("00.00", high > low ? high : low));
  }
  if (CutRows) *CutRows = cut;
  return true;
}

// ---- Names ------------------------------------------------------------------------------

AnsiString PlainCalcFileName(const AnsiString& HostFileName) {
  // Only the last part counts, whatever separators the host used.
  const size_t cut = HostFileName.find_last_of("\\/:");
  const AnsiString name = cut == AnsiString::npos ? HostFileName : HostFileName.substr(cut + 1);
  const size_t ext = 5;  // ".CALC"
  if (name.size() <= ext || !SameText(name.substr(name.size() - ext), ".CALC")) return "";
  for (unsigned char c : name)
    if (c < 32 || AnsiString("<>\"|?*").find(static_cast<char>(c)) != AnsiString::npos) return "";
  const AnsiString stem = name.substr(0, name.size() - ext);
  // A stem of dots or blanks only, or one that ends in them, is not the name it looks like.
  if (stem.find_first_not_of(". ") == AnsiString::npos || stem.back() == '.' || stem.back() == ' ' ||
      stem.front() == ' ')
    return "";
  // Device names stay devices whatever their extension ("CON.CALC", "lpt1.x.CALC").
  AnsiString device = UpperCase(stem.substr(0, stem.find('.')));
  while (!device.empty() && device.back() == ' ') device.pop_back();
  static const char* const devices[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
  for (const char* d : devices)
    if (device == d) return "";
  // COM and LPT with a digit, the superscript digits one to three included.
  const auto isPortDigit = [](char c) {
    return (c >= '0' && c <= '9') || c == '\xB9' || c == '\xB2' || c == '\xB3';
  };
  if (device.size() == 4 && (device.compare(0, 3, "COM") == 0 || device.compare(0, 3, "LPT") == 0) &&
      isPortDigit(device[3]))
    return "";
  return name;
}
