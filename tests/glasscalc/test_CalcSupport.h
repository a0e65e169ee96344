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

#include <memory>
#include <utility>
#include <vector>

#include "core/UParts.h"
#include "glasscalc/UCalcPricing.h"
#include "glasscalc/ULocalSetup.h"
#include "platform/gridpack/AdvGridModel.h"

namespace calctest {

// The owner questions a page asks, answered from plain fields.
struct TestOwner : ICalcPageOwner {
  bool cm3 = false;
  bool dm = false;
  Extended high = 19;
  Extended low = 7;
  bool SfullModChecked() const override { return cm3; }
  bool DM() const override { return dm; }
  Extended CPSTEUERHIGH() const override { return high; }
  Extended CPSTEUERLOW() const override { return low; }
  TAdsTable* ArticleTable() override { return nullptr; }
};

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

}  // namespace calctest
