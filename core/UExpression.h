// Evaluator of short arithmetic texts such as price formulas after their placeholders
// were replaced by numbers. It never raises: every text gives a number, and letters
// between the parts of an expression are skipped like blanks.
#pragma once

#include "platform/rtl/System.h"

// Why an evaluation did not read its text as a complete expression.
enum TExprError {
  exNone,
  exDivisionByZero,  // '/' or '%' by zero; the left operand was kept
  exBadNumber,       // a number text that is not a number (counted as 0)
  exMissingOperand,  // an operator or bracket without the value it needs
  exMissingBracket,  // '(' closed by something other than ')'
  exOutOfRange,      // '%' on an operand beyond 64-bit integers; the left one was kept
  exUnexpectedChar,  // evaluation stopped before the end of the text
  exTooDeep,         // "Ausdruck zu tief geschachtelt": more than MaxExprDepth open '(' or '^'
};

// Nesting that a text may reach through '(' and '^'; deeper texts stop there with exTooDeep
// instead of exhausting the stack.
constexpr int MaxExprDepth = 200;

struct TExprResult {
  Extended Value = 0;
  TExprError Error = exNone;  // the first problem met
  int Position = 0;           // 1-based place in the text where it was met
};

// The value of Text; 0 for an empty text. Results are kept as far as evaluation got,
// whatever went wrong (10/0 is 10, "5+" is 5).
Extended EvaluateExpression(const AnsiString& Text);
// The same value, and whether the text was read as a whole without an error, so that
// callers can tell a price from a failure.
TExprResult EvaluateExpressionEx(const AnsiString& Text);
Extended ExprEvaluate(const AnsiString& Text);

// 1 for X >= 0, else -1.
Extended SignOf(Extended X);
