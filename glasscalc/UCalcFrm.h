// A calculation page: one sheet that prices one kind of glass pane (glass, edges, further
// areas, articles, holders, assembly) with subtotal, discount, tax and total. It is embedded
// borderless in a tab of the main dialog; the content rules and the pricing live in
// TCalcPageContent (UCalcPricing), this form shows them and handles the keys, the drawing
// and the article look-up.
#pragma once

#include "glasscalc/UCalcPricing.h"
#include "platform/gridpack/AdvGrid.h"
#include "platform/vcl/Forms.h"

// Posted to the page to open the article finder after the click or key has been handled
// (wParam = row, lParam = column).
constexpr UINT WM_LOOKUPARTICLE = WM_USER + 2;

class TFCaclFrm;

// Opens the article finder below ScreenPoint for row ARow of the page's sheet (the group
// to filter by is in column 16 of the row); true when an article was taken into the row.
// The finder installs itself here; while it is empty no finder opens.
using TPickArticleIntoGrid = std::function<bool(TFCaclFrm* Page, int ARow, TPoint ScreenPoint)>;
extern TPickArticleIntoGrid PickArticleIntoGrid;

class TFCaclFrm : public TForm, public TCalcPageContent {
 public:
  explicit TFCaclFrm(TComponent* AOwner);
  AnsiString ClassName() const override { return "TFCaclFrm"; }

  TAdvStringGrid* ADVC = nullptr;

  void FormCreate(TObject* Sender);
  void FormShow(TObject* Sender);

  void ADVCDrawCell(TObject* Sender, int ACol, int ARow, TRect Rect, TGridDrawState State);
  void ADVCKeyDown(TObject* Sender, Word& Key, TShiftState Shift);
  void ADVCKeyPress(TObject* Sender, char& Key);
  void ADVCKeyUp(TObject* Sender, Word& Key, TShiftState Shift);
  void ADVCSelectCell(TObject* Sender, int ACol, int ARow, bool& CanSelect);
  void ADVCGetCellColor(TObject* Sender, int ARow, int ACol, TGridDrawState AState, TBrush* ABrush,
                        TFont* AFont);
  void ADVCGetCellPrintColor(TObject* Sender, int ARow, int ACol, TGridDrawState AState, TBrush* ABrush,
                             TFont* AFont);
  // What the page draws itself beyond its texts, for the printer.
  void ADVCGetCellPrintText(TObject* Sender, int ARow, int ACol, AnsiString& Value);
  void ADVCGetCellBorder(TObject* Sender, int ARow, int ACol, TPen* APen, TCellBorders& Borders);
  void ADVCGetAlignment(TObject* Sender, int ARow, int ACol, TAlignment& HAlign, TVAlignment& VAlign);
  void ADVCGridHint(TObject* Sender, int ARow, int ACol, AnsiString& HintStr);
  void ADVCFitToPage(TObject* Sender, bool& Allow);
  void ADVCClickCell(TObject* Sender, int ARow, int ACol);
  void ADVCCanEditCell(TObject* Sender, int ARow, int ACol, bool& CanEdit);
  void ADVCCellValidate(TObject* Sender, int ACol, int ARow, AnsiString& Value, bool& Valid);
  void ADVCGetEditorType(TObject* Sender, int ACol, int ARow, TEditorType& AEditor);
  void ADVCEditingDone(TObject* Sender);
  // Published beside the others; no event of the form uses it.
  void ADV1CellValidate(TObject* Sender, int ACol, int ARow, AnsiString& Value, bool& Valid);

  void SetSheetMultiLine(bool Value) override { ADVC->SetMultiLineCells(Value); }

  // Ends an open cell edit as leaving the cell does: the editor's text validated and
  // stored, the page priced again. Whatever reads the page calls this first; the editor
  // stays open over the cell.
  void EndCellEdit();

  void WMLookupArticle(TMessage& Message);
  void Dispatch(TMessage& Message) override;

 private:
  // The text column 0 shows in the area and thickness rows (with its unit, or the
  // missing thickness); Warning when it stands on red. Empty for other rows.
  AnsiString UnitText(int ARow, bool& Warning) const;
  // Cursor to a cell; the key that asked for it is swallowed by the caller.
  void MoveTo(int ACol, int ARow);
};
