/*
 * Builds typed access on plain text: the readers fetch through ReadString and convert, the writers
 * format and pass the text to WriteString, and the existence checks list keys through ReadSection.
 * A value that is absent, empty or not convertible gives the caller's default instead of an error.
 */
#include "platform/rtl/IniFiles.h"

namespace {

// Reads a text with a converter; an empty text or one it rejects gives Default.
template <typename Convert>
TDateTime ReadConverted(TCustomIniFile& ini, const AnsiString& section, const AnsiString& ident,
                        TDateTime def, Convert convert) {
  AnsiString text = ini.ReadString(section, ident, AnsiString());
  TDateTime value = def;
  // A converter may have changed value before it failed, so def is returned rather than value.
  if (!text.empty() && !convert(text, value)) return def;
  return value;
}

}  // namespace

AnsiString TCustomIniFile::ClassName() const { return "TCustomIniFile"; }

// A section counts as existing when it lists at least one key; an empty one gives false.
bool TCustomIniFile::SectionExists(const AnsiString& Section) {
  TStringList keys;
  ReadSection(Section, &keys);
  return keys.Count() > 0;
}

bool TCustomIniFile::ValueExists(const AnsiString& Section, const AnsiString& Ident) {
  TStringList keys;
  ReadSection(Section, &keys);
  return keys.IndexOf(Ident) >= 0;
}

Integer TCustomIniFile::ReadInteger(const AnsiString& Section, const AnsiString& Ident, Integer Default) {
  AnsiString text = ReadString(Section, Ident, AnsiString());
  // Turns the C prefix into the '$' that StrToIntDef understands: "0x1F" becomes "$1F" and reads
  // as 31. A bare "0x" has no digits and is passed on as it is.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
    text = "$" + text.substr(2);
  return StrToIntDef(text, Default);
}

void TCustomIniFile::WriteInteger(const AnsiString& Section, const AnsiString& Ident, Integer Value) {
  WriteString(Section, Ident, IntToStr(Value));
}

bool TCustomIniFile::ReadBool(const AnsiString& Section, const AnsiString& Ident, bool Default) {
  // Any number other than 0 is true. A word such as "yes" is no number and gives Default.
  return ReadInteger(Section, Ident, Default ? 1 : 0) != 0;
}

void TCustomIniFile::WriteBool(const AnsiString& Section, const AnsiString& Ident, bool Value) {
  // Digits, not words, because ReadBool reads the value back as an integer.
  WriteString(Section, Ident, Value ? "1" : "0");
}

TDateTime TCustomIniFile::ReadDate(const AnsiString& Section, const AnsiString& Ident, TDateTime Default) {
  return ReadConverted(*this, Section, Ident, Default,
                       [](const AnsiString& s, TDateTime& v) { return TryStrToDate(s, v); });
}

TDateTime TCustomIniFile::ReadDateTime(const AnsiString& Section, const AnsiString& Ident,
                                       TDateTime Default) {
  return ReadConverted(*this, Section, Ident, Default,
                       [](const AnsiString& s, TDateTime& v) { return TryStrToDateTime(s, v); });
}

TDateTime TCustomIniFile::ReadTime(const AnsiString& Section, const AnsiString& Ident, TDateTime Default) {
  return ReadConverted(*this, Section, Ident, Default,
                       [](const AnsiString& s, TDateTime& v) { return TryStrToTime(s, v); });
}

// Same rules as ReadConverted: empty or rejected text gives Default, and whatever the failed
// conversion left in value is dropped.
Double TCustomIniFile::ReadFloat(const AnsiString& Section, const AnsiString& Ident, Double Default) {
  AnsiString text = ReadString(Section, Ident, AnsiString());
  double value = Default;
  if (!text.empty() && !TryStrToFloat(text, value)) return Default;
  return value;
}

// Stores the day alone; the time of day in Value is lost. WriteDateTime keeps both.
void TCustomIniFile::WriteDate(const AnsiString& Section, const AnsiString& Ident, TDateTime Value) {
  WriteString(Section, Ident, DateToStr(Value));
}

void TCustomIniFile::WriteDateTime(const AnsiString& Section, const AnsiString& Ident, TDateTime Value) {
  WriteString(Section, Ident, DateTimeToStr(Value));
}

// The text has to stay in a form TryStrToFloat accepts, otherwise ReadFloat silently answers with
// its default. The date and time writers depend on their readers' converters in the same way.
void TCustomIniFile::WriteFloat(const AnsiString& Section, const AnsiString& Ident, Double Value) {
  WriteString(Section, Ident, FloatToStr(Value));
}

void TCustomIniFile::WriteTime(const AnsiString& Section, const AnsiString& Ident, TDateTime Value) {
  WriteString(Section, Ident, TimeToStr(Value));
}
