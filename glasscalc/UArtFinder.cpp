/*
 * Shows a modal dialog over the article table where the user sorts, filters or searches, and hands
 * the chosen record back as a TDefaultArticle or as cells of a calculation sheet. Both openings go
 * through TOpenedFinder, which owns the form, and PrepareFinder, which connects the table; the
 * choice is the table's current record when the dialog ends with mrOk. The full-text search scans
 * the table on the same thread, gathers matching IDs and turns them into a filter. That scan
 * dispatches messages, so scanning_ bars closing and a second search meanwhile, and Cancelled
 * carries the wish to stop into it.
 */
#include "glasscalc/UArtFinder.h"

#include <algorithm>
#include <array>
#include <memory>

#include "core/UArticleCellTexts.h"
#include "core/UBusyCursors.h"
#include "core/UFormHooks.h"
#include "core/UParts.h"
#include "core/UQXMoney.h"
#include "core/UTextUtils.h"
#include "glasscalc/UCalcFrm.h"
#include "grids/UDataSetSearch.h"
#include "hostlink/UCalcBasisPipeClass.h"
#include "platform/gridpack/AdvGrid.h"
#include "platform/rtl/SysUtils.h"

using IDBGrids::TColumn;
using IDBGrids::TI_DBGrid;

namespace UArtFinder {

// Points to the form while TOpenedFinder holds one, otherwise null. It does not own the form.
TFArtFinder* OpenFinder = nullptr;

// Returns the offset of the first match counted from Buffer, not from Start, or -1. End is
// exclusive, and an empty pattern matches nothing. Letter case is folded byte by byte through the
// table.
int FindTextNoCase(const char* Pattern, const char* Buffer, int PatternLength, int Start, int End) {
  if (PatternLength <= 0 || !Pattern || !Buffer) return -1;
  if (Start < 0) Start = 0;
  if (End - Start < PatternLength) return -1;
  const TCaseTable& lower = AnsiLowerCaseTable();
  auto low = [&lower](char c) { return lower[static_cast<uint8_t>(c)]; };
  // Horspool's skip table on the lower-case pattern; a text character is looked up by its
  // lower-case form, so both letter cases of the pattern skip alike.
  std::array<int, 256> skip;
  skip.fill(PatternLength);
  // The last pattern character is left out: its distance would be 0 and the search would stand
  // still. For "glas" the skips are g 3, l 2, a 1, and 4 for every other character, s included.
  for (int i = 0; i < PatternLength - 1; ++i) skip[low(Pattern[i])] = PatternLength - 1 - i;
  const int last = PatternLength - 1;
  for (int at = Start; at + PatternLength <= End;) {
    int k = last;
    while (k >= 0 && low(Buffer[at + k]) == low(Pattern[k])) --k;
    if (k < 0) return at;
    // The skip depends on the text character under the pattern's end, wherever the mismatch was.
    // Looking for "glas" in "Isoglas", the first window ends in g, which skips 3, and the next
    // window matches at offset 3.
    at += skip[low(Buffer[at + last])];
  }
  return -1;
}

// Formats the price of the table's current record, so the caller must have the wanted article
// current. The exchange rate is applied before the rounding to at most two decimals.
AnsiString ArticlePriceText(TDataSet* Table, bool AltCurrency) {
  Extended price = Table->FieldByName("VKEU")->AsFloat();
  if (AltCurrency) price = MultiplyByExchangeRate(price);
  return FormatFloat("###.##", price);
}

}  // namespace UArtFinder

using namespace UArtFinder;

// ---- The form -------------------------------------------------------------------------------

namespace {

constexpr TColor kTitleColor = 16744576;

struct ColumnSpec {
  const char* field;
  const char* title;
  int width;
  bool sortable;
};
// The order here is the order of the grid's columns. The sortable flag becomes the column's
// Indexed property.
const ColumnSpec kColumns[] = {
    {"GRUP", "Gruppe", 68, true},
    {"BZK", "Bezeichnung 1", 130, true},
    {"VKEU", "Verkauf /bnetto", 69, false},
    {"DEZ", "Verkauf /bbrutto", 66, false},
    {"ARTN", "Artikelnummer", 69, true},
    {"MATCH0", "Suchbegriffe", 67, false},
    {"GR", "Info", 86, false},
};

// The form owns the button, so the returned pointer must not be deleted by the caller. Without a
// hint text, hints stay as they are by default.
TFlatButton* MakeButton(TFArtFinder* Form, TWinControl* Parent, const char* Name, const AnsiString& Caption,
                        const AnsiString& Hint, std::function<void(TObject*)> Click) {
  auto* b = new TFlatButton(Form);
  b->SetName(Name);
  b->SetParent(Parent);
  b->SetCaption(Caption);
  if (!Hint.empty()) {
    b->SetHint(Hint);
    b->SetShowHint(true);
  }
  b->OnClick = std::move(Click);
  return b;
}

}  // namespace

TFArtFinder::TFArtFinder(TComponent* AOwner) : TForm(AOwner) {
  SetName("FArtFinder");
  SetCaption("Artikelauswahl");
  SetBorderIcons(TBorderIcons{});
  SetBorderStyle(bsSizeToolWin);
  SetBounds(Left(), Top(), 597, 300);
  Constraints()->SetMinWidth(552);
  Constraints()->SetMinHeight(300);
  // The form sees keys before the focused control, which lets FormKeyDown handle Esc and Enter
  // wherever the focus is.
  SetKeyPreview(true);
  OnCreate = [this](TObject* s) { FormCreate(s); };
  OnKeyDown = [this](TObject* s, Word& k, TShiftState sh) { FormKeyDown(s, k, sh); };
  // Alt+F4 cannot close the finder under a running search; it cancels the search.
  OnCloseQuery = [this](TObject*, bool& CanClose) {
    if (!scanning_) return;
    Cancelled = true;
    CanClose = false;
  };
  BuildControls();
  // Must follow BuildControls, which creates the edit.
  SetActiveControl(DCCfullS);
}

TFArtFinder::~TFArtFinder() {
  BeforeDestruction();
  // Cleared only if it still points here, so that destroying one finder cannot forget another.
  if (OpenFinder == this) OpenFinder = nullptr;
}

// Every control is owned by the form and freed with it. The bottom panel and the grid share the
// client area by alignment: the panel keeps its 58 pixels and the grid fills the rest.
void TFArtFinder::BuildControls() {
  DataSource_ARTMAIN_finder = new TDataSource(this);
  DataSource_ARTMAIN_finder->SetName("DataSource_ARTMAIN_finder");

  FP190nB = new TFlatPanel(this);
  FP190nB->SetName("FP190nB");
  FP190nB->SetParent(this);
  FP190nB->SetAlign(alBottom);
  FP190nB->SetHeight(58);
  FP190nB->SetCaption("");

  DBARTMAINEXARTFCALC002131 = new TI_DBGrid(this);
  TI_DBGrid* g = DBARTMAINEXARTFCALC002131;
  g->SetName("DBARTMAINEXARTFCALC002131");
  g->SetParent(this);
  g->SetAlign(alClient);
  g->SetReadOnly(true);
  g->SetAutoSearch(true);
  g->SetDefaultRowHeight(16);
  // The whole row is highlighted without selecting rows, so that the typed search still
  // knows the column it searches in.
  g->SetOptions(IDBGrids::TDBGridOptions{IDBGrids::dgTitles, IDBGrids::dgIndicator, IDBGrids::dgColumnResize,
                                         IDBGrids::dgColLines, IDBGrids::dgRowLines, IDBGrids::dgTabs,
                                         IDBGrids::dgAlwaysShowSelection, IDBGrids::dgTitleClicked,
                                         IDBGrids::dgHighlightRow});
  g->SetDataSource(DataSource_ARTMAIN_finder);
  BuildGridColumns();
  // Goes through CloseWith, so a double-click that arrives during a search is ignored.
  g->OnDblClick = [this](TObject*) { CloseWith(mrOk); };
  g->OnTitleClick = [](TColumn* Column) {
    AnsiString index;
    ColumnTitleSortByIndex(Column, "", index);
  };
  g->OnLocate = [this](TDataSet* const DataSet, const AnsiString& KeyFields, const Variant& KeyValues,
                       TLocateOptions, bool& Locate, AnsiString& ASearchcaption) {
    TLocateResult result;
    QuickSearchLocate(DBARTMAINEXARTFCALC002131, false, DataSet, result, ASearchcaption, Locate, KeyValues,
                      KeyFields);
    // The button mirrors what the quick search did to the table: up and enabled while a filter
    // hides records, down and disabled otherwise. A search that left nothing to show has its
    // filter switched off again below.
    const bool filtered = (result.Flags & lrFiltered) != 0;
    FlatButtonFilterOff->SetDown(!filtered);
    FlatButtonFilterOff->SetEnabled(filtered);
    if (result.Flags & lrEmpty) SetFilterActive(false);
  };
  // Context is read at each drawing, not captured here, so it may be set after the form is built
  // but should be in place before the finder is shown.
  g->OnDrawTextFormat = [this](TField* Field, AnsiString& Text) {
    ArticleCellText(false, nullptr, Table(), Context.DM, true, Context.Netto, Text, Field);
  };
  g->OnBeforeHint = [this](TField* const Field, AnsiString& Text) {
    ArticleCellText(true, nullptr, Table(), Context.DM, true, Context.Netto, Text, Field);
  };
  g->OnGetBookMarkString = [this](AnsiString& Text) {
    // Without an open table the text stays as it came. A field the table lacks counts as empty,
    // and Trim removes the blank left over from it.
    TAdsTable* t = Table();
    if (!t || !t->Active()) return;
    const TField* bzk = t->FindField("BZK");
    const TField* artn = t->FindField("ARTN");
    Text = Trim((bzk ? bzk->AsString() : AnsiString()) + " " + (artn ? artn->AsString() : AnsiString()));
  };

  DCCfullS = new TDCChoiceEdit(this);
  DCCfullS->SetName("DCCfullS");
  DCCfullS->SetParent(FP190nB);
  DCCfullS->SetDrawStyle(UEditTools::fsFlat);
  DCCfullS->SetButtonExist(false);
  // The literal is split because a hex escape takes in every hex digit that follows: "\xFCb" would
  // be read as one character code.
  DCCfullS->SetEmptyText(
      "Suchen F3  \xFC"
      "bernimmt");
  DCCfullS->SetText("");
  DCCfullS->OnChange = [this](TObject* s) { DCCfullSChange(s); };
  DCCfullS->OnKeyDown = [this](TObject* s, Word& k, TShiftState sh) { DCCfullSKeyDown(s, k, sh); };
  DCCfullS->OnKeyPress = [this](TObject* s, char& k) { DCCfullSKeyPress(s, k); };

  flfinder =
      MakeButton(this, FP190nB, "flfinder", "&Volltextsuche", "", [this](TObject* s) { flfinderClick(s); });
  flfinder->SetEnabled(false);
  fca = MakeButton(this, FP190nB, "fca", "Abbrechen", "", [this](TObject* s) { fcaClick(s); });
  // In the place of "&Volltextsuche", shown while a search runs.
  fca->SetEnabled(false);
  fca->SetVisible(false);

  lbinfo = new TLabel(this);
  lbinfo->SetName("lbinfo");
  lbinfo->SetParent(FP190nB);
  lbinfo->SetCaption("");
  lbinfo->Font()->SetColor(clNavy);

  pgfulls = new TFlatProgressBar(this);
  pgfulls->SetName("pgfulls");
  pgfulls->SetParent(FP190nB);
  pgfulls->SetSmooth(true);
  pgfulls->SetVisible(false);

  FlatButtonFilterOff = MakeButton(this, FP190nB, "FlatButtonFilterOff", "&Alle zeigen", "alles zeigen",
                                   [this](TObject* s) { FlatButtonFilterOffClick(s); });
  // Together with AllowAllUp this makes a lone button that can stay down or up. Down means that
  // all records are shown.
  FlatButtonFilterOff->SetGroupIndex(6);
  FlatButtonFilterOff->SetAllowAllUp(true);
  FlatButtonFilterOff->SetEnabled(false);

  flOk = MakeButton(this, FP190nB, "flOk",
                    "Artikel &\xFC"
                    "bernehmen",
                    "gew\xE4hlten Artikel \xFC"
                    "bernehmen",
                    [this](TObject* s) { flOkClick(s); });
  fclose = MakeButton(this, FP190nB, "fclose", "Schliessen",
                      "schliessen, ohne zu \xFC"
                      "bernehmen",
                      [this](TObject* s) { fcloseClick(s); });
  PlaceBottomControls();
}

// Clears the columns first, so that a repeated call does not double them.
void TFArtFinder::BuildGridColumns() {
  TI_DBGrid* g = DBARTMAINEXARTFCALC002131;
  g->Columns()->Clear();
  for (const ColumnSpec& spec : kColumns) {
    TColumn* c = g->Columns()->Add();
    c->SetFieldName(spec.field);
    c->Title()->SetCaption(spec.title);
    c->Title()->SetColor(kTitleColor);
    c->Title()->Font()->SetColor(clWhite);
    if (AnsiString(spec.field) == "GRUP") c->Title()->SetAlignment(taCenter);
    c->Font()->SetName("Arial");
    c->SetWidth(spec.width);
    c->SetIndexed(spec.sortable);
  }
}

// The bottom panel: the search edit with the full-text button (its cancel button in the same
// place) and the result beside it, below the filter button and the progress on the left and
// the two closing buttons on the right.
void TFArtFinder::PlaceBottomControls() {
  // Positions are worked out once from the present width; the anchors keep the distances to the
  // right edge afterwards. With a width of 600, fclose starts at 494 and flOk runs from 348 to
  // 488, leaving 6 pixels between them.
  const int w = FP190nB->ClientWidth();
  DCCfullS->SetBounds(6, 6, 190, 21);
  flfinder->SetBounds(202, 5, 104, 23);
  fca->SetBounds(202, 5, 104, 23);
  lbinfo->SetBounds(314, 10, std::max(40, w - 320), 13);
  lbinfo->SetAnchors(TAnchors{akLeft, akTop, akRight});
  FlatButtonFilterOff->SetBounds(6, 31, 104, 23);
  pgfulls->SetBounds(116, 35, 180, 14);
  fclose->SetBounds(w - 6 - 100, 31, 100, 23);
  fclose->SetAnchors(TAnchors{akTop, akRight});
  flOk->SetBounds(w - 6 - 100 - 6 - 140, 31, 140, 23);
  flOk->SetAnchors(TAnchors{akTop, akRight});
}

// For a top-level window WndParent names the owner, and Windows keeps an owned window above its
// owner. A form placed inside a parent control keeps that parent.
void TFArtFinder::CreateParams(TCreateParams& Params) {
  TForm::CreateParams(Params);
  if (ownerWindow_ && !Parent()) Params.WndParent = ownerWindow_;
}

void TFArtFinder::SetOwnerWindow(HWND Window) {
  if (Window == ownerWindow_) return;
  ownerWindow_ = Window;
  // The owner is given when the window is created, so an existing window has to be made anew.
  if (HandleAllocated()) RecreateWnd();
}

// Null when there is no data source, no data set, or one of another class; callers have to check.
TAdsTable* TFArtFinder::Table() const {
  return DataSource_ARTMAIN_finder ? dynamic_cast<TAdsTable*>(DataSource_ARTMAIN_finder->DataSet()) : nullptr;
}

void TFArtFinder::FormCreate(TObject*) { CallFormHookForForm(this, 1); }

void TFArtFinder::CloseWith(TModalResult Result) {
  // Clicks and keys can get here from the message loop inside the scan. Ending the dialog then
  // would pull it away from under a scan that still uses the form and the table.
  if (scanning_) return;
  SetModalResult(Result);
}

void TFArtFinder::FormKeyDown(TObject*, Word& Key, TShiftState) {
  if (Key == VK_ESCAPE) {
    Key = 0;
    // Esc undoes one thing at a time: a running search first, then a filter, and only then does it
    // close the finder. The cancel button is enabled just while a search runs, so its state tells
    // the two apart.
    if (fca->Enabled()) {
      fca->Click();
    } else if (IsFilterActive()) {
      SetFilterActive(false);
    } else {
      CloseWith(mrCancel);
    }
  } else if (Key == VK_RETURN && ActiveControl() != DCCfullS) {
    Key = 0;
    // Enter in the search edit is left out above because DCCfullSKeyPress starts the full-text
    // search with it.
    CloseWith(mrOk);
  }
}

// ---- Filters --------------------------------------------------------------------------------

void TFArtFinder::SetFilterActive(bool Active) {
  if (TAdsTable* t = Table()) t->SetFiltered(Active);
  FlatButtonFilterOff->SetDown(!Active);
  FlatButtonFilterOff->SetEnabled(Active);
}

// A table switched to filtered but with an empty filter text does not count, so Esc then closes
// the finder at once.
bool TFArtFinder::IsFilterActive() const {
  const TAdsTable* t = Table();
  return t && t->Filtered() && !t->Filter().empty();
}

void TFArtFinder::FlatButtonFilterOffClick(TObject*) {
  // By now the click has toggled the button, so Down means the user asked for all records.
  if (FlatButtonFilterOff->Down()) SetFilterActive(false);
}

// Narrows the table to the group named in the sheet's row and goes to the article already entered
// there. Needs the table connected and Sheet and SheetRow set.
void TFArtFinder::PreselectGroup() {
  TAdsTable* t = Table();
  if (!t || !Sheet || SheetRow < 0) return;
  try {
    const AnsiString group = Sheet->Cells(calccol::Group, SheetRow);
    // An empty or unknown group name, or no group list, gives -1 and leaves the table unfiltered.
    const Integer index = Groups && !group.empty() ? Groups->GroupIndexOfName(group) : -1;
    if (index >= 0) {
      t->SetFilterCondition(TFilterCondition::Compare("GRUP", foEqual, TFilterValue::Integer(index)));
      SetFilterActive(true);
    }
    const AnsiString id = Sheet->Cells(calccol::ID, SheetRow);
    if (!id.empty()) t->Locate("ID", id);
  } catch (const std::exception&) {
    // The finder opens on the table as it is.
  }
}

// ---- Full-text search -----------------------------------------------------------------------

void TFArtFinder::flfinderClick(TObject*) {
  DCCfullS->SetText(Trim(DCCfullS->GetText()));
  FullTextSearch();
}

// Only sets a flag; the scan sees it at its next record and stops by itself.
void TFArtFinder::fcaClick(TObject*) { Cancelled = true; }

// Runs a whole search before it returns: controls locked, table scanned, filter set, controls
// released. Exceptions are caught before the release, so a failed search does not leave the form
// locked.
void TFArtFinder::FullTextSearch() {
  TAdsTable* t = Table();
  if (!t || !t->Active() || scanning_) return;
  // The scan works on this copy of the text, which stays the same until the next search.
  searchText_ = Trim(DCCfullS->GetText());
  if (searchText_.empty()) return;
  // The focus waits on "Abbrechen" while the search runs (a disabled control would lose it
  // to nothing) and comes back afterwards.
  TWinControl* focused = ActiveControl();
  fca->SetEnabled(true);
  fca->SetVisible(true);
  fca->BringToFront();
  if (fca->CanFocus()) fca->SetFocus();
  flfinder->SetEnabled(false);
  DCCfullS->SetEnabled(false);
  DBARTMAINEXARTFCALC002131->SetEnabled(false);
  FoundIds.clear();
  foundTextLength_ = 0;
  scanning_ = true;
  ShowBusyCursor();
  try {
    pgfulls->SetVisible(true);
    ScanArticlesForText();
    if (FoundIds.empty()) {
      // A cancelled scan empties FoundIds, so cancelling always ends here and never in a filter
      // made from half a search.
      lbinfo->SetCaption(Cancelled ? "Suche abgebrochen." : "Nichts gefunden.");
    } else {
      lbinfo->SetCaption(IntToStr(static_cast<int>(FoundIds.size())) + " Eintr\xE4ge gefunden.");
      std::vector<TFilterValue> ids;
      for (const AnsiString& id : FoundIds) {
        int64_t n = 0;
        // An ID that reads as a number is compared as one, any other as text: "4711" becomes the
        // integer 4711, "A-17" stays text.
        ids.push_back(TryStrToInt64(id, n) ? TFilterValue::Integer(n) : TFilterValue::Text(id));
      }
      t->SetFilterCondition(TFilterCondition::OneOf("ID", ids));
      // The filter has to be on before IsEmpty can tell whether it lets any record through. If
      // none passes, the next line switches it off again.
      t->SetFiltered(true);
      SetFilterActive(!t->IsEmpty());
    }
  } catch (const std::exception&) {
    // A search that fails leaves the table as the scan left it: whole.
  }
  Cancelled = false;
  FoundIds.clear();
  foundTextLength_ = 0;
  scanning_ = false;
  pgfulls->SetVisible(false);
  HideBusyCursor();
  flfinder->SetEnabled(true);
  DCCfullS->SetEnabled(true);
  fca->SetEnabled(false);
  fca->SetVisible(false);
  DBARTMAINEXARTFCALC002131->SetEnabled(true);
  DBARTMAINEXARTFCALC002131->Repaint();
  if (focused && focused != fca && focused->CanFocus()) focused->SetFocus();
}

void TFArtFinder::ScanArticlesForText() {
  Cancelled = false;
  // An earlier filter would hide records from the search, so it is taken off first.
  SetFilterActive(false);
  TAdsTable* t = Table();
  if (!t) return;
  // The grid does not follow the table while it is scanned. The catch below makes sure that
  // EnableControls is reached.
  t->DisableControls();
  try {
    // The ID first, then the searched fields the table has, in their order.
    AnsiString fields = "ID";
    // The ID must stay in front because the scan takes texts[0] as the ID. A table without BSTN
    // gives "ID;ARTN;BZL;BZK".
    for (const char* name : {"ARTN", "BSTN", "BZL", "BZK"})
      if (t->FindField(name)) fields += AnsiString(";") + name;
    const int count = t->RecordCount();
    pgfulls->SetMax(count);
    pgfulls->SetPosition(0);
    const int barWidth = std::max(1, pgfulls->Width());
    int position = 0, drawn = 0;
    t->ScanRecords(fields, [&](const std::vector<AnsiString>& texts) {
      if (++position % ScanMessageInterval == 0) {
        // Lets "Abbrechen" and Esc reach the search and the window draw what needs it. The
        // bar is drawn when it grows by a pixel: for every record it would cost more than
        // the search.
        const int pixels = static_cast<int>(static_cast<int64_t>(position) * barWidth / std::max(1, count));
        // With 50000 records and a bar 180 pixels wide, record 25000 stands at pixel 90, and the
        // bar moves about once in 278 records. The product is taken in 64 bits because it may
        // outgrow an int in a large table.
        if (pixels != drawn) {
          drawn = pixels;
          pgfulls->SetPosition(position);
        }
        // The loop turns when input or messages wait, and for drawing at every 20th stop: a
        // turn for every waiting paint would cost more than the search.
        const UINT waiting = QS_INPUT | QS_POSTMESSAGE | QS_SENDMESSAGE |
                             (position % (ScanMessageInterval * 20) == 0 ? QS_PAINT : 0);
        // The high word holds what is waiting in the queue now; the low word holds only what came
        // since the last query and would miss older messages.
        if (HIWORD(GetQueueStatus(waiting)) != 0) Application->ProcessMessages();
      }
      // Tested after the messages were dispatched, so a click on the cancel button takes effect at
      // this same record. Returning false ends the scan.
      if (Cancelled) {
        FoundIds.clear();
        return false;
      }
      // At the limit the scan stops early and keeps what it has.
      if (static_cast<int>(FoundIds.size()) >= MaxFoundIds) return false;
      // Handed to AddFoundId through the member; must be set before the fields of this record are
      // tested.
      currentId_ = texts[0];
      // Starts at 1: the ID itself is not searched.
      for (size_t i = 1; i < texts.size(); ++i)
        if (!AddFoundId(texts[i])) return false;
      return true;
    });
    pgfulls->SetPosition(position);
  } catch (const std::exception&) {
    // The scan ends; what was found so far stays.
  }
  t->EnableControls();
}

// Returns whether the scan may go on, not whether the text matched: true for no match, false only
// for a match that finds the lists full.
bool TFArtFinder::AddFoundId(const AnsiString& Text) {
  if (FindTextNoCase(searchText_.data(), Text.data(), static_cast<int>(searchText_.size()), 0,
                     static_cast<int>(Text.size())) < 0)
    return true;
  // Tested before adding, so the length may pass MaxFoundIdsText by one ID, after which the next
  // match ends the scan.
  if (foundTextLength_ > MaxFoundIdsText || static_cast<int>(FoundIds.size()) >= MaxFoundIds) return false;
  const AnsiString& id = currentId_;
  // A record matching in several fields comes here once for each, but its ID is kept once. The
  // limit on the count keeps this linear search short.
  if (std::find(FoundIds.begin(), FoundIds.end(), id) == FoundIds.end()) {
    FoundIds.push_back(id);
    foundTextLength_ += static_cast<int>(id.size()) + 2;
  }
  return true;
}

// ---- Keys and buttons -----------------------------------------------------------------------

void TFArtFinder::flOkClick(TObject*) { CloseWith(mrOk); }

void TFArtFinder::fcloseClick(TObject*) { CloseWith(mrCancel); }

void TFArtFinder::DCCfullSChange(TObject*) { flfinder->SetEnabled(!Trim(DCCfullS->GetText()).empty()); }

// The movement keys act on the table while the focus stays in the edit, with the grid's visible
// rows as the page size. F3 without modifiers takes the current article.
void TFArtFinder::DCCfullSKeyDown(TObject*, Word& Key, TShiftState Shift) {
  if (Key == VK_UP || Key == VK_DOWN || Key == VK_PRIOR || Key == VK_NEXT || Key == VK_HOME ||
      Key == VK_END) {
    if (TAdsTable* t = Table())
      DataSetNavigateByKey(t, DBARTMAINEXARTFCALC002131->VisibleRowCount(), Key, Shift);
  } else if (Key == VK_F3 && !Shift.Contains(ssShift) && !Shift.Contains(ssCtrl) && !Shift.Contains(ssAlt)) {
    Key = 0;
    flOk->Click();
  }
}

void TFArtFinder::DCCfullSKeyPress(TObject*, char& Key) {
  if (Key != '\r') return;
  // Clears the character so that the edit does not process Enter as well.
  Key = 0;
  if (Trim(DCCfullS->GetText()).empty()) return;
  flfinder->Click();
  // The click returns only after the search has ended and the edit is enabled again, so the focus
  // can go back to it for another try.
  if (DCCfullS->CanFocus()) DCCfullS->SetFocus();
}

// ---- Opening --------------------------------------------------------------------------------

namespace {

// The finder of one opening: made, remembered as the open finder, and released with the
// table's filter switched off on every way out.
class TOpenedFinder {
 public:
  // Opener: a control of the window the finder is opened from (nullptr: the active window).
  TOpenedFinder(TWinControl* Opener, TAdsTable* Table, TPartsGroup* Groups, const TBasisParameter& Context)
      : table_(Table), finder_(NewForm<TFArtFinder>(nullptr)) {
    // The opener may be a control deep inside a window, while an owner has to be a top-level
    // window, hence the root ancestor. It is set before the finder is shown.
    finder_->SetOwnerWindow(Opener && Opener->HandleAllocated() ? GetAncestor(Opener->Handle(), GA_ROOT)
                                                                : GetActiveWindow());
    OpenFinder = finder_.get();
    finder_->Context = Context;
    finder_->Groups = Groups;
    PartsDataDrawingSetup.Groups = Groups;
  }
  ~TOpenedFinder() {
    // The form goes first, so that its grid is no longer attached when the filter comes off.
    // Errors are swallowed because an exception leaving a destructor ends the program.
    finder_.reset();
    OpenFinder = nullptr;
    try {
      if (table_->Active()) table_->SetFiltered(false);
    } catch (const std::exception&) {
    }
  }
  TOpenedFinder(const TOpenedFinder&) = delete;
  TOpenedFinder& operator=(const TOpenedFinder&) = delete;
  TFArtFinder* operator->() const { return finder_.get(); }
  TFArtFinder* get() const { return finder_.get(); }

 private:
  // Borrowed and used without a null check, so both openings test it before they create this
  // object.
  TAdsTable* table_;
  std::unique_ptr<TFArtFinder> finder_;
};

// Steps 2 to 4 of both openings: the table refreshed into the grid, the finder placed at
// the point, the user's columns read.
void PrepareFinder(TFArtFinder* Finder, TAdsTable* Table, TPoint Point) {
  Table->Refresh();
  Finder->DataSource_ARTMAIN_finder->SetDataSet(Table);
  int left = Point.x, top = Point.y;
  if (TMonitor* m = Screen->MonitorFromPoint(Point, mdNearest)) {
    const TRect work = m->WorkareaRect();
    // On a work area 1920 wide, a finder 597 wide asked for at 1500 would end at 2097 and is moved
    // to 1323. The left and top edges are corrected last, so a finder larger than the work area
    // still shows its upper left corner.
    if (left + Finder->Width() > work.right) left = work.right - Finder->Width();
    if (top + Finder->Height() > work.bottom) top = work.bottom - Finder->Height();
    left = std::max(left, static_cast<int>(work.left));
    top = std::max(top, static_cast<int>(work.top));
  }
  Finder->SetBounds(left, top, Finder->Width(), Finder->Height());
  Finder->DBARTMAINEXARTFCALC002131->Columns()->LoadUserColumns(true);
}

}  // namespace

namespace UArtFinder {

// Returns true only when an article was taken. On cancelling, an empty table or an exception while
// reading the record, Article keeps its old contents. An ID already in Article is made the current
// record first.
bool PickArticle(TPoint Point, TAdsTable* Table, TDefaultArticle& Article, TCustomEdit* Edit,
                 TPartsGroup* Groups, const TBasisParameter& Context) {
  if (!Table) return false;
  try {
    TOpenedFinder finder(Edit, Table, Groups, Context);
    PrepareFinder(finder.get(), Table, Point);
    if (!Article.ID.empty()) Table->Locate("ID", Article.ID);
    if (finder->ShowModal() != mrOk || !Table->Active() || Table->IsEmpty()) return false;
    // Read while the finder still exists, because its release switches the filter off. Collected
    // in a local copy so that a missing field cannot leave Article half filled.
    TDefaultArticle taken;
    taken.ARTN = Table->FieldByName("ARTN")->AsString();
    taken.MEM = Table->FieldByName("MEM")->AsString();
    taken.EINH = Table->FieldByName("EINH")->AsString();
    taken.BZK = Table->FieldByName("BZK")->AsString();
    taken.ID = Table->FieldByName("ID")->AsString();
    taken.VKEU = ArticlePriceText(Table, Context.DM);
    Article = taken;
    if (Edit) Edit->SetText(taken.BZK);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// Like PickArticle, but writes into a row of the sheet and starts with the group and article that
// row already holds. A row outside the sheet is refused before anything opens.
bool PickArticleIntoGrid(TPoint Point, TAdsTable* Table, TAdvStringGrid* Sheet, int Row, TPartsGroup* Groups,
                         const TBasisParameter& Context) {
  if (!Table || !Sheet || Row < 0 || Row >= Sheet->RowCount()) return false;
  try {
    TOpenedFinder finder(Sheet, Table, Groups, Context);
    finder->Sheet = Sheet;
    finder->SheetRow = Row;
    PrepareFinder(finder.get(), Table, Point);
    // Comes after PrepareFinder because it needs the table connected to the form.
    finder->PreselectGroup();
    if (finder->ShowModal() != mrOk || !Table->Active() || Table->IsEmpty()) return false;
    // Everything read before the row changes, so that a failure leaves it as it was.
    const AnsiString artn = Table->FieldByName("ARTN")->AsString();
    const AnsiString mem = Table->FieldByName("MEM")->AsString();
    const AnsiString einh = Table->FieldByName("EINH")->AsString();
    const AnsiString bzk = Table->FieldByName("BZK")->AsString();
    const AnsiString id = Table->FieldByName("ID")->AsString();
    const AnsiString price = ArticlePriceText(Table, Context.DM);
    // Checked again because messages ran while the dialog was open and the sheet may have lost
    // rows.
    if (Row >= Sheet->RowCount()) return false;
    // The glass's data lie in row 1 and its name in row 0.
    const int d = Row <= 1 ? 1 : Row;
    // Rows 0 and 1 belong together, so either gives d = 1 and e = 0; row 5 gives 5 for both.
    const int e = Row <= 1 ? 0 : Row;
    Sheet->SetCells(calccol::ARTN, d, artn);
    Sheet->SetCells(calccol::MEM, d, mem);
    Sheet->SetCells(calccol::EINH, d, einh);
    Sheet->SetCells(calccol::BZK, e, bzk);
    Sheet->SetCells(calccol::Text, e, bzk);
    // The ID goes into both rows of the glass, so that PreselectGroup finds it from either one.
    // For other rows both writes hit the same cell.
    Sheet->SetCells(calccol::ID, e, id);
    Sheet->SetCells(calccol::ID, d, id);
    Sheet->SetCells(calccol::Price, d, price);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// Fills the global function variable through which a calculation page opens the finder. The
// qualifiers matter: the global name is the variable, the one in the namespace is the function it
// ends up calling.
void Initialize() {
  ::PickArticleIntoGrid = [](TFCaclFrm* Page, int ARow, TPoint ScreenPoint) {
    if (!Page || !Page->Calc) return false;
    // The document context of the main dialog; a page held by another owner is a net
    // document in its owner's currency.
    TBasisParameter context;
    if (auto* document = dynamic_cast<TCalcBasisPipeClass*>(Page->Calc)) {
      context = document->BasisParameter;
    } else {
      context.Netto = true;
      context.DM = Page->Calc->DM();
    }
    // Without a local setup there is no group list; the finder then opens without the group filter
    // but still goes to the article's ID.
    return UArtFinder::PickArticleIntoGrid(ScreenPoint, Page->Calc->ArticleTable(), Page->ADVC, ARow,
                                           LocalSetup ? LocalSetup->PartsGroup : nullptr, context);
  };
}

void Finalize() { ::PickArticleIntoGrid = nullptr; }

}  // namespace UArtFinder
