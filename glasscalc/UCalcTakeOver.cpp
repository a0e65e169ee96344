/*
 * Turns priced calculation pages into position rows of the host document. AddTakeOverRows drives
 * the run: it checks the sums of all pages, writes each page's lines, discount and subtotal, and
 * ends with the further costs, which need the weight of all pages together. Amounts are read from
 * the sheet cells as they stand, so the pages must have been recalculated before. LocalSetup is
 * dereferenced throughout and must exist by then.
 */
#include "glasscalc/UCalcTakeOver.h"

#include <cmath>

#include "core/UCSVReader.h"
#include "core/UQXCurrencySetup.h"
#include "core/Ustrutils.h"
#include "glasscalc/UCalcFiles.h"
#include "glasscalc/UCalcPricing.h"
#include "glasscalc/ULocalSetup.h"
#include "platform/gridpack/AdvGridModel.h"
#include "platform/rtl/SysUtils.h"

namespace {

const char* const kPiece = "Stück";

// The rate is passed on as the cell's text, from the tax row second from the bottom.
AnsiString TaxOf(const TCalcPageContent& Page) {
  return Page.Sheet->Cells(calccol::Factor, Page.Sheet->RowCount() - 2);
}

// "Description: long text" of a row; empty when the row has no description.
AnsiString RowText(const TCalcPageContent& Page, int Row) {
  const AnsiString text = Page.Sheet->Cells(calccol::Text, Row);
  return text.empty() ? AnsiString() : text + ": " + Page.Sheet->Cells(calccol::MEM, Row);
}

// The texts of a range's rows that have one, a line each.
AnsiString RangeText(const TCalcPageContent& Page, int First, int Last) {
  // The line break goes in front of every text but the first, so skipped rows leave no blank
  // lines: texts A, none, B give A and B on two lines.
  AnsiString joined;
  for (int r = First; r <= Last; ++r) {
    const AnsiString text = RowText(Page, r);
    if (text.empty()) continue;
    if (!joined.empty()) joined += "\r\n";
    joined += text;
  }
  return joined;
}

int AppendedRow(IPositionRows& Grid) {
  Grid.AppendRow();
  return Grid.RowCount() - 1;
}

}  // namespace

void AddPositionRow(IPositionRows& Grid, TCalcPageContent& Page, int Row, int QuantityColumn) {
  const TAdvGridModel& g = *Page.Sheet;
  const Extended amount = TextToFloatOrZero(g.Cells(calccol::Sum, Row));
  if (amount == 0) return;
  // A document without positions arrives with one empty row; a row with only a long text
  // is the host's and is kept.
  int target;
  // A count of 2 means the title row and one more row.
  if (Grid.RowCount() == 2 && Grid.FieldText(1, "Bezeichnung1").empty() && Grid.LongText(1).empty())
    target = 1;
  else
    target = AppendedRow(Grid);
  // With us_zs set, the row is flagged hidden and its long text stays empty even if us_longtext is
  // on.
  const bool detailsHidden = LocalSetup->us_zs;
  Grid.SetLongText(target,
                   LocalSetup->us_longtext && !detailsHidden ? g.Cells(calccol::MEM, Row) : AnsiString());
  const AnsiString id = g.Cells(calccol::ID, Row);
  Grid.SetFieldText(target, "ID_Artikel", id);
  int32_t number;
  // The type "*" is set just for a numeric article ID; a row without one keeps its type.
  if (TryStrToInt(id, number)) Grid.SetRowType(target, "*");
  Grid.SetRowFlagH(target, detailsHidden);
  Grid.SetFieldText(target, "Artikelnummer", g.Cells(calccol::ARTN, Row));

  AnsiString quantity = "1";
  AnsiString unit = kPiece;
  if (QuantityColumn != NoQuantityColumn) {
    // The mask "###" rounds to whole numbers and yields an empty text for zero: 2.6 becomes "3",
    // 0.4 becomes "".
    quantity = FormatFloat("###", TextToFloatOrZero(g.Cells(QuantityColumn, Row)));
    unit = g.Cells(calccol::EINH, Row);
    if (unit.empty()) unit = kPiece;
    // A quantity that rounds to nothing is passed as one piece with the whole amount.
    if (quantity.empty()) {
      quantity = "1";
      unit = kPiece;
    }
  }
  Grid.SetFieldText(target, "Stueck", quantity);
  Grid.SetFieldText(target, "Einheit", unit);
  // In the glass row the text column holds the number of panes, so the name comes from row 0 and
  // the unit set above is overwritten.
  if (Row == 1) {
    Grid.SetFieldText(target, "Bezeichnung1", g.Cells(calccol::Text, 0));
    Grid.SetFieldText(target, "Einheit", kPiece);
  } else {
    Grid.SetFieldText(target, "Bezeichnung1", g.Cells(calccol::Text, Row));
  }
  // Dividing by the rounded quantity keeps quantity times price at the line amount: 90 for 2.6
  // pieces is passed as 3 at 30. The fallback to "1" above keeps a zero quantity from becoming the
  // divisor.
  Grid.SetFieldText(target, "Einzelbetrag",
                    FormatFloat(Grid.FieldEditMask("Einzelbetrag"), amount / TextToFloatOrZero(quantity)));
  Grid.SetFieldText(target, "Steuer", TaxOf(Page));
}

// Template is a copy, so the caller's text stays as it is. Area and glass description come from
// cells of the total row and row 1.
AnsiString PageLongText(TCalcPageContent& Page, AnsiString Template) {
  const TAdvGridModel& g = *Page.Sheet;
  const int rc = g.RowCount();
  const std::pair<const char*, AnsiString> placeholders[] = {
      {"[FLÄCHENANGABEN]", g.Cells(calccol::Text, rc - 1)},
      {"[GLASBESCHREIBUNG]", g.Cells(calccol::MEM, 1)},
      {"[SONSTIGEARTIKEL]", RangeText(Page, Page.sons_begin, Page.sons_end)},
      {"[SONSTIGEFLÄCHEN]", RangeText(Page, Page.fla_begin, Page.fla_end)},
      {"[2B/2H]", RowText(Page, 2)},
      {"[1B_OBEN]", RowText(Page, 3)},
      {"[1B_UNTEN]", RowText(Page, 4)},
      {"[1H_OBEN]", RowText(Page, 5)},
      {"[1H_UNTEN]", RowText(Page, 6)},
      {"[MONTAGE]", RowText(Page, rc - 5)},
      {"[HALTERUNG]", RangeText(Page, Page.halt_begin, Page.halt_end)},
  };
  for (const auto& [placeholder, text] : placeholders) ReplaceTextAll(Template, placeholder, text);
  return Template;
}

void AddPageRows(IPositionRows& Grid, TCalcPageContent& Page) {
  const TAdvGridModel& g = *Page.Sheet;
  const int rc = g.RowCount();
  // The last four rows are summary rows and stay out. On a fresh page of 15 rows this visits 1 to
  // 10: glass 1, edges and other area 2 to 7, article 8, holder 9, assembly 10.
  for (int i = 1; i <= rc - 5; ++i) {
    int quantityColumn;
    if (i == 1) {
      quantityColumn = 1;
    } else if (i >= 2 && i <= Page.fla_end) {
      quantityColumn = NoQuantityColumn;
    } else if ((i >= Page.sons_begin && i <= Page.halt_end) || i == rc - 5) {
      quantityColumn = calccol::Factor;
    } else {
      continue;
    }
    AddPositionRow(Grid, Page, i, quantityColumn);
  }

  const TLocalSetup& setup = *LocalSetup;
  const Extended discount = TextToFloatOrZero(g.Cells(calccol::Sum, rc - 3));
  if (discount != 0) {
    const int row = AppendedRow(Grid);
    Grid.SetLongText(row, "");
    Grid.SetRowFlagH(row, setup.us_zs);
    Grid.SetFieldText(row, "Bezeichnung1", "Rabatt");
    Grid.SetFieldText(row, "Einheit", " ");
    Grid.SetFieldText(row, "Stueck", "1");
    // The discount is written as a negative price whatever sign the cell has: 25 and -25 both give
    // -25.
    Grid.SetFieldText(row, "Einzelbetrag",
                      FormatFloat(Grid.FieldEditMask("Einzelbetrag"), -std::fabs(discount)));
    Grid.SetFieldText(row, "Steuer", TaxOf(Page));
  }

  // Hidden detail rows force a subtotal row; otherwise us_zsnot suppresses it.
  if (setup.us_zs || !setup.us_zsnot) {
    const int row = AppendedRow(Grid);
    Grid.SetRowState(row, "t");
    AnsiString caption = "Glas/Spiegel";
    if (setup.us_glasaszstext)
      caption = g.Cells(calccol::Text, 0);
    else if (!setup.dcc_zs_caption.empty())
      caption = setup.dcc_zs_caption;
    Grid.SetFieldText(row, "Bezeichnung1", caption);
    Grid.SetFieldText(row, "Stueck", g.Cells(calccol::Text, 1));
  }

  if (!Trim(setup.PH).empty()) Grid.SetLongText(Grid.RowCount() - 1, PageLongText(Page, setup.PH));
}

Extended PagesWeight(ICalcFilePages& Pages) {
  Extended weight = 0;
  for (int i = 0; i < Pages.PageCount(); ++i) {
    const TAdvGridModel& g = *Pages.Page(i)->Sheet;
    const int rc = g.RowCount();
    // Cells of 8 and 1.5 add 8 x 2.5 x 1.5 = 30.
    weight += TextToFloatOrZero(g.Cells(calccol::Label, rc - 1)) * 2.5L *
              TextToFloatOrZero(g.Cells(calccol::Label, rc - 2));
  }
  return weight;
}

void AddFurtherCostRows(IPositionRows& Grid, Extended Weight, const AnsiString& Tax) {
  // Written as a negation so that a NaN weight is turned away too.
  if (!(Weight > 0)) return;
  TStringStream costs(LocalSetup->FEE);
  TCSVReader reader(&costs, ',');
  while (reader.ReadRow()) {
    const int row = AppendedRow(Grid);
    Grid.SetFieldText(row, "Bezeichnung1", reader.Fields(0));
    Grid.SetFieldText(row, "Stueck", "1");
    Grid.SetFieldText(row, "Steuer", Tax);
    // A factor of 0.5 at a weight of 30 gives a price of 15.
    Grid.SetFieldText(row, "Einzelbetrag",
                      FormatFloat(AmountFormatLong2(), TextToFloatOrZero(reader.Fields(1)) * Weight));
  }
}

namespace {

// The host keeps amounts as a fixed-point number of 64 bits with four decimals.
constexpr long double kHostAmountLimit = 922337203685477.0L;

// A blank cell passes, as unpriced lines are normal. The limit is the whole part of the largest
// 64-bit value divided by 10000.
bool TakeableAmount(const AnsiString& Text) {
  if (Trim(Text).empty()) return true;
  long double value = 0;
  return TextToFloat(Trim(Text), value) && std::isfinite(value) && std::fabs(value) < kHostAmountLimit;
}

}  // namespace

int FirstUntakeablePage(ICalcFilePages& Pages) {
  for (int i = 0; i < Pages.PageCount(); ++i) {
    const TAdvGridModel& g = *Pages.Page(i)->Sheet;
    // The summary rows are checked as well, so a page fails when its lines fit but their total
    // does not.
    for (int r = 1; r < g.RowCount(); ++r)
      if (!TakeableAmount(g.Cells(calccol::Sum, r))) return i;
  }
  return -1;
}

AnsiString UntakeablePageMessage(int Page) {
  // The page number is shown 1-based. The literal is split after \xFC because the following "b" is
  // a hex digit and would be read as part of the escape.
  return "Seite " + IntToStr(Page + 1) +
         ": Die Betr\xE4ge sind zu gro\xDF oder keine Zahlen. Die Kalkulation kann so nicht \xFC"
         "bernommen werden.";
}

void AddTakeOverRows(IPositionRows& Grid, ICalcFilePages& Pages) {
  // Checking before the first write means a refused page leaves the grid unchanged.
  if (const int bad = FirstUntakeablePage(Pages); bad >= 0) throw Exception(UntakeablePageMessage(bad));
  AnsiString tax;
  for (int i = 0; i < Pages.PageCount(); ++i) {
    AddPageRows(Grid, *Pages.Page(i));
    tax = TaxOf(*Pages.Page(i));
  }
  // Without pages the weight is 0 and no cost row is added, so the empty tax text is not used.
  AddFurtherCostRows(Grid, PagesWeight(Pages), tax);
}
