// The content of a calculation page kept apart from its window: the sheet's layout, the
// three row ranges that grow and shrink, the value rules of the cells and the pricing that
// turns the inputs into line amounts, subtotal, discount, tax and total. The page form
// (TFCaclFrm) shows it in its sheet; tests and the benchmark drive it on the sheet's model
// alone.
#pragma once

#include <cstdint>

#include "platform/rtl/System.h"

class TAdvGridModel;
class TAdsTable;
class TCalcFileTable;
struct TCalcFileDocument;

// What a page reads from the main dialog that owns it. The main dialog implements it; until
// then any owner that answers these questions can hold pages.
class ICalcPageOwner {
 public:
  virtual ~ICalcPageOwner() = default;
  // The option "Maße cm/3 [F6] ": widths and heights raised to multiples of 3 cm.
  virtual bool SfullModChecked() const = 0;
  // The document is kept in the alternative currency (document key "DM").
  virtual bool DM() const = 0;
  // The document's two tax rates in percent ("CPSTEUERHIGH", "CPSTEUERLOW").
  virtual Extended CPSTEUERHIGH() const = 0;
  virtual Extended CPSTEUERLOW() const = 0;
  // The article table the look-up searches.
  virtual TAdsTable* ArticleTable() = 0;
  // The option "Keine Preise drucken [F8]": printed pages leave the amounts out.
  virtual bool sc_nosummeprintChecked() const { return false; }
};

enum TCalcRowKind {
  crkGlassName,        // row 0
  crkGlassDimensions,  // row 1
  crkEdge2B2H,         // row 2
  crkEdge1B,           // rows 3 and 4
  crkEdge1H,           // rows 5 and 6
  crkOtherArea,        // fla_begin .. fla_end
  crkArticle,          // sons_begin .. sons_end
  crkHolder,           // halt_begin .. halt_end
  crkAssembly,         // RowCount - 5
  crkSubtotal,         // RowCount - 4
  crkDiscount,         // RowCount - 3
  crkTax,              // RowCount - 2
  crkTotal,            // RowCount - 1
  crkNone              // a row outside every range of an inconsistent page
};

// Sheet columns of the page.
namespace calccol {
constexpr int Label = 0;
constexpr int Text = 1;
constexpr int Width = 3;
constexpr int Height = 5;
constexpr int Price = 7;
constexpr int Factor = 9;  // surcharge % or quantity
constexpr int Sum = 10;
// Hidden: the article behind a row.
constexpr int ARTN = 11;
constexpr int MEM = 12;
constexpr int EINH = 13;
constexpr int BZK = 14;
constexpr int ID = 15;
constexpr int Group = 16;  // group of the look-up; never saved
constexpr int Count = 16;  // ColCount; column 16 lies beyond it
}  // namespace calccol

constexpr int CalcInitialRowCount = 15;
// "+" adds rows only below this count.
constexpr int CalcMaxRowCount = 100;

class TCalcPageContent {
 public:
  explicit TCalcPageContent(TAdvGridModel* ASheet) : Sheet(ASheet) {}
  virtual ~TCalcPageContent() = default;

  // Sizes, hidden columns, merges, labels and ranges of a fresh page, then Recalculate.
  void BuildLayout();
  // Prices the page; nothing while Calc is nil or the page is Loading.
  void Recalculate();

  TCalcRowKind RowKind(int ARow) const;
  // False for columns 6, 8 and 10, the labels of row 1 and column 1 from RowCount - 4 on.
  bool IsEditableCell(int ACol, int ARow) const;
  // The text a cell keeps when the editor leaves it with Text (the numbers re-formatted).
  AnsiString NormalizedValue(int ACol, int ARow, const AnsiString& Text) const;

  // The range row insertion of "+" at row R: false when R lies in no range or the page is
  // full, else the row is inserted, labelled, given the range's default article and the
  // page recalculated.
  bool InsertRangeRow(int R);
  // "-" at row R: removes a range row, empties the only row of a range or the input cells
  // of a glass, edge or assembly row; false (nothing changed) for any other row.
  bool RemoveOrClearRow(int R);
  // Writes the labels of a range row again and merges its columns 1 to 5.
  void RestoreRangeRow(int R);

  // The article group a look-up from row R is filtered by (empty: no filter), and writes
  // it into column 16 of the row (of rows 0 and 1 for the glass).
  AnsiString PrepareLookupGroup(int R);

  // What a new page gets besides its layout: the tax cell (the higher of the document's
  // two rates) and the default articles 2 to 10 in rows 2 to 10.
  void FillNewPage();
  // The page's records of the calculation file, their keys ending in Suffix.
  void WriteCalcRecords(TCalcFileTable& File, const AnsiString& Suffix, const TCalcFileDocument& Document);
  // Fills the page from the calculation file's records with Suffix: row count, cells,
  // range bounds, merges and labels, the tax cell at the document's higher rate. False,
  // and the page untouched, when the stored row count or range bounds break the layout.
  // A page stored with more than CalcMaxRowCount rows is cut to that many: the surplus
  // rows go from the ends of the holder, article and other-area ranges in that order,
  // each range keeping at least one row; their number goes to CutRows (0 when none).
  // A page that cannot lose enough range rows stays untouched.
  bool ReadCalcRecords(TCalcFileTable& File, const AnsiString& Suffix, int* CutRows = nullptr);
  // Switches the sheet's multi-line cell mode (a view's concern; the bare content has
  // none).
  virtual void SetSheetMultiLine(bool) {}

  TAdvGridModel* Sheet;
  ICalcPageOwner* Calc = nullptr;
  int fla_begin = 7, fla_end = 7;
  int sons_begin = 8, sons_end = 8;
  int halt_begin = 9, halt_end = 9;
  bool Loading = false;
  Extended EffectiveWidth = 0;
  Extended EffectiveHeight = 0;

 private:
  void WriteRowLabels(int R, TCalcRowKind Kind, bool Fresh);
  void MergeTextColumns(int R);
  // The merges every page has for its RowCount: the glass name, the text columns of rows
  // 2 to RowCount - 2, the summary block and the labels of the last four rows.
  void ApplyFixedMerges();
  // Default article N of LocalSetup into row R: its fields into columns 11 to 15, its
  // short name into column 1, its price into column 7.
  void PutDefaultArticle(int R, Integer N);
  AnsiString RoundedText(Extended X) const;
  AnsiString RoundedFormattedText(Extended X) const;
  Integer RoundingKind() const;
};

// The name of the group at 1-based position Slot of LocalSetup->PartsGroup; empty for 0,
// a negative slot or one beyond the list.
AnsiString GroupNameByIndex(Integer Slot);

// TextToFloatOrZero(B) x TextToFloatOrZero(A) / 100.
Extended PercentOf(const AnsiString& A, const AnsiString& B);
// Sum of the decimal digits of N; the sign is ignored.
Integer DigitSum(int64_t N);
// X metres rounded to whole centimetres (halves to even), then raised to the next length
// whose centimetre count has a digit sum divisible by 3. A negative X is treated as its
// absolute value and keeps its sign.
Extended RoundUpToThreeCm(Extended X);
// Glass thickness in mm taken from a description: the number in front of the first
// "mm " (digits and commas; blanks between number and "mm" are skipped, other characters
// are skipped without ending the number). 0 when there is none.
Extended ThicknessFromText(const AnsiString& Text);
