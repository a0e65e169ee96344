// The settings dialog of the module: the long-text and summary templates with placeholders
// dragged in from two lists, the article groups that filter the finder per row kind, the
// nine default articles of a new page, the options of the subtotal row and the further
// costs charged by weight. Opened modally from the main dialog's link "Einstellen".
#pragma once

// First, so that the system headers rename GetObject before the string lists are declared.
#include <windows.h>

#include <array>
#include <functional>

#include "editctrls/UChoiceEdit.h"
#include "editctrls/UComboBox.h"
#include "grids/IDBGrids.h"
#include "hostlink/UCalcDataFiler.h"
#include "look/TFlatButtonUnit.h"
#include "look/TFlatSpeedButtonUnit.h"
#include "look/sCtrls.h"
#include "platform/db/AdsTable.h"
#include "platform/db/MemTable.h"
#include "platform/gridpack/HtmlLabel.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

class TFGlassCalc;
struct TDefaultArticle;
class TPartsGroup;
namespace DataGrid {
class TDataGrid;
}

// The placeholders offered for the long text of the subtotal row and for a page's summary.
extern const std::array<const char*, 11> LongTextPlaceholders;
extern const std::array<const char*, 5> SummaryPlaceholders;

// The further costs as the settings keep them: one line per cost with a text and its
// factor per kg.
struct TFurtherCost {
  AnsiString Text;
  AnsiString Factor;
};
// Every line of Fee (quoted CSV, CR LF between lines) as a cost; an empty line is none.
std::vector<TFurtherCost> FurtherCostsFromText(const AnsiString& Fee);
// The costs with a text and a factor that reads as a number other than 0, each as the
// quoted text, "," and the quoted factor, lines joined by CR LF and the whole ending with
// CR LF (so an empty table gives CR LF alone).
AnsiString FurtherCostsToText(const std::vector<TFurtherCost>& Costs);

class TSetupGlassCalc : public TForm {
 public:
  explicit TSetupGlassCalc(TComponent* AOwner);
  ~TSetupGlassCalc() override;
  AnsiString ClassName() const override { return "TSetupGlassCalc"; }

  // The settings file read again, then everything shown.
  void SetupToDialog();
  // The dialog's values into the settings and the file saved; false (nothing changed) while
  // the settings were not loaded. A failed save is raised.
  bool DialogToSetup();
  // Every list with items but no selection selects its first item.
  void SelectFirstItems();

  void FormCreate(TObject* Sender);
  void FormShow(TObject* Sender);
  // "&Übernehmen": saved, then closed; a save that cannot be made keeps the dialog open
  // with the input and says why.
  void fcaClick(TObject* Sender);
  void us_zsClick(TObject* Sender);
  // The "..." of a default article's edit (its Tag is the article's number).
  void s2ButtonClick(TObject* Sender);
  // A default article's edit changed: its text is the article's short name.
  void sChange(TObject* Sender);
  // "Entfernen" of a default article (its Tag is the article's number).
  void FlatSpeedButton1Click(TObject* Sender);

  // Dragging placeholders: I_DBGrid2 into PH, I_DBGrid1 into PH2.
  void I_DBGrid2GetDragText(AnsiString& Text);
  void I_DBGrid2DragOverData(bool& Accept, TControl*& AControl, AnsiString& Data, TPoint ScreenPoints);
  void I_DBGrid2DragDropData(bool& Accept, TControl*& AControl, AnsiString& Data, TPoint ScreenPoints);
  void I_DBGrid1GetDragText(AnsiString& Text);
  void I_DBGrid1DragOverData(bool& Accept, TControl*& AControl, AnsiString& Data, TPoint ScreenPoints);
  void I_DBGrid1DragDropData(bool& Accept, TControl*& AControl, AnsiString& Data, TPoint ScreenPoints);

  // What the finder of the default articles works on: the main dialog's article table and
  // document context.
  TAdsTable* ArticleTable = nullptr;
  TBasisParameter Context;

  // The default article edits and their "Entfernen" buttons, article n at n - 2.
  TDCChoiceEdit* DefaultArticleEdit(int n) const;
  TFlatSpeedButton* RemoveButton(int n) const;
  // The six group lists in the order of the settings' slots.
  TDCComboBox* GroupList(int Index) const { return groupLists_[static_cast<size_t>(Index)]; }

  TPanel* PanelBottom = nullptr;
  TFlatButton* fca = nullptr;
  TPageControl* PageControl1 = nullptr;
  TTabSheet* TabSettings = nullptr;
  TPageControl* PageControl2 = nullptr;
  TTabSheet* TabTexts = nullptr;
  TTabSheet* TabGroups = nullptr;
  TTabSheet* TabArticles = nullptr;
  TTabSheet* TabGeneral = nullptr;
  TTabSheet* TabCosts = nullptr;

  THTMLabel* HTMLabelTexts = nullptr;
  IDBGrids::TI_DBGrid* I_DBGrid2 = nullptr;
  TRichEdit* PH = nullptr;

  THTMLabel* HTMLabelGroups = nullptr;
  TDCComboBox* dcc_a_glas = nullptr;
  TDCComboBox* dca_kante = nullptr;
  TDCComboBox* dcc_a_sonst = nullptr;
  TDCComboBox* dcc_a_flaeche = nullptr;
  TDCComboBox* dcc_a_halterung = nullptr;
  TDCComboBox* dcc_a_work = nullptr;

  THTMLabel* HTMLabelArticles = nullptr;
  TDCChoiceEdit* s2 = nullptr;
  TDCChoiceEdit* s3 = nullptr;
  TDCChoiceEdit* s4 = nullptr;
  TDCChoiceEdit* s5 = nullptr;
  TDCChoiceEdit* s6 = nullptr;
  TDCChoiceEdit* s7 = nullptr;
  TDCChoiceEdit* s8 = nullptr;
  TDCChoiceEdit* s9 = nullptr;
  TDCChoiceEdit* s10 = nullptr;

  TsCheckBox* us_zs = nullptr;
  TsCheckBox* us_zsnot = nullptr;
  TsCheckBox* us_longtext = nullptr;
  TsCheckBox* us_glasaszstext = nullptr;
  TDCChoiceEdit* dcc_zs_caption = nullptr;
  IDBGrids::TI_DBGrid* I_DBGrid1 = nullptr;
  TRichEdit* PH2 = nullptr;

  THTMLabel* HTMLabelCosts = nullptr;
  DataGrid::TDataGrid* DG = nullptr;

  TkbmMemTable* KMSHEADER = nullptr;
  TkbmMemTable* KMSZ = nullptr;
  TDataSource* DataSourceHeader = nullptr;
  TDataSource* DataSourceSummary = nullptr;

  // The title of the further-cost grid's columns and their field names.
  static const char* const FurtherCostTextField;    // "Text"
  static const char* const FurtherCostFactorField;  // "Factor"

 protected:
  // Shows why the settings could not be saved (the message box).
  virtual void ShowFailure(const AnsiString& Text);

 private:
  TDCComboBox* MakeGroupList(const char* Name, const AnsiString& Caption, int Top);
  TDCChoiceEdit* MakeArticleEdit(int n, const AnsiString& Caption, const AnsiString& EmptyText, int Top);
  TsCheckBox* MakeCheckBox(const char* Name, const AnsiString& Caption, int Top);
  using TDragTextHandler = void (TSetupGlassCalc::*)(AnsiString& Text);
  using TDragDataHandler = void (TSetupGlassCalc::*)(bool& Accept, TControl*& AControl, AnsiString& Data,
                                                     TPoint ScreenPoints);
  IDBGrids::TI_DBGrid* MakePlaceholderList(const char* Name, TWinControl* Parent, TDataSource* Source,
                                           const TRect& Bounds, TDragTextHandler GetDragText,
                                           TDragDataHandler DragOver, TDragDataHandler DragDrop);
  TRichEdit* MakeTemplateEdit(const char* Name, TWinControl* Parent, const TRect& Bounds);
  THTMLabel* MakeNote(TWinControl* Parent, const AnsiString& Html, int Height);
  // The placeholder drag into Target: accepted over it, the caret following the mouse.
  void DragOverTemplate(TRichEdit* Target, bool& Accept, TControl*& AControl, AnsiString& Data,
                        TPoint ScreenPoints);
  // The current placeholder of Table put in Target's selection.
  void DropIntoTemplate(TRichEdit* Target, TkbmMemTable* Table, const AnsiString& Data);
  void FurtherCostsToGrid(const std::vector<TFurtherCost>& Costs);
  std::vector<TFurtherCost> FurtherCostsFromGrid() const;

  std::array<TDCComboBox*, 6> groupLists_{};
  std::array<TDCChoiceEdit*, 9> articleEdits_{};
  std::array<TFlatSpeedButton*, 9> removeButtons_{};
};

// Shows the settings dialog over the main dialog (the main dialog's settings hook); true
// when it was closed with "&Übernehmen".
bool ShowSetupGlassCalc(TFGlassCalc* Dialog);

namespace USetupGlassCalc {
// Puts the dialog behind the main dialog's link "Einstellen"; Finalize takes it away.
void Initialize();
void Finalize();
}  // namespace USetupGlassCalc
