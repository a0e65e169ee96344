// The process's number and date formats for one fuzz run, restored afterwards: targets
// that read typed numbers or dates run under either decimal separator.
#pragma once

#include "platform/rtl/SysUtils.h"

class TFuzzSeparators {
 public:
  // English: "." for decimals, "/" for dates, "." for times; else the German defaults stay.
  explicit TFuzzSeparators(bool english)
      : decimal_(DecimalSeparator), date_(DateSeparator), time_(TimeSeparator) {
    if (english) DecimalSeparator = '.', DateSeparator = '/', TimeSeparator = '.';
  }
  ~TFuzzSeparators() {
    DecimalSeparator = decimal_;
    DateSeparator = date_;
    TimeSeparator = time_;
  }
  TFuzzSeparators(const TFuzzSeparators&) = delete;
  TFuzzSeparators& operator=(const TFuzzSeparators&) = delete;

 private:
  char decimal_, date_, time_;
};
