// StrToFloat, StrToDate, Format, FormatFloat and FormatDateTime with arbitrary texts and
// pictures. Conversion errors are answers; anything else is a finding.
#include <cmath>

#include "fuzz/FuzzTarget.h"
#include "platform/rtl/SysUtils.h"

// The first byte picks both the settings and the branch, then a is the text or picture and b the
// value or argument.
GLAS_FUZZ_TARGET(text_conversion) {
  TFuzzInput in(data, size);
  const uint8_t mode = in.Byte();
  const AnsiString a = in.Text();
  const AnsiString b = in.Rest();
  TFormatSettings settings;
  // This bit also counts in mode % 6: 0x12 is 18, so it runs case 0 with these settings, while 0
  // runs case 0 with the defaults.
  if (mode & 0x10) {
    settings.DecimalSeparator = '.';
    settings.ThousandSeparator = ',';
    settings.DateSeparator = '/';
    settings.ShortDateFormat = "mm/dd/yyyy";
  }
  try {
    switch (mode % 6) {
      case 0: {
        long double v = 0;
        if (TryStrToFloat(a, v, settings)) {
          // What FloatToStr writes is read again.
          if (std::isfinite(v)) {
            long double back = 0;
            // Only readability is checked; back may differ from v through rounding.
            FUZZ_CHECK(TryStrToFloat(FloatToStr(v, settings), back, settings));
          }
        }
        // Raises for text refused above, which ends in the catch below.
        StrToFloat(a, settings);
        break;
      }
      case 1: {
        TDateTime d;
        TryStrToDate(a, d, settings);
        TryStrToDateTime(a, d, settings);
        StrToDate(a);
        break;
      }
      case 2: {
        long double v = 0;
        // The signed cast gives negative values too: mode 254 becomes -2, so v is -2469.1356.
        if (!TryStrToFloat(b, v, settings)) v = static_cast<int8_t>(mode) * 1234.5678L;
        FormatFloat(a, v, settings);
        break;
      }
      case 3: {
        TDateTime d;
        // The fraction .75 is 18:00, so time pictures have a nonzero hour.
        if (!TryStrToDateTime(b, d, settings)) d = TDateTime(46000.75);
        FormatDateTime(a, d, settings);
        break;
      }
      case 4:
        Format(a, {b, static_cast<int>(mode), 3.25L, b, static_cast<long long>(-5)}, settings);
        break;
      default:
        // With no arguments, every specifier in a lacks its value.
        Format(a, {}, settings);
        break;
    }
  } catch (const EConvertError&) {
  }
  return 0;
}
