// The rows a take-over hands to the host document: every priced line of every page as a
// position row, a discount row and a subtotal row with its long text per page, and one row
// per further cost charged by the weight of the glass. The rows go into the preview grid
// of the host's positions through IPositionRows; the settings come from LocalSetup.
#pragma once

#include "platform/rtl/System.h"

class TCalcPageContent;
class ICalcFilePages;

// The position rows of the host document as the take-over writes them: the main dialog
// hands its preview grid over through this interface. Rows are counted with the title
// row 0; fields are addressed by their field names ("Bezeichnung1", "Stueck", "Einheit",
// "Einzelbetrag", "Steuer", "ID_Artikel", "Artikelnummer").
class IPositionRows {
 public:
  virtual ~IPositionRows() = default;
  virtual int RowCount() const = 0;
  // A new empty row at the end.
  virtual void AppendRow() = 0;
  // Every row removed: the title row and one empty row remain, as in a new document.
  virtual void Clear() = 0;
  virtual AnsiString FieldText(int Row, const AnsiString& FieldName) const = 0;
  virtual void SetFieldText(int Row, const AnsiString& FieldName, const AnsiString& Text) = 0;
  // The row's long text (its second line).
  virtual AnsiString LongText(int Row) const = 0;
  virtual void SetLongText(int Row, const AnsiString& Text) = 0;
  // The row state: its first character (the type), the hidden flag 'h' at position 2, or
  // the whole state text.
  virtual void SetRowType(int Row, const AnsiString& TypeText) = 0;
  virtual void SetRowFlagH(int Row, bool Value) = 0;
  virtual void SetRowState(int Row, const AnsiString& State) = 0;
  // The edit mask of a column (the amount columns get theirs from the number mode).
  virtual AnsiString FieldEditMask(const AnsiString& FieldName) const = 0;
};

// Quantity columns of AddPositionRow.
constexpr int NoQuantityColumn = -1;

// One line of the page (row Row of its sheet) as a position row; nothing for a line whose
// amount is 0. QuantityColumn is 1 (the glass row's number of panes), 9 (articles,
// holders, assembly) or NoQuantityColumn (one piece: edges, other areas). The one empty
// row of an otherwise empty document is filled instead of adding a row.
void AddPositionRow(IPositionRows& Grid, TCalcPageContent& Page, int Row, int QuantityColumn);
// A page's lines, its discount row and its subtotal row with the long text of the
// template LocalSetup->PH.
void AddPageRows(IPositionRows& Grid, TCalcPageContent& Page);
// The template with its placeholders replaced by the page's texts.
AnsiString PageLongText(TCalcPageContent& Page, AnsiString Template);
// The weight of the glass of all pages in kg: thickness x 2.5 x area of each page.
Extended PagesWeight(ICalcFilePages& Pages);
// One row per further cost of LocalSetup->FEE (text, factor per kg) at Weight, with the
// tax rate Tax; none when the weight is not above 0.
void AddFurtherCostRows(IPositionRows& Grid, Extended Weight, const AnsiString& Tax);
// The rows of the whole take-over: every page's rows, then the further costs at the tax
// rate of the last page. A page that cannot be taken over (below) raises its message
// before any row is written.
void AddTakeOverRows(IPositionRows& Grid, ICalcFilePages& Pages);

// The first page (0-based) whose amounts the host cannot take: a sum that is no number, not
// finite, or beyond what the host's amounts hold; -1 when every page can be taken over.
int FirstUntakeablePage(ICalcFilePages& Pages);
// What the user is told about that page.
AnsiString UntakeablePageMessage(int Page);
