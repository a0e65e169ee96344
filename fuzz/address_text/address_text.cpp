// Address texts: any text gives records, names and salutation lines; fields written in the
// "@|@" form or as quoted comma-separated fields (each %-escaped) read back as written.
#include <vector>

#include "core/UAddressText.h"
#include "core/UCSVReader.h"
#include "fuzz/FuzzTarget.h"

namespace {

// Splits Text at every Separator, left to right.
std::vector<AnsiString> Split(const AnsiString& Text, const AnsiString& Separator) {
  std::vector<AnsiString> parts;
  size_t start = 0;
  for (size_t pos = Text.find(Separator); pos != AnsiString::npos; pos = Text.find(Separator, start)) {
    parts.push_back(Text.substr(start, pos - start));
    start = pos + Separator.size();
  }
  parts.push_back(Text.substr(start));
  return parts;
}

// Records of the input's rest: byte 1 ends a record, byte 2 a field.
std::vector<TAddressRecord> RecordsOf(const AnsiString& Text) {
  std::vector<TAddressRecord> records;
  for (const AnsiString& record : Split(Text, "\x01")) records.push_back(Split(record, "\x02"));
  return records;
}

AnsiString Join(const std::vector<TAddressRecord>& Records, const AnsiString& FieldSeparator, bool Quote,
                bool FinalLineEnd) {
  AnsiString text;
  for (size_t r = 0; r < Records.size(); ++r) {
    if (r > 0) text += "\r\n";
    for (size_t f = 0; f < Records[r].size(); ++f) {
      if (f > 0) text += FieldSeparator;
      const AnsiString field = EncodePercentEscapes(Records[r][f]);
      text += Quote ? QuoteCSVField(field, '"') : field;
    }
  }
  if (FinalLineEnd) text += "\r\n";
  return text;
}

// What a writer of the "@|@" form means: records end at CR LF (a final one ends the last
// record), fields at "@|@".
std::vector<TAddressRecord> AtBarMeaning(const AnsiString& Text) {
  std::vector<AnsiString> lines = Split(Text, "\r\n");
  if (lines.size() > 1 && lines.back().empty()) lines.pop_back();
  std::vector<TAddressRecord> records;
  for (const AnsiString& line : lines) {
    TAddressRecord record;
    for (const AnsiString& field : Split(line, "@|@")) record.push_back(DecodePercentEscapes(field));
    records.push_back(record);
  }
  return records;
}

}  // namespace

GLAS_FUZZ_TARGET(address_text) {
  TFuzzInput in(data, size);
  const uint8_t mode = in.Byte();
  switch (mode % 3) {
    case 0: {
      // Any text and templates: records, names and lines without fault.
      const AnsiString text = in.Text();
      TSalutationSetup setup;
      setup.Columns = {{"", 0}, {"Name", 1}, {"Vorname", 2}, {"Telefon", 3}, {"Anrede", 9}};
      setup.SalutationMode = (mode >> 2) % 4;
      setup.PlainNameLines = (mode & 0x40) != 0;
      if (mode & 0x80) setup.NameColumnTitles = {"vorname", "NAME", "Ort"};
      TStringList templates;
      while (!in.Empty()) templates.Add(in.Text());
      for (const TAddressRecord& record : ReadAddressText(text)) {
        const AnsiString name = AddressName(setup, record);
        FUZZ_CHECK(name.find(',') == AnsiString::npos);
        if (!name.empty()) FormattedName(name, setup.SalutationMode);
      }
      TStringList lines;
      FUZZ_CHECK(!BuildSalutationLines(text, &lines, &templates, setup));
      for (int i = 0; i < lines.Count(); ++i)
        FUZZ_CHECK(!lines.Strings(i).empty() && lines.Strings(i).back() == ',');
      FUZZ_CHECK(BuildSalutationLines(text, nullptr, &templates, setup) == (lines.Count() > 0));
      return 0;
    }
    case 1: {
      // The "@|@" form: every field back, the last one of the last record too.
      const AnsiString text = Join(RecordsOf(in.Rest()), "@|@", false, (mode & 8) != 0);
      if (text.find("@|@") == AnsiString::npos) return 0;
      FUZZ_CHECK(ReadAddressText(text) == AtBarMeaning(text));
      return 0;
    }
    default: {
      // Quoted comma-separated fields: every field back as written.
      const std::vector<TAddressRecord> records = RecordsOf(in.Rest());
      const AnsiString text = Join(records, ",", true, (mode & 8) != 0);
      if (text.find("@|@") != AnsiString::npos) return 0;
      FUZZ_CHECK(ReadAddressText(text) == records);
      return 0;
    }
  }
}
