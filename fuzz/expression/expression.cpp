// The expression evaluator on arbitrary texts, with a decimal comma and a decimal point.
#include "core/UExpression.h"
#include "fuzz/FuzzTarget.h"
#include "platform/rtl/SysUtils.h"

GLAS_FUZZ_TARGET(expression) {
  TFuzzInput in(data, size);
  const char separator = in.Byte() & 1 ? '.' : ',';
  const AnsiString text = in.Rest();
  const char saved = DecimalSeparator;
  DecimalSeparator = separator;
  TExprResult r = EvaluateExpressionEx(text);
  DecimalSeparator = saved;
  FUZZ_CHECK(r.Error == exNone || (r.Position >= 1 && static_cast<size_t>(r.Position) <= text.size() + 1));
  return 0;
}
