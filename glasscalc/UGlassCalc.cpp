/*
 * Takes a host order from its arrival to the priced rows handed back. ProcessHostData connects the
 * database, and the connection's AfterConnect handler carries the start-up on: settings, window
 * position, number mode, then the pages, read from the calculation file or filled afresh. A page
 * is a form on its own tab sheet and is found again through the sheet's Tag. User actions end the
 * open cell edits before they touch the pages, and closing_ stops them once the close has begun.
 * The take-over snapshots the order grid, writes rows and file, and only then calls the base's
 * write-back. LocalSetup and the number-format globals are shared with code outside this dialog,
 * so FormCreate and FormDestroy must run as a pair.
 */
#include "glasscalc/UGlassCalc.h"

#include <algorithm>

#include "core/UFileTools.h"
#include "core/ULinked.h"
#include "core/UParts.h"
#include "core/UQXCurrencySetup.h"
#include "core/UQXMoney.h"
#include "glasscalc/ULocalSetup.h"
#include "grids/DataGrid.h"
#include "grids/DataGridText.h"
#include "hostlink/UWindowPlacement.h"
#include "look/HtmlMiniMarkup.h"
#include "look/zq.h"
#include "platform/rtl/SysUtils.h"

// Has to be set before a dialog is constructed: the constructor looks at it once to enable the
// link. The bool it returns is not used by the link's handler.
std::function<bool(TFGlassCalc*)> GlassCalcSettingsHook;

const char* const TFGlassCalc::InitialCaption = "Glaser-Kalkulation";

namespace {

constexpr const char* kPagePrefix = "Seite: ";

// A folder name that does not depend on the current folder or drive: "X:\..." or a
// network name "\\server\share...".
bool IsAbsoluteFolder(const AnsiString& Path) {
  // The separator after the colon is required: "C:data" names a folder relative to the current one
  // of drive C and is refused, as is a bare "C:".
  if (Path.size() >= 3 && std::isalpha(static_cast<unsigned char>(Path[0])) && Path[1] == ':' &&
      (Path[2] == '\\' || Path[2] == '/'))
    return true;
  // The third character must begin a server name, so "\\srv\daten" passes while the device forms
  // "\\?\" and "\\.\" and a run of three separators do not.
  return Path.size() >= 3 && (Path[0] == '\\' || Path[0] == '/') && (Path[1] == '\\' || Path[1] == '/') &&
         Path[2] != '\\' && Path[2] != '/' && Path[2] != '?' && Path[2] != '.';
}

// Anything but a digit counts as 0, which gives the blanks that ApplyCountryText pads with a
// defined meaning.
int DigitOf(char C) { return C >= '0' && C <= '9' ? C - '0' : 0; }

// One blank in front of a currency text that has none.
void LeadingBlank(AnsiString& Text) {
  if (Text.empty() || Text[0] != ' ') Text = " " + Text;
}

}  // namespace

// ---- Number mode ------------------------------------------------------------------------

void ApplyCountryText(AnsiString Text) {
  while (Text.size() < 3) Text += ' ';
  // The running state is written as the three characters of the record so that it can be compared.
  // With SwissMode off, no exemption and DecimalsMode 2, the text "102" changes nothing and
  // returns early. A padded blank never equals a digit, so short texts go through the assignments.
  const char current = SwissMode ? '0' : '1';
  if (Text[0] == current && Text.substr(1, 1) == IntToStr(CurrencySetup.SingleAmountsExempt ? 1 : 0) &&
      Text.substr(2, 1) == IntToStr(DecimalsMode))
    return;
  // Set ahead of the switch, so these two also apply when the first digit is neither 0 nor 1 and
  // the separators and currency texts stay as they were.
  CurrencySetup.SingleAmountsExempt = DigitOf(Text[1]) != 0;
  DecimalsMode = DigitOf(Text[2]);
  // Example: "012" gives Swiss mode with point and apostrophe, the exemption on and DecimalsMode
  // 2; "102" gives comma and point, the exemption off and the same DecimalsMode.
  switch (DigitOf(Text[0])) {
    case 0:
      DecimalSeparator = '.';
      ThousandSeparator = '\'';
      SwissMode = true;
      CurrencyString = " CHF";
      SecondCurrencyText = " CHF";
      break;
    case 1:
      DecimalSeparator = ',';
      ThousandSeparator = '.';
      SwissMode = false;
      CurrencyString = CurrencySign();
      SecondCurrencyText = CurrencySign();
      break;
    default:
      break;
  }
  // CurrencySign() may come without a blank in front; the CHF texts already have theirs and pass
  // unchanged.
  LeadingBlank(CurrencyString);
  LeadingBlank(SecondCurrencyText);
}

// ---- Position rows of the preview grid -------------------------------------------------

TOrderGridRows::TOrderGridRows(DataGrid::TDataGrid* Grid) : grid_(Grid) {}

// The access by field name in this class goes through this lookup. A missing column therefore ends
// a take-over with an exception, on which WriteResult restores the grid, instead of reaching the
// grid as index -1.
int TOrderGridRows::Column(const AnsiString& FieldName) const {
  const int c = grid_->ColumnIndexByFieldName(FieldName);
  if (c < 0) throw EListError("Die Positionen haben keine Spalte \"" + FieldName + "\"");
  return c;
}

int TOrderGridRows::RowCount() const { return grid_->RowCount(); }

void TOrderGridRows::AppendRow() { grid_->AppendRow(); }

void TOrderGridRows::Clear() { grid_->Clear(); }

AnsiString TOrderGridRows::FieldText(int Row, const AnsiString& FieldName) const {
  return grid_->Cells(Column(FieldName), Row);
}

void TOrderGridRows::SetFieldText(int Row, const AnsiString& FieldName, const AnsiString& Text) {
  grid_->SetCells(Column(FieldName), Row, Text);
}

// The long text is no separate store: it is read and written like a cell, under the grid's special
// column index for the second line.
AnsiString TOrderGridRows::LongText(int Row) const { return grid_->Cells(DataGrid::kSecondLineCol, Row); }

void TOrderGridRows::SetLongText(int Row, const AnsiString& Text) {
  grid_->SetCells(DataGrid::kSecondLineCol, Row, Text);
}

void TOrderGridRows::SetRowType(int Row, const AnsiString& TypeText) { grid_->SetRowType(Row, TypeText); }

void TOrderGridRows::SetRowFlagH(int Row, bool Value) { grid_->SetRowFlagH(Row, Value); }

void TOrderGridRows::SetRowState(int Row, const AnsiString& State) { grid_->SetCells(0, Row, State); }

AnsiString TOrderGridRows::FieldEditMask(const AnsiString& FieldName) const {
  return grid_->Columns()->Items(Column(FieldName))->EditMask();
}

// ---- The dialog -------------------------------------------------------------------------

TFGlassCalc::TFGlassCalc(TComponent* AOwner) : TCalcBasisPipeClass(AOwner) {
  // The components are created with the dialog as owner, which frees them; the raw pointers in the
  // class are plain references and must not be deleted on their own.
  SetName("FGlassCalc");
  SetCaption(InitialCaption);
  SetBorderStyle(bsDialog);
  SetBorderIcons(TBorderIcons{biSystemMenu});
  SetClientWidth(638);
  SetClientHeight(486);
  // Lets FormKeyDown see the function keys and Esc before the focused control does.
  SetKeyPreview(true);
  SetPosition(poScreenCenter);
  Font()->SetName("MS Sans Serif");
  Font()->SetHeight(-11);
  OnClose = [this](TObject* s, TCloseAction& a) { FormClose(s, a); };
  OnKeyDown = [this](TObject* s, Word& k, TShiftState sh) { FormKeyDown(s, k, sh); };

  Panel1 = new TPanel(this);
  Panel1->SetName("Panel1");
  Panel1->SetParent(this);
  Panel1->SetAlign(alBottom);
  Panel1->SetHeight(50);
  Panel1->SetBevelOuter(bvNone);
  Panel1->SetCaption("");

  fb_pint = MakeButton(Panel1, "&Drucken", 6, 10, 88, 30, [this](TObject* s) { fb_pintClick(s); });
  fb_pint->SetName("fb_pint");
  fb_pint->SetLayout(blGlyphLeft);
  fb_pint->SetMargin(20);  // the glyph right of the key's name, which the button draws at its left
  try {
    fb_pint->Glyph()->LoadFromResourceName(GetModuleHandleW(nullptr), "GLAS_PRINT");
  } catch (const EResNotFound&) {
    // A program without the module's pictures shows the caption alone.
  }
  fb_pint->SetVKKey("F9");
  // Wide enough for the longest caption in the look's Tahoma, up to the settings link.
  const int CheckBoxWidth = 246;
  // The numbers are tight: the boxes are 15 high at 2, 17 and 32, so the last ends at 47 of the
  // panel's 50, and 102 + 246 = 348 stops just short of the link at 352.
  sc_nosummeprint = MakeCheckBox("Keine Preise drucken [F8]", 102, 2, CheckBoxWidth,
                                 [this] { sc_nosummeprintClick(this); });
  sc_nosummeprint->SetName("sc_nosummeprint");
  sc_fullreplace = MakeCheckBox("vorhandene Daten komplett ersetzen [F7]", 102, 17, CheckBoxWidth,
                                [this] { sc_fullreplaceClick(this); });
  sc_fullreplace->SetName("sc_fullreplace");
  // The literal is split because a hex escape takes in every hex digit that follows: unsplit, the
  // "e" would become part of the character code. The same holds for the other captions broken
  // after an umlaut.
  SfullMod = MakeCheckBox(
      "Ma\xDF"
      "e cm/3 [F6] ",
      102, 32, CheckBoxWidth, [this] { SfullModClick(this); });
  SfullMod->SetName("SfullMod");

  HTMLabel2 = new THTMLabel(this);
  HTMLabel2->SetName("HTMLabel2");
  HTMLabel2->SetParent(Panel1);
  HTMLabel2->SetBounds(352, 17, 62, 17);
  HTMLabel2->SetHTMLText("<A href=\"A\">Einstellen</A>");
  HTMLabel2->OnAnchorClick = [this](TObject* s, const AnsiString& a) { HTMLabel2AnchorClick(s, a); };

  fca_abort = MakeButton(Panel1, "&Abbrechen", 420, 10, 100, 30, [this](TObject* s) { fca_abortClick(s); });
  fca_abort->SetName("fca_abort");
  fca = MakeButton(Panel1,
                   "&\xDC"
                   "bernehmen",
                   530, 10, 100, 30, [this](TObject* s) { fcaClick(s); });
  fca->SetName("fca");

  PageControl1 = new TPageControl(this);
  PageControl1->SetName("PageControl1");
  PageControl1->SetParent(this);
  PageControl1->SetAlign(alClient);
  TabSheet1 = new TTabSheet(this);
  TabSheet1->SetName("TabSheet1");
  TabSheet1->SetPageControl(PageControl1);
  TabSheet1->SetCaption("Kalkulation");

  Panel2 = new TPanel(this);
  Panel2->SetName("Panel2");
  Panel2->SetParent(TabSheet1);
  Panel2->SetAlign(alTop);
  Panel2->SetHeight(37);
  Panel2->SetCaption("");
  // Left and width are 0 for the moment; the four buttons of this strip get both once their
  // captions have been measured below.
  fnewcalcfrm =
      MakeButton(Panel2, "Neue Kalkulation", 0, 4, 0, 28, [this](TObject* s) { fnewcalcfrmClick(s); });
  fnewcalcfrm->SetName("fnewcalcfrm");
  fdeletecalcfrm = MakeButton(Panel2, "Kalkulation l\xF6schen", 0, 4, 0, 28,
                              [this](TObject* s) { fdeletecalcfrmClick(s); });
  fdeletecalcfrm->SetName("fdeletecalcfrm");
  FlatButton1 =
      MakeButton(Panel2, "Vorherige Seite", 0, 4, 0, 28, [this](TObject* s) { FlatButton1Click(s); });
  FlatButton1->SetName("FlatButton1");
  FlatButton2 = MakeButton(Panel2,
                           "N\xE4"
                           "chste Seite",
                           0, 4, 0, 28, [this](TObject* s) { FlatButton2Click(s); });
  FlatButton2->SetName("FlatButton2");
  // The page buttons are as wide as their captions need: the hint beside them takes the rest
  // of the strip, and at its 10 points it needs two lines of some 240 pixels (the strip has
  // no room for a third).
  {
    // The bitmap only lends a canvas for measuring text, so no window has to exist yet.
    TBitmap measure(1, 1);
    measure.Canvas()->SetFont(*Font());
    int left = 4;
    // Each button is its caption plus 14 pixels, with gaps of 4. A caption of 90 makes a button of
    // 104 at left 4, and the next one starts at 112.
    for (TFlatButton* b : {fnewcalcfrm, fdeletecalcfrm, FlatButton1, FlatButton2}) {
      b->SetBounds(left, 4, measure.Canvas()->TextExtent(b->Caption()).cx + 14, 28);
      left += b->Width() + 4;
    }
  }

  Panel3 = new TPanel(this);
  Panel3->SetName("Panel3");
  Panel3->SetParent(Panel2);
  Panel3->SetAlign(alRight);
  Panel3->SetWidth(196);
  // Gives the hint whatever is left of the strip: with 630 client pixels and the last button
  // ending at 420 that is 630 - 420 - 4 = 206. The lower bound of 0 covers a strip narrower than
  // its buttons.
  Panel2->OnResize = [this](TObject*) {
    Panel3->SetWidth(std::max(0, Panel2->ClientWidth() - (FlatButton2->Left() + FlatButton2->Width()) - 4));
  };
  Panel3->SetBevelOuter(bvNone);
  Panel3->SetCaption("");
  HTMLabel1 = new THTMLabel(this);
  HTMLabel1->SetName("HTMLabel1");
  HTMLabel1->SetParent(Panel3);
  HTMLabel1->SetAlign(alClient);
  // The strip is measured for the dialog's font: the hint keeps it when the look gives the
  // panels another.
  HTMLabel1->SetFont(Font());
  HTMLabel1->SetHTMLText(
      "<FONT color=\"#0000FF\"><FONT size=\"10\">Taste + f\xFCgt Zeilen hinzu. Taste - entfernt Zeilen. F2 "
      "geht "
      "zur Artikelauswahl.</FONT></FONT>");

  // Lies over the hint at the right end of the strip, which is why the start-up brings it to the
  // front when it shows it and hides it again afterwards.
  Ppogress = new TPanel(this);
  Ppogress->SetName("Ppogress");
  Ppogress->SetParent(Panel2);
  Ppogress->SetBounds(430, 2, 196, 33);
  Ppogress->SetAnchors(TAnchors{akTop, akRight});
  Ppogress->SetCaption("");
  Ppogress->SetVisible(false);
  lbpogress = new TLabel(this);
  lbpogress->SetName("lbpogress");
  lbpogress->SetParent(Ppogress);
  lbpogress->SetBounds(6, 2, 184, 13);
  lbpogress->Font()->SetStyle(TFontStyles{fsBold});
  ProgressBar = new TProgressBar(this);
  ProgressBar->SetName("ProgressBar");
  ProgressBar->SetParent(Ppogress);
  ProgressBar->SetBounds(6, 17, 184, 12);
  // A starting range only; CalcFileProgressStart replaces it with the number of steps at hand.
  ProgressBar->SetRange(0, 100);
  ProgressBar->SetStep(1);  // one step per calculation file loaded

  PGC = new TPageControl(this);
  PGC->SetName("PGC");
  PGC->SetParent(TabSheet1);
  PGC->SetAlign(alClient);

  AdsConnectionMain = new TAdsConnection(this);
  AdsConnectionMain->SetName("AdsConnectionMain");
  AdsConnectionMain->SetAdsServerTypes(stADS_LOCAL);
  AdsConnectionMain->AfterConnect = [this](TObject* s) { AdsConnectionMainAfterConnect(s); };
  AdsTableSettings = new TAdsTable(this);
  AdsTableSettings->SetName("AdsTableSettings");
  AdsTableSettings->SetAdsConnection(AdsConnectionMain);
  AdsTableSettings->SetTableName("Setup");
  Table_ART = new TAdsTable(this);
  Table_ART->SetName("Table_ART");
  Table_ART->SetAdsConnection(AdsConnectionMain);
  Table_ART->SetTableName("Artikelmain.ADT");
  Table_ART->SetFiltered(true);

  PrintDialog1 = new TPrintDialog(this);
  PrintDialog1->SetName("PrintDialog1");

  // The later piece is off until it is there.
  HTMLabel2->SetEnabled(static_cast<bool>(GlassCalcSettingsHook));
}

// Called at this level because virtual calls from a base class's destructor would no longer reach
// the overrides of this class, FormDestroy among them.
TFGlassCalc::~TFGlassCalc() { BeforeDestruction(); }

TFlatButton* TFGlassCalc::MakeButton(TWinControl* Parent, const AnsiString& Caption, int Left, int Top,
                                     int Width, int Height, std::function<void(TObject*)> Click) {
  auto* b = new TFlatButton(this);
  b->SetParent(Parent);
  b->SetBounds(Left, Top, Width, Height);
  b->SetCaption(Caption);
  b->SetRound(0);
  b->OnClick = std::move(Click);
  return b;
}

TsCheckBox* TFGlassCalc::MakeCheckBox(const AnsiString& Caption, int Left, int Top, int Width,
                                      std::function<void()> Click) {
  auto* b = new TsCheckBox(this);
  b->SetParent(Panel1);
  b->SetBounds(Left, Top, Width, 15);
  b->SetCaption(Caption);
  b->SetColor(clBtnFace);
  b->SetTransparentMode(sCtrls::tmTransparent);
  b->OnClick = [Click = std::move(Click)](TObject*) { Click(); };
  return b;
}

// ---- Pages in bulk -----------------------------------------------------------------------

// Made, filled or freed one by one on the display, each page would make the tab control
// rebuild every tab, and show, lay out and draw its window and its sheet's. Taken off its
// window first, the page control loses all windows at once; pages made meanwhile have none
// until they are first shown, and putting the control back makes the windows of the active
// page alone and draws the control once. Nests: the outermost one puts the control back.
class TFGlassCalc::TPagesOffScreen {
 public:
  explicit TPagesOffScreen(TFGlassCalc* D) : d_(D) {
    // Only the outermost object stores the parent. An inner one keeps parent_ null, and so does an
    // outermost one that finds the page control without a parent; neither then puts anything back.
    if (d_->pagesOffScreen_++ > 0) return;
    parent_ = d_->PGC->Parent();
    d_->PGC->SetParent(nullptr);
  }
  ~TPagesOffScreen() {
    // The count goes down in every case, before the other test. During start-up it stands at 1,
    // rises to 2 while FreeAllPages removes existing pages, returns to 1, and the control goes
    // back at 0.
    if (--d_->pagesOffScreen_ > 0 || !parent_) return;
    // A destructor must not let an exception out, as that would end the program.
    try {
      d_->PGC->SetParent(parent_);
    } catch (const std::exception&) {
      // Back in its parent all the same: a window that could not be made now is made when
      // the control is next shown.
    }
  }
  TPagesOffScreen(const TPagesOffScreen&) = delete;
  TPagesOffScreen& operator=(const TPagesOffScreen&) = delete;

 private:
  TFGlassCalc* d_;
  TWinControl* parent_ = nullptr;
};

// Pages that keep their windows (pricing them all, numbering their tabs) are changed with
// the page control's drawing held off and drawn once afterwards.
class TFGlassCalc::TPagesRedrawOff {
 public:
  // Asking for Handle would create the window, so a page control without one is left alone and
  // both messages are skipped.
  explicit TPagesRedrawOff(TPageControl* Pages)
      : handle_(Pages->HandleAllocated() ? Pages->Handle() : nullptr) {
    // Windows keeps no count for this message: of two nested objects on the same control, the
    // inner one's end would already switch drawing on again.
    if (handle_) SendMessageW(handle_, WM_SETREDRAW, FALSE, 0);
  }
  ~TPagesRedrawOff() {
    // The window may have been destroyed since the constructor took its handle.
    if (!handle_ || !IsWindow(handle_)) return;
    SendMessageW(handle_, WM_SETREDRAW, TRUE, 0);
    // Switching redraw on paints nothing by itself; frame and children are included so that the
    // tabs and the page on display are renewed too.
    RedrawWindow(handle_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
  }
  TPagesRedrawOff(const TPagesRedrawOff&) = delete;
  TPagesRedrawOff& operator=(const TPagesRedrawOff&) = delete;

 private:
  HWND handle_;
};

// ---- Life cycle -------------------------------------------------------------------------

void TFGlassCalc::FormCreate(TObject* Sender) {
  // The dialog works with settings of its own and puts them into the global LocalSetup before the
  // base's FormCreate runs, so code called from there on sees them. The previous pointer is kept
  // for FormDestroy. PartsGroup is a bare pointer into ownGroups_, which must outlive the
  // settings.
  ownSetup_ = std::make_unique<TLocalSetup>();
  ownGroups_ = std::make_unique<TPartsGroup>();
  ownSetup_->PartsGroup = ownGroups_.get();
  ownSetup_->MoneyFormat = "#####.00";
  formerSetup_ = LocalSetup;
  LocalSetup = ownSetup_.get();
  FreeAllPages();
  TCalcBasisPipeClass::FormCreate(Sender);
  if (IPositionGrid* grid = OrderGrid()) grid->SetUseSecondLine(true);
  PageControl1->SetActivePage(TabSheet1);
}

void TFGlassCalc::FormShow(TObject* Sender) {
  TCalcBasisPipeClass::FormShow(Sender);
  SetForegroundWindow(Handle());
}

void TFGlassCalc::FormCloseQuery(TObject* Sender, bool& CanClose) {
  // Only the first query ends the edits; a repeated one finds closing_ set, which is never cleared
  // again.
  if (!closing_) EndCellEdits();
  // From here on nothing of the dialog acts any more: the close's wait processes messages.
  closing_ = true;
  TCalcBasisPipeClass::FormCloseQuery(Sender, CanClose);
}

// Frees the pages while the settings they work with still exist; those go in FormDestroy.
void TFGlassCalc::FormClose(TObject*, TCloseAction&) { FreeAllPages(); }

void TFGlassCalc::FormDestroy(TObject* Sender) {
  TCalcBasisPipeClass::FormDestroy(Sender);
  // Put back only if the global still points here, so that settings installed by someone else in
  // the meantime are not overwritten.
  if (LocalSetup == ownSetup_.get()) LocalSetup = formerSetup_;
  // The settings go before the parts groups because they hold a pointer to them.
  ownSetup_.reset();
  ownGroups_.reset();
}

AnsiString TFGlassCalc::GetPlacementSection() { return "Glas"; }

void TFGlassCalc::SendData6069() {}

void TFGlassCalc::SendDone6067() { TCalcBasisPipeClass::SendDone6067(); }

void TFGlassCalc::CloseDialog() { Close(); }

bool TFGlassCalc::AskCancel() { return AskYesNo("<B>Kalkulation abbrechen?", AnsiString(), AnsiString()); }

// ---- Start-up ---------------------------------------------------------------------------

void TFGlassCalc::ProcessHostData(Integer Mode) {
  // Host data that arrive while the dialog closes (its wait handles messages) would open a
  // map and read a document nothing will take over.
  if (closing_) return;
  TCalcBasisPipeClass::ProcessHostData(Mode);
  // The base's handling may itself have started a close, hence the second look at closing_. The
  // connection test makes the start-up run once: host data arriving later find the database
  // connected and stop here.
  if (!HostDataRead || closing_ || AdsConnectionMain->IsConnected()) return;
  try {
    const AnsiString path = BasisParameter.ConnectPath;
    // A relative folder would be resolved against whatever folder is current, and the dialog could
    // open another database than the host's.
    if (!IsAbsoluteFolder(path))
      throw EDatabaseError("Der Datenbankordner \"" + path + "\" ist kein vollst\xE4ndiger Pfad.");
    AdsConnectionMain->SetConnectPath(path);
    AdsConnectionMain->SetAdsServerTypes(stADS_LOCAL);
    // The start-up goes on in AdsConnectionMainAfterConnect, the handler of this connection.
    AdsConnectionMain->Connect();
  } catch (const std::exception& e) {
    StartUpFailed(e.what());
  }
}

void TFGlassCalc::StartUpFailed(const AnsiString& Message) {
  FreeAllPages();
  // The message box reads markup, so the foreign text is escaped; a "<" or "&" in an exception's
  // message would otherwise be taken as part of a tag or entity.
  ShowFailure(LoadFailureHeadline + EscapeHtmlText(Message));
  PostClose();
}

void TFGlassCalc::PlaceBesideHost() {
  // Without the record the window keeps its place, and the monitor adjustment at the end is
  // skipped as well.
  if (!MapKM->Locate("Ident", "RIVIVUZAZUREV")) return;
  const AnsiString value = MapKM->FieldByName("ValueB")->AsString();
  AnsiString parts[4];
  size_t from = 0;
  // Cuts the text at its first three commas; the fourth part takes all the rest. When the commas
  // run out, from is set past the end and stops the loop: "100,50" fills two parts, leaves two
  // empty and so sets no position.
  for (int i = 0; i < 4 && from <= value.size(); ++i) {
    const size_t comma = i < 3 ? value.find(',', from) : AnsiString::npos;
    parts[i] = value.substr(from, comma == AnsiString::npos ? AnsiString::npos : comma - from);
    from = comma == AnsiString::npos ? value.size() + 1 : comma + 1;
  }
  if (std::all_of(std::begin(parts), std::end(parts), [](const AnsiString& p) { return !p.empty(); })) {
    const int left = StrToIntDef(parts[0], 0), top = StrToIntDef(parts[1], 0),
              width = StrToIntDef(parts[2], 0);
    // Puts the right edge 20 pixels inside that of the stored rectangle. For "100,50,800,600" and
    // a dialog 650 wide, left is 100 + 800 - 650 - 20 = 230 and top is 70. The fourth value must
    // be present but is not used.
    SetLeft(left + width - Width() - 20);
    SetTop(top + 20);
  }
  PlaceFormOnPreferredMonitor(this);
}

void TFGlassCalc::AdsConnectionMainAfterConnect(TObject*) {
  // The settings live in a folder below the database. It is created and entered in LocalSetup
  // before LoadLocalSetup, so that loading and later saving have a place to go.
  const AnsiString settings = AddPathDelimiter(AdsConnectionMain->ConnectPath()) + "Glass.Setup";
  ForceDirectoriesEx(settings);
  LocalSetup->SettingsFolder = settings;
  LoadLocalSetup(*LocalSetup);

  AdsTableSettings->Open();
  AdsTableSettings->SetIndexName("IDENT");
  LocalSetup->PartsGroup->LoadFromSettingsTable(AdsTableSettings);
  Table_ART->Open();

  PlaceBesideHost();

  // Orders not in net amounts end here, before a page is made or the controls are locked, so there
  // is nothing to undo.
  if (!BasisParameter.Netto) {
    ShowFailure("<B>Auftrag muss in Netto vorliegen!");
    PostClose();
    return;
  }

  // Keeps buttons and boxes off while pages are being built. The guard below releases them on
  // every way out, an exception included.
  Panel1->SetEnabled(false);
  struct Restore {
    TFGlassCalc* d;
    ~Restore() {
      d->Panel1->SetEnabled(true);
      d->Ppogress->SetVisible(false);
      if (d->PGC->PageCount() > 0) d->PGC->SetActivePage(d->PGC->Pages(0));
    }
  } restore{this};
  lbpogress->SetCaption("Laden..");
  ProgressBar->SetPosition(0);
  Ppogress->SetVisible(true);
  Ppogress->BringToFront();
  // Ended before the restore above: back on the display with the first page active.
  TPagesOffScreen offScreen(this);
  FreeAllPages();
  // Provides the page that remains when no calculation file can be loaded.
  AddPage();
  // Set on the button itself, so an order opened for browsing keeps it disabled after Panel1 is
  // enabled again; fcaClick and F3 test the same state.
  fca->SetEnabled(!BasisParameter.Browse);
  SetCaption("Zuvize-Zude:  " + BasisParameter.ADRESSNAME);
  LoadOptions();
  ApplyCountrySettings();
  if (IPositionGrid* grid = OrderGrid()) FormatAmountColumns(BasisParameter.DM, BasisParameter.Netto, grid);
  LoadCalcFile();
}

void TFGlassCalc::LoadCalcFile() {
  // An exception before the search has answered leaves cfsNone, and one from ReadPages leaves
  // cfsLoaded. Either way no message about a held file appears, and the pages present are filled
  // anew below.
  TCalcFileState state = cfsNone;
  try {
    const AnsiString folder = CalcFilesFolder(BasisParameter.ConnectPath);
    // Two base classes have a CalcFileName: the one of TCalcBasisPipeClass is exchanged with the
    // host, the one of TCalcFileTable names the file in use. Without the qualifier the name would
    // be ambiguous.
    const AnsiString hostName = TCalcBasisPipeClass::CalcFileName;
    std::vector<Integer> infoLines;
    if (MapKM->Locate("Ident", "AddInfoLines")) {
      TAddInfoLines lines;
      // The stream is a temporary that ends with this statement, so LoadFromBlob has to read all
      // it needs before it returns.
      lines.LoadFromBlob(TCalcDataFiler::BlobStream(MapKM, true).get());
      for (int i = 0; i < lines.Count(); ++i) infoLines.push_back(lines.Items(i)->ORG_ID);
    }
    state = FindAndLoadCalcFile(folder, hostName, BasisParameter.CPID, infoLines);
    if (state == cfsLoaded) {
      ReadPages(*this);
      const AnsiString cuts = CalcFileCutsMessage(LoadedCuts);
      if (!cuts.empty()) ShowFailure(cuts);
      return;
    }
  } catch (const std::exception&) {
    // The loading ends without a word; the fresh pages stay.
  }
  if (state == cfsHeld) ShowFailure(CalcFileHeldMessage(TCalcFileTable::CalcFileName));
  // The page made before the number mode and the settings were known is filled anew.
  for (int i = 0; i < PageCount(); ++i) {
    PageForm(i)->FillNewPage();
    PageForm(i)->Recalculate();
  }
}

void TFGlassCalc::ApplyCountrySettings() {
  // Stays empty when the table is closed or has no record 12. ApplyCountryText then pads it to
  // three blanks and reads zeros: Swiss mode, no exemption, DecimalsMode 0.
  AnsiString text;
  if (AdsTableSettings->Active()) {
    AdsTableSettings->SetIndexName("IDENT");
    if (AdsTableSettings->FindKey({"12"})) text = AdsTableSettings->FieldByName("stringItem")->AsString();
  }
  ApplyCountryText(text);
}

void TFGlassCalc::LoadOptions() {
  LoadLocalSetup(*LocalSetup);
  SfullMod->SetChecked(LocalSetup->SfullMod);
  sc_fullreplace->SetChecked(LocalSetup->sc_fullreplace);
  sc_nosummeprint->SetChecked(LocalSetup->sc_nosummeprint);
}

void TFGlassCalc::SaveOptions() {
  // Until settings have been loaded the boxes hold only their initial state; saving then, for
  // example through an early F7, would overwrite the stored options.
  if (!LocalSetup->Loaded) return;
  LocalSetup->SfullMod = SfullMod->Checked();
  LocalSetup->sc_fullreplace = sc_fullreplace->Checked();
  LocalSetup->sc_nosummeprint = sc_nosummeprint->Checked();
  SaveLocalSetup(*LocalSetup);
}

// ---- Pages ------------------------------------------------------------------------------

TFCaclFrm* TFGlassCalc::PageForm(int Index) const {
  // The Tag holds the pointer as a TFCaclFrm and must be read back as exactly that type. Besides
  // an index out of range, a sheet that AddPage has not tagged yet also gives nullptr, so callers
  // test the result.
  if (Index < 0 || Index >= PGC->PageCount()) return nullptr;
  return reinterpret_cast<TFCaclFrm*>(PGC->Pages(Index)->Tag());
}

int TFGlassCalc::PageCount() const { return PGC->PageCount(); }

// The conversion to the base type happens here, on the typed pointer, where the compiler can
// adjust the address; a null pointer stays null.
TCalcPageContent* TFGlassCalc::Page(int Index) { return PageForm(Index); }

TFCaclFrm* TFGlassCalc::ActivePage() {
  TTabSheet* sheet = PGC->ActivePage();
  return sheet ? reinterpret_cast<TFCaclFrm*>(sheet->Tag()) : nullptr;
}

TFCaclFrm* TFGlassCalc::AddPage() {
  if (PGC->PageCount() >= CalcMaxPages) {
    MessageBeep(MB_OK);
    return nullptr;
  }
  // The sheet belongs to the page control and the page to the sheet, so deleting the sheet is
  // enough to remove both.
  auto* sheet = new TTabSheet(PGC);
  sheet->SetPageControl(PGC);
  TFCaclFrm* page = NewForm<TFCaclFrm>(sheet);
  page->SetParent(sheet);
  page->SetAlign(alClient);
  page->SetVisible(true);
  // Must precede the first pricing: through this pointer the page asks for currency mode, tax
  // rates and the article table.
  page->Calc = this;
  page->Recalculate();
  sheet->SetCaption(kPagePrefix + IntToStr(sheet->PageIndex() + 1));
  sheet->SetTag(reinterpret_cast<intptr_t>(page));
  page->FillNewPage();
  page->Recalculate();
  // Pages made in bulk stay hidden, without windows, until they are shown; the first one
  // made is the active one.
  if (pagesOffScreen_ == 0) PGC->SetActivePage(sheet);
  return page;
}

void TFGlassCalc::FreeAllPages() {
  // Also spares an empty page control from being taken off its window and put back.
  if (PGC->PageCount() == 0) return;
  TPagesOffScreen offScreen(this);
  // From the last to the first, so that the indexes still to come are not shifted by a deletion.
  for (int i = PGC->PageCount() - 1; i >= 0; --i) delete PGC->Pages(i);
}

void TFGlassCalc::RenumberTabs() {
  TPagesRedrawOff redrawOff(PGC);
  // Closes the gap after a deletion: with the second of three pages gone, the former "Seite: 3"
  // becomes "Seite: 2".
  for (int i = 0; i < PGC->PageCount(); ++i) PGC->Pages(i)->SetCaption(kPagePrefix + IntToStr(i + 1));
}

void TFGlassCalc::EndCellEdits() {
  for (int i = 0; i < PageCount(); ++i)
    if (TFCaclFrm* page = PageForm(i)) page->EndCellEdit();
}

void TFGlassCalc::RecalculateAllPages() {
  TPagesRedrawOff redrawOff(PGC);
  for (int i = 0; i < PageCount(); ++i)
    if (TFCaclFrm* page = PageForm(i)) page->Recalculate();
}

bool TFGlassCalc::SfullModChecked() const { return SfullMod->Checked(); }

void TFGlassCalc::SetSfullModChecked(bool Value) { SfullMod->SetChecked(Value); }

void TFGlassCalc::CalcFileProgressStart(const AnsiString& Text, int Steps) {
  lbpogress->SetCaption(Text);
  // At least one step, so that a file without any does not give the bar an empty range.
  ProgressBar->SetRange(0, std::max(Steps, 1));
  ProgressBar->SetPosition(0);
}

void TFGlassCalc::CalcFileProgressText(const AnsiString& Text) { lbpogress->SetCaption(Text); }

void TFGlassCalc::CalcFileProgressStep() { ProgressBar->StepIt(); }

// ---- Buttons, boxes, keys ---------------------------------------------------------------

void TFGlassCalc::fcaClick(TObject*) {
  if (closing_ || writtenBack_ || !fca->Enabled()) return;
  // Comes before the check below, because a value still in a cell editor would otherwise be
  // missing from the amounts tested and written.
  EndCellEdits();
  // A page with amounts the host cannot hold is named, and nothing is written.
  if (const int bad = FirstUntakeablePage(*this); bad >= 0) {
    ShowFailure(UntakeablePageMessage(bad));
    return;
  }
  // A failure before the write-back leaves here with the grid put back; the dialog stays.
  if (WriteResult()) SetModalResult(mrOk);
  // Also reached when the write-back answered false: the dialog then closes without mrOk, since a
  // second attempt would write nothing.
  CloseDialog();
}

void TFGlassCalc::fca_abortClick(TObject*) {
  if (closing_) return;
  EndCellEdits();
  CloseDialog();
}

void TFGlassCalc::fnewcalcfrmClick(TObject*) {
  if (closing_) return;
  EndCellEdits();
  AddPage();
}

void TFGlassCalc::fdeletecalcfrmClick(TObject*) {
  if (closing_) return;
  EndCellEdits();
  TTabSheet* active = PGC->ActivePage();
  const int n = PGC->PageCount();
  // The last remaining page cannot be deleted, so the handlers can count on one being there after
  // the start-up.
  if (n <= 1 || !active) return;
  const int p = active->PageIndex();
  delete active;
  RenumberTabs();
  // Only when the last tab was deleted is the new last one chosen: with 3 pages and index 2
  // removed, index 1 becomes active. In the other cases the choice is left to the page control.
  if (p + 1 == n) PGC->SetActivePage(PGC->Pages(PGC->PageCount() - 1));
}

void TFGlassCalc::FlatButton1Click(TObject*) {
  if (closing_) return;
  EndCellEdits();
  // The search wraps around at the ends, so from the first page it leads to the last. With a
  // single page it returns that same page, which the comparison filters out.
  if (TTabSheet* next = PGC->FindNextPage(PGC->ActivePage(), false, true); next && next != PGC->ActivePage())
    PGC->SetActivePage(next);
}

void TFGlassCalc::FlatButton2Click(TObject*) {
  if (closing_) return;
  EndCellEdits();
  if (TTabSheet* next = PGC->FindNextPage(PGC->ActivePage(), true, true); next && next != PGC->ActivePage())
    PGC->SetActivePage(next);
}

void TFGlassCalc::SfullModClick(TObject*) {
  if (closing_) return;
  EndCellEdits();
  // The box changes how every page is priced, not just the one on display. Unlike the other two
  // boxes this one is not saved here; its state is stored with the next SaveOptions.
  RecalculateAllPages();
}

void TFGlassCalc::sc_fullreplaceClick(TObject*) {
  if (closing_) return;
  EndCellEdits();
  SaveOptions();
}

void TFGlassCalc::sc_nosummeprintClick(TObject*) {
  if (closing_) return;
  EndCellEdits();
  SaveOptions();
}

void TFGlassCalc::HTMLabel2AnchorClick(TObject*, const AnsiString&) {
  if (closing_ || !GlassCalcSettingsHook) return;
  GlassCalcSettingsHook(this);
  // Saving first copies the three boxes into LocalSetup, so for these options the boxes win over
  // what the hook may have written there; loading then brings in the rest from the stored
  // settings.
  SaveOptions();
  LoadOptions();
}

void TFGlassCalc::fb_pintClick(TObject*) {
  if (closing_) return;
  EndCellEdits();
  try {
    PrintPages();
  } catch (const std::exception&) {
    // The job that failed is aborted, no later page is printed.
    Application->HandleException(this);
  }
  if (HandleAllocated()) SetForegroundWindow(Handle());
}

void TFGlassCalc::PrintPages() {
  if (!PrintDialog1->Execute()) return;
  const int count = PageCount();
  for (int n = 1; n <= count; ++n) {
    TFCaclFrm* page = PageForm(n - 1);
    if (!page) continue;
    // Multi-line cells are wanted for the printout only; the guard below switches them off again
    // even when Print throws.
    page->SetSheetMultiLine(true);
    struct MultiLineOff {
      TFCaclFrm* page;
      ~MultiLineOff() { page->SetSheetMultiLine(false); }
    } off{page};
    TPrintSettings* ps = page->ADVC->PrintSettings();
    ps->Title = "QuorraQX-Zuvize-Zude Kunde: " + BasisParameter.ADRESSNAME + "    Seite " + IntToStr(n) +
                " von " + IntToStr(count);
    ps->LeftSize = 20;
    ps->RightSize = 20;
    page->ADVC->Print();
  }
}

bool TFGlassCalc::sc_nosummeprintChecked() const { return sc_nosummeprint->Checked(); }

void TFGlassCalc::FormKeyDown(TObject*, Word& Key, TShiftState) {
  if (closing_) return;
  switch (Key) {
    case VK_ESCAPE: {
      // The two returns that follow leave Key untouched so that the editor or the drop-down list
      // still receives the Esc. Without an active page the key is passed on as well.
      TFCaclFrm* page = ActivePage();
      // The sheet's editor is always open: a first Esc takes a changed cell back (the
      // editor's own), an Esc on an unchanged cell asks.
      if (!page || page->ADVC->EditModified()) return;
      // An open drop-down list closes with Esc.
      if (TAdvComboEditor* list = page->ADVC->ComboEditor(); list && list->DroppedDown()) return;
      // A Key of 0 marks the keystroke as used up, so the focused control does not act on it too.
      Key = 0;
      // While the question is open messages are handled and a close may begin; the second test
      // prevents starting another.
      if (AskCancel() && !closing_) {
        EndCellEdits();
        CloseDialog();
      }
      return;
    }
    case VK_F3:
      Key = 0;
      if (fca->Enabled()) fcaClick(fca);
      return;
    case VK_F6:
      Key = 0;
      SfullMod->SetChecked(!SfullMod->Checked());
      // Called directly so that the edits are ended and the pages priced whether or not setting
      // the box from code raises its click.
      SfullModClick(SfullMod);
      return;
    case VK_F7:
      Key = 0;
      EndCellEdits();
      sc_fullreplace->SetChecked(!sc_fullreplace->Checked());
      SaveOptions();
      return;
    case VK_F8:
      Key = 0;
      EndCellEdits();
      sc_nosummeprint->SetChecked(!sc_nosummeprint->Checked());
      SaveOptions();
      return;
    case VK_F9:
      Key = 0;
      if (fb_pint->Enabled()) fb_pintClick(fb_pint);
      return;
    default:
      return;
  }
}

// ---- Take-over --------------------------------------------------------------------------

IPositionRows* TFGlassCalc::OrderRows() {
  IPositionGrid* grid = OrderGrid();
  // The host's usual grid gets an adapter, made once and replaced when the base presents another
  // grid; the returned pointer is valid until then. A grid of another kind must implement
  // IPositionRows itself, otherwise the result is nullptr, as it is without a grid.
  if (auto* dataGrid = dynamic_cast<DataGrid::TDataGrid*>(grid)) {
    if (!rows_ || rows_->Grid() != dataGrid) rows_ = std::make_unique<TOrderGridRows>(dataGrid);
    return rows_.get();
  }
  return dynamic_cast<IPositionRows*>(grid);
}

bool TFGlassCalc::WriteResult() {
  // A repeated call gives the first answer again without touching grid, file or host.
  if (writtenBack_) return writeResult_;
  IPositionGrid* grid = OrderGrid();
  IPositionRows* rows = OrderRows();
  if (!grid || !rows)
    throw EInvalidOperation(
        "Die Positionen des Auftrags fehlen; die Kalkulation kann nicht \xFC"
        "bernommen werden.");
  // What the grid held, to put back when the take-over fails before the write-back.
  TMemoryStream before;
  if (!grid->SaveToStream(&before, 0, 0)) throw Exception(RowsUnwritableMessage);
  grid->BeginUpdate();
  // Tells whether the update block is still open. Full replacement closes it early, and both the
  // error path and the normal end need to know this to keep BeginUpdate and EndUpdate in pairs.
  bool updating = true;
  try {
    // With the box set the old rows go first; without it the take-over works on the rows already
    // there.
    if (sc_fullreplace->Checked()) {
      rows->Clear();
      grid->EndUpdate(false);
      updating = false;
    }
    // Rows and file come before the host is told anything, so a failure in either can still be
    // undone by reloading the snapshot.
    AddTakeOverRows(*rows, *this);
    SaveCalcFile(CalcFilesFolder(BasisParameter.ConnectPath), *this,
                 {BasisParameter.ADRESSNAME, BasisParameter.CPAdressID});
  } catch (...) {
    if (!updating) grid->BeginUpdate();
    // Writing left the stream at its end; the reload has to start from the beginning.
    before.SetPosition(0);
    try {
      grid->LoadFromStream(&before, AnsiString(), AnsiString());
    } catch (...) {
      // If the reload fails as well, its exception replaces the first one, but the update block is
      // still closed. After a successful reload the original exception is raised again.
      grid->EndUpdate(true);
      throw;
    }
    grid->EndUpdate(true);
    throw;
  }
  if (updating) grid->EndUpdate(false);
  // Passes the name of the file just saved to the base before its write-back runs; it is the name
  // LoadCalcFile takes from there when a document is opened.
  TCalcBasisPipeClass::CalcFileName = TCalcFileTable::CalcFileName;
  // Set before the call, so that even if the base's write-back throws, the order is not written a
  // second time; writeResult_ is then still false.
  writtenBack_ = true;
  writeResult_ = TCalcBasisPipeClass::WriteResult();
  return writeResult_;
}
