#include "core/UExpression.h"

#include <cmath>
#include <cstring>

#include "platform/rtl/SysUtils.h"

namespace {

// What the reader stands on: an operator character, the end (also an unknown
// character), the start of a number, or a failed step.
enum TExprState { esOperator, esEnd, esNumber, esError };

bool IsSkipped(char c) {
  return c == '\t' || c == ' ' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool IsOperatorChar(char c) { return c != '\0' && std::strchr("%()*+-/=^", c) != nullptr; }

// Letters, control characters and anything above '^' never end a number, so "12mm" is
// one (unreadable) number text.
bool IsNumberEnd(char c) { return c == ' ' || (c != '\0' && std::strchr("%()*+-/;=\\^", c) != nullptr); }

Extended PowerOf(Extended x, Extended y) {
  if (x == 0) return y == 0 ? 1 : 0;
  // The sign of the base is kept: (-2)^2 is -4, as the suite's formulas always had it.
  // pow is 2^(y * log2 |x|) without the rounding of the logarithm, so 3^2 is exactly 9.
  return SignOf(x) * std::pow(std::fabs(x), y);
}

// One evaluation: the text and the reading position live here rather than in globals, so
// evaluations on different threads do not disturb each other.
class TExprReader {
 public:
  explicit TExprReader(const AnsiString& text) : text_(text) {}

  TExprResult Run() {
    NextToken();
    if (state_ != esEnd) {
      result_.Value = Sum();
    } else if (AtEnd() && text_.find_first_not_of(" \t") != AnsiString::npos) {
      Fail(exMissingOperand);  // only words, no number
    }
    Skip();
    if (!AtEnd()) Fail(exUnexpectedChar);
    if (result_.Value == 0) result_.Value = 0;  // no "-0" for 5*-x
    return result_;
  }

 private:
  bool AtEnd() const { return pos_ >= text_.size(); }
  char Cur() const { return AtEnd() ? '\0' : text_[pos_]; }
  void Step() {
    if (!AtEnd()) ++pos_;
  }
  void Skip() {
    while (!AtEnd() && IsSkipped(text_[pos_])) ++pos_;
  }
  void Fail(TExprError error) { FailAt(error, pos_); }
  void FailAt(TExprError error, size_t pos) {
    if (result_.Error != exNone) return;
    result_.Error = error;
    result_.Position = static_cast<int>(pos + 1);
  }

  void NextToken() {
    Skip();
    if (AtEnd()) {
      state_ = esEnd;
      return;
    }
    char c = text_[pos_];
    if (IsOperatorChar(c))
      state_ = esOperator;
    else if ((c >= '0' && c <= '9') || c == DecimalSeparator)
      state_ = esNumber;
    else
      state_ = esEnd;  // evaluation stops in front of an unknown character
  }

  Extended ScanNumber() {
    size_t start = pos_;
    while (!AtEnd() && !IsNumberEnd(text_[pos_])) ++pos_;
    AnsiString number = UpperCase(text_.substr(start, pos_ - start));
    if (!number.empty() && number[0] == DecimalSeparator) number = "0" + number;
    Extended value = 0;
    if (!TryStrToFloat(number, value)) {
      value = 0;
      FailAt(exBadNumber, start);
    }
    Skip();
    return value;
  }

  // Counts one level of '(' or '^' for as long as it is read.
  class TDepth {
   public:
    explicit TDepth(int& depth) : depth_(depth) { ++depth_; }
    ~TDepth() { --depth_; }
    TDepth(const TDepth&) = delete;
    TDepth& operator=(const TDepth&) = delete;

   private:
    int& depth_;
  };
  bool TooDeep() {
    if (depth_ < MaxExprDepth) return false;
    state_ = esError;
    Fail(exTooDeep);
    return true;
  }

  Extended Primary() {
    if (state_ == esOperator && Cur() == '(') {
      if (TooDeep()) return 0;
      TDepth level(depth_);
      Step();
      NextToken();
      Extended value = Sum();
      Skip();
      // A bracket left open at the very end of the text is forgiven.
      if (!AtEnd() && Cur() != ')') {
        state_ = esError;
        Fail(exMissingBracket);
      }
      Step();
      Skip();
      return value;
    }
    if (state_ == esNumber) return ScanNumber();
    Fail(exMissingOperand);
    return 0;
  }

  Extended Signed() {
    if (state_ == esOperator && (Cur() == '+' || Cur() == '-')) {
      bool negative = Cur() == '-';
      Step();
      NextToken();
      Extended value = Primary();
      return negative ? -value : value;
    }
    return Primary();
  }

  Extended Power() {
    Extended x = Signed();
    Skip();
    if (state_ != esError && Cur() == '^') {
      if (TooDeep()) return x;
      TDepth level(depth_);
      Step();
      NextToken();
      Extended y = Power();  // right-associative: 2^3^2 is 2^9
      x = PowerOf(x, y);
    }
    return x;
  }

  // True when only skipped characters followed the operator just stepped over.
  bool OperandMissing() {
    NextToken();
    if (state_ == esEnd && AtEnd()) {
      state_ = esError;
      Fail(exMissingOperand);
      return true;
    }
    return false;
  }

  Extended Term() {
    Extended x = Power();
    // Further operators are still applied after a failed one, as the formulas expect.
    for (;;) {
      Skip();
      char op = Cur();
      if (op != '*' && op != '/' && op != '%') break;
      size_t opPos = pos_;
      Step();
      if (OperandMissing()) break;
      Extended y = Power();
      if (op == '*') {
        x *= y;
      } else if (op == '/') {
        if (y == 0)
          DivisionByZero(opPos);
        else
          x /= y;
      } else {
        Remainder(x, y, opPos);
      }
    }
    return x;
  }

  void DivisionByZero(size_t opPos) {
    state_ = esError;
    FailAt(exDivisionByZero, opPos);
  }

  // The remainder of the truncated operands, with the sign of the dividend.
  void Remainder(Extended& x, Extended y, size_t opPos) {
    const Extended limit = 9223372036854775808.0L;  // 2^63
    Extended a = std::trunc(x), b = std::trunc(y);
    if (!(std::fabs(a) < limit) || !(std::fabs(b) < limit)) {
      state_ = esError;
      FailAt(exOutOfRange, opPos);
      return;
    }
    if (b == 0) {
      DivisionByZero(opPos);
      return;
    }
    x = static_cast<Extended>(static_cast<int64_t>(a) % static_cast<int64_t>(b));
  }

  Extended Sum() {
    Extended x = Term();
    while (state_ != esError) {
      Skip();
      char op = Cur();
      if (op != '+' && op != '-') break;
      Step();
      if (OperandMissing()) break;
      Extended y = Term();
      x = op == '+' ? x + y : x - y;
    }
    return x;
  }

  const AnsiString& text_;
  size_t pos_ = 0;
  TExprState state_ = esEnd;
  int depth_ = 0;
  TExprResult result_;
};

}  // namespace

Extended SignOf(Extended X) { return X >= 0 ? 1 : -1; }

TExprResult EvaluateExpressionEx(const AnsiString& Text) {
  if (Text.empty()) return TExprResult();
  return TExprReader(Text).Run();
}

Extended ExprEvaluate(const AnsiString& Text) { return TExprReader(Text).Run().Value; }

Extended EvaluateExpression(const AnsiString& Text) { return EvaluateExpressionEx(Text).Value; }
