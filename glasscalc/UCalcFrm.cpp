/*
 * Builds the grid that shows one calculation page and turns its events into cursor moves, row
 * changes, pricing runs and painted cells. The constructor creates the grid and hands its model to
 * the inherited page content; FormCreate then lays the page out. An edit passes through
 * ADVCCellValidate, which rewrites the typed text, and ADVCEditingDone, which prices the page
 * again. A click or F2 posts the article look-up as a message, and it ends in a pricing run when
 * an article was taken.
 */
#include "glasscalc/UCalcFrm.h"

#include <iterator>

#include "core/Ustrutils.h"
#include "glasscalc/ULocalSetup.h"
#include "platform/rtl/SysUtils.h"

TPickArticleIntoGrid PickArticleIntoGrid;

namespace {

constexpr TColor kSumColor = static_cast<TColor>(15387318);
// Visible column widths, column 0 (fixed) to 10.
constexpr int kColWidths[] = {100, 35, 40, 45, 40, 45, 45, 55, 62, 59, 68};
// Serves as minimum, maximum and actual width, so the left-aligned sheet keeps its size. The
// widths above add up to 594, which leaves 22 pixels; a wider column needs a larger value here.
constexpr int kSheetWidth = 616;

}  // namespace

// The content base is built before the grid exists, so it starts with a null model. Sheet gets the
// real one as soon as ADVC is created, and no method that touches Sheet may run before that.
TFCaclFrm::TFCaclFrm(TComponent* AOwner) : TForm(AOwner), TCalcPageContent(nullptr) {
  SetCaption("Glaser-Kalkulation");
  SetBorderStyle(bsNone);
  SetClientWidth(697);
  SetClientHeight(419);
  SetKeyPreview(true);

  ADVC = new TAdvStringGrid(this);
  ADVC->SetName("ADVC");
  ADVC->SetParent(this);
  Sheet = ADVC->Model();
  ADVC->SetColCount(calccol::Count);
  ADVC->SetRowCount(CalcInitialRowCount);
  ADVC->SetFixedCols(1);
  ADVC->SetFixedRows(0);
  ADVC->SetDefaultRowHeight(21);
  for (int c = 0; c < static_cast<int>(std::size(kColWidths)); ++c) ADVC->SetColWidths(c, kColWidths[c]);
  ADVC->Constraints()->SetMinWidth(kSheetWidth);
  ADVC->Constraints()->SetMaxWidth(kSheetWidth);
  ADVC->SetWidth(kSheetWidth);
  ADVC->SetAlign(alLeft);
  ADVC->SetFixedAsButtons(true);
  ADVC->SetBands(true);
  ADVC->SetBandPrimaryColor(clInfoBk);
  ADVC->SetBandSecondaryColor(clWindow);
  ADVC->SetBandPrimaryLength(1);
  ADVC->SetBandSecondaryLength(1);
  ADVC->SetBandPrint(false);
  ADVC->SetSelectionColor(kSumColor);
  ADVC->SetSelectionTextColor(clBlack);
  ADVC->SetActiveCellShow(true);
  ADVC->SetActiveCellColor(clGray);
  ADVC->ActiveCellFont()->SetStyle(TFontStyles{fsBold});
  ADVC->SetEnableHTML(true);
  ADVC->SetWordWrap(true);
  ADVC->SetShowHint(true);
  ADVC->SetHintShowLargeText(true);
  TGridOptions options = ADVC->Options();
  options.Include(goEditing);
  options.Include(goAlwaysShowEditor);
  options.Include(goTabs);  // Tab walks the cells as Enter does
  ADVC->SetOptions(options);
  ADVC->SetAdvanceOnEnter(true);
  ADVC->SetAdvanceDirection(adLeftRight);
  ADVC->SetCursorWalkEditor(true);
  ADVC->SetHomeEndColumns(true);
  ADVC->SetDefaultDrawing(false);
  ADVC->SetFloatFormat("%.2f");

  // Printing: the sheet as shown, time and sheet number top left, date top right, the
  // title (set before every print) in the middle, fixed cells on every sheet of paper.
  TPrintSettings* ps = ADVC->PrintSettings();
  ps->TimePosition = ppTopLeft;
  ps->PagePosition = ppTopLeft;
  ps->DatePosition = ppTopRight;
  ps->DateFormat = "dd/mm/yyyy";
  ps->TitlePosition = ppTopCenter;
  ps->Title = "Kexon Zuvize-Zude";
  ps->HeaderSize = 0;
  ps->FooterSize = 0;
  ps->Font.SetName("Tahoma");
  ps->Font.SetHeight(-11);
  ps->FixedFont.SetName("MS Sans Serif");
  ps->FixedFont.SetHeight(-11);
  ps->HeaderFont.SetName("Tahoma");
  ps->HeaderFont.SetHeight(-11);
  ps->HeaderFont.SetStyle(TFontStyles{fsItalic});
  ps->FooterFont.SetName("Tahoma");
  ps->FooterFont.SetHeight(-11);
  ps->Borders = pbSingle;
  ps->BorderStyle = psSolid;
  ps->Centered = true;
  ps->RepeatFixedRows = true;
  ps->RepeatFixedCols = true;
  ps->ColumnSpacing = 0;
  ps->RowSpacing = 0;
  ps->TitleSpacing = 0;
  ps->Orientation = poPortrait;
  ps->FitToPage = false;
  ps->JobName = "ZEPTA";
  ps->PagePrefix = "";
  ps->PageNumSep = "/";
  ps->UseDisplayFont = false;

  // The events do not agree on the order of their coordinates. Drawing, selecting, validating and
  // choosing the editor pass the column first; colour, print, border, alignment, hint, click and
  // edit permission pass the row first. Both are plain ints, so a swapped pair would still
  // compile.
  ADVC->OnDrawCell = [this](TObject* s, int c, int r, TRect rc, TGridDrawState st) {
    ADVCDrawCell(s, c, r, rc, st);
  };
  ADVC->OnKeyDown = [this](TObject* s, Word& k, TShiftState sh) { ADVCKeyDown(s, k, sh); };
  ADVC->OnKeyPress = [this](TObject* s, char& k) { ADVCKeyPress(s, k); };
  ADVC->OnKeyUp = [this](TObject* s, Word& k, TShiftState sh) { ADVCKeyUp(s, k, sh); };
  ADVC->OnSelectCell = [this](TObject* s, int c, int r, bool& can) { ADVCSelectCell(s, c, r, can); };
  ADVC->OnGetCellColor = [this](TObject* s, int r, int c, TGridDrawState st, TBrush* b, TFont* f) {
    ADVCGetCellColor(s, r, c, st, b, f);
  };
  ADVC->OnGetCellPrintColor = [this](TObject* s, int r, int c, TGridDrawState st, TBrush* b, TFont* f) {
    ADVCGetCellPrintColor(s, r, c, st, b, f);
  };
  ADVC->OnGetCellPrintText = [this](TObject* s, int r, int c, AnsiString& v) {
    ADVCGetCellPrintText(s, r, c, v);
  };
  ADVC->OnGetCellBorder = [this](TObject* s, int r, int c, TPen* p, TCellBorders& b) {
    ADVCGetCellBorder(s, r, c, p, b);
  };
  ADVC->OnGetAlignment = [this](TObject* s, int r, int c, TAlignment& h, TVAlignment& v) {
    ADVCGetAlignment(s, r, c, h, v);
  };
  ADVC->OnGridHint = [this](TObject* s, int r, int c, AnsiString& h) { ADVCGridHint(s, r, c, h); };
  ADVC->OnFitToPage = [this](TObject* s, bool& allow) { ADVCFitToPage(s, allow); };
  ADVC->OnClickCell = [this](TObject* s, int r, int c) { ADVCClickCell(s, r, c); };
  ADVC->OnCanEditCell = [this](TObject* s, int r, int c, bool& can) { ADVCCanEditCell(s, r, c, can); };
  ADVC->OnCellValidate = [this](TObject* s, int c, int r, AnsiString& v, bool& ok) {
    ADVCCellValidate(s, c, r, v, ok);
  };
  ADVC->OnGetEditorType = [this](TObject* s, int c, int r, TEditorType& e) { ADVCGetEditorType(s, c, r, e); };
  ADVC->OnEditingDone = [this](TObject* s) { ADVCEditingDone(s); };

  OnCreate = [this](TObject* s) { FormCreate(s); };
  OnShow = [this](TObject* s) { FormShow(s); };
}

void TFCaclFrm::FormCreate(TObject*) {
  // While Calc is null, the pricing at the end of BuildLayout returns at once, so the new page
  // shows its labels but no amounts.
  Calc = nullptr;
  Loading = false;
  BuildLayout();
}

void TFCaclFrm::FormShow(TObject*) {
  try {
    MoveTo(calccol::Text, 0);
  } catch (const std::exception&) {
    // A sheet that cannot take the cursor yet keeps its own.
  }
  // Keys reach the sheet without a click first: the focus in it, its editor open.
  if (!ADVC->CanFocus()) return;
  try {
    ADVC->SetFocus();
    ADVC->ShowEditor();
  } catch (const std::exception&) {
    // A dialog that cannot take the focus now (disabled, not shown) gets it by the next click.
  }
}

void TFCaclFrm::EndCellEdit() { ADVC->CommitEdit(); }

void TFCaclFrm::MoveTo(int ACol, int ARow) { ADVC->MoveToCell(ACol, ARow); }

// ---- Keys -------------------------------------------------------------------------------

void TFCaclFrm::ADVCKeyDown(TObject*, Word& Key, TShiftState Shift) {
  // Rows at the foot are counted from the end: rc - 5 is assembly, rc - 4 subtotal, rc - 3
  // discount, rc - 2 tax and rc - 1 total. In a sheet of 15 rows these are rows 10 to 14.
  const int rc = ADVC->RowCount();
  const int r = ADVC->Row(), c = ADVC->Col();
  auto moveTo = [&](int col, int row) {
    MoveTo(col, row);
    Key = 0;
  };
  switch (Key) {
    case VK_LEFT:
    case VK_RIGHT:
      // In these rows a sideways step has merged or locked cells beside it, so it leads to the
      // glass name instead. The second test adds only column 9 of the discount row, as the first
      // covers the columns up to 8 there already.
      if ((r >= rc - 4 && c <= 8) || (r == rc - 3 && c >= 6 && c <= 9) || r == 0) moveTo(calccol::Text, 0);
      break;
    case VK_DOWN:
      // Down from the assembly row jumps over the subtotal, which takes no input, to the discount.
      if (r == rc - 5 && (c == calccol::Price || c == calccol::Factor)) {
        moveTo(calccol::Factor, rc - 3);
      } else if (r == rc - 3 && c == calccol::Factor) {
        Key = 0;
      } else if ((r == rc - 2 && c == calccol::Factor) || (r == rc - 4 && c == calccol::Text)) {
        moveTo(calccol::Text, 0);
      }
      break;
    case VK_ADD: {
      const TCalcRowKind kind = RowKind(r);
      if (rc < CalcMaxRowCount && (kind == crkOtherArea || kind == crkArticle || kind == crkHolder)) {
        Key = 0;
        ADVC->HideEditor();
        InsertRangeRow(ADVC->Row());
      }
      break;
    }
    case VK_SUBTRACT:
      // Swallowed in every row, even where RemoveOrClearRow refuses, as it does for the glass name
      // and the four bottom rows.
      Key = 0;
      ADVC->HideEditor();
      RemoveOrClearRow(ADVC->Row());
      break;
    case VK_F2:
      // The zero stands for column 0, the one column WMLookupArticle accepts, so F2 acts like a
      // click on the row's label from whatever column the cursor is in.
      if (Shift.Empty()) PostMessageW(Handle(), WM_LOOKUPARTICLE, static_cast<WPARAM>(r), 0);
      break;
    default:
      break;
  }
}

void TFCaclFrm::ADVCKeyPress(TObject*, char& Key) {
  const int rc = ADVC->RowCount();
  if (Key == '\r') {
    if (ADVC->Row() == 0) {
      MoveTo(calccol::Text, 1);
      Key = 0;
    } else if (ADVC->Row() == rc - 2 && ADVC->Col() == calccol::Factor) {
      MoveTo(calccol::Text, 0);
      Key = 0;
    }
  } else if (Key == '+' || Key == '-') {
    // ADVCKeyDown acts on the keypad keys, but Windows sends their characters separately, and
    // these would land in the cell. The same signs from the main keyboard are dropped too, so no
    // negative value can be typed.
    Key = 0;
  }
}

void TFCaclFrm::ADVCKeyUp(TObject*, Word& Key, TShiftState) {
  // When Enter at the tax rate has led to row 0, its release sets the cursor on the name again.
  // Enter pressed in row 0 has already moved on to row 1 by then, so this does not pull it back.
  if (Key == VK_RETURN && ADVC->Row() == 0) MoveTo(calccol::Text, 0);
}

// ---- Editing ----------------------------------------------------------------------------

void TFCaclFrm::ADVCSelectCell(TObject*, int ACol, int ARow, bool& CanSelect) {
  CanSelect = IsEditableCell(ACol, ARow);
}

void TFCaclFrm::ADVCCanEditCell(TObject*, int ARow, int ACol, bool& CanEdit) {
  CanEdit = IsEditableCell(ACol, ARow);
}

void TFCaclFrm::ADVCGetEditorType(TObject*, int ACol, int ARow, TEditorType& AEditor) {
  const int rc = ADVC->RowCount();
  if (ACol == calccol::Factor && ARow == rc - 2) {
    if (!Calc) return;
    const Extended high = Calc->CPSTEUERHIGH(), low = Calc->CPSTEUERLOW();
    AEditor = edComboList;
    // The list is emptied first, or each opening would add the rates once more. Rates of 7 and 19
    // come out with 19 first and 7 written as 07 with two decimals; the blank third entry stands
    // for no tax.
    ADVC->ClearComboString();
    ADVC->AddComboString(FormatFloat("00.00", high > low ? high : low));
    ADVC->AddComboString(FormatFloat("00.00", high > low ? low : high));
    ADVC->AddComboString("");
  } else if (ACol == calccol::Factor && (ARow == rc - 3 || ARow == rc - 5)) {
    AEditor = edFloat;
  } else if (ACol == calccol::Text) {
    AEditor = edNormal;
  }
}

// The text is rewritten before the grid stores it, and the validity flag is left alone: an entry
// is put into shape, not refused. A width typed as 85 becomes 085, for example.
void TFCaclFrm::ADVCCellValidate(TObject*, int ACol, int ARow, AnsiString& Value, bool&) {
  if (Calc) Value = NormalizedValue(ACol, ARow, Value);
}

void TFCaclFrm::ADV1CellValidate(TObject* Sender, int ACol, int ARow, AnsiString& Value, bool& Valid) {
  ADVCCellValidate(Sender, ACol, ARow, Value, Valid);
}

void TFCaclFrm::ADVCEditingDone(TObject*) { Recalculate(); }

// ---- Look -------------------------------------------------------------------------------

void TFCaclFrm::ADVCGetCellColor(TObject*, int ARow, int ACol, TGridDrawState, TBrush* ABrush, TFont*) {
  // Even columns hold labels and take the form's colour. Column 10 is in the list too, but
  // ADVCDrawCell fills it with kSumColor itself.
  const bool labelColumn = ACol == 0 || ACol == 2 || ACol == 4 || ACol == 6 || ACol == 8 || ACol == 10;
  const bool totalLabels = ARow == ADVC->RowCount() - 1 && ACol >= 7 && ACol <= 9;
  if (labelColumn || totalLabels) ABrush->SetColor(Color());
}

void TFCaclFrm::ADVCGetCellPrintColor(TObject*, int, int ACol, TGridDrawState, TBrush*, TFont* AFont) {
  if (ACol == calccol::Sum && Calc && Calc->sc_nosummeprintChecked()) AFont->SetColor(clWhite);
}

void TFCaclFrm::ADVCGetCellPrintText(TObject*, int ARow, int ACol, AnsiString& Value) {
  // White alone would leave the amounts in the printer's data (and copyable from a PDF).
  if (ACol == calccol::Sum && Calc && Calc->sc_nosummeprintChecked()) {
    Value.clear();
    return;
  }
  bool warning = false;
  if (ACol == 0 && ARow >= ADVC->RowCount() - 2) Value = UnitText(ARow, warning);
}

AnsiString TFCaclFrm::UnitText(int ARow, bool& Warning) const {
  const int rc = ADVC->RowCount();
  const AnsiString text = ADVC->Cells(0, ARow);
  Warning = false;
  // The pricing leaves bare figures in column 0, the area in the tax row and the thickness in the
  // total row; the units are added only for display. \xB2 is the raised two of the Windows Latin
  // code page.
  if (ARow == rc - 2) return text + " m\xB2";
  if (ARow != rc - 1) return AnsiString();
  if (TextToFloatOrZero(text) > 0) return "Dicke " + text + " mm";
  Warning = true;
  return "Keine Glasdicke!";
}

void TFCaclFrm::ADVCGetCellBorder(TObject*, int ARow, int ACol, TPen* APen, TCellBorders& Borders) {
  if (ACol == calccol::Sum && ARow == ADVC->RowCount() - 1) {
    APen->SetColor(clRed);
    Borders = TCellBorders{cbLeft, cbTop, cbRight, cbBottom};
  }
}

void TFCaclFrm::ADVCGetAlignment(TObject*, int ARow, int ACol, TAlignment& HAlign, TVAlignment&) {
  if (ACol == 0 || ACol == 6 || ACol == 8 || (ARow == 1 && (ACol == 2 || ACol == 4))) HAlign = taRightJustify;
}

void TFCaclFrm::ADVCGridHint(TObject*, int ARow, int ACol, AnsiString& HintStr) {
  if (ARow != 1 || (ACol != calccol::Width && ACol != calccol::Height)) return;
  // Shows the size that was priced, not the one typed. With rounding to 3 cm in force, 1000 mm
  // gives 1020; a size of zero gives no hint.
  const Extended metres = ACol == calccol::Width ? EffectiveWidth : EffectiveHeight;
  HintStr = metres == 0 ? AnsiString() : FloatToStr(metres * 1000);
}

void TFCaclFrm::ADVCFitToPage(TObject*, bool&) {
  // The sheet's own proposal stands.
}

void TFCaclFrm::ADVCDrawCell(TObject*, int ACol, int ARow, TRect Rect, TGridDrawState) {
  TCanvas* cv = ADVC->Canvas();
  const int rc = ADVC->RowCount();
  TRect r = Rect;
  // Clipped to the cell: an amount too wide for it never runs over the labels beside it.
  auto rightAligned = [&](const AnsiString& text, int fromRight) {
    cv->TextRect(r, r.right - fromRight - cv->TextWidth(text), r.top + 3, text);
  };
  if (ACol == calccol::Sum) {
    cv->Brush()->SetColor(kSumColor);
    if (ARow == rc - 1) InflateRect(&r, -1, -1);
    // Assign copies the whole font, so colour, style and size must be set after it.
    cv->Font()->Assign(*ADVC->Font());
    cv->Font()->SetColor(ARow == rc - 3 ? clRed : clBlack);
    if (ARow == 0) {
      cv->Font()->SetStyle(TFontStyles{});
    } else if (ARow == rc - 4) {
      cv->Font()->SetStyle(TFontStyles{fsBold, fsUnderline});
    } else {
      cv->Font()->SetStyle(TFontStyles{fsBold});
    }
    cv->Font()->SetSize(10);
    cv->FillRect(r);
    cv->Brush()->SetStyle(bsClear);
    rightAligned(ADVC->Cells(ACol, ARow), 3);
    cv->Brush()->SetStyle(bsSolid);
  }
  InflateRect(&r, -1, -1);
  if (ACol != 0 || ARow < rc - 2) return;
  // Area and thickness: the sheet's own text replaced by the text with its unit.
  bool warning = false;
  const AnsiString shown = UnitText(ARow, warning);
  cv->Font()->Assign(*ADVC->Font());
  cv->Brush()->SetColor(warning ? clRed : Color());
  cv->FillRect(r);
  cv->Brush()->SetStyle(bsClear);
  rightAligned(shown, 5);
  cv->Brush()->SetStyle(bsSolid);
}

// ---- Article look-up --------------------------------------------------------------------

void TFCaclFrm::ADVCClickCell(TObject*, int ARow, int ACol) {
  ADVC->SetRow(ARow);
  PostMessageW(Handle(), WM_LOOKUPARTICLE, static_cast<WPARAM>(ARow), static_cast<LPARAM>(ACol));
}

void TFCaclFrm::WMLookupArticle(TMessage& Message) {
  const int row = static_cast<int>(Message.WParam);
  // The message was posted, so the sheet may have changed since, and the row is checked on
  // arrival. The assembly row, rc - 5, is the last that takes an article.
  if (!Calc || Message.LParam != 0 || row < 0 || row >= ADVC->RowCount() - 4) return;
  const TRect cell = ADVC->CellRect(0, row);
  const TPoint below = ADVC->ClientToScreen(TPoint{cell.left, cell.bottom});
  ADVC->Repaint();
  Application->ProcessMessages();
  // The page may have changed while the messages ran.
  if (!Calc || row >= ADVC->RowCount() - 4) return;
  // An editor left open over the row would write its old text over what the finder takes
  // into the row as soon as the cursor moves on.
  ADVC->HideEditor();
  // Must come before the finder, which reads the group to filter by from the row.
  PrepareLookupGroup(row);
  if (PickArticleIntoGrid && PickArticleIntoGrid(this, row, below)) Recalculate();
}

void TFCaclFrm::Dispatch(TMessage& Message) {
  if (Message.Msg == WM_LOOKUPARTICLE) {
    WMLookupArticle(Message);
    return;
  }
  TForm::Dispatch(Message);
}
