// Number modes for the page tests: euro mode (decimal comma) and Swiss mode (decimal
// point, 0.05 rounding, optionally with single amounts exempt). The previous settings come
// back when the object goes out of scope.
#pragma once

#include "core/UQXCurrencySetup.h"
#include "platform/rtl/SysUtils.h"

namespace calctest {

enum class Mode { Euro, Swiss, SwissExempt };

inline const char* ModeName(Mode m) {
  switch (m) {
    case Mode::Euro:
      return "euro";
    case Mode::Swiss:
      return "swiss";
    case Mode::SwissExempt:
      return "swiss-exempt";
  }
  return "?";
}

class ScopedMode {
 public:
  explicit ScopedMode(Mode m)
      : swiss_(SwissMode),
        exempt_(CurrencySetup.SingleAmountsExempt),
        alter_(CurrencySetup.AlterCurrency),
        decimal_(DecimalSeparator),
        thousand_(ThousandSeparator) {
    SwissMode = m != Mode::Euro;
    CurrencySetup.SingleAmountsExempt = m == Mode::SwissExempt;
    DecimalSeparator = SwissMode ? '.' : ',';
    ThousandSeparator = SwissMode ? '\'' : '.';
  }
  ~ScopedMode() {
    SwissMode = swiss_;
    CurrencySetup.SingleAmountsExempt = exempt_;
    CurrencySetup.AlterCurrency = alter_;
    DecimalSeparator = decimal_;
    ThousandSeparator = thousand_;
  }
  ScopedMode(const ScopedMode&) = delete;
  ScopedMode& operator=(const ScopedMode&) = delete;

 private:
  bool swiss_;
  bool exempt_;
  TQXAlterCurrencyInfo alter_;
  char decimal_;
  char thousand_;
};

}  // namespace calctest

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "core/UParts.h"
#include "core/UQXMoney.h"
#include "glasscalc/UCalcPricing.h"
#include "glasscalc/UCalcSheetPages.h"
#include "glasscalc/UCalcTakeOver.h"
#include "glasscalc/ULocalSetup.h"
#include "platform/gridpack/AdvGridModel.h"

namespace calctest {

// The owner questions a page asks, answered from plain fields.
using TestOwner = TPlainPageOwner;

// A settings object installed as the process's LocalSetup for the test's lifetime, with
// price groups "Alle", "Glas", "Kanten", "Sonstiges" and default articles that tell their
// number.
class ScopedLocalSetup {
 public:
  ScopedLocalSetup() : saved_(LocalSetup) {
    setup_.PartsGroup = &groups_;
    for (const char* name : {"Alle", "Glas", "Kanten", "Sonstiges"}) groups_.AddGroup()->Name = name;
    for (Integer n = FirstDefaultArticle; n <= LastDefaultArticle; ++n) {
      TDefaultArticle& a = setup_.DefaultArticle(n);
      const AnsiString k = std::to_string(n);
      a.ARTN = "A" + k;
      a.MEM = "Langtext " + k;
      a.EINH = "Stk";
      a.BZK = "Artikel " + k;
      a.ID = "10" + k;
      a.VKEU = k + "5";
    }
    LocalSetup = &setup_;
  }
  ~ScopedLocalSetup() { LocalSetup = saved_; }
  ScopedLocalSetup(const ScopedLocalSetup&) = delete;
  ScopedLocalSetup& operator=(const ScopedLocalSetup&) = delete;
  TLocalSetup& operator*() { return setup_; }
  TLocalSetup* operator->() { return &setup_; }

 private:
  TLocalSetup* saved_;
  TPartsGroup groups_;
  TLocalSetup setup_;
};

// A cell and its text.
struct CellText {
  int col;
  int row;  // negative: counted from the end (-1 is the last row)
  const char* text;
};

inline int RowOf(const TAdvGridModel& g, int row) { return row < 0 ? g.RowCount() + row : row; }

inline void Fill(TAdvGridModel& g, const std::vector<CellText>& cells) {
  for (const CellText& c : cells) g.SetCells(c.col, RowOf(g, c.row), c.text);
}

// The pages of the calculation file with the progress written down.
struct TestPages : TSheetPages {
  explicit TestPages(ICalcPageOwner* AOwner) : TSheetPages(AOwner) {}
  void CalcFileProgressStart(const AnsiString& Text, int Steps) override {
    progress.push_back(Text + " /" + std::to_string(Steps));
  }
  void CalcFileProgressText(const AnsiString& Text) override { progress.push_back(Text); }
  void CalcFileProgressStep() override { ++steps; }
  std::vector<AnsiString> progress;
  int steps = 0;
};

// Position rows in memory with the grid's rules for the row state.
class RowGrid : public IPositionRows, public IAmountColumnGrid {
 public:
  struct Row {
    AnsiString state, longText;
    std::map<AnsiString, AnsiString> fields;
  };
  RowGrid() : rows(2) {}  // the title row and one empty row, as a cleared grid has

  int RowCount() const override { return static_cast<int>(rows.size()); }
  void AppendRow() override { rows.emplace_back(); }
  void Clear() override { rows.assign(2, Row{}); }
  AnsiString FieldText(int R, const AnsiString& F) const override {
    auto it = rows.at(R).fields.find(F);
    return it == rows.at(R).fields.end() ? AnsiString() : it->second;
  }
  void SetFieldText(int R, const AnsiString& F, const AnsiString& T) override {
    EXPECT_NE(ColumnOf(F), -1) << F;  // a field the grid has
    rows.at(R).fields[F] = T;
  }
  AnsiString LongText(int R) const override { return rows.at(R).longText; }
  void SetLongText(int R, const AnsiString& T) override { rows.at(R).longText = T; }
  void SetRowType(int R, const AnsiString& T) override {
    AnsiString& s = rows.at(R).state;
    if (s.empty()) s = " ";
    if (T.empty())
      s[0] = ' ';
    else if (T.size() == 1)
      s[0] = T[0];
  }
  void SetRowFlagH(int R, bool V) override {
    AnsiString& s = rows.at(R).state;
    while (s.size() < 2) s += ' ';
    s[1] = V ? 'h' : ' ';
    if (V && s.size() >= 4 && s[3] == 'j') s[3] = ' ';
  }
  void SetRowState(int R, const AnsiString& S) override { rows.at(R).state = S; }
  AnsiString FieldEditMask(const AnsiString& F) const override {
    auto it = editMasks.find(F);
    return it == editMasks.end() ? AnsiString() : it->second;
  }

  int ColumnCount() const override { return static_cast<int>(std::size(kColumns)); }
  AnsiString ColumnFieldName(int C) const override { return kColumns[C]; }
  void SetColumnTitleFontColor(int, Integer) override {}
  void SetColumnDisplayMask(int, const AnsiString&) override {}
  void SetColumnNumericDigits(int, int) override {}
  void SetColumnEditMask(int C, const AnsiString& M) override { editMasks[kColumns[C]] = M; }

  static int ColumnOf(const AnsiString& F) {
    for (int c = 0; c < static_cast<int>(std::size(kColumns)); ++c)
      if (kColumns[c] == F) return c;
    return -1;
  }

  std::vector<Row> rows;
  std::map<AnsiString, AnsiString> editMasks;

 private:
  static constexpr const char* kColumns[] = {"Bezeichnung1", "Stueck", "Einheit",    "Einzelbetrag",
                                             "SummeBetrag",  "Steuer", "ID_Artikel", "Artikelnummer"};
};

}  // namespace calctest
