// The sandboxed interpreter of price scripts: a Pascal subset compiled whole (names are
// resolved in dead branches too), then run against a step budget, a call-depth limit and a
// text-length limit. Scripts reach no file, process, form or network; the only outside
// things they see are the variables, objects and classes the host adds. Numbers read and
// print with the settings given, never with the process's.
#pragma once

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Variants.h"

// An object handed to a script: its properties are read and written by upper-case name.
class TfsHostObject {
 public:
  virtual ~TfsHostObject() = default;
  virtual AnsiString ClassName() const = 0;
  virtual Variant GetProperty(const AnsiString& upperName) = 0;
  virtual void SetProperty(const AnsiString& upperName, const Variant& value) = 0;
};

enum class TfsErrorKind { None, Compile, Run, Limit };

class TfsScript;

// A module of the engine's global unit: every script of the process sees the classes it
// names. A unit adds its module at start-up and removes it at exit.
class TfsRTTIModule {
 public:
  virtual ~TfsRTTIModule() = default;
  // Class names and their parents' names.
  virtual std::vector<std::pair<AnsiString, AnsiString>> ClassNames() const = 0;
};

void fsAddModule(TfsRTTIModule* module);
void fsRemoveModule(TfsRTTIModule* module);
const std::vector<TfsRTTIModule*>& fsGlobalModules();

namespace fsscript {
struct TProgram;
}

class TfsScript {
 public:
  // Limits; a limit ends the run with its own error, which the script's try cannot catch.
  static constexpr int kMaxSourceLength = 262144;  // characters of script text
  static constexpr int kMaxNesting = 64;           // nested statements and expressions
  static constexpr int kStepBudget = 100000;       // statements, loop tests and calls
  static constexpr int kMaxCallDepth = 64;         // routine calls inside each other
  static constexpr int kMaxTextLength = 1 << 20;   // characters of one text value

  TfsScript();
  ~TfsScript();
  TfsScript(const TfsScript&) = delete;
  TfsScript& operator=(const TfsScript&) = delete;

  AnsiString Lines;                         // the script text
  AnsiString SyntaxType = "PascalScript";   // the only syntax there is
  TFormatSettings Settings;                 // separators of number texts in the script
  std::function<void(int line)> OnRunLine;  // before each statement runs

  // Names added before Compile. A variable's type is a type name of the subset
  // ("Variant", "Integer", "Extended", "String", "Boolean", "TDate" ...); names compare
  // without case, and adding a name again replaces the entry.
  void AddVariable(const AnsiString& name, const AnsiString& typeName, const Variant& value);
  void AddObject(const AnsiString& name, TfsHostObject* object);
  void AddClass(const AnsiString& className, const AnsiString& parentName);
  void Clear();  // forgets the added names and the compiled script

  // False with the error set when the script does not compile or ends with an error.
  bool Compile();
  // Compiles first when the text or the decimal separator changed since the last Compile.
  // Each run starts from the added values and the declared defaults.
  bool Execute();

  // A variable added by the host or declared at the script's top level; Empty when unknown.
  Variant GetVariable(const AnsiString& name) const;
  void SetVariable(const AnsiString& name, const Variant& value);

  TfsErrorKind ErrorKind() const { return errorKind_; }
  // "Zeile L, Spalte C: ..." for a compile error, "Zeile L: ..." for a run error.
  AnsiString ErrorMsg() const;
  AnsiString ErrorText() const { return errorText_; }  // the message without its position
  int ErrorLine() const { return errorLine_; }
  int ErrorColumn() const { return errorColumn_; }
  int StepsUsed() const { return steps_; }

  struct THostVariable {
    AnsiString name;
    AnsiString typeName;
    Variant initial;
    Variant value;
    TfsHostObject* object = nullptr;
    bool isObject = false;
  };
  struct THostClass {
    AnsiString name;
    AnsiString parent;
  };
  const std::vector<THostClass>& Classes() const { return classes_; }

 private:
  friend struct fsscript::TProgram;
  void SetError(TfsErrorKind kind, const AnsiString& text, int line, int column);

  std::vector<THostVariable> vars_;
  std::vector<THostClass> classes_;
  std::unique_ptr<fsscript::TProgram> program_;
  AnsiString compiledLines_;  // what program_ was compiled from
  char compiledDecimal_ = 0;
  int compiledModules_ = -1;  // the global unit's generation the program saw
  TfsErrorKind errorKind_ = TfsErrorKind::None;
  AnsiString errorText_;
  int errorLine_ = 0;
  int errorColumn_ = 0;
  int steps_ = 0;
};
