/*
 * Keeps the names a host offers to a script, decides when the script text must be compiled again,
 * and turns the outcome into an error state. Adding a name drops the compiled program, so the next
 * Execute compiles before it runs. Compile and Execute hand the work to fsscript::TProgram, which
 * gets this object itself, and then judge success by errorKind_. A process-wide list of modules
 * supplies further class names, and a generation counter tells each script when that list has
 * changed.
 */
#include "platform/script/Script.h"

#include "platform/script/ScriptTree.h"

// Defined here because the unique_ptr member needs the complete TProgram, which the header only
// declares.
TfsScript::TfsScript() = default;
TfsScript::~TfsScript() = default;

void TfsScript::AddVariable(const AnsiString& name, const AnsiString& typeName, const Variant& value) {
  program_.reset();
  for (THostVariable& v : vars_) {
    if (SameText(v.name, name)) {
      v = THostVariable{name, typeName, value, value};
      return;
    }
  }
  vars_.push_back(THostVariable{name, typeName, value, value});
}

void TfsScript::AddObject(const AnsiString& name, TfsHostObject* object) {
  program_.reset();
  // A null object still makes an object entry, with an empty type name.
  THostVariable entry{name, object ? object->ClassName() : AnsiString(), Variant(), Variant(), object, true};
  for (THostVariable& v : vars_) {
    if (SameText(v.name, name)) {
      v = entry;
      return;
    }
  }
  vars_.push_back(entry);
}

void TfsScript::AddClass(const AnsiString& className, const AnsiString& parentName) {
  program_.reset();
  for (THostClass& c : classes_) {
    if (SameText(c.name, className)) {
      c.parent = parentName;
      return;
    }
  }
  classes_.push_back(THostClass{className, parentName});
}

void TfsScript::Clear() {
  vars_.clear();
  classes_.clear();
  program_.reset();
  SetError(TfsErrorKind::None, "", 0, 0);
}

namespace {

std::vector<TfsRTTIModule*> globalModules;
int globalGeneration = 0;  // counts changes of the global unit

}  // namespace

void fsAddModule(TfsRTTIModule* module) {
  if (!module) return;
  for (TfsRTTIModule* m : globalModules)
    if (m == module) return;
  globalModules.push_back(module);
  ++globalGeneration;
}

// The list doesn't own its modules, so nothing is deleted. Removing an unlisted module leaves the
// generation alone and forces no recompile.
void fsRemoveModule(TfsRTTIModule* module) {
  for (auto it = globalModules.begin(); it != globalModules.end(); ++it) {
    if (*it == module) {
      globalModules.erase(it);
      ++globalGeneration;
      return;
    }
  }
}

const std::vector<TfsRTTIModule*>& fsGlobalModules() { return globalModules; }

bool TfsScript::Compile() {
  compiledLines_ = Lines;
  compiledDecimal_ = Settings.DecimalSeparator;
  compiledModules_ = globalGeneration;
  // The global unit's classes are seen by this compile only; the host's own come first.
  const std::vector<THostClass> own = classes_;
  for (const TfsRTTIModule* m : globalModules) {
    for (const auto& [name, parent] : m->ClassNames()) {
      bool known = false;
      // A name already present wins, so a host class keeps its own parent when a module names the
      // same class.
      for (const THostClass& c : classes_) known = known || SameText(c.name, name);
      if (!known) classes_.push_back(THostClass{name, parent});
    }
  }
  fsscript::TProgram::Compile(*this);
  classes_ = own;
  return errorKind_ == TfsErrorKind::None;
}

bool TfsScript::Execute() {
  const bool stale = !program_ || compiledLines_ != Lines || compiledDecimal_ != Settings.DecimalSeparator ||
                     compiledModules_ != globalGeneration;
  if (stale && !Compile()) return false;
  // Clears the error of an earlier run, which would otherwise make this one return false.
  SetError(TfsErrorKind::None, "", 0, 0);
  fsscript::TProgram::Run(*this);
  return errorKind_ == TfsErrorKind::None;
}

Variant TfsScript::GetVariable(const AnsiString& name) const {
  for (const THostVariable& v : vars_)
    if (SameText(v.name, name)) return v.value;
  if (program_) {
    const AnsiString upper = UpperCase(name);
    // Globals below hostCount are skipped, as the loop over vars_ has already covered the host's
    // names.
    for (size_t i = program_->hostCount; i < program_->globals.size(); ++i)
      if (program_->globals[i].name == upper && !program_->globals[i].isConst)
        return program_->globals[i].init;
  }
  return Variant();
}

// Keeps the compiled program, unlike AddVariable. Unknown names and objects are ignored without an
// error.
void TfsScript::SetVariable(const AnsiString& name, const Variant& value) {
  for (THostVariable& v : vars_) {
    if (SameText(v.name, name) && !v.isObject) {
      v.initial = value;
      v.value = value;
      return;
    }
  }
}

void TfsScript::SetError(TfsErrorKind kind, const AnsiString& text, int line, int column) {
  errorKind_ = kind;
  errorText_ = text;
  errorLine_ = line;
  errorColumn_ = column;
}

AnsiString TfsScript::ErrorMsg() const {
  switch (errorKind_) {
    case TfsErrorKind::None:
      return AnsiString();
    case TfsErrorKind::Compile:
      return "Zeile " + IntToStr(errorLine_) + ", Spalte " + IntToStr(errorColumn_) + ": " + errorText_;
    default:
      return "Zeile " + IntToStr(errorLine_) + ": " + errorText_;
  }
}
