/*
 * Lays out the sheet of a calculation page and prices it, using the grid cells themselves as the
 * working store. A row's meaning follows from its position: fixed rows at the top and bottom, and
 * between them three adjoining ranges whose bounds move when rows are inserted or removed.
 * Recalculate reads the typed texts, writes the rounded line amounts and then builds subtotal,
 * discount, tax and total by reading those cells back, so its steps depend on their order. The
 * routines at the end supply percentages, 3 cm rounding and the thickness contained in the glass
 * name.
 */
#include "glasscalc/UCalcPricing.h"

#include <cmath>

#include "core/UParts.h"
#include "core/UQXCurrencySetup.h"
#include "core/UQXMoney.h"
#include "core/Ustrutils.h"
#include "glasscalc/ULocalSetup.h"
#include "platform/gridpack/AdvGridModel.h"
#include "platform/rtl/Math.h"
#include "platform/rtl/SysUtils.h"

namespace {

// Default article of a range (LocalSetup's numbering).
Integer DefaultArticleOf(TCalcRowKind Kind) {
  switch (Kind) {
    case crkOtherArea:
      return 7;
    case crkArticle:
      return 8;
    case crkHolder:
      return 9;
    default:
      return 0;
  }
}

}  // namespace

// ---- Layout -----------------------------------------------------------------------------

TCalcRowKind TCalcPageContent::RowKind(int ARow) const {
  const int rc = Sheet->RowCount();
  if (ARow < 0 || ARow >= rc) return crkNone;
  if (ARow == 0) return crkGlassName;
  if (ARow == 1) return crkGlassDimensions;
  if (ARow == 2) return crkEdge2B2H;
  if (ARow <= 4) return crkEdge1B;
  if (ARow <= 6) return crkEdge1H;
  // The five bottom rows are tested before the ranges and mapped by offset, so the kinds from
  // crkAssembly to crkTotal must be consecutive and in sheet order. With 15 rows, row 12 has
  // offset 2 and is the discount.
  if (ARow >= rc - 5) return static_cast<TCalcRowKind>(crkAssembly + (ARow - (rc - 5)));
  if (ARow >= fla_begin && ARow <= fla_end) return crkOtherArea;
  if (ARow >= sons_begin && ARow <= sons_end) return crkArticle;
  if (ARow >= halt_begin && ARow <= halt_end) return crkHolder;
  return crkNone;
}

// The text spans columns 1 to 5 and so covers the width and height columns. Row 1 stays unmerged
// because it needs those for its sizes.
void TCalcPageContent::MergeTextColumns(int R) { Sheet->MergeCells(calccol::Text, R, 5, 1); }

void TCalcPageContent::WriteRowLabels(int R, TCalcRowKind Kind, bool Fresh) {
  TAdvGridModel& g = *Sheet;
  auto line = [&](const char* label, const char* priceLabel, const char* factorLabel) {
    g.SetCells(0, R, label);
    g.SetCells(6, R, priceLabel);
    g.SetCells(8, R, factorLabel);
  };
  switch (Kind) {
    case crkGlassName:
      g.SetCells(0, R, "Glas:");
      g.SetCells(calccol::Sum, R, "Summen:");
      break;
    case crkGlassDimensions:
      line("Maße: Menge:", "Preis:", "Zuschlag %");
      g.SetCells(2, R, "Breite");
      g.SetCells(4, R, "Höhe:");
      break;
    case crkEdge2B2H:
      line("Bearbeitung:", "2B2H:", "Zuschlag %");
      break;
    case crkEdge1B:
      line("Bearbeitung:", "1B:", "Zuschlag %");
      break;
    case crkEdge1H:
      line("Bearbeitung:", "1H:", "Zuschlag %");
      break;
    case crkOtherArea:
      line(Fresh ? "sonst. Flächen:" : "sonst.Flächen:", "Preis:", "Zuschlag%:");
      break;
    case crkArticle:
      line("Artikel:", "Preis:", "Menge:");
      break;
    case crkHolder:
      line("Halterung:", "Preis:", "Anzahl/pro:");
      break;
    case crkAssembly:
      line("Montage:", "Preis:", "Menge:");
      break;
    // Columns 6 to 9 (or 8) are merged in the bottom rows: the label lands in column 6.
    case crkSubtotal:
      g.SetCells(9, R, "Zwischensumme:");
      break;
    case crkDiscount:
      g.SetCells(6, R, "Rabatt%:");
      break;
    case crkTax:
      g.SetCells(6, R, "Steuer%:");
      break;
    case crkTotal:
      g.SetCells(6, R, "Summe:");
      break;
    case crkNone:
      break;
  }
}

void TCalcPageContent::BuildLayout() {
  TAdvGridModel& g = *Sheet;
  g.SetColCount(calccol::Count);
  g.SetRowCount(CalcInitialRowCount);
  g.HideColumns(calccol::ARTN, calccol::ID);
  // Each range starts with one row, and the three must adjoin without a gap. They are set before
  // the labels are written, since RowKind reads them.
  fla_begin = fla_end = 7;
  sons_begin = sons_end = 8;
  halt_begin = halt_end = 9;
  ApplyFixedMerges();
  for (int r = 0; r < g.RowCount(); ++r) WriteRowLabels(r, RowKind(r), true);
  Recalculate();
}

void TCalcPageContent::ApplyFixedMerges() {
  TAdvGridModel& g = *Sheet;
  const int rc = g.RowCount();
  g.MergeCells(1, 0, 9, 1);
  for (int r = 2; r <= rc - 2; ++r) MergeTextColumns(r);
  // Joins the four bottom rows into one text block. The loop above has already merged three of
  // them one by one, so this has to come after it.
  g.MergeCells(1, rc - 4, 5, 4);
  g.MergeCells(6, rc - 4, 4, 1);
  // Three columns instead of four leave column 9 free for the percentage.
  g.MergeCells(6, rc - 3, 3, 1);
  g.MergeCells(6, rc - 2, 3, 1);
  g.MergeCells(6, rc - 1, 4, 1);
}

void TCalcPageContent::FillNewPage() {
  TAdvGridModel& g = *Sheet;
  if (Calc) {
    const Extended high = Calc->CPSTEUERHIGH(), low = Calc->CPSTEUERLOW();
    g.SetCells(calccol::Factor, g.RowCount() - 2, FormatFloat("00.00", high > low ? high : low));
  }
  if (!LocalSetup) return;
  // Row and article number are the same here, which holds only until the first row is inserted or
  // removed. No amounts are worked out; that is left to a later Recalculate.
  for (Integer n = FirstDefaultArticle; n <= LastDefaultArticle; ++n) PutDefaultArticle(n, n);
}

// The caller must have checked LocalSetup. BZK goes into two columns: the visible text, which the
// user may change, and a column of its own.
void TCalcPageContent::PutDefaultArticle(int R, Integer N) {
  TAdvGridModel& g = *Sheet;
  const TDefaultArticle& a = LocalSetup->DefaultArticle(N);
  g.SetCells(calccol::ARTN, R, a.ARTN);
  g.SetCells(calccol::MEM, R, a.MEM);
  g.SetCells(calccol::EINH, R, a.EINH);
  g.SetCells(calccol::BZK, R, a.BZK);
  g.SetCells(calccol::ID, R, a.ID);
  g.SetCells(calccol::Text, R, a.BZK);
  g.SetCells(calccol::Price, R, a.VKEU);
}

void TCalcPageContent::RestoreRangeRow(int R) {
  MergeTextColumns(R);
  WriteRowLabels(R, RowKind(R), false);
}

bool TCalcPageContent::IsEditableCell(int ACol, int ARow) const {
  if (ACol == 6 || ACol == 8 || ACol == calccol::Sum) return false;
  if (ARow == 1 && (ACol == 2 || ACol == 4)) return false;
  if (ACol == calccol::Text && ARow >= Sheet->RowCount() - 4) return false;
  return true;
}

// ---- Value rules ------------------------------------------------------------------------

Integer TCalcPageContent::RoundingKind() const { return Calc && Calc->DM() ? 0 : 1; }

// Formatted with the money format, then the 0.05 rule of single amounts applied to the
// text (which may then lose its trailing zeros).
AnsiString TCalcPageContent::RoundedText(Extended X) const {
  AnsiString text = FormatFloat(LocalSetup->MoneyFormat, X);
  RoundAmountTextBySettings(text, true, RoundingKind());
  return text;
}

// Parsing the rounded text and formatting it again restores the trailing zeros that the rounding
// may have dropped.
AnsiString TCalcPageContent::RoundedFormattedText(Extended X) const {
  return FormatFloat(LocalSetup->MoneyFormat, TextToFloatOrZero(RoundedText(X)));
}

AnsiString TCalcPageContent::NormalizedValue(int ACol, int ARow, const AnsiString& Text) const {
  if (!Calc || !LocalSetup) return Text;
  const Extended x = TextToFloatOrZero(Text);
  switch (ACol) {
    case calccol::Text:
      // The quantity is cut, not rounded: 2.9 becomes 2.
      return ARow == 1 ? FormatFloat("###", Int(x)) : Text;
    case calccol::Width:
    case calccol::Height:
      return ARow == 1 ? FormatFloat("000", x) : Text;
    case calccol::Price:
      return RoundedFormattedText(x);
    case calccol::Factor:
      return FormatFloat("##.0#", x);
    default:
      return Text;
  }
}

// ---- Rows -------------------------------------------------------------------------------

bool TCalcPageContent::InsertRangeRow(int R) {
  TAdvGridModel& g = *Sheet;
  if (g.RowCount() >= CalcMaxRowCount) return false;
  const TCalcRowKind kind = RowKind(R);
  if (kind != crkOtherArea && kind != crkArticle && kind != crkHolder) return false;
  g.InsertRows(R, 1);
  MergeTextColumns(R);
  // The bounds below the inserted row move with it. Starting from ranges at 7, 8 and 9, an insert
  // at 7 gives 7 to 8, 9 and 10.
  if (kind == crkOtherArea) ++fla_end, ++sons_begin;
  if (kind == crkOtherArea || kind == crkArticle) ++sons_end, ++halt_begin;
  ++halt_end;
  WriteRowLabels(R, kind, false);
  if (LocalSetup) PutDefaultArticle(R, DefaultArticleOf(kind));
  Recalculate();
  return true;
}

bool TCalcPageContent::RemoveOrClearRow(int R) {
  TAdvGridModel& g = *Sheet;
  const TCalcRowKind kind = RowKind(R);
  int* begin = nullptr;
  int* end = nullptr;
  switch (kind) {
    case crkOtherArea:
      begin = &fla_begin, end = &fla_end;
      break;
    case crkArticle:
      begin = &sons_begin, end = &sons_end;
      break;
    case crkHolder:
      begin = &halt_begin, end = &halt_end;
      break;
    default:
      break;
  }
  if (begin) {
    // The last row of a range is emptied, not removed, so the range keeps at least one row for
    // RowKind and later inserts. Removal shifts the bounds as InsertRangeRow does, in reverse.
    if (*end > *begin) {
      g.RemoveRows(R, 1);
      if (kind == crkOtherArea) --fla_end, --sons_begin;
      if (kind == crkOtherArea || kind == crkArticle) --sons_end, --halt_begin;
      --halt_end;
    } else {
      g.ClearRows(R, 1);
      RestoreRangeRow(R);
    }
  } else if ((R >= 1 && R <= 6) || kind == crkAssembly) {
    // These rows are fixed, so just their input is wiped. Labels stay, and in row 1 so do width
    // and height; the old amount is left to the pricing below.
    for (int c : {calccol::Text, calccol::Price, calccol::Factor}) g.SetCells(c, R, "");
    for (int c = calccol::ARTN; c <= calccol::ID; ++c) g.SetCells(c, R, "");
  } else {
    return false;
  }
  Recalculate();
  return true;
}

AnsiString GroupNameByIndex(Integer Slot) {
  if (!LocalSetup || !LocalSetup->PartsGroup) return "";
  // Slots count from 1, the list from 0. Slot 0, which is used when there is no setup, gives an
  // empty name.
  if (Slot < 1 || Slot > LocalSetup->PartsGroup->Count()) return "";
  return LocalSetup->PartsGroup->Items(Slot - 1)->Name;
}

AnsiString TCalcPageContent::PrepareLookupGroup(int R) {
  TAdvGridModel& g = *Sheet;
  TArticleGroupSlot slot = 0;
  switch (RowKind(R)) {
    case crkGlassName:
    case crkGlassDimensions:
      slot = LocalSetup ? LocalSetup->dcc_a_glas : 0;
      break;
    case crkEdge2B2H:
    case crkEdge1B:
    case crkEdge1H:
      slot = LocalSetup ? LocalSetup->dca_kante : 0;
      break;
    case crkArticle:
      slot = LocalSetup ? LocalSetup->dcc_a_sonst : 0;
      break;
    case crkOtherArea:
      slot = LocalSetup ? LocalSetup->dcc_a_flaeche : 0;
      break;
    case crkHolder:
      slot = LocalSetup ? LocalSetup->dcc_a_halterung : 0;
      break;
    default:
      slot = LocalSetup ? LocalSetup->dcc_a_work : 0;
      break;
  }
  const AnsiString group = GroupNameByIndex(slot);
  g.SetCells(calccol::Group, R, "");
  g.SetCells(calccol::Group, R, group);
  if (R <= 1) {
    g.SetCells(calccol::Group, 0, group);
    g.SetCells(calccol::Group, 1, group);
  }
  return group;
}

// ---- Pricing ----------------------------------------------------------------------------

void TCalcPageContent::Recalculate() {
  // Nothing is written while a page loads or settings are missing; the old amounts stay.
  if (!Calc || Loading || !LocalSetup) return;
  TAdvGridModel& g = *Sheet;
  const int rc = g.RowCount();
  const AnsiString& M = LocalSetup->MoneyFormat;
  auto num = [&](int c, int r) { return TextToFloatOrZero(g.Cells(c, r)); };

  // 1. Dimensions in metres, raised to multiples of 3 cm under the cm/3 option.
  const Extended N = num(calccol::Text, 1);
  Extended W = num(calccol::Width, 1) / 1000;
  Extended H = num(calccol::Height, 1) / 1000;
  if (Calc->SfullModChecked()) {
    W = RoundUpToThreeCm(W);
    H = RoundUpToThreeCm(H);
  }
  EffectiveWidth = W;
  EffectiveHeight = H;
  const Extended A = N * W * H;

  // 2. Glass: price per m² over the whole area plus the surcharge.
  const Extended base = num(calccol::Price, 1) * A;
  g.SetCells(calccol::Sum, 1,
             RoundedFormattedText(base + PercentOf(FloatToStr(base), g.Cells(calccol::Factor, 1))));

  // 3. Edges: price per metre with surcharge, over the edge length of every pane.
  auto edge = [&](int r, Extended length) {
    const Extended p = num(calccol::Price, r);
    // A price of 5 with 10 percent surcharge is 5.50 per metre; for the same two panes the full
    // circumference of 3 m gives 5.50 * 3 * 2 = 33.
    return (p + p * num(calccol::Factor, r) / 100) * length * N;
  };
  g.SetCells(calccol::Sum, 2, RoundedFormattedText(edge(2, (W + H) * 2)));
  for (int r = 3; r <= 4; ++r) g.SetCells(calccol::Sum, r, RoundedFormattedText(edge(r, W)));
  for (int r = 5; r <= 6; ++r) g.SetCells(calccol::Sum, r, RoundedFormattedText(edge(r, H)));

  // 4. to 7. The range rows and the assembly keep the text as the rounding left it.
  for (int r = fla_begin; r <= fla_end; ++r) {
    const Extended p = num(calccol::Price, r);
    g.SetCells(calccol::Sum, r, RoundedText((p * num(calccol::Factor, r) / 100) * A + p * A));
  }
  // The quantity in the article and holder rows is per pane, so it is multiplied by N. The
  // assembly below is not.
  for (int r = sons_begin; r <= sons_end; ++r)
    g.SetCells(calccol::Sum, r, RoundedText(num(calccol::Factor, r) * num(calccol::Price, r) * N));
  for (int r = halt_begin; r <= halt_end; ++r)
    g.SetCells(calccol::Sum, r, RoundedText(num(calccol::Factor, r) * num(calccol::Price, r) * N));
  const int assembly = rc - 5;
  g.SetCells(calccol::Sum, assembly,
             RoundedText(num(calccol::Price, assembly) * num(calccol::Factor, assembly)));

  // 8. Subtotal over every line row.
  Extended subtotal = 0;
  // The sum runs over the cell texts, that is over rounded amounts, so the subtotal equals what
  // the user can add up on the sheet. The lines must therefore have been written before.
  for (int r = 1; r <= assembly; ++r) subtotal += num(calccol::Sum, r);
  const int subtotalRow = rc - 4, discountRow = rc - 3, taxRow = rc - 2, totalRow = rc - 1;
  g.SetCells(calccol::Sum, subtotalRow, RoundedFormattedText(subtotal));

  // 9. and 10. Discount (always written as a reduction) and the net amount.
  const Extended discount = TextToFloatOrZero(
      RoundedText(num(calccol::Sum, subtotalRow) * num(calccol::Factor, discountRow) / 100));
  g.SetCells(calccol::Sum, discountRow, FormatFloat(M, -std::fabs(discount)));
  // The discount is stored negative, so it is added: 200 with 3 percent gives 200 + (-6) = 194.
  const Extended net = num(calccol::Sum, subtotalRow) + num(calccol::Sum, discountRow);

  // 11. and 12. Tax and total.
  g.SetCells(calccol::Sum, taxRow,
             RoundedFormattedText(PercentOf(FloatToStr(net), g.Cells(calccol::Factor, taxRow))));
  Extended total = num(calccol::Sum, taxRow) + net;
  RoundAmountBySettings(total, !Calc->DM());
  g.SetCells(calccol::Sum, totalRow, FormatFloat(AmountFormatLong2(), total));

  // 13. Summary text; the block of columns 1 to 5 starts at the subtotal row.
  AnsiString summary = LocalSetup->PH2;
  ReplaceTextAll(summary, "[F_BREIT]", FormatFloat("#####000 mm", W * 1000));
  ReplaceTextAll(summary, "[F_HOCH]", FormatFloat("####000 mm", H * 1000));
  ReplaceTextAll(summary, "[F_FLÄCHE]", FormatFloat("####0.00# m²", W * H));
  ReplaceTextAll(summary, "[F_GESAMTFLAECHE]", FormatFloat("####0.00# m²", A));
  ReplaceTextAll(summary, "[F_LAUFENDE_METER]", FormatFloat("####0.00# m", N * 2 * (W + H)));
  g.SetCells(calccol::Text, totalRow, summary);

  // 14. to 16. Area, thickness and weight (2.5 kg per m² and mm).
  g.SetCells(calccol::Label, taxRow, FormatFloat("####0.00#", A));
  const Extended thickness = ThicknessFromText(g.Cells(calccol::Text, 0));
  g.SetCells(calccol::Label, totalRow, FormatFloat("#.##", thickness));
  // 8 mm over 1 m² weigh 20 kg.
  g.SetCells(calccol::Label, discountRow, FormatFloat("#0.000", thickness * 2.5L * A) + " kg");
}

// ---- Routines ---------------------------------------------------------------------------

Extended PercentOf(const AnsiString& A, const AnsiString& B) {
  return TextToFloatOrZero(B) * TextToFloatOrZero(A) / 100;
}

Integer DigitSum(int64_t N) {
  Integer sum = 0;
  // Work on the negative side so that the smallest 64-bit value needs no negation.
  if (N > 0) N = -N;
  while (N != 0) {
    // In C++ the remainder takes the sign of the dividend, so the minus yields the digit: -102
    // gives 2, 0 and 1, in sum 3.
    sum += static_cast<Integer>(-(N % 10));
    N /= 10;
  }
  return sum;
}

Extended RoundUpToThreeCm(Extended X) {
  // A number is divisible by 3 exactly when its digit sum is, so the loop ends after two steps at
  // most. 1.00 m is 100 cm with digit sum 1, passes 101 and stops at 102, giving 1.02 m. The sign
  // is set aside and put back at the end.
  int64_t n = Round(X * 100);
  const bool negative = n < 0;
  if (negative) n = -n;
  while (DigitSum(n) % 3 != 0) ++n;
  const Extended result = static_cast<Extended>(n) / 100;
  return negative ? -result : result;
}

Extended ThicknessFromText(const AnsiString& Text) {
  // The added blank lets a name that ends in mm match the search.
  const AnsiString text = CollapseBlanks(Text) + " ";
  const size_t mm = text.find("mm ");
  if (mm == AnsiString::npos) return 0;
  AnsiString number;
  // Walks back from the unit. Blanks before the first digit are skipped, so 8mm and 8 mm read
  // alike; once a digit is found, the next blank ends the number. Float 8 mm gives 8.
  for (size_t i = mm; i-- > 0;) {
    const char c = text[i];
    if ((c >= '0' && c <= '9') || c == ',') {
      number.insert(number.begin(), c);
    } else if (c == ' ' && !number.empty()) {
      break;
    }
  }
  return std::fabs(TextToFloatOrZero(number));
}
