/*
 * Builds the settings dialog in code and carries values between its controls and the shared
 * LocalSetup object. FormCreate fills the placeholder tables, FormShow reads the settings file
 * into the controls, and the button "&Übernehmen" collects the controls and saves. The default
 * articles take a different path: the finder, typing and the remove buttons change LocalSetup at
 * once, so collecting leaves them out. Further costs travel as quoted text in the settings, as a
 * vector in between and as rows in the grid. Initialize hangs the dialog into a hook, through
 * which it is opened.
 */
#include "glasscalc/USetupGlassCalc.h"

#include "core/UCSVReader.h"
#include "core/UFormHooks.h"
#include "core/UParts.h"
#include "core/Ustrutils.h"
#include "glasscalc/UArtFinder.h"
#include "glasscalc/UGlassCalc.h"
#include "glasscalc/ULocalSetup.h"
#include "grids/DataGrid.h"
#include "look/HtmlMiniMarkup.h"
#include "look/zq.h"
#include "platform/rtl/SysUtils.h"

// The names have to match those in DefaultPHTemplate and in stored templates letter for letter, as
// they are plain text there.
const std::array<const char*, 11> LongTextPlaceholders = {
    "[FLÄCHENANGABEN]", "[GLASBESCHREIBUNG]", "[SONSTIGEARTIKEL]", "[SONSTIGEFLÄCHEN]",
    "[2B/2H]",          "[1B_OBEN]",          "[1B_UNTEN]",        "[1H_OBEN]",
    "[1H_UNTEN]",       "[MONTAGE]",          "[HALTERUNG]"};
// Ä in one name and AE in another is how DefaultPH2Template spells them too; making them uniform
// here alone would break the match.
const std::array<const char*, 5> SummaryPlaceholders = {"[F_BREIT]", "[F_HOCH]", "[F_FLÄCHE]",
                                                        "[F_GESAMTFLAECHE]", "[F_LAUFENDE_METER]"};

// The cost columns are looked up by these names, so the grid code does not depend on column
// positions.
const char* const TSetupGlassCalc::FurtherCostTextField = "Text";
const char* const TSetupGlassCalc::FurtherCostFactorField = "Factor";

namespace {

const char* const kPlaceholderField = "Caption";
// Always item 0 of a group list, which makes the item index equal to the stored slot value.
const char* const kNoGroup = "Keine Gruppe";

// The slots of the settings in the order of the group lists.
TArticleGroupSlot TLocalSetup::*const kSlots[6] = {&TLocalSetup::dcc_a_glas,      &TLocalSetup::dca_kante,
                                                   &TLocalSetup::dcc_a_sonst,     &TLocalSetup::dcc_a_flaeche,
                                                   &TLocalSetup::dcc_a_halterung, &TLocalSetup::dcc_a_work};

// Layout of the tabs: the left edge of the captions, of the inputs, and their widths.
constexpr int kLeft = 12;
constexpr int kInputLeft = 220;
constexpr int kInputWidth = 280;

// Emptying first keeps a second call from doubling the rows.
void FillPlaceholders(TkbmMemTable* Table, const char* const* First, size_t Count) {
  Table->EmptyTable();
  for (size_t i = 0; i < Count; ++i) {
    Table->Append();
    Table->FieldByName(kPlaceholderField)->SetAsString(First[i]);
    Table->Post();
  }
  // Appending leaves the cursor on the last row; going back makes the first placeholder the
  // current one.
  Table->First();
}

// The field has to be defined before Open, and the table has to be open before FillPlaceholders
// can append to it.
TkbmMemTable* MakePlaceholderTable(TComponent* Owner, const char* Name) {
  auto* table = new TkbmMemTable(Owner);
  table->SetName(Name);
  table->FieldDefs().Add(kPlaceholderField, ftString, 100);
  table->Open();
  return table;
}

// Gives the row on which the table's cursor stands. The grid shows the same table, so the row
// selected there is the one that is dragged. A closed or empty table gives an empty text.
AnsiString CurrentPlaceholder(TkbmMemTable* Table) {
  if (!Table->Active() || Table->IsEmpty()) return AnsiString();
  return Table->FieldByName(kPlaceholderField)->AsString();
}

}  // namespace

// ---- Further costs as text ---------------------------------------------------------------

std::vector<TFurtherCost> FurtherCostsFromText(const AnsiString& Fee) {
  // Reads back what FurtherCostsToText writes: one row per cost, the text in field 0 and the
  // factor in field 1. Both stay text, so a factor reaches the grid as it was stored.
  std::vector<TFurtherCost> costs;
  TStringStream stream(Fee);
  TCSVReader reader(&stream, ',');
  while (reader.ReadRow()) {
    if (reader.FieldCount() == 0) continue;  // an empty line
    costs.push_back({reader.Fields(0), reader.Fields(1)});
  }
  return costs;
}

// Costs without a text or with a factor that counts as 0 are dropped, which also removes blank
// grid rows. A break goes between two costs and one more after the last. If no cost is left, the
// result is still a single CR LF and not an empty text; SetupToDialog puts in its two sample costs
// only for an empty one.
AnsiString FurtherCostsToText(const std::vector<TFurtherCost>& Costs) {
  AnsiString text;
  for (const TFurtherCost& cost : Costs) {
    if (cost.Text.empty() || TextToFloatOrZero(cost.Factor) == 0) continue;
    if (!text.empty()) text += "\r\n";
    // Quotes are needed because the comma separates the fields: a factor typed as "0,04" would
    // otherwise be read back as two fields.
    text += QuoteCSVField(cost.Text, '"') + "," + QuoteCSVField(cost.Factor, '"');
  }
  return text + "\r\n";
}

// ---- The dialog --------------------------------------------------------------------------

TSetupGlassCalc::TSetupGlassCalc(TComponent* AOwner) : TForm(AOwner) {
  SetName("SetupGlassCalc");
  SetCaption("Glaser-Kalkulation");
  SetBorderStyle(bsDialog);
  SetBorderIcons(TBorderIcons{biSystemMenu});
  SetClientWidth(639);
  SetClientHeight(486);
  SetKeyPreview(true);
  SetPosition(poScreenCenter);
  Font()->SetName("Tahoma");
  Font()->SetHeight(-12);
  // The handlers are hung in here, but the controls get their contents later: the placeholder rows
  // in FormCreate, the settings in FormShow.
  OnCreate = [this](TObject* s) { FormCreate(s); };
  OnShow = [this](TObject* s) { FormShow(s); };

  // Made before the tabs, because the placeholder lists below are bound to these data sources
  // while they are created.
  KMSHEADER = MakePlaceholderTable(this, "KMSHEADER");
  KMSZ = MakePlaceholderTable(this, "KMSZ");
  DataSourceHeader = new TDataSource(this);
  DataSourceHeader->SetDataSet(KMSHEADER);
  DataSourceSummary = new TDataSource(this);
  DataSourceSummary->SetDataSet(KMSZ);

  PanelBottom = new TPanel(this);
  PanelBottom->SetName("PanelBottom");
  PanelBottom->SetParent(this);
  PanelBottom->SetAlign(alBottom);
  PanelBottom->SetHeight(46);
  PanelBottom->SetBevelOuter(bvNone);
  // In the VCL, naming a control can also set its caption, so the caption is cleared after
  // SetName.
  PanelBottom->SetCaption("");
  fca = new TFlatButton(this);
  fca->SetName("fca");
  fca->SetParent(PanelBottom);
  // The left edge is 639 - 8 - 110 = 521, which leaves 8 pixels at the right; 8 above, 30 of
  // button and 8 below make up the panel height of 46. A new client width has to be repeated here.
  fca->SetBounds(639 - 8 - 110, 8, 110, 30);
  fca->SetCaption("&Übernehmen");
  fca->OnClick = [this](TObject* s) { fcaClick(s); };

  PageControl1 = new TPageControl(this);
  PageControl1->SetName("PageControl1");
  PageControl1->SetParent(this);
  PageControl1->SetAlign(alClient);
  TabSettings = new TTabSheet(this);
  TabSettings->SetName("TabSettings");
  TabSettings->SetPageControl(PageControl1);
  TabSettings->SetCaption("Einstellungen");
  PageControl2 = new TPageControl(this);
  PageControl2->SetName("PageControl2");
  PageControl2->SetParent(TabSettings);
  PageControl2->SetAlign(alClient);
  // The pages stand in the order of the calls below.
  auto tab = [this](const char* Name, const char* Caption) {
    auto* t = new TTabSheet(this);
    t->SetName(Name);
    t->SetPageControl(PageControl2);
    t->SetCaption(Caption);
    return t;
  };
  TabTexts = tab("TabTexts", "Texte");
  TabGroups = tab("TabGroups", "Standardartikelgruppen");
  TabArticles = tab("TabArticles", "Standardartikel");
  TabGeneral = tab("TabGeneral", "Allgemein");
  TabCosts = tab("TabCosts", "Weitere Kosten");

  // -- Texte
  HTMLabelTexts = MakeNote(TabTexts,
                           "<FONT size=\"10\">In den Langtext folgende Daten einfügen: ( Ziehen Sie die "
                           "gewünschten Daten in den Text,<BR>Werte in eckigen Klammern werden durch die "
                           "Daten aus der Kalkulation ersetzt) </FONT>",
                           40);
  I_DBGrid2 =
      MakePlaceholderList("I_DBGrid2", TabTexts, DataSourceHeader, Rect(kLeft, 52, kLeft + 210, 356),
                          &TSetupGlassCalc::I_DBGrid2GetDragText, &TSetupGlassCalc::I_DBGrid2DragOverData,
                          &TSetupGlassCalc::I_DBGrid2DragDropData);
  // The list ends at 12 + 210 = 222 and the edit starts at 232, so 10 pixels stay between them.
  PH = MakeTemplateEdit("PH", TabTexts, Rect(kLeft + 220, 52, 612, 356));

  // -- Standardartikelgruppen
  HTMLabelGroups = MakeNote(TabGroups,
                            "<FONT size=\"10\">Wenn Sie Artikelgruppen festlegen, werden Ihnen nur die "
                            "Artikel der angebenen Gruppe angezeigt. <BR>Das kann die Auswahl "
                            "erleichtern.</FONT>",
                            54);
  dcc_a_glas = MakeGroupList("dcc_a_glas", "Gruppe für Glas", 70);
  dca_kante = MakeGroupList("dca_kante", "Gruppe für Bearbeitung", 102);
  dcc_a_sonst = MakeGroupList("dcc_a_sonst", "Gruppe für sonstige Artikel", 134);
  dcc_a_flaeche = MakeGroupList("dcc_a_flaeche", "Gruppe für sonstige Flächen", 166);
  dcc_a_halterung = MakeGroupList("dcc_a_halterung", "Gruppe für Halterungen", 198);
  dcc_a_work = MakeGroupList("dcc_a_work", "Gruppe für Montage", 230);
  // The order has to be that of kSlots above: list i is filled from slot i and written back to it.
  // Swapping two entries on one side would store the group of one row kind under the key of
  // another.
  groupLists_ = {dcc_a_glas, dca_kante, dcc_a_sonst, dcc_a_flaeche, dcc_a_halterung, dcc_a_work};

  // -- Standardartikel
  HTMLabelArticles = MakeNote(
      TabArticles,
      "<FONT size=\"10\">Standardartikel werden automatisch bei einer neuen Kalkulation eingetragen.</FONT>",
      22);
  struct TArticleRow {
    const char* Caption;
    const char* EmptyText;
  };
  // One row per default article, from 2 to 10. The position decides which article a caption
  // belongs to, so equal captions such as the two for 1B still stand for different articles.
  const TArticleRow rows[9] = {
      {"Standardartikel 2B2H", "2B2H"},
      {"Standardartikel 1B", "1B"},
      {"Standardartikel 1B", "1B"},
      {"Standardartikel 1H", "1H"},
      {"Standardartikel 1H", "1H"},
      {"Standardartikel sonstige Flächen", "sonstige Flächen"},
      {"Standardartikel sonstige Artikel", "sonstige Artikel"},
      {"Standardartikel Halterung", "Halterung"},
      {"Standardartikel Montage", "Montage"},
  };
  for (int n = FirstDefaultArticle; n <= LastDefaultArticle; ++n) {
    const TArticleRow& row = rows[n - FirstDefaultArticle];
    // Rows are 32 pixels apart: article 2 sits at 40, article 10 at 40 + 8 * 32 = 296.
    MakeArticleEdit(n, row.Caption, row.EmptyText, 40 + (n - FirstDefaultArticle) * 32);
  }
  // The named members are second pointers to the edits in articleEdits_, so they can be set only
  // after the loop has filled the array.
  s2 = articleEdits_[0];
  s3 = articleEdits_[1];
  s4 = articleEdits_[2];
  s5 = articleEdits_[3];
  s6 = articleEdits_[4];
  s7 = articleEdits_[5];
  s8 = articleEdits_[6];
  s9 = articleEdits_[7];
  s10 = articleEdits_[8];

  // -- Allgemein
  us_zs = MakeCheckBox("us_zs",
                       "Nur Summe als Zwischensumme einfügen,  Einzeldaten verstecken (fügt am Ende immer "
                       "Zwischensumme ein) [F2]",
                       8);
  // Two lines: the caption is wider than the tab.
  us_zs->SetWordWrap(true);
  us_zs->SetHeight(32);
  // The same handler is called once more from SetupToDialog, so the dependent boxes are right
  // before the first click.
  us_zs->OnClick = [this](TObject* s) { us_zsClick(s); };
  us_zsnot = MakeCheckBox("us_zsnot", "Keine Zwischensumme [F5]", 44);
  us_longtext = MakeCheckBox("us_longtext", "Für jeden Artikel Langtext einfügen [F6]", 64);
  us_glasaszstext = MakeCheckBox("us_glasaszstext", "Glasbezeichnung als Text übernehmen", 84);
  auto* captionLabel = new TLabel(this);
  captionLabel->SetParent(TabGeneral);
  captionLabel->SetBounds(kLeft, 116, 200, 16);
  captionLabel->SetCaption("Zwischensumme bezeichnen mit:");
  dcc_zs_caption = new TDCChoiceEdit(this);
  dcc_zs_caption->SetName("dcc_zs_caption");
  dcc_zs_caption->SetParent(TabGeneral);
  dcc_zs_caption->SetBounds(kInputLeft, 112, kInputWidth, 22);
  // A plain input without a button; the caption is free text and nothing is looked up for it.
  dcc_zs_caption->SetButtonExist(false);
  dcc_zs_caption->SetDrawStyle(fsFlat);
  dcc_zs_caption->SetEmptyText("z.B. Spiegel");
  auto* summaryLabel = new TLabel(this);
  summaryLabel->SetParent(TabGeneral);
  summaryLabel->SetBounds(kLeft, 144, 400, 16);
  summaryLabel->SetCaption("Zusammenfassung in diesem Format anzeigen:");
  I_DBGrid1 =
      MakePlaceholderList("I_DBGrid1", TabGeneral, DataSourceSummary, Rect(kLeft, 162, kLeft + 210, 356),
                          &TSetupGlassCalc::I_DBGrid1GetDragText, &TSetupGlassCalc::I_DBGrid1DragOverData,
                          &TSetupGlassCalc::I_DBGrid1DragDropData);
  PH2 = MakeTemplateEdit("PH2", TabGeneral, Rect(kLeft + 220, 162, 612, 356));

  // -- Weitere Kosten
  HTMLabelCosts = MakeNote(TabCosts,
                           "Hier können z.B. Energiekosten und Maut hinterlegt werden<BR>Es wird für jeden "
                           "Eintrag eine Zeile erzeugt.<br>Der Preis ergibt sich aus Gewicht in Kg * Faktor.",
                           52);
  DG = new DataGrid::TDataGrid(this);
  DG->SetName("DG");
  DG->SetParent(TabCosts);
  DG->SetBounds(kLeft, 66, 600, 290);
  // Column 0 is the fixed one at the left; text and factor follow. The two rows are the header and
  // one empty row to type in.
  DG->SetColCount(3);
  DG->SetFixedCols(1);
  DG->SetFixedRows(1);
  DG->SetRowCount(2);
  DG->SetDataGridOptions(
      DataGrid::TDataGridOptions{DataGrid::dgoAppendRow, DataGrid::dgoInsertRow, DataGrid::dgoDeleteRow});
  DG->SetUseSecondLine(false);
  DataGrid::TColumn* state = DG->Columns()->Items(0);
  state->SetFieldName("TColumn-1");
  state->SetWidth(10);
  DataGrid::TColumn* text = DG->Columns()->Items(1);
  text->SetFieldName(FurtherCostTextField);
  text->Title()->SetCaption("Text");
  // The widths 10, 364 and 206 add up to 580 and leave 20 of the grid's 600 pixels.
  text->SetWidth(364);
  DataGrid::TColumn* factor = DG->Columns()->Items(2);
  factor->SetFieldName(FurtherCostFactorField);
  factor->Title()->SetCaption("Faktor/ Kg");
  factor->SetWidth(206);
  factor->SetFormat(DataGrid::cfNumber);
  factor->SetNumericKind(DataGrid::deCurrency);
  factor->SetNumericDigits(2);

  PageControl2->SetActivePage(TabTexts);
  PageControl1->SetActivePage(TabSettings);
  // The tabs first: the dialog opens with the focus in them, not on "&Übernehmen".
  PageControl1->SetTabOrder(0);
}

// Called while the members and overrides of this class still exist; a virtual call from a base
// destructor would no longer reach them.
TSetupGlassCalc::~TSetupGlassCalc() { BeforeDestruction(); }

// As in the other Make methods, the dialog is the owner and frees the control, while the parent is
// the page that shows it.
THTMLabel* TSetupGlassCalc::MakeNote(TWinControl* Parent, const AnsiString& Html, int Height) {
  auto* label = new THTMLabel(this);
  label->SetParent(Parent);
  label->SetBounds(kLeft, 6, 600, Height);
  label->SetHTMLText(Html);
  return label;
}

IDBGrids::TI_DBGrid* TSetupGlassCalc::MakePlaceholderList(const char* Name, TWinControl* Parent,
                                                          TDataSource* Source, const TRect& Bounds,
                                                          TDragTextHandler GetDragText,
                                                          TDragDataHandler DragOver,
                                                          TDragDataHandler DragDrop) {
  // The two lists differ in their data source and in the three handlers passed in, which tie each
  // list to its own template edit.
  auto* grid = new IDBGrids::TI_DBGrid(this);
  grid->SetName(Name);
  grid->SetParent(Parent);
  // The rectangle holds corners, SetBounds wants a width and a height: 12 to 222 becomes 210.
  grid->SetBounds(Bounds.left, Bounds.top, Bounds.right - Bounds.left, Bounds.bottom - Bounds.top);
  grid->SetReadOnly(true);
  // Editing on (the grid is read-only): a press in a cell then starts a drag, not the
  // platform grid's selecting.
  grid->SetOptions(IDBGrids::TDBGridOptions{IDBGrids::dgEditing, IDBGrids::dgTitles, IDBGrids::dgColLines,
                                            IDBGrids::dgRowLines, IDBGrids::dgAlwaysShowSelection});
  IDBGrids::TColumn* column = grid->Columns()->Add();
  column->SetFieldName(kPlaceholderField);
  column->Title()->SetCaption("Platzhalter in den Text ziehen >");
  // With a list 210 wide the column gets 186; the 24 left over are room for what the grid draws
  // beside it.
  column->SetWidth(Bounds.right - Bounds.left - 24);
  grid->SetDataSource(Source);
  grid->SetDataDraggingEnabled(true);
  // The member pointers are captured by value, since the parameters are gone by the time an event
  // fires.
  grid->OnGetDragText = [this, GetDragText](AnsiString& t) { (this->*GetDragText)(t); };
  grid->OnDragOverData = [this, DragOver](bool& a, TControl*& c, AnsiString& d, TPoint p) {
    (this->*DragOver)(a, c, d, p);
  };
  grid->OnDragDropData = [this, DragDrop](bool& a, TControl*& c, AnsiString& d, TPoint p) {
    (this->*DragDrop)(a, c, d, p);
  };
  return grid;
}

TRichEdit* TSetupGlassCalc::MakeTemplateEdit(const char* Name, TWinControl* Parent, const TRect& Bounds) {
  auto* edit = new TRichEdit(this);
  // The name also works as the drag token: DragOverTemplate hands it out and DropIntoTemplate
  // compares it. It therefore has to differ between the two template edits.
  edit->SetName(Name);
  edit->SetParent(Parent);
  edit->SetBounds(Bounds.left, Bounds.top, Bounds.right - Bounds.left, Bounds.bottom - Bounds.top);
  edit->SetScrollBars(ssVertical);
  // Comes after SetName for the same reason as the caption of the bottom panel: the name must not
  // show up as text.
  edit->SetText("");
  return edit;
}

TDCComboBox* TSetupGlassCalc::MakeGroupList(const char* Name, const AnsiString& Caption, int Top) {
  auto* label = new TLabel(this);
  label->SetParent(TabGroups);
  label->SetBounds(kLeft, Top + 4, 200, 16);
  label->SetCaption(Caption);
  auto* list = new TDCComboBox(this);
  list->SetName(Name);
  list->SetParent(TabGroups);
  list->SetBounds(kInputLeft, Top, kInputWidth, 22);
  // Free typing is ruled out, because it is the index of the chosen item that gets stored, not its
  // text. The items are added in SetupToDialog.
  list->SetStyle(csDropDownList);
  list->SetDrawStyle(fsFlat);
  return list;
}

TDCChoiceEdit* TSetupGlassCalc::MakeArticleEdit(int n, const AnsiString& Caption, const AnsiString& EmptyText,
                                                int Top) {
  // Position of the article in both arrays: 0 for article 2, 8 for article 10.
  const size_t at = static_cast<size_t>(n - FirstDefaultArticle);
  auto* label = new TLabel(this);
  label->SetParent(TabArticles);
  label->SetBounds(kLeft, Top + 4, 200, 16);
  label->SetCaption(Caption);
  auto* edit = new TDCChoiceEdit(this);
  edit->SetName("s" + IntToStr(n));
  edit->SetParent(TabArticles);
  edit->SetBounds(kInputLeft, Top, kInputWidth, 22);
  edit->SetDrawStyle(fsFlat);
  edit->SetButtonChoiceStyle(UEditTools::btsEllipsis);
  edit->SetEmptyText(EmptyText);
  // All article edits share their handlers; the tag tells these which article is meant. It has to
  // stay within 2 to 10, as TLocalSetup::DefaultArticle raises ERangeError for other numbers.
  edit->SetTag(n);
  edit->OnButtonClick = [this](TObject* s) { s2ButtonClick(s); };
  edit->OnChange = [this](TObject* s) { sChange(s); };
  articleEdits_[at] = edit;
  auto* remove = new TFlatSpeedButton(this);
  // The button names count from 1, the articles from 2: article 2 has "FlatSpeedButton1", article
  // 10 has "FlatSpeedButton9".
  remove->SetName("FlatSpeedButton" + IntToStr(n - 1));
  remove->SetParent(TabArticles);
  remove->SetBounds(kInputLeft + kInputWidth + 8, Top, 80, 22);
  remove->SetCaption("Entfernen");
  remove->SetTag(n);
  remove->OnClick = [this](TObject* s) { FlatSpeedButton1Click(s); };
  removeButtons_[at] = remove;
  return edit;
}

TsCheckBox* TSetupGlassCalc::MakeCheckBox(const char* Name, const AnsiString& Caption, int Top) {
  auto* box = new TsCheckBox(this);
  box->SetName(Name);
  box->SetParent(TabGeneral);
  box->SetBounds(kLeft, Top, 600, 17);
  box->SetCaption(Caption);
  return box;
}

// Answers nullptr outside 2 to 10, unlike TLocalSetup::DefaultArticle, which raises.
TDCChoiceEdit* TSetupGlassCalc::DefaultArticleEdit(int n) const {
  if (n < FirstDefaultArticle || n > LastDefaultArticle) return nullptr;
  return articleEdits_[static_cast<size_t>(n - FirstDefaultArticle)];
}

TFlatSpeedButton* TSetupGlassCalc::RemoveButton(int n) const {
  if (n < FirstDefaultArticle || n > LastDefaultArticle) return nullptr;
  return removeButtons_[static_cast<size_t>(n - FirstDefaultArticle)];
}

void TSetupGlassCalc::ShowFailure(const AnsiString& Text) {
  ShowMessageBox(Text, AnsiString(), AnsiString());
}

// ---- Events ------------------------------------------------------------------------------

void TSetupGlassCalc::FormCreate(TObject*) {
  CallFormHook(this, 1);
  // Needs the tables opened by the constructor.
  FillPlaceholders(KMSHEADER, LongTextPlaceholders.data(), LongTextPlaceholders.size());
  FillPlaceholders(KMSZ, SummaryPlaceholders.data(), SummaryPlaceholders.size());
}

void TSetupGlassCalc::FormShow(TObject*) {
  // Runs on every show, so the controls are filled from the file again each time.
  SetupToDialog();
  SetForegroundWindow(Handle());
}

void TSetupGlassCalc::SetupToDialog() {
  TLocalSetup& setup = *LocalSetup;
  // Reads the file anew, so changes stored by other workstations appear. If it cannot be read,
  // Loaded stays false; the dialog still opens, and DialogToSetup later refuses to save.
  LoadLocalSetup(setup);
  // The groups in list order behind "Keine Gruppe", the same items in every list.
  TStringList names;
  // Without a price group list, "Keine Gruppe" is the only item.
  if (setup.PartsGroup)
    for (int i = 0; i < setup.PartsGroup->Count(); ++i) names.Add(setup.PartsGroup->Items(i)->Name);
  // Moves the groups up by one: the first group becomes item 1, as the slot values expect, and 0
  // means no group.
  names.Insert(0, kNoGroup);
  for (size_t i = 0; i < groupLists_.size(); ++i) {
    TDCComboBox* list = groupLists_[i];
    list->Items()->Assign(&names);
    // Preset for a slot that points past the list. With three groups there are four items, so a
    // stored 5 fails the test below and "Keine Gruppe" stays selected.
    list->SetItemIndex(0);
    const TArticleGroupSlot slot = setup.*kSlots[i];
    if (slot >= 0 && slot < list->Items()->Count()) list->SetItemIndex(slot);
  }
  dcc_zs_caption->SetText(setup.dcc_zs_caption);
  us_zs->SetChecked(setup.us_zs);
  us_zsnot->SetChecked(setup.us_zsnot);
  us_longtext->SetChecked(setup.us_longtext);
  us_glasaszstext->SetChecked(setup.us_glasaszstext);
  PH->SetText(setup.PH);
  PH2->SetText(setup.PH2);
  // Called directly, so the enabled state is right whether or not SetChecked raises a click.
  us_zsClick(us_zs);
  for (int n = FirstDefaultArticle; n <= LastDefaultArticle; ++n)
    DefaultArticleEdit(n)->SetText(setup.DefaultArticle(n).BZK);
  // An empty text means no costs were ever stored, and two samples are offered. Their factors are
  // per kg: 50 kg at 0.32 come to 16.
  if (!setup.FEE.empty())
    FurtherCostsToGrid(FurtherCostsFromText(setup.FEE));
  else
    FurtherCostsToGrid({{"Energiekostenzuschuß", FloatToStr(0.32L)}, {"Maut", FloatToStr(0.04L)}});
  SelectFirstItems();
}

void TSetupGlassCalc::FurtherCostsToGrid(const std::vector<TFurtherCost>& Costs) {
  // Looked up by field name, so reordered columns still receive the right values.
  const int text = DG->ColumnIndexByFieldName(FurtherCostTextField);
  const int factor = DG->ColumnIndexByFieldName(FurtherCostFactorField);
  DG->Clear();
  for (size_t i = 0; i < Costs.size(); ++i) {
    // The header takes row 0, so the first cost goes to row 1. In a grid of two rows the second
    // cost needs row 2, and the row count is raised to 3.
    const int row = DG->FixedRows() + static_cast<int>(i);
    if (row >= DG->RowCount()) DG->SetRowCount(row + 1);
    DG->SetCells(text, row, Costs[i].Text);
    DG->SetCells(factor, row, Costs[i].Factor);
  }
}

// Takes every row below the header, blank ones included; FurtherCostsToText sorts those out.
std::vector<TFurtherCost> TSetupGlassCalc::FurtherCostsFromGrid() const {
  const int text = DG->ColumnIndexByFieldName(FurtherCostTextField);
  const int factor = DG->ColumnIndexByFieldName(FurtherCostFactorField);
  std::vector<TFurtherCost> costs;
  for (int row = DG->FixedRows(); row < DG->RowCount(); ++row)
    costs.push_back({DG->Cells(text, row), DG->Cells(factor, row)});
  return costs;
}

// Changes a list only if its selection lies outside its items; a valid choice made in
// SetupToDialog stays.
void TSetupGlassCalc::SelectFirstItems() {
  for (TDCComboBox* list : groupLists_)
    if (list->Items()->Count() > 0 && (list->ItemIndex() < 0 || list->ItemIndex() >= list->Items()->Count()))
      list->SetItemIndex(0);
}

// Answers false without touching the settings if the file could not be read; a failed write leaves
// as an exception after the settings have been changed. The default articles are not collected
// here because their own handlers have already stored them. Options without a control in this
// dialog, such as SfullMod, are written back with the values they hold.
bool TSetupGlassCalc::DialogToSetup() {
  TLocalSetup& setup = *LocalSetup;
  if (!setup.Loaded) return false;
  // An open cell edit of the further costs counts.
  if (DG->EditorMode()) DG->SetEditorMode(false);
  setup.dcc_zs_caption = dcc_zs_caption->GetText();
  // A list without a selection reports -1, which becomes 0, no group.
  for (size_t i = 0; i < groupLists_.size(); ++i) setup.*kSlots[i] = std::max(groupLists_[i]->ItemIndex(), 0);
  setup.us_zs = us_zs->Checked();
  setup.us_zsnot = us_zsnot->Checked();
  setup.us_longtext = us_longtext->Checked();
  setup.us_glasaszstext = us_glasaszstext->Checked();
  // Trimmed here as TextToFile does for the file, so memory and file hold the same text.
  setup.PH = Trim(PH->GetText());
  setup.PH2 = Trim(PH2->GetText());
  setup.FEE = FurtherCostsToText(FurtherCostsFromGrid());
  SaveLocalSetup(setup);
  return true;
}

void TSetupGlassCalc::fcaClick(TObject*) {
  // The message is shown as markup, so file names and error texts are escaped before they are
  // added; a "<" in them would otherwise be read as a tag.
  const AnsiString headline = "<B>Einstellungen können nicht gespeichert werden:</B><BR>";
  // What the dialog put into the settings is taken back when the save fails, so that a
  // later save of the main dialog does not write it after all.
  const TLocalSetup before = *LocalSetup;
  try {
    // False needs no restoring, since nothing was collected yet. Both failure paths return before
    // Close, so the dialog stays open with the user's input.
    if (!DialogToSetup()) {
      // Held by another program or without access: the file is named so it can be found.
      ShowFailure(headline + "Die Einstellungsdatei \"" + EscapeHtmlText(LocalSetupFilePath(*LocalSetup)) +
                  "\" konnte nicht gelesen werden.");
      return;
    }
  } catch (const std::exception& e) {
    *LocalSetup = before;
    ShowFailure(headline + EscapeHtmlText(e.what()));
    return;
  }
  SetModalResult(mrOk);
  Close();
}

// With the sum-only option on, the two other boxes are greyed out but keep their ticks, and those
// are still saved.
void TSetupGlassCalc::us_zsClick(TObject*) {
  const bool detail = !us_zs->Checked();
  us_zsnot->SetEnabled(detail);
  us_longtext->SetEnabled(detail);
}

void TSetupGlassCalc::s2ButtonClick(TObject* Sender) {
  auto* edit = dynamic_cast<TDCChoiceEdit*>(static_cast<TComponent*>(Sender));
  // The parent is needed next, as it converts the position.
  if (!edit || !edit->Parent() || !LocalSetup) return;
  // Left and Top count from the parent's corner, so it is the parent, not the edit, that converts
  // them to screen coordinates for placing the finder.
  const TPoint corner = edit->Parent()->ClientToScreen(TPoint{edit->Left(), edit->Top()});
  // The finder fills the article and the edit only when one was taken.
  UArtFinder::PickArticle(corner, ArticleTable, LocalSetup->DefaultArticle(edit->Tag()), edit,
                          LocalSetup->PartsGroup, Context);
}

void TSetupGlassCalc::sChange(TObject* Sender) {
  auto* edit = dynamic_cast<TDCChoiceEdit*>(static_cast<TComponent*>(Sender));
  if (!edit || !LocalSetup) return;
  // Typing changes only the short name; the article number, the long text and the rest stay as
  // they are.
  LocalSetup->DefaultArticle(edit->Tag()).BZK = edit->GetText();
}

void TSetupGlassCalc::FlatSpeedButton1Click(TObject* Sender) {
  auto* button = dynamic_cast<TComponent*>(Sender);
  if (!button || !LocalSetup) return;
  const int n = button->Tag();
  // The article is emptied before the edit. If clearing the edit raises OnChange, sChange merely
  // writes an empty short name into an article that is already empty.
  LocalSetup->DefaultArticle(n) = TDefaultArticle{};
  if (TDCChoiceEdit* edit = DefaultArticleEdit(n)) edit->SetText("");
}

// ---- Placeholders ------------------------------------------------------------------------

void TSetupGlassCalc::DragOverTemplate(TRichEdit* Target, bool& Accept, TControl*& AControl, AnsiString& Data,
                                       TPoint ScreenPoints) {
  // Accepts only the template edit that belongs to the list, so a placeholder of one list cannot
  // land in the other template.
  Accept = FindDragTarget(ScreenPoints, false) == Target;
  if (!Accept) return;
  AControl = Target;
  // The name goes along with the drag and is what DropIntoTemplate checks before inserting.
  Data = Target->Name();
  // The caret follows the pointer: screen point to client point, then to the character there.
  // DropIntoTemplate inserts at the caret, so this decides where the placeholder lands.
  Target->SetSelStart(Target->CharFromPos(Target->ScreenToClient(ScreenPoints)));
}

void TSetupGlassCalc::DropIntoTemplate(TRichEdit* Target, TkbmMemTable* Table, const AnsiString& Data) {
  // Anything but the name set by DragOverTemplate means the drag was not accepted for this edit,
  // and the text stays as it is.
  if (Data != Target->Name()) return;
  // Data holds the name of the edit by now, so the placeholder is read from the table again.
  Target->SetSelText(CurrentPlaceholder(Table));
  Target->SetFocus();
}

void TSetupGlassCalc::I_DBGrid2GetDragText(AnsiString& Text) { Text = CurrentPlaceholder(KMSHEADER); }

void TSetupGlassCalc::I_DBGrid2DragOverData(bool& Accept, TControl*& AControl, AnsiString& Data,
                                            TPoint ScreenPoints) {
  // This list serves the long text template PH with the rows of KMSHEADER.
  DragOverTemplate(PH, Accept, AControl, Data, ScreenPoints);
}

void TSetupGlassCalc::I_DBGrid2DragDropData(bool&, TControl*&, AnsiString& Data, TPoint) {
  DropIntoTemplate(PH, KMSHEADER, Data);
}

void TSetupGlassCalc::I_DBGrid1GetDragText(AnsiString& Text) { Text = CurrentPlaceholder(KMSZ); }

void TSetupGlassCalc::I_DBGrid1DragOverData(bool& Accept, TControl*& AControl, AnsiString& Data,
                                            TPoint ScreenPoints) {
  // This list serves the summary template PH2 with the rows of KMSZ.
  DragOverTemplate(PH2, Accept, AControl, Data, ScreenPoints);
}

void TSetupGlassCalc::I_DBGrid1DragDropData(bool&, TControl*&, AnsiString& Data, TPoint) {
  DropIntoTemplate(PH2, KMSZ, Data);
}

// ---- The main dialog's link --------------------------------------------------------------

bool ShowSetupGlassCalc(TFGlassCalc* Dialog) {
  // The pointer frees the form on every way out, an exception included.
  std::unique_ptr<TSetupGlassCalc> setup(NewForm<TSetupGlassCalc>(Dialog));
  // The table and the context have to be set before ShowModal, because the article finder gets
  // them as soon as an ellipsis button is pressed.
  setup->ArticleTable = Dialog->Table_ART;
  setup->Context = Dialog->BasisParameter;
  return setup->ShowModal() == mrOk;
}

namespace USetupGlassCalc {

// RunModuleProcess calls this before the body runs, so the hook is set by the time a main form
// exists.
void Initialize() { GlassCalcSettingsHook = ShowSetupGlassCalc; }

// Takes the hook back once the body has ended, before the units the dialog builds on are stopped.
void Finalize() { GlassCalcSettingsHook = nullptr; }

}  // namespace USetupGlassCalc
