/*
 * Runs script text against variables supplied by the caller and keeps a limited number of parsed
 * interpreters for reuse. Run takes a matching interpreter out of that store or builds a new one,
 * hands it the values, executes it and writes the outcome to the fill data. The interpreter then
 * stays with its TScript so that results can be read, and goes back to the store on the next Run
 * or in the destructor. EvaluateScript wraps this sequence for scripts that answer through one
 * variable.
 */
#include "core/UPriceScript.h"

#include <utility>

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
  // Null has an empty text too, so a forced Null of these types becomes 0, whereas a forced Null
  // "boolean" stays Null.
  if (type == "extended" || type == "double" || type == "tdate") {
    if (VarToStr(value).empty()) return Variant(int32_t(0));
  }
  return value;
}

// Parsed scripts, so that a cell drawn again does not parse its script again. Values are
// never kept: every run starts from the variables handed in.
struct TParsedScript {
  std::vector<std::pair<AnsiString, AnsiString>> names;  // variables: name and type
  std::unique_ptr<TfsScript> script;
};
constexpr size_t kParsedScripts = 32;
// Each thread has its own list, so no lock is needed and an interpreter is reused just on the
// thread that kept it.
thread_local std::vector<TParsedScript> parsedScripts;

// Order and letter case count here: the same variables in another order are a miss and cost a new
// parse. Values are not compared, as Run sets them again.
bool SameNames(const std::vector<std::pair<AnsiString, AnsiString>>& a, const std::vector<TVarData>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].first != b[i].Name || a[i].second != b[i].TypeName) return false;
  return true;
}

std::unique_ptr<TfsScript> TakeParsed(const AnsiString& text, const TFormatSettings& settings,
                                      const std::vector<TVarData>& vars) {
  for (auto it = parsedScripts.begin(); it != parsedScripts.end(); ++it) {
    TfsScript& s = *it->script;
    if (s.Lines == text && s.Settings.DecimalSeparator == settings.DecimalSeparator &&
        s.Settings.ThousandSeparator == settings.ThousandSeparator && SameNames(it->names, vars)) {
      // The entry leaves the list while it is in use, so another TScript with the same text that
      // runs meanwhile gets its own interpreter instead of sharing variables.
      std::unique_ptr<TfsScript> found = std::move(it->script);
      parsedScripts.erase(it);
      return found;
    }
  }
  return nullptr;
}

void KeepParsed(std::unique_ptr<TfsScript> script, const std::vector<TVarData>& vars) {
  TParsedScript entry;
  for (const TVarData& v : vars) entry.names.emplace_back(v.Name, v.TypeName);
  entry.script = std::move(script);
  // Entries are appended when they come back, so the front one is the one returned longest ago.
  if (parsedScripts.size() >= kParsedScripts) parsedScripts.erase(parsedScripts.begin());
  parsedScripts.push_back(std::move(entry));
}

}  // namespace

void TFillData::AddVariable(const AnsiString& Name, const AnsiString& TypeName, bool Force,
                            const Variant& Value) {
  // An ignored Null also leaves an earlier value of the same name in place.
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
    : fillData_(FillData),
      text_(ScriptText),
      settings_(FormatSettings),
      fsScript_(std::make_unique<TfsScript>()) {
  // The script reads its numbers with the fill data's separators; the process keeps its own.
  if (fillData_) {
    if (fillData_->DecimalSeparator) settings_.DecimalSeparator = fillData_->DecimalSeparator;
    if (fillData_->ThousandSeparator) settings_.ThousandSeparator = fillData_->ThousandSeparator;
    fillData_->ErrorText.clear();
  }
  fsScript_->Lines = text_;
  fsScript_->Settings = settings_;
}

TScript::~TScript() {
  // given_ serves as the key because extra_ and the fill data may have changed since the last Run.
  if (reusable_) {
    fsScript_->OnRunLine = nullptr;
    KeepParsed(std::move(fsScript_), given_);
  }
}

// The value is kept as handed in, without the conversions by type that TFillData applies.
void TScript::AddVariable(const AnsiString& Name, const AnsiString& TypeName, const Variant& Value) {
  for (TVarData& v : extra_) {
    if (SameText(v.Name, Name)) {
      v = TVarData{Name, TypeName, Value};
      return;
    }
  }
  extra_.push_back(TVarData{Name, TypeName, Value});
}

bool TScript::Run() {
  std::vector<TVarData> vars = extra_;
  if (fillData_) vars.insert(vars.end(), fillData_->Variables.begin(), fillData_->Variables.end());
  // Objects and classes are the host's own: a script that sees any is parsed afresh.
  const bool cacheable = !fillData_ || (fillData_->Objects.empty() && fillData_->Classes.empty());
  std::unique_ptr<TfsScript> parsed = cacheable ? TakeParsed(text_, settings_, vars) : nullptr;
  // The previous interpreter goes back under the variables it ran with, so this must happen before
  // given_ is replaced below.
  if (reusable_) KeepParsed(std::move(fsScript_), given_);
  reusable_ = false;
  if (parsed) {
    fsScript_ = std::move(parsed);
    fsScript_->Settings = settings_;
    // A reused interpreter still holds the values of its last run; setting each variable again,
    // Null ones included, keeps an old "Result" from showing through.
    for (const TVarData& v : vars) fsScript_->SetVariable(v.Name, v.Value);
  } else {
    fsScript_ = std::make_unique<TfsScript>();
    fsScript_->Lines = text_;
    fsScript_->SyntaxType = "PascalScript";
    fsScript_->Settings = settings_;
    if (fillData_)
      for (const TClassData& c : fillData_->Classes) fsScript_->AddClass(c.ClassName, c.ParentName);
    for (const TVarData& v : vars) fsScript_->AddVariable(v.Name, v.TypeName, v.Value);
    if (fillData_)
      for (const TObjData& o : fillData_->Objects) fsScript_->AddObject(o.Name, o.Object);
  }
  given_ = vars;
  fsScript_->OnRunLine = nullptr;
  if (ScriptSimulator.Enabled && ScriptSimulator.OnLine) fsScript_->OnRunLine = ScriptSimulator.OnLine;
  bool ok = fsScript_->Execute();
  // A script that stopped with a run error is still kept, since its text did compile; after a
  // compile error the interpreter is dropped.
  reusable_ = cacheable && fsScript_->ErrorKind() != TfsErrorKind::Compile;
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
  // With the names A and B and the single value 5, A is 5 and B is 0. A Null in Values is skipped
  // because Force is false, so that name is not handed to the script.
  for (size_t i = 0; i < Names.size(); ++i)
    fill.AddVariable(Names[i], "Variant", false, i < Values.size() ? Values[i] : Variant(int32_t(0)));
  TScript script(ScriptText, &fill);
  // Added to the script and not to the fill data, which would ignore a Null without Force.
  script.AddVariable("Result", "Variant", Null());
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
