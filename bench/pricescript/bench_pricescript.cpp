// Script benchmark: a script that adds in an endless loop until its step budget ends it,
// against the floor of a C++ loop doing as many Variant additions with the same settings,
// measured in the same run, best of several rounds taken in turns. Also prints what one
// compile and run of a one-line price script costs, and EvaluateScript of that script against
// the expression evaluator on the same arithmetic.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "core/UExpression.h"
#include "core/UPriceScript.h"
#include "platform/script/Script.h"

namespace {

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
  TFormatSettings settings;

  // Each turn of the loop is a loop test and an assignment: two steps, one addition.
  TfsScript budget;
  budget.Settings = settings;
  budget.Lines = "var x: Variant; begin while true do x := x + 1.5; end.";
  if (!budget.Compile()) {
    std::printf("compile: %s\n", budget.ErrorMsg().c_str());
    return 1;
  }
  const int additions = TfsScript::kStepBudget / 2;

  // The expression evaluator reads numbers with the process's decimal separator.
  const AnsiString expression = AnsiString("100*1") + DecimalSeparator + "1";
  const AnsiString priceScript = "begin Result := OrgPrice * 1.1; end.";
  const Variant orgPrice("100");
  Extended expressionValue = 0;  // summed so that the evaluations are not left out
  int sums = 0;

  constexpr int kPriceRuns = 200;
  double scriptMs = 1e9, floorMs = 1e9, priceUs = 1e9, evaluateUs = 1e9, expressionUs = 1e9;
  Variant sink;
  for (int r = 0; r < rounds; ++r) {
    auto start = Clock::now();
    const bool ok = budget.Execute();
    scriptMs = std::min(scriptMs, Since(start));
    if (ok || budget.ErrorKind() != TfsErrorKind::Limit) {
      std::printf("the budget run did not end at its budget: %s\n", budget.ErrorMsg().c_str());
      return 1;
    }

    start = Clock::now();
    Variant x;
    const Variant step(1.5);
    for (int i = 0; i < additions; ++i) x = VarBinaryOp(x, step, TVarOp::Add, settings);
    floorMs = std::min(floorMs, Since(start));
    sink = x;

    start = Clock::now();
    for (int i = 0; i < kPriceRuns; ++i) {
      TfsScript price;
      price.Settings = settings;
      price.Lines = "begin Result := OrgPrice * 1.1; end.";
      price.AddVariable("OrgPrice", "Variant", "100");
      price.AddVariable("Result", "Variant", Null());
      if (!price.Execute()) return 1;
      sink = price.GetVariable("Result");
    }
    priceUs = std::min(priceUs, Since(start) * 1000 / kPriceRuns);

    start = Clock::now();
    for (int i = 0; i < kPriceRuns; ++i) {
      Variant result;
      if (!EvaluateScript(priceScript, {"OrgPrice"}, result, {orgPrice})) return 1;
      sink = result;
    }
    evaluateUs = std::min(evaluateUs, Since(start) * 1000 / kPriceRuns);

    start = Clock::now();
    for (int i = 0; i < kPriceRuns; ++i) expressionValue += EvaluateExpression(expression);
    sums += kPriceRuns;
    expressionUs = std::min(expressionUs, Since(start) * 1000 / kPriceRuns);
  }
  if (VarToStr(sink, settings) != "110" ||
      std::fabs(static_cast<double>(expressionValue) / sums - 110) > 1e-9) {
    std::printf("EvaluateScript gave %s\n", VarToStr(sink, settings).c_str());
    return 1;
  }
  std::printf("price script result %s; %d additions in the budget run\n", VarToStr(sink, settings).c_str(),
              additions);
  std::printf("%-44s %9.3f ms   floor %8.3f ms   ratio %6.1f\n", "script run to its budget", scriptMs,
              floorMs, scriptMs / floorMs);
  std::printf("%-44s %9.1f us\n", "one compile and run of a price script", priceUs);
  std::printf("%-44s %9.2f us   floor %8.2f us   ratio %6.1f\n", "EvaluateScript against EvaluateExpression",
              evaluateUs, expressionUs, evaluateUs / expressionUs);
  return 0;
}
