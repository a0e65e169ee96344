/*
 * Builds pages on bare sheets; BuildLayout comes first because the later steps rely on its rows.
 */
#include "glasscalc/UCalcSheetPages.h"

TCalcPageContent* TSheetPages::AddPage() {
  if (PageCount() >= CalcMaxPages) return nullptr;
  pages_.push_back(std::make_unique<SheetPage>());
  TCalcPageContent& page = pages_.back()->content;
  page.BuildLayout();
  page.Calc = owner_;
  page.Recalculate();
  page.FillNewPage();
  return &page;
}
