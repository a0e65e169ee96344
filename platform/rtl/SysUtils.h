// Exceptions, texts and numbers of the runtime, with the platform's behaviour.
#pragma once

#include <exception>
#include <string>

#include "platform/rtl/System.h"

// ---- Exceptions ---------------------------------------------------------------------

class Exception : public std::exception {
 public:
  explicit Exception(AnsiString message) : message_(std::move(message)) {}
  const AnsiString& Message() const { return message_; }
  void SetMessage(const AnsiString& message) { message_ = message; }
  const char* what() const noexcept override { return message_.c_str(); }
  // Name of the class as the platform reports it (used in messages and tests).
  virtual const char* ClassName() const { return "Exception"; }

 private:
  AnsiString message_;
};

#define GLAS_DECLARE_EXCEPTION(Name, Base)                              \
  class Name : public Base {                                            \
   public:                                                              \
    using Base::Base;                                                   \
    const char* ClassName() const override { return #Name; }            \
  }

GLAS_DECLARE_EXCEPTION(EAbort, Exception);
GLAS_DECLARE_EXCEPTION(EConvertError, Exception);
GLAS_DECLARE_EXCEPTION(EArgumentException, Exception);
GLAS_DECLARE_EXCEPTION(EExternal, Exception);
GLAS_DECLARE_EXCEPTION(EIntError, EExternal);
GLAS_DECLARE_EXCEPTION(EDivByZero, EIntError);
GLAS_DECLARE_EXCEPTION(ERangeError, EIntError);
GLAS_DECLARE_EXCEPTION(EIntOverflow, EIntError);
GLAS_DECLARE_EXCEPTION(EMathError, EExternal);
GLAS_DECLARE_EXCEPTION(EInvalidOp, EMathError);
GLAS_DECLARE_EXCEPTION(EZeroDivide, EMathError);
GLAS_DECLARE_EXCEPTION(EOverflow, EMathError);
GLAS_DECLARE_EXCEPTION(EUnderflow, EMathError);
GLAS_DECLARE_EXCEPTION(EInvalidPointer, Exception);
GLAS_DECLARE_EXCEPTION(EInvalidCast, Exception);
GLAS_DECLARE_EXCEPTION(EOutOfMemory, Exception);
GLAS_DECLARE_EXCEPTION(EAccessViolation, EExternal);
GLAS_DECLARE_EXCEPTION(EOSError, Exception);
GLAS_DECLARE_EXCEPTION(EStreamError, Exception);
GLAS_DECLARE_EXCEPTION(EFilerError, EStreamError);
GLAS_DECLARE_EXCEPTION(EReadError, EFilerError);
GLAS_DECLARE_EXCEPTION(EWriteError, EFilerError);
GLAS_DECLARE_EXCEPTION(EFCreateError, EStreamError);
GLAS_DECLARE_EXCEPTION(EFOpenError, EStreamError);
GLAS_DECLARE_EXCEPTION(EListError, Exception);
GLAS_DECLARE_EXCEPTION(EStringListError, Exception);
GLAS_DECLARE_EXCEPTION(EComponentError, Exception);
GLAS_DECLARE_EXCEPTION(EVariantError, Exception);
GLAS_DECLARE_EXCEPTION(EThread, Exception);

class EInOutError : public Exception {
 public:
  EInOutError(AnsiString message, int errorCode) : Exception(std::move(message)), errorCode_(errorCode) {}
  explicit EInOutError(AnsiString message) : EInOutError(std::move(message), 0) {}
  int ErrorCode() const { return errorCode_; }
  const char* ClassName() const override { return "EInOutError"; }

 private:
  int errorCode_;
};

// ---- Texts --------------------------------------------------------------------------

// Trim and friends remove every byte <= 32.
AnsiString Trim(const AnsiString& s);
AnsiString TrimLeft(const AnsiString& s);
AnsiString TrimRight(const AnsiString& s);

// ASCII-only, as the platform's UpperCase/LowerCase/SameText/CompareText.
AnsiString UpperCase(const AnsiString& s);
AnsiString LowerCase(const AnsiString& s);
bool SameText(const AnsiString& a, const AnsiString& b);
int CompareText(const AnsiString& a, const AnsiString& b);
int CompareStr(const AnsiString& a, const AnsiString& b);

// Windows-1252 aware, from the fixed case tables.
AnsiString AnsiUpperCase(const AnsiString& s);
AnsiString AnsiLowerCase(const AnsiString& s);
bool AnsiSameText(const AnsiString& a, const AnsiString& b);
int AnsiCompareText(const AnsiString& a, const AnsiString& b);
int AnsiCompareStr(const AnsiString& a, const AnsiString& b);
bool AnsiSameStr(const AnsiString& a, const AnsiString& b);

// 1-based position of sub in s, 0 when absent (Pos). PosEx starts at offset (1-based).
int Pos(const AnsiString& sub, const AnsiString& s);
int PosEx(const AnsiString& sub, const AnsiString& s, int offset = 1);
// 1-based Copy that clips to the text as the platform does.
AnsiString Copy(const AnsiString& s, int index, int count);

// ---- Integers -----------------------------------------------------------------------

AnsiString IntToStr(int64_t value);
AnsiString IntToHex(int64_t value, int digits);
// Decimal, or hexadecimal with '$', '0x' or '0X' (sign allowed before either); blanks
// around are not allowed, as on the platform.
bool TryStrToInt(const AnsiString& s, int32_t& value);
bool TryStrToInt64(const AnsiString& s, int64_t& value);
int32_t StrToInt(const AnsiString& s);  // EConvertError "'x' ist kein gültiger Integerwert"
int32_t StrToIntDef(const AnsiString& s, int32_t def);
int64_t StrToInt64(const AnsiString& s);
int64_t StrToInt64Def(const AnsiString& s, int64_t def);

namespace rtl {
// Start-up and exit of the runtime layer (format settings, clock seam).
void Initialize();
void Finalize();
}  // namespace rtl
