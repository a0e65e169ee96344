// Additional info lines from a blob, a component stream or CSV text: loading never raises,
// leaves the lines sorted by ORG_ID, and a second load of the same blob into a list that
// already holds lines gives the same lines.
#include "core/ULinked.h"
#include "fuzz/FuzzTarget.h"

namespace {

bool SameLines(const TAddInfoLines& a, const TAddInfoLines& b) {
  if (a.Count() != b.Count() || a.Info1 != b.Info1 || a.Info2 != b.Info2 || a.Flag != b.Flag) return false;
  for (int i = 0; i < a.Count(); ++i) {
    TAddInfoLine *x = a.Items(i), *y = b.Items(i);
    if (x->ORG_ID != y->ORG_ID || x->Forcedelete != y->Forcedelete || x->ExtraText != y->ExtraText)
      return false;
    for (int n = 1; n <= 8; ++n)
      if (x->Text(n) != y->Text(n)) return false;
  }
  return true;
}

}  // namespace

GLAS_FUZZ_TARGET(add_info_lines) {
  TMemoryStream blob;
  if (size > 0) blob.WriteBuffer(data, static_cast<Integer>(size));
  TAddInfoLines lines;
  lines.LoadFromBlob(&blob);
  for (int i = 1; i < lines.Count(); ++i) FUZZ_CHECK(lines.Items(i - 1)->ORG_ID <= lines.Items(i)->ORG_ID);

  TAddInfoLines again;
  auto* stale = static_cast<TAddInfoLine*>(again.Add());
  stale->ORG_ID = 99;
  stale->_1 = "old";
  again.Info1 = "old";
  again.Flag = 3;
  again.LoadFromBlob(&blob);
  FUZZ_CHECK(SameLines(lines, again));
  return 0;
}
