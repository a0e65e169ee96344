// Calculation pages on bare sheets, without windows: what the demo data, the benchmarks and
// the tests hold pages in. Pages are added as the main dialog adds them (layout, owner,
// recalculation, tax cell and default articles).
#pragma once

#include <memory>
#include <vector>

#include "glasscalc/UCalcFiles.h"
#include "glasscalc/UCalcPricing.h"
#include "platform/gridpack/AdvGridModel.h"

// An owner of pages without a dialog: the answers are plain fields.
struct TPlainPageOwner : ICalcPageOwner {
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

class TSheetPages : public ICalcFilePages {
 public:
  explicit TSheetPages(ICalcPageOwner* AOwner) : owner_(AOwner) {}

  int PageCount() const override { return static_cast<int>(pages_.size()); }
  TCalcPageContent* Page(int Index) override { return &pages_.at(Index)->content; }
  void FreeAllPages() override { pages_.clear(); }
  TCalcPageContent* AddPage() override;
  bool SfullModChecked() const override { return SfullMod; }
  void SetSfullModChecked(bool Value) override { SfullMod = Value; }
  void CalcFileProgressStart(const AnsiString&, int) override {}
  void CalcFileProgressText(const AnsiString&) override {}
  void CalcFileProgressStep() override {}

  TAdvGridModel& Sheet(int Index) { return pages_.at(Index)->sheet; }
  bool SfullMod = false;

 private:
  struct SheetPage {
    SheetPage() : content(&sheet) {}
    TAdvGridModel sheet;
    TCalcPageContent content;
  };
  ICalcPageOwner* owner_;
  std::vector<std::unique_ptr<SheetPage>> pages_;
};
