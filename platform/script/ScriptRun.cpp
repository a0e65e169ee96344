// Runs a compiled script over its tree. Run errors are the runtime's exceptions, which the
// script's try catches; the limits throw TLimitError, which no try of a script catches.
#include <cmath>

#include "platform/rtl/Math.h"
#include "platform/script/ScriptTree.h"

namespace fsscript {

namespace {

// Has no base class, so the catch of Exception around a finally part misses it too: once a limit
// is hit, finally parts do not run and the run unwinds straight to TProgram::Run.
struct TLimitError {
  AnsiString text;
};

// How a statement ended. ExecList stops at anything but Normal and hands it outward; loops absorb
// Break and Continue, while Exit passes through them and ends the routine or the main program.
enum class TFlow { Normal, Break, Continue, Exit };

// A built-in's expression slot is cast to this type and also indexes the table of Builtins(), so
// an entry must be added or moved at the same position in both places.
enum BuiltinId {
  bAbs,
  bSqr,
  bSqrt,
  bExp,
  bLn,
  bPower,
  bRound,
  bTrunc,
  bInt,
  bFrac,
  bMin,
  bMax,
  bInc,
  bDec,
  bLength,
  bCopy,
  bPos,
  bDelete,
  bInsert,
  bTrim,
  bUpperCase,
  bLowerCase,
  bAnsiUpperCase,
  bChr,
  bOrd,
  bIntToStr,
  bStrToInt,
  bStrToIntDef,
  bFloatToStr,
  bStrToFloat,
  bFormatFloat,
  bFormat,
  bDate,
  bNow,
  bEncodeDate,
  bDayOfWeek,
  bDateToStr,
  bFormatDateTime,
  bVarIsNull,
  bVarToStr,
  bNull,
  bLog10,
  bLogN,
  bCeil,
  bFloor
};

// The storage of one routine call. Variables are reached through refs, which point into cells for
// values and locals, but at the caller's variable for a var parameter.
struct TFrame {
  std::vector<TValue> cells;
  std::vector<TValue*> refs;
};

// Walks the tree of one run: Exec handles statements, Eval expressions, and the two call each
// other through CallRoutine. Values are plain Variants or object pointers; the step, depth and
// nesting counters span the whole run, not a single routine.
class TRunner {
 public:
  TRunner(TfsScript& script, TProgram& prog, std::vector<TValue>& globals)
      : script_(script), prog_(prog), globals_(globals), settings_(script.Settings) {}

  // The returned flow is dropped, so an Exit in the main program simply ends the run.
  void Run() { Exec(*prog_.main); }
  int Steps() const { return steps_; }
  int Line() const { return line_; }

  // The value a variable of the type holds after an assignment.
  TValue Coerce(TValue in, TType type) const {
    // An object only fits an Object or Variant variable and is passed on unchanged; no conversion
    // to a number or text is tried.
    if (in.obj) {
      if (type == TType::Object || type == TType::Variant) return in;
      throw EVariantTypeCastError("Ein Objekt lässt sich nicht umwandeln");
    }
    Variant& v = in.v;
    switch (type) {
      case TType::Variant:
        return in;
      case TType::Object:
        // Null and an empty value clear an object variable: the result has a null obj, and a later
        // property access on it raises EAccessViolation.
        if (v.IsNull() || v.IsEmpty()) return {};
        throw EVariantTypeCastError("Objekt erwartet");
      case TType::Integer:
      case TType::Int64: {
        Variant n = Numeric(v);
        int64_t i = n.VType() == varDouble ? Round(n.AsDouble()) : n.AsInt64();
        if (type == TType::Integer) {
          // The range is checked in 64 bits before narrowing. A real 2147483648.0 becomes
          // 2147483648, one above INT32_MAX, and raises EIntOverflow instead of wrapping to a
          // negative number.
          if (i < INT32_MIN || i > INT32_MAX) throw EIntOverflow("Integer-Überlauf");
          return {Variant(static_cast<int32_t>(i))};
        }
        return {Variant(i)};
      }
      case TType::Real:
        return {Variant(Numeric(v).AsDouble())};
      case TType::Date:
        return {Variant(VarDateTime{Numeric(v).AsDouble()})};
      case TType::String:
      case TType::Char:
        return {Variant(Text(v))};
      case TType::Boolean:
        if (v.VType() == varBoolean) return in;
        return {Variant(Numeric(v).AsDouble() != 0)};
    }
    return in;
  }

 private:
  // A number from any value; Null is refused.
  Variant Numeric(const Variant& v) const {
    // Null is tested first, so it raises this error and never reaches the addition below.
    if (v.IsNull()) throw EVariantTypeCastError("Null lässt sich nicht in eine Zahl umwandeln");
    if (v.VType() == varDouble || v.VType() == varInteger || v.VType() == varInt64) return v;
    // Text and other types are added to 0, which leaves their conversion to VarBinaryOp and the
    // script's format settings, the same rules as for a plus in the script.
    return VarBinaryOp(Variant(static_cast<int32_t>(0)), v, TVarOp::Add, settings_);
  }
  long double Real(const Variant& v) const { return Numeric(v).AsDouble(); }
  int64_t Whole(const Variant& v) const {
    const Variant n = Numeric(v);
    return n.VType() == varDouble ? Round(n.AsDouble()) : n.AsInt64();
  }
  AnsiString Text(const Variant& v) const { return VarToStr(v, settings_); }
  // Picks the smaller integer type that holds the value: 5 becomes a 32-bit Variant, 3000000000 a
  // 64-bit one.
  static Variant IntValue(int64_t i) {
    if (i >= INT32_MIN && i <= INT32_MAX) return Variant(static_cast<int32_t>(i));
    return Variant(i);
  }
  // Narrows to double before the check, so CheckedResult judges the value the script will really
  // hold and not the wider long double.
  static Variant RealValue(long double d) { return Variant(CheckedResult(static_cast<double>(d))); }
  // Used where a result can outgrow its inputs, such as concatenation, Insert and the format
  // functions. A text of exactly kMaxTextLength characters still passes.
  static Variant TextValue(AnsiString s) {
    if (s.size() > static_cast<size_t>(TfsScript::kMaxTextLength))
      throw TLimitError{"Text länger als " + IntToStr(TfsScript::kMaxTextLength) + " Zeichen"};
    return Variant(std::move(s));
  }

  // Counted for statements other than blocks, for calls and for loop passes. The counter is raised
  // before the test, so exactly kStepBudget steps are allowed and the next one throws.
  void Step() {
    if (++steps_ > TfsScript::kStepBudget)
      throw TLimitError{"Schrittbudget von " + IntToStr(TfsScript::kStepBudget) + " Schritten erschöpft"};
  }

  // Guards the C++ stack, as Exec and Eval recurse natively. Each instance counts one level and
  // gives it back on scope exit, also when an exception unwinds.
  struct TNest {
    explicit TNest(TRunner& r) : r_(r) {
      // Recursion through expressions and statements of nested calls: bounded together.
      if (++r_.nest_ > TfsScript::kMaxCallDepth * 16)
        throw TLimitError{"Aufruftiefe von " + IntToStr(TfsScript::kMaxCallDepth) + " überschritten"};
    }
    ~TNest() { --r_.nest_; }
    TRunner& r_;
  };

  // Takes Global and Local expressions only: whatever is not Global is looked up in the current
  // frame, which must exist. The reference is to the variable itself, so writing through it
  // changes a caller's variable in case of a var parameter.
  TValue& Ref(const TExpr& e) { return e.kind == EK::Global ? globals_[e.slot] : *frame_->refs[e.slot]; }

  TValue Eval(const TExpr& e) {
    switch (e.kind) {
      case EK::Const:
        // Constants and variables return before TNest is built, so the leaves of an expression do
        // not count towards the nesting limit.
        return {e.value};
      case EK::Global:
      case EK::Local:
        return Ref(e);
      default:
        break;
    }
    TNest nest(*this);
    switch (e.kind) {
      case EK::Unary: {
        const Variant v = Eval(*e.args[0]).v;
        switch (static_cast<UnOp>(e.op)) {
          case UnOp::Neg:
            return {VarNegate(v, settings_)};
          case UnOp::Plus:
            // Null stays Null here, as Numeric would throw on it; other operands become numbers,
            // so a plus before the text '5' yields 5.
            return {v.IsNull() ? v : Numeric(v)};
          case UnOp::Not:
            return {VarNot(v, settings_)};
        }
        break;
      }
      case EK::Binary: {
        // Operands are evaluated in separate statements to fix the order left to right, which
        // matters when a function call among them changes a variable.
        const Variant a = Eval(*e.args[0]).v;
        const Variant b = Eval(*e.args[1]).v;
        Variant r = VarBinaryOp(a, b, static_cast<TVarOp>(e.op), settings_);
        // Concatenation is how this operator can grow a text, so a string result goes through the
        // length check.
        if (r.VType() == varString) return {TextValue(r.AsString())};
        return {std::move(r)};
      }
      case EK::AndThen:
      case EK::OrElse: {
        const Variant a = Eval(*e.args[0]).v;
        const bool isAnd = e.kind == EK::AndThen;
        // Short circuit: a left False decides an and, a left True decides an or, and the right
        // side is not evaluated. A left value that is not Boolean, such as Null or a number, does
        // not decide, so both sides go to VarBinaryOp.
        if (a.VType() == varBoolean && a.AsBoolean() != isAnd) return {a};
        const Variant b = Eval(*e.args[1]).v;
        return {VarBinaryOp(a, b, isAnd ? TVarOp::And : TVarOp::Or, settings_)};
      }
      case EK::Compare: {
        const TVariantRelationship r = VarCompareValue(Eval(*e.args[0]).v, Eval(*e.args[1]).v, settings_);
        switch (static_cast<CmpOp>(e.op)) {
          case CmpOp::Eq:
            return {Variant(r == vrEqual)};
          case CmpOp::Ne:
            return {Variant(r != vrEqual)};
          case CmpOp::Lt:
            return {Variant(r == vrLessThan)};
          case CmpOp::Gt:
            return {Variant(r == vrGreaterThan)};
          case CmpOp::Le:
            return {Variant(r == vrLessThan || r == vrEqual)};
          case CmpOp::Ge:
            return {Variant(r == vrGreaterThan || r == vrEqual)};
        }
        break;
      }
      case EK::Prop: {
        const TValue o = Eval(*e.args[0]);
        if (!o.obj) throw EAccessViolation("Zugriff auf '" + e.name + "' ohne Objekt");
        return {o.obj->GetProperty(e.name)};
      }
      case EK::Call:
        return CallRoutine(e);
      case EK::Builtin:
        return {CallBuiltin(e)};
      default:
        break;
    }
    throw EInvalidOp("Ungültiger Ausdruck");
  }

  TValue CallRoutine(const TExpr& e) {
    Step();
    TRoutine& r = prog_.routines[e.slot];
    if (depth_ >= TfsScript::kMaxCallDepth)
      throw TLimitError{"Aufruftiefe von " + IntToStr(TfsScript::kMaxCallDepth) + " überschritten"};
    TFrame frame;
    // Both vectors get their final size before addresses are taken. Resizing cells later would
    // move the values and leave refs dangling.
    frame.cells.resize(r.frame.size());
    frame.refs.resize(r.frame.size());
    for (size_t i = 0; i < r.frame.size(); ++i) {
      const TSlot& s = r.frame[i];
      frame.refs[i] = &frame.cells[i];
      if (static_cast<int>(i) < r.paramCount) {
        if (s.byRef) {
          // frame_ still is the caller's frame at this point, so Ref finds the caller's variable.
          // If that is itself a var parameter, the pointer leads on to the original variable.
          frame.refs[i] = &Ref(*e.args[i]);
        } else {
          // Arguments are evaluated in the caller's frame and converted to the parameter's type; a
          // failure here leaves frame_ and depth_ untouched.
          frame.cells[i] = Coerce(Eval(*e.args[i]), s.type);
        }
      } else if (s.isConst) {
        frame.cells[i].v = s.init;
      } else {
        frame.cells[i] = Default(s.type);
      }
    }
    // The new frame becomes current only after all parameters are filled, since the argument
    // expressions refer to the caller's slots.
    TFrame* saved = frame_;
    const std::vector<TSlot>* savedTypes = frameTypes_;
    frame_ = &frame;
    frameTypes_ = &r.frame;
    ++depth_;
    try {
      Exec(*r.body);
    } catch (...) {
      // Without this, a try in the caller that catches the exception would go on with a pointer to
      // a destroyed frame and a depth that is too high.
      frame_ = saved;
      frameTypes_ = savedTypes;
      --depth_;
      throw;
    }
    frame_ = saved;
    frameTypes_ = savedTypes;
    --depth_;
    // The result slot is neither parameter nor constant, so it started with the default of its
    // type: an Integer function that assigns no result returns 0.
    if (r.resultSlot >= 0) return frame.cells[r.resultSlot];
    return {};
  }

 public:
  // The start value of variables the script has not assigned. Variant and Object get an empty
  // TValue with a null obj. It is public because TProgram::Run uses it for globals.
  static TValue Default(TType type) {
    switch (type) {
      case TType::Integer:
        return {Variant(static_cast<int32_t>(0))};
      case TType::Int64:
        return {Variant(static_cast<int64_t>(0))};
      case TType::Real:
        return {Variant(0.0)};
      case TType::Date:
        return {Variant(VarDateTime{0})};
      case TType::String:
      case TType::Char:
        return {Variant("")};
      case TType::Boolean:
        return {Variant(false)};
      default:
        return {};
    }
  }

 private:
  Variant CallBuiltin(const TExpr& e) {
    Step();
    // Filled before the switch, in argument order. A var argument or a list gets an empty
    // placeholder so that a[i] still matches e.args[i]; those two are read from e.args directly.
    std::vector<Variant> a;
    const int refArg = Builtins()[e.slot].refArg;
    for (size_t i = 0; i < e.args.size(); ++i) {
      if (static_cast<int>(i) == refArg || e.args[i]->kind == EK::List) {
        a.emplace_back();
      } else {
        a.push_back(Eval(*e.args[i]).v);
      }
    }
    // Tells whether a result can stay an integer. Numeric throws on Null, so Null operands are
    // refused here.
    auto bothInt = [&]() {
      const Variant x = Numeric(a[0]), y = Numeric(a[1]);
      return x.VType() != varDouble && y.VType() != varDouble;
    };
    switch (static_cast<BuiltinId>(e.slot)) {
      case bAbs: {
        const Variant n = Numeric(a[0]);
        if (n.VType() == varDouble) return Variant(std::fabs(n.AsDouble()));
        // Multiplies by -1 or 1 instead of negating, so that -2147483648, whose absolute value
        // does not fit in 32 bits, follows VarBinaryOp's overflow rules.
        return VarBinaryOp(n, Variant(static_cast<int32_t>(n.AsInt64() < 0 ? -1 : 1)), TVarOp::Multiply,
                           settings_);
      }
      case bSqr:
        return VarBinaryOp(Numeric(a[0]), Numeric(a[0]), TVarOp::Multiply, settings_);
      case bSqrt:
        return Variant(CheckedSqrt(Real(a[0])));
      case bExp:
        return RealValue(std::exp(Real(a[0])));
      case bLn: {
        const long double x = Real(a[0]);
        // Written as a negation so that NaN is refused together with zero and negative numbers.
        if (!(x > 0)) RaiseInvalidOp();
        return RealValue(std::log(x));
      }
      case bPower:
        return RealValue(Power(Real(a[0]), Real(a[1])));
      case bRound:
        return IntValue(Round(Real(a[0])));
      case bTrunc:
        return IntValue(Trunc(Real(a[0])));
      case bInt:
        return RealValue(Int(Real(a[0])));
      case bFrac:
        return RealValue(Frac(Real(a[0])));
      case bMin:
      case bMax: {
        const bool less = VarCompareValue(a[0], a[1], settings_) == vrLessThan;
        const bool first = e.slot == bMin ? less : !less;
        // Two integers give an integer, a mix gives a real: the minimum of 1 and 2.5 is 1 as a
        // double.
        if (bothInt()) return Numeric(first ? a[0] : a[1]);
        return Variant(static_cast<double>(Real(first ? a[0] : a[1])));
      }
      case bInc:
      case bDec: {
        TValue& v = Ref(*e.args[0]);
        const Variant by = e.args.size() > 1 ? a[1] : Variant(static_cast<int32_t>(1));
        const TType type = VarTypeOf(*e.args[0]);
        // The sum is converted to the variable's declared type before it is stored. If that
        // overflows, the exception leaves the old value in place.
        v = Coerce({VarBinaryOp(v.v, by, e.slot == bInc ? TVarOp::Add : TVarOp::Subtract, settings_)}, type);
        return Variant();
      }
      case bLength:
        return IntValue(static_cast<int64_t>(Text(a[0]).size()));
      case bCopy: {
        const AnsiString s = Text(a[0]);
        const int64_t from = Whole(a[1]), count = Whole(a[2]);
        // Positions count from 1. Copy('Hello', 2, 3) takes substr(1, 3) and gives 'ell'; a start
        // before 1 or past the end gives an empty text, not an error.
        if (from < 1 || count <= 0 || from > static_cast<int64_t>(s.size())) return Variant("");
        return Variant(
            s.substr(static_cast<size_t>(from - 1), static_cast<size_t>(std::min<int64_t>(count, s.size()))));
      }
      case bPos:
        return IntValue(Pos(Text(a[0]), Text(a[1])));
      case bDelete: {
        TValue& v = Ref(*e.args[0]);
        AnsiString s = Text(v.v);
        const int64_t from = Whole(a[1]), count = Whole(a[2]);
        // Delete of 3 characters from position 2 turns 'Hello' into 'Ho'. Arguments out of range
        // leave the text as it is, and a count that is too large removes up to the end.
        if (from >= 1 && count > 0 && from <= static_cast<int64_t>(s.size()))
          s.erase(static_cast<size_t>(from - 1), static_cast<size_t>(std::min<int64_t>(count, s.size())));
        v = Coerce({Variant(s)}, VarTypeOf(*e.args[0]));
        return Variant();
      }
      case bInsert: {
        TValue& v = Ref(*e.args[1]);
        AnsiString s = Text(v.v);
        int64_t at = Whole(a[2]);
        // The position is clamped to the range from 1 to length + 1, so with 'ab' a position of 0
        // inserts in front and 99 appends.
        at = std::max<int64_t>(1, std::min<int64_t>(at, static_cast<int64_t>(s.size()) + 1));
        s.insert(static_cast<size_t>(at - 1), Text(a[0]));
        v = Coerce({TextValue(s)}, VarTypeOf(*e.args[1]));
        return Variant();
      }
      case bTrim:
        return Variant(Trim(Text(a[0])));
      case bUpperCase:
        return Variant(UpperCase(Text(a[0])));
      case bLowerCase:
        return Variant(LowerCase(Text(a[0])));
      case bAnsiUpperCase:
        return Variant(AnsiUpperCase(Text(a[0])));
      case bChr: {
        const int64_t c = Whole(a[0]);
        if (c < 0 || c > 255)
          throw ERangeError("Chr: " + IntToStr(c) + " liegt außerhalb des Zeichenbereichs");
        return Variant(AnsiString(1, static_cast<char>(c)));
      }
      case bOrd: {
        if (a[0].VType() == varString) {
          const AnsiString s = a[0].AsString();
          if (s.size() != 1) throw EConvertError("Ord erwartet ein Zeichen");
          // The cast keeps codes above 127 positive where char is signed: byte 0xE4 gives 228, not
          // -28.
          return IntValue(static_cast<unsigned char>(s[0]));
        }
        if (a[0].VType() == varBoolean) return IntValue(a[0].AsBoolean() ? 1 : 0);
        return IntValue(Whole(a[0]));
      }
      case bIntToStr:
        return Variant(IntToStr(Whole(a[0])));
      case bStrToInt:
        return IntValue(StrToInt(Text(a[0])));
      case bStrToIntDef:
        return IntValue(
            StrToIntDef(Text(a[0]), static_cast<int32_t>(Coerce({a[1]}, TType::Integer).v.AsInteger())));
      case bFloatToStr:
        return Variant(FloatToStr(Real(a[0]), settings_));
      case bStrToFloat:
        return RealValue(StrToFloat(Text(a[0]), settings_));
      case bFormatFloat:
        return TextValue(FormatFloat(CheckFormat(Text(a[0])), Real(a[1]), settings_));
      case bFormat: {
        std::vector<FormatArg> args;
        if (e.args.size() > 1) {
          // The list is evaluated here since the loop above skipped it. The switch maps each
          // Variant to the argument kind Format expects; Null and empty values become an empty
          // text.
          for (const auto& item : e.args[1]->args) {
            const Variant v = Eval(*item).v;
            switch (v.VType()) {
              case varInteger:
              case varInt64:
                args.emplace_back(static_cast<long long>(v.AsInt64()));
                break;
              case varBoolean:
                args.emplace_back(v.AsBoolean());
                break;
              case varString:
                args.emplace_back(v.AsString());
                break;
              case varNull:
              case varEmpty:
                args.emplace_back(AnsiString());
                break;
              default:
                args.emplace_back(static_cast<long double>(v.AsDouble()));
            }
          }
        }
        return TextValue(Format(CheckFormat(Text(a[0])), args, settings_));
      }
      case bDate:
        return Variant(VarDateTime{::Date()});
      case bNow:
        return Variant(VarDateTime{::Now()});
      case bEncodeDate: {
        const int64_t y = Whole(a[0]), m = Whole(a[1]), d = Whole(a[2]);
        // Checked before the casts to Word, which would wrap: year 67560 would turn into 2024. A
        // day that the month lacks, such as 31 in February, passes here and is left to EncodeDate.
        if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1 || d > 31)
          throw EConvertError("Ungültiges Argument für Datumskodierung");
        return Variant(
            VarDateTime{EncodeDate(static_cast<Word>(y), static_cast<Word>(m), static_cast<Word>(d))});
      }
      case bDayOfWeek:
        return IntValue(DayOfWeek(Real(a[0])));
      case bDateToStr:
        return Variant(FormatDateTime(settings_.ShortDateFormat, DateValue(a[0]), settings_));
      case bFormatDateTime:
        return TextValue(FormatDateTime(CheckFormat(Text(a[0])), DateValue(a[1]), settings_));
      case bVarIsNull:
        return Variant(a[0].IsNull());
      case bVarToStr:
        return Variant(Text(a[0]));
      case bNull:
        return Null();
      case bLog10:
        return RealValue(Log10(Real(a[0])));
      case bLogN:
        return RealValue(LogN(Real(a[0]), Real(a[1])));
      case bCeil:
        return IntValue(Ceil(Real(a[0])));
      case bFloor:
        return IntValue(Floor(Real(a[0])));
    }
    return Variant();
  }

  // Dates beyond the calendar's years have no text.
  TDateTime DateValue(const Variant& v) const {
    const long double d = Real(v);
    // Both bounds are excluded, and the negated form refuses NaN as well.
    if (!(d > -693593 && d < 2958466)) throw EConvertError("Ungültiges Datum");
    return static_cast<TDateTime>(d);
  }

  // Widths and precisions of a format stay within the text limit.
  static AnsiString CheckFormat(const AnsiString& format) {
    int64_t run = 0;
    for (char c : format) {
      if (c >= '0' && c <= '9') {
        // Adds up each run of digits as one number: '%10.2f' is seen as 10, then 2. A run worth
        // 4096 passes, 4097 throws.
        run = std::min<int64_t>(run * 10 + (c - '0'), INT32_MAX);
        if (run > 4096) throw TLimitError{"Formatbreite über 4096 Zeichen"};
      } else {
        // A star takes its width from the argument list, where this scan of the format text could
        // not check it.
        if (c == '*') throw EConvertError("'*' im Format wird nicht unterstützt");
        run = 0;
      }
    }
    if (format.size() > 4096) throw TLimitError{"Format länger als 4096 Zeichen"};
    return format;
  }

  // The declared type of a variable, needed because a built-in that writes to its argument must
  // convert the value as an assignment would. frameTypes_ is switched together with frame_.
  TType VarTypeOf(const TExpr& e) const {
    if (e.kind == EK::Global) return prog_.globals[e.slot].type;
    return frameTypes_ ? (*frameTypes_)[e.slot].type : TType::Variant;
  }

  TFlow ExecList(const std::vector<std::unique_ptr<TStmt>>& list) {
    for (const auto& s : list) {
      const TFlow f = Exec(*s);
      if (f != TFlow::Normal) return f;
    }
    return TFlow::Normal;
  }

  TFlow Exec(const TStmt& s) {
    TNest nest(*this);
    // A block costs no step and reports no line; its statements do so themselves.
    if (s.kind == SK::Block) return ExecList(s.body);
    Step();
    line_ = s.line;
    if (script_.OnRunLine) script_.OnRunLine(s.line);
    switch (s.kind) {
      case SK::Empty:
      case SK::Block:
        return TFlow::Normal;
      case SK::Assign: {
        // The value is evaluated and converted before the target is touched, so a failing
        // assignment leaves the variable unchanged.
        TValue v = Coerce(Eval(*s.expr), s.type);
        Ref(*s.target) = std::move(v);
        return TFlow::Normal;
      }
      case SK::SetProp: {
        // The assigned value is evaluated before the object, so its side effects come first, even
        // if the object then turns out to be missing.
        const TValue v = Eval(*s.expr);
        const TValue o = Eval(*s.target->args[0]);
        if (!o.obj) throw EAccessViolation("Zugriff auf '" + s.target->name + "' ohne Objekt");
        o.obj->SetProperty(s.target->name, v.v);
        return TFlow::Normal;
      }
      case SK::Call:
        Eval(*s.expr);
        return TFlow::Normal;
      case SK::If:
        if (Condition(*s.expr)) return Exec(*s.body[0]);
        if (!s.other.empty()) return Exec(*s.other[0]);
        return TFlow::Normal;
      case SK::Case: {
        const Variant sel = Eval(*s.expr).v;
        for (size_t i = 0; i < s.labels.size(); ++i) {
          for (const TCaseLabel& l : s.labels[i]) {
            const TVariantRelationship lo = VarCompareValue(sel, l.low, settings_);
            const TVariantRelationship hi = VarCompareValue(sel, l.high, settings_);
            // A label matches from low to high inclusive: 5 fits 3..7 as it is greater than 3 and
            // less than 7. The first matching branch wins, and without a match the else part runs.
            if ((lo == vrEqual || lo == vrGreaterThan) && (hi == vrEqual || hi == vrLessThan))
              return Exec(*s.body[i]);
          }
        }
        return ExecList(s.other);
      }
      case SK::For: {
        // Both bounds are evaluated once, before the first pass; changing their variables in the
        // body does not change the number of passes.
        const int64_t from = Whole(Eval(*s.expr).v);
        const int64_t to = Whole(Eval(*s.expr2).v);
        // A loop variable declared as Variant is given 64-bit integers.
        TType type = s.type == TType::Variant ? TType::Int64 : s.type;
        for (int64_t i = from; s.downto ? i >= to : i <= to; s.downto ? --i : ++i) {
          Step();
          // The count lives in i and is written to the variable on each pass, so assignments to it
          // in the body do not affect the loop. With no passes the variable keeps its old value.
          Ref(*s.target) = Coerce({IntValue(i)}, type);
          const TFlow f = Exec(*s.body[0]);
          if (f == TFlow::Break) break;
          if (f == TFlow::Exit) return f;
          // Leaves before the step past the last 64-bit value, which would be signed overflow and
          // would keep the condition true.
          if (i == (s.downto ? INT64_MIN : INT64_MAX)) break;
        }
        return TFlow::Normal;
      }
      case SK::While:
        while (true) {
          // Each pass costs a step of its own, so a loop with an empty body also runs into the
          // budget.
          Step();
          if (!Condition(*s.expr)) break;
          const TFlow f = Exec(*s.body[0]);
          if (f == TFlow::Break) break;
          if (f == TFlow::Exit) return f;
        }
        return TFlow::Normal;
      case SK::Repeat:
        while (true) {
          // Continue is not tested for: it ends the list early and goes on to the condition, as a
          // normal end does.
          const TFlow f = ExecList(s.body);
          if (f == TFlow::Break) break;
          if (f == TFlow::Exit) return f;
          Step();
          if (Condition(*s.expr)) break;
        }
        return TFlow::Normal;
      case SK::Break:
        return TFlow::Break;
      case SK::Continue:
        return TFlow::Continue;
      case SK::Exit:
        return TFlow::Exit;
      case SK::TryExcept: {
        try {
          // Break, Continue or Exit inside the try part are returned as flows and not thrown, so
          // they skip the except part.
          return ExecList(s.body);
        } catch (const Exception&) {
        }
        // Runs after the catch has ended, so an exception raised in the except part goes to the
        // next outer try.
        return ExecList(s.other);
      }
      case SK::TryFinally: {
        TFlow f;
        try {
          f = ExecList(s.body);
        } catch (const Exception&) {
          // Any flow from the finally part is dropped here and the exception goes on; a new
          // exception raised in it replaces the first.
          ExecList(s.other);
          throw;
        }
        const TFlow g = ExecList(s.other);
        // After an Exit in the try part the finally part still runs, then the Exit continues,
        // unless the finally part ends with a flow of its own, which takes its place.
        return g != TFlow::Normal ? g : f;
      }
    }
    return TFlow::Normal;
  }

  // Null counts as False: an if takes its else part, a while ends, and a repeat goes round again.
  // Other values that are not Boolean are true when they differ from zero as numbers.
  bool Condition(const TExpr& e) {
    const Variant v = Eval(e).v;
    if (v.IsNull()) return false;
    if (v.VType() == varBoolean) return v.AsBoolean();
    return Real(v) != 0;
  }

  TfsScript& script_;
  TProgram& prog_;
  // Owned by TProgram::Run, so the values outlive a run that ended with an exception.
  std::vector<TValue>& globals_;
  const TFormatSettings& settings_;
  // Null while the main program runs outside any routine; then no Local expression may be
  // evaluated.
  TFrame* frame_ = nullptr;
  const std::vector<TSlot>* frameTypes_ = nullptr;
  int steps_ = 0;
  int depth_ = 0;
  // Counts open Exec and Eval levels across all calls, unlike depth_, which counts routine calls
  // alone.
  int nest_ = 0;
  int line_ = 0;
};

}  // namespace

const std::vector<TBuiltin>& Builtins() {
  // In the order of BuiltinId.
  static const std::vector<TBuiltin> kBuiltins = {{"ABS", 1, 1, -1, true},
                                                  {"SQR", 1, 1, -1, true},
                                                  {"SQRT", 1, 1, -1, true},
                                                  {"EXP", 1, 1, -1, true},
                                                  {"LN", 1, 1, -1, true},
                                                  {"POWER", 2, 2, -1, true},
                                                  {"ROUND", 1, 1, -1, true},
                                                  {"TRUNC", 1, 1, -1, true},
                                                  {"INT", 1, 1, -1, true},
                                                  {"FRAC", 1, 1, -1, true},
                                                  {"MIN", 2, 2, -1, true},
                                                  {"MAX", 2, 2, -1, true},
                                                  {"INC", 1, 2, 0, false},
                                                  {"DEC", 1, 2, 0, false},
                                                  {"LENGTH", 1, 1, -1, true},
                                                  {"COPY", 3, 3, -1, true},
                                                  {"POS", 2, 2, -1, true},
                                                  {"DELETE", 3, 3, 0, false},
                                                  {"INSERT", 3, 3, 1, false},
                                                  {"TRIM", 1, 1, -1, true},
                                                  {"UPPERCASE", 1, 1, -1, true},
                                                  {"LOWERCASE", 1, 1, -1, true},
                                                  {"ANSIUPPERCASE", 1, 1, -1, true},
                                                  {"CHR", 1, 1, -1, true},
                                                  {"ORD", 1, 1, -1, true},
                                                  {"INTTOSTR", 1, 1, -1, true},
                                                  {"STRTOINT", 1, 1, -1, true},
                                                  {"STRTOINTDEF", 2, 2, -1, true},
                                                  {"FLOATTOSTR", 1, 1, -1, true},
                                                  {"STRTOFLOAT", 1, 1, -1, true},
                                                  {"FORMATFLOAT", 2, 2, -1, true},
                                                  {"FORMAT", 2, 2, -1, true},
                                                  {"DATE", 0, 0, -1, true},
                                                  {"NOW", 0, 0, -1, true},
                                                  {"ENCODEDATE", 3, 3, -1, true},
                                                  {"DAYOFWEEK", 1, 1, -1, true},
                                                  {"DATETOSTR", 1, 1, -1, true},
                                                  {"FORMATDATETIME", 2, 2, -1, true},
                                                  {"VARISNULL", 1, 1, -1, true},
                                                  {"VARTOSTR", 1, 1, -1, true},
                                                  {"NULL", 0, 0, -1, true},
                                                  {"LOG10", 1, 1, -1, true},
                                                  {"LOGN", 2, 2, -1, true},
                                                  {"CEIL", 1, 1, -1, true},
                                                  {"FLOOR", 1, 1, -1, true}};
  return kBuiltins;
}

void TProgram::Run(TfsScript& script) {
  TProgram& prog = *script.program_;
  std::vector<TValue> globals(prog.globals.size());
  // Declared outside the try, because the handlers need its line and the code after them its step
  // count.
  TRunner runner(script, prog, globals);
  try {
    for (size_t i = 0; i < prog.globals.size(); ++i) {
      const TSlot& s = prog.globals[i];
      if (static_cast<int>(i) < prog.hostCount) {
        const TfsScript::THostVariable& h = script.vars_[i];
        globals[i] = h.isObject ? TValue{Variant(), h.object} : runner.Coerce({h.initial}, s.type);
      } else if (s.isConst) {
        globals[i].v = s.init;
      } else {
        globals[i] = TRunner::Default(s.type);
      }
    }
    runner.Run();
  } catch (const TLimitError& e) {
    script.SetError(TfsErrorKind::Limit, e.text, runner.Line(), 0);
  } catch (const Exception& e) {
    script.SetError(TfsErrorKind::Run, e.Message(), runner.Line(), 0);
  } catch (const std::bad_alloc&) {
    script.SetError(TfsErrorKind::Limit, "Speicher erschöpft", runner.Line(), 0);
  } catch (const std::exception& e) {
    // A host object's own failure ends the run like a run error.
    script.SetError(TfsErrorKind::Run, e.what(), runner.Line(), 0);
  }
  // Reached after a reported error as well, so the host sees the values the script had assigned up
  // to the point where it stopped.
  for (int i = 0; i < prog.hostCount; ++i) script.vars_[i].value = globals[i].v;
  for (size_t i = prog.hostCount; i < prog.globals.size(); ++i) prog.globals[i].init = globals[i].v;
  script.steps_ = runner.Steps();
}

}  // namespace fsscript
