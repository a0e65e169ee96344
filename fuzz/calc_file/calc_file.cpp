// A calculation file as the module reads it at start-up: the host's file name reduced to a
// plain name (the first text of the input), the file's bytes read as the key/value table
// (the rest) and, when they are a calculation file, its pages built on bare sheets. Pages
// saved and loaded twice come back the same.
#include "fuzz/FuzzTarget.h"
#include "glasscalc/UCalcFiles.h"
#include "glasscalc/UCalcSheetPages.h"
#include "glasscalc/ULocalSetup.h"

namespace {

bool SamePages(TSheetPages& a, TSheetPages& b) {
  if (a.PageCount() != b.PageCount() || a.SfullModChecked() != b.SfullModChecked()) return false;
  for (int i = 0; i < a.PageCount(); ++i) {
    const TAdvGridModel &x = a.Sheet(i), &y = b.Sheet(i);
    if (x.RowCount() != y.RowCount()) return false;
    for (int r = 0; r < x.RowCount(); ++r)
      for (int c = 0; c < 16; ++c)
        if (x.Cells(c, r) != y.Cells(c, r)) {
          std::fprintf(stderr, "page %d cell %d,%d: '%s' then '%s'\n", i, c, r, x.Cells(c, r).c_str(),
                       y.Cells(c, r).c_str());
          return false;
        }
  }
  return true;
}

// Writes the pages into a file and loads it into Into.
void Reload(TSheetPages& pages, TSheetPages& into) {
  TCalcFileTable file;
  file.WritePages(pages, TCalcFileDocument{});
  FUZZ_CHECK(file.ReadCalcTable(file.CalcTableBytes()) == cfsLoaded);
  file.ReadPages(into);
}

}  // namespace

GLAS_FUZZ_TARGET(calc_file) {
  static TLocalSetup setup;
  LocalSetup = &setup;
  TFuzzInput in(data, size);
  const AnsiString host = in.Text();
  const AnsiString plain = PlainCalcFileName(host);
  if (!plain.empty()) {
    // Only the last part of the host's name, and no separator in it.
    FUZZ_CHECK(host.size() >= plain.size() &&
               host.compare(host.size() - plain.size(), plain.size(), plain) == 0);
    FUZZ_CHECK(plain.find_first_of("\\/:") == AnsiString::npos);
    FUZZ_CHECK(SameText(plain.substr(plain.size() - 5), ".CALC"));
  }

  TCalcFileTable file;
  if (file.ReadCalcTable(in.Rest()) != cfsLoaded) {
    FUZZ_CHECK(file.KM->RecordCount() == 0);
    return 0;
  }
  TPlainPageOwner owner;
  TSheetPages pages(&owner);
  file.ReadPages(pages);
  FUZZ_CHECK(pages.PageCount() >= 1 && pages.PageCount() <= CalcMaxPages);
  // Many pages take long to build; a few show the round trip as well.
  if (pages.PageCount() > 8) return 0;

  // A page whose stored layout was refused loads as a new page, whose labels differ from a
  // reloaded one's: the first save and load makes every page a reloaded page, the second
  // must then give the same pages again.
  TSheetPages saved(&owner), again(&owner);
  Reload(pages, saved);
  Reload(saved, again);
  FUZZ_CHECK(SamePages(saved, again));
  return 0;
}
