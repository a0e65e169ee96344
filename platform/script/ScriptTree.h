// The compiled form of a script: a tree of statements and expressions whose names are
// already resolved to slots, routines and built-in routines.
#pragma once

#include <memory>
#include <vector>

#include "platform/script/Script.h"

namespace fsscript {

enum class TType { Variant, Integer, Int64, Real, Date, String, Char, Boolean, Object };

// A value while a script runs: a Variant, or an object handed in by the host.
struct TValue {
  Variant v;
  TfsHostObject* obj = nullptr;
};

enum class EK { Const, Global, Local, Unary, Binary, AndThen, OrElse, Compare, Call, Builtin, Prop, List };
enum class CmpOp { Eq, Ne, Lt, Gt, Le, Ge };
enum class UnOp { Neg, Plus, Not };

struct TExpr {
  EK kind = EK::Const;
  int line = 0;
  int op = 0;      // TVarOp, CmpOp or UnOp
  int slot = 0;    // variable slot, routine index or built-in index
  int height = 1;  // of the tree below
  Variant value;
  AnsiString name;  // property name in upper case
  std::vector<std::unique_ptr<TExpr>> args;
};

enum class SK {
  Empty,
  Assign,
  SetProp,
  Call,
  Block,
  If,
  Case,
  For,
  While,
  Repeat,
  Break,
  Continue,
  Exit,
  TryExcept,
  TryFinally
};

struct TCaseLabel {
  Variant low, high;
};

struct TStmt {
  SK kind = SK::Empty;
  int line = 0;
  bool downto = false;
  TType type = TType::Variant;    // of the assigned variable
  std::unique_ptr<TExpr> target;  // variable or property assigned, the for loop's variable
  std::unique_ptr<TExpr> expr;    // value, condition, selector, start
  std::unique_ptr<TExpr> expr2;   // the for loop's end
  std::vector<std::unique_ptr<TStmt>> body;
  std::vector<std::unique_ptr<TStmt>> other;    // else, except or finally part
  std::vector<std::vector<TCaseLabel>> labels;  // one list per case branch in body
};

struct TSlot {
  AnsiString name;
  TType type = TType::Variant;
  Variant init;  // declared constants and host values
  bool isConst = false;
  bool byRef = false;  // var parameter
};

struct TRoutine {
  AnsiString name;
  bool isFunction = false;
  TType resultType = TType::Variant;
  int paramCount = 0;
  int resultSlot = -1;
  std::vector<TSlot> frame;  // parameters, then the result, then locals
  std::unique_ptr<TStmt> body;
};

struct TProgram {
  std::vector<TSlot> globals;  // the host's variables first, in their order
  std::vector<TRoutine> routines;
  std::unique_ptr<TStmt> main;
  int hostCount = 0;

  static void Compile(TfsScript& script);
  static void Run(TfsScript& script);
};

// Built-in routines: their table is shared by compiler and runner.
struct TBuiltin {
  const char* name;
  int minArgs;
  int maxArgs;
  int refArg;  // index of the var parameter, -1 when none
  bool isFunction;
};
const std::vector<TBuiltin>& Builtins();

TType TypeOfName(const AnsiString& upperName);

}  // namespace fsscript
