// Price-formula normalisation in its modes, then the evaluation of what it gives.
#include "core/UExpression.h"
#include "core/UParts.h"
#include "fuzz/FuzzTarget.h"

GLAS_FUZZ_TARGET(price_formula) {
  TFuzzInput in(data, size);
  const Integer mode = in.Byte() % 3;
  const Extended vk = static_cast<int8_t>(in.Byte()) * 1.25L;
  const Extended ek = static_cast<int8_t>(in.Byte()) * 0.5L;
  AnsiString result;
  NormalizePriceFormula(in.Rest(), mode, result, vk, ek);
  // The stored form normalises to itself.
  if (mode == pfStored) {
    AnsiString again;
    NormalizePriceFormula(result, mode, again, vk, ek);
    FUZZ_CHECK(again == result);
  }
  EvaluateExpressionEx(result);
  AnsiString decimal = NormalizeDecimalText(result);
  CleanGroupModeText(decimal, true);
  StripNumberPrefix(decimal);
  return 0;
}
