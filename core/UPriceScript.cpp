#include "core/UPriceScript.h"

#include "core/Ustrutils.h"
#include "platform/rtl/SysUtils.h"

TScriptSimulator ScriptSimulator;

namespace {

Variant StoredValue(const AnsiString& typeName, const Variant& value) {
  AnsiString type = LowerCase(typeName);
  if (type == "boolean") {
    if (value.IsNull()) return value;
    // A Boolean keeps its truth: its text ("True") reads as no integer.
    if (value.VType() == varBoolean) return value;
    return Variant(StrToIntDef(Trim(VarToStr(value)), 0) != 0);
  }
  if (type == "extended" || type == "double" || type == "tdate") {
    if (VarToStr(value).empty()) return Variant(int32_t(0));
  }
  return value;
}

}  // namespace

void TFillData::AddVariable(const AnsiString& Name, const AnsiString& TypeName, bool Force,
                            const Variant& Value) {
  if (Value.IsNull() && !Force) return;
  Variant stored = StoredValue(TypeName, Value);
  for (TVarData& v : Variables) {
    if (SameText(v.Name, Name)) {
      v.TypeName = TypeName;
      v.Value = stored;
      return;
    }
  }
  Variables.push_back({Name, TypeName, stored});
}

void TFillData::Clear() {
  Variables.clear();
  Objects.clear();
  Classes.clear();
}

TScript::TScript(const AnsiString& ScriptText, TFillData* FillData)
    : fillData_(FillData), fsScript_(std::make_unique<TfsScript>()) {
  fsScript_->Lines = ScriptText;
  fsScript_->SyntaxType = "PascalScript";
  // The script reads its numbers with the fill data's separators; the process keeps its own.
  fsScript_->Settings = FormatSettings;
  if (fillData_) {
    if (fillData_->DecimalSeparator) fsScript_->Settings.DecimalSeparator = fillData_->DecimalSeparator;
    if (fillData_->ThousandSeparator) fsScript_->Settings.ThousandSeparator = fillData_->ThousandSeparator;
    fillData_->ErrorText.clear();
  }
}

TScript::~TScript() = default;

bool TScript::Run() {
  if (fillData_) {
    for (const TClassData& c : fillData_->Classes) fsScript_->AddClass(c.ClassName, c.ParentName);
    for (const TVarData& v : fillData_->Variables) fsScript_->AddVariable(v.Name, v.TypeName, v.Value);
    for (const TObjData& o : fillData_->Objects) fsScript_->AddObject(o.Name, o.Object);
  }
  fsScript_->OnRunLine = nullptr;
  if (ScriptSimulator.Enabled && ScriptSimulator.OnLine) fsScript_->OnRunLine = ScriptSimulator.OnLine;
  bool ok = fsScript_->Compile() && fsScript_->Execute();
  AnsiString error;
  if (!ok) error = fsScript_->ErrorMsg() + "Code: " + fsScript_->Lines;
  if (fillData_) fillData_->ErrorText = error;
  if (ScriptSimulator.Enabled && ScriptSimulator.AfterRun)
    ScriptSimulator.AfterRun(error.substr(0, 50), ScriptSimulator.Tag);
  fsScript_->OnRunLine = nullptr;
  return ok;
}

bool EvaluateScript(const AnsiString& ScriptText, const std::vector<AnsiString>& Names, Variant& Result,
                    const std::vector<Variant>& Values, AnsiString& ErrorText) {
  Result = Null();
  ErrorText.clear();
  if (ScriptText.empty()) return true;
  TFillData fill;
  fill.DecimalSeparator = DecimalSeparator;
  fill.ThousandSeparator = ThousandSeparator;
  for (size_t i = 0; i < Names.size(); ++i)
    fill.AddVariable(Names[i], "Variant", false, i < Values.size() ? Values[i] : Variant(int32_t(0)));
  TScript script(ScriptText, &fill);
  script.Script().AddVariable("Result", "Variant", Null());
  bool ok = script.Run();
  ErrorText = fill.ErrorText;
  if (ok) {
    Result = script.Script().GetVariable("Result");
    if (Result.VType() == varEmpty) Result = Null();
  }
  return ok;
}

bool EvaluateScript(const AnsiString& ScriptText, const std::vector<AnsiString>& Names, Variant& Result,
                    const std::vector<Variant>& Values) {
  AnsiString error;
  return EvaluateScript(ScriptText, Names, Result, Values, error);
}
