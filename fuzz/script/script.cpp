// Price scripts of any text, with OrgPrice of any text under a decimal comma or point: the
// interpreter never crashes or raises, and no run goes beyond its step budget.
#include "platform/script/Script.h"

#include <cmath>

#include "fuzz/FuzzTarget.h"

namespace {

class TFuzzEdit : public TfsHostObject {
 public:
  AnsiString ClassName() const override { return "TI_CFloatEdit"; }
  Variant GetProperty(const AnsiString& name) override { return name == "VALUE" ? value_ : Variant(0); }
  void SetProperty(const AnsiString& name, const Variant& value) override {
    if (name == "VALUE") value_ = value;
  }

 private:
  Variant value_ = 1.5;
};

}  // namespace

GLAS_FUZZ_TARGET(script) {
  TFuzzInput in(data, size);
  const bool comma = in.Byte() & 1;
  const AnsiString orgPrice = in.Text();
  TFuzzEdit edit;
  TfsScript script;
  script.Settings.DecimalSeparator = comma ? ',' : '.';
  script.Settings.ThousandSeparator = comma ? '.' : ',';
  script.Lines = in.Rest();
  script.AddClass("TI_CFloatEdit", "TCustomEdit");
  script.AddObject("FloatEdit1", &edit);
  script.AddVariable("OrgPrice", "Variant", orgPrice);
  script.AddVariable("Result", "Variant", Null());
  const bool ok = script.Execute();
  FUZZ_CHECK(ok == (script.ErrorKind() == TfsErrorKind::None));
  FUZZ_CHECK(ok || !script.ErrorMsg().empty());
  FUZZ_CHECK(script.StepsUsed() <= TfsScript::kStepBudget + 1);
  // Reals that reach the host are finite: no INF or NAN text.
  const Variant result = script.GetVariable("Result");
  if (result.VType() == varDouble) FUZZ_CHECK(std::isfinite(result.AsDouble()));
  if (ok) VarToStr(result, script.Settings);
  return 0;
}
