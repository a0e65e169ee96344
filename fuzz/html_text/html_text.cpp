// The small HTML of labels and sheet cells: read into runs, reduced to plain text, and
// its colour and entity readers on the text as a whole.
#include "fuzz/FuzzTarget.h"
#include "platform/gridpack/HtmlText.h"

GLAS_FUZZ_TARGET(html_text) {
  const AnsiString html(reinterpret_cast<const char*>(data), size);
  const std::vector<THtmlRun> runs = ParseHtml(html);
  for (const THtmlRun& run : runs) FUZZ_CHECK(!run.Break || run.Text.empty());
  HtmlToPlainText(html);
  IsHtmlText(html);
  int32_t color = 0;
  HtmlColorToBgr(html, color);
  char c = 0;
  DecodeHtmlEntity(html, c);
  return 0;
}
