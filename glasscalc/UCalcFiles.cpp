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

void TCalcFileTable::ReadPages(ICalcFilePages& Pages) {
  UseKeyIndex();
  // One pass over the records in place of a look-up in the index for every cell.
  auto values = std::make_unique<std::unordered_map<AnsiString, AnsiString>>();
  values->reserve(static_cast<size_t>(KM->RecordCount()));
  TField* key = KM->FieldByName("KEY");
  TField* data = KM->FieldByName("DATA");
  for (KM->First(); !KM->Eof(); KM->Next()) values->emplace(key->AsString(), data->AsString());
  values_ = std::move(values);
  struct ValuesDone {
    TCalcFileTable* file;
    ~ValuesDone() { file->values_.reset(); }
  } valuesDone{this};
  try {
    const int n = std::clamp(StrToIntDef(GetCalcValue("XCalcCount"), 0), 1, CalcMaxPages);
    Pages.FreeAllPages();
    Pages.SetSfullModChecked(StrToIntDef(GetCalcValue("MASSE33"), 1) == 1);
    Pages.CalcFileProgressStart("Seiten erzeugen..", n);
    for (int i = 0; i < n; ++i) {
      if (!Pages.AddPage()) break;
      Pages.CalcFileProgressStep();
    }
    const int count = Pages.PageCount();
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
          page->ReadCalcRecords(*this, CalcPageSuffix(i));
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

bool TCalcPageContent::ReadCalcRecords(TCalcFileTable& File, const AnsiString& Suffix) {
  auto number = [&](const char* key, int minimum) {
    return std::max(StrToIntDef(File.GetCalcValue(key + Suffix), minimum), minimum);
  };
  const int rc = std::max(StrToIntDef(File.GetCalcValue("ADVROWCOUNT" + Suffix), 2), CalcInitialRowCount);
  const int fb = number("fla_begin", 7), fe = number("fla_end", 7);
  const int sb = number("sons_begin", 8), se = number("sons_end", 8);
  const int hb = number("halt_begin", 9), he = number("halt_end", 9);
  // A layout the page's rules cannot hold stays a new page.
  if (rc > CalcMaxRowCount || !(fb <= fe && fe < sb && sb <= se && se < hb && hb <= he && he == rc - 6))
    return false;

  TAdvGridModel& g = *Sheet;
  g.SetCells(calccol::Text, g.RowCount() - 4, "");
  g.SplitAllCells();
  g.SetRowCount(rc);
  for (int r = 0; r < rc; ++r)
    for (int c = 0; c < kSavedColumns; ++c) g.SetCells(c, r, File.GetCalcValue(CellKey(c, r, Suffix)));
  fla_begin = fb, fla_end = fe;
  sons_begin = sb, sons_end = se;
  halt_begin = hb, halt_end = he;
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
