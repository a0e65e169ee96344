// Runs the price scripts stored in articles on the sandboxed interpreter: the host hands in
// variables, objects and classes through a fill data object, a script object compiles and
// runs the text, and EvaluateScript reads back the script's "Result". A script never
// changes the process's number settings; it reads its numbers with the fill data's.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/rtl/Classes.h"
#include "platform/rtl/System.h"
#include "platform/rtl/Variants.h"
#include "platform/script/Script.h"

struct TVarData {
  AnsiString Name;
  AnsiString TypeName;  // declared type, as the interpreter reads it
  Variant Value;
};

struct TObjData {
  AnsiString Name;
  TfsHostObject* Object = nullptr;  // not owned
};

struct TClassData {
  AnsiString ParentName;
  AnsiString ClassName;
};

class TFillData : public TObject {
 public:
  TFillData() = default;
  AnsiString ClassName() const override { return "TFillData"; }

  // A Null Value is ignored unless Force. A name already there (compared without case) gets
  // the new type and value. By type: "boolean" keeps Null and a Boolean's truth, any other
  // value is true when its text reads as a non-zero integer; "extended", "double" and
  // "tdate" turn an empty text into 0; other types keep the value as it is.
  void AddVariable(const AnsiString& Name, const AnsiString& TypeName, bool Force, const Variant& Value);
  void Clear();

  std::vector<TVarData> Variables;
  std::vector<TObjData> Objects;
  std::vector<TClassData> Classes;
  // Separators of the script's number texts; NUL takes the process's.
  char DecimalSeparator = 0;
  char ThousandSeparator = 0;
  AnsiString Text;       // nothing in the module fills it
  AnsiString ErrorText;  // of the last run: the message, "Code: " and the script text
};

// A debugging hook for the whole process; nothing in the module installs it.
struct TScriptSimulator {
  bool Enabled = false;
  std::function<void(int Line)> OnLine;
  // Receives the last run's error text (at most 50 characters) and Tag.
  std::function<void(const AnsiString& Error, int Tag)> AfterRun;
  int Tag = 0;
};

extern TScriptSimulator ScriptSimulator;

class TScript : public TObject {
 public:
  // FillData is not owned; its error text is cleared.
  TScript(const AnsiString& ScriptText, TFillData* FillData);
  ~TScript() override;
  TScript(const TScript&) = delete;
  TScript& operator=(const TScript&) = delete;
  AnsiString ClassName() const override { return "TScript"; }

  // A variable of the script besides the fill data's, handed in by Run before them.
  void AddVariable(const AnsiString& Name, const AnsiString& TypeName, const Variant& Value);
  // Hands the fill data to the script, compiles and runs it. False on a compile error, a
  // run error or a limit, the fill data's error text then set. A text compiled before with
  // the same separators and variables (and no objects or classes) is not parsed again.
  bool Run();

  // The interpreter of the last run: its variables are read after Run.
  TfsScript& Script() { return *fsScript_; }

 private:
  TFillData* fillData_;
  AnsiString text_;
  TFormatSettings settings_;
  std::vector<TVarData> extra_;
  std::vector<TVarData> given_;  // what the interpreter was handed: the key of its cache entry
  std::unique_ptr<TfsScript> fsScript_;
  bool reusable_ = false;  // goes back to the cache of parsed scripts when freed
};

// Runs ScriptText with one Variant variable per name (Values[i], or 0 where Values is
// shorter) and a Variant "Result" that starts as Null. Result is the script's "Result";
// false (Result Null) when the script did not compile or ended with an error.
bool EvaluateScript(const AnsiString& ScriptText, const std::vector<AnsiString>& Names, Variant& Result,
                    const std::vector<Variant>& Values);
// The same with the fill data's error text of a failed run.
bool EvaluateScript(const AnsiString& ScriptText, const std::vector<AnsiString>& Names, Variant& Result,
                    const std::vector<Variant>& Values, AnsiString& ErrorText);
