/*
 * Turns an address text into records, picks the name out of each record and builds salutation
 * lines from it. BuildSalutationLines drives the path: ReadAddressText gives the records,
 * AddressName joins the name columns of one record, and FormattedName shortens that name before it
 * follows a template. Both text forms go through the same CSV reader, because the "@|@" form is
 * first rewritten as quoted CSV. Commas are taken out of names and templates, so a finished line
 * has just the one at its end. Nothing is kept between calls.
 */
#include "core/UAddressText.h"

#include <cctype>
#include <cstring>

#include "core/UCSVReader.h"
#include "platform/rtl/SysUtils.h"

namespace {

// A column title containing one of these (lower-cased) is a name column.
const char* const NameColumnKeywords[] = {"name",      "nachname", "lastname", "vname",  "vorname",
                                          "firstname", "ansprech", "contact",  "anrede", "title"};

// Prefixes kept in front of the chosen word, and the index of the word they stand before.
struct TExtraChars {
  const char* Word;
  // Counted from 0 in the whole name: in "van der Berg" the word at 2 is "Berg".
  int Index;
};
// The first match wins, so "van der" and "van de" must stand before "van", which is found in the
// same names. The comparison is case-sensitive.
const TExtraChars NamePrefixes[] = {{"van der", 2}, {"van de", 2},    {"von", 1},  {"van", 1},
                                    {"Dr.", 1},     {"Professor", 1}, {"Prof.", 1}};

// Taken out of built names at the start of a word, in any case.
const char* const SalutationWords[] = {"hr.", "fr."};

const char* const AtBar = "@|@";

AnsiString RemoveCommas(const AnsiString& Text) { return StringReplace(Text, ",", "", rfReplaceAll); }

AnsiString SingleBlanks(AnsiString Text) {
  // The search goes on at the same place after an erase, so three blanks become two and then one.
  for (size_t pos = Text.find("  "); pos != AnsiString::npos; pos = Text.find("  ", pos)) Text.erase(pos, 1);
  return Text;
}

// Word must be given in lower case, since only the text's letters are folded.
bool StartsWithIgnoringCase(const AnsiString& Text, size_t Pos, const char* Word) {
  for (size_t i = 0; Word[i] != '\0'; ++i) {
    if (Pos + i >= Text.size()) return false;
    if (std::tolower(static_cast<unsigned char>(Text[Pos + i])) != static_cast<unsigned char>(Word[i]))
      return false;
  }
  return true;
}

// "Hr. Müller" and "Hr.Müller" lose the title; "Lehr." keeps its letters.
AnsiString RemoveSalutationWords(AnsiString Name) {
  for (size_t pos = 0; pos < Name.size();) {
    bool removed = false;
    if (pos == 0 || Name[pos - 1] == ' ') {
      for (const char* word : SalutationWords) {
        if (StartsWithIgnoringCase(Name, pos, word)) {
          Name.erase(pos, std::strlen(word));
          removed = true;
          break;
        }
      }
    }
    // After a removal the position stays, so a title that moved up is tested too: "Hr.Fr. Berg"
    // loses both.
    if (!removed) ++pos;
  }
  return Name;
}

// Two blanks in a row would give an empty word, so callers pass single blanks. An empty text gives
// one empty word, so the result has at least one element.
std::vector<AnsiString> SplitAtBlanks(const AnsiString& Text) {
  std::vector<AnsiString> words;
  size_t start = 0;
  for (size_t pos = Text.find(' '); pos != AnsiString::npos; pos = Text.find(' ', start)) {
    words.push_back(Text.substr(start, pos - start));
    start = pos + 1;
  }
  words.push_back(Text.substr(start));
  return words;
}

}  // namespace

AnsiString ConvertAtBarText(const AnsiString& Text) {
  // Existing quotes are doubled before any are added, or the added ones would be doubled too.
  // A@|@B, CR LF, C becomes "A","B", CR LF, "C".
  AnsiString result = "\"" + StringReplace(Text, "\"", "\"\"", rfReplaceAll);
  result = StringReplace(result, "\r\n", "\"\r\n\"", rfReplaceAll);
  result = StringReplace(result, AtBar, "\",\"", rfReplaceAll);
  // The last record's quote is closed; after a final line end there is no record to open.
  if (Text.size() >= 2 && Text.compare(Text.size() - 2, 2, "\r\n") == 0)
    result.erase(result.size() - 1);
  else
    result += '"';
  return result;
}

std::vector<TAddressRecord> ReadAddressText(const AnsiString& Text) {
  const AnsiString csv = Text.find(AtBar) != AnsiString::npos ? ConvertAtBarText(Text) : Text;
  TStringStream stream(csv);
  TCSVReader reader(&stream, ',');
  std::vector<TAddressRecord> records;
  while (reader.ReadRow()) {
    TAddressRecord record;
    // Decoded only after the split, so an escaped comma (%2C) stays inside its field.
    for (int i = 0; i < reader.FieldCount(); ++i) record.push_back(DecodePercentEscapes(reader.Fields(i)));
    records.push_back(std::move(record));
  }
  return records;
}

AnsiString AddressField(const TAddressRecord& Record, int FieldNumber) {
  if (FieldNumber < 1 || FieldNumber > static_cast<int>(Record.size())) return AnsiString();
  return Record[FieldNumber - 1];
}

// A keyword anywhere in the title is enough, so "Firmenname" counts as well.
bool IsNameColumnTitle(const AnsiString& Title) {
  const AnsiString lower = AnsiLowerCase(Title);
  for (const char* keyword : NameColumnKeywords)
    if (lower.find(keyword) != AnsiString::npos) return true;
  return false;
}

AnsiString AddressName(const TSalutationSetup& Setup, const TAddressRecord& Record) {
  std::vector<AnsiString> parts;
  const auto& columns = Setup.Columns;
  if (Setup.NameColumnTitles.empty()) {
    for (size_t i = 1; i < columns.size(); ++i)
      if (IsNameColumnTitle(columns[i].Title)) parts.push_back(AddressField(Record, columns[i].FieldNumber));
  } else {
    // The order of the titles decides the order of the parts; of several columns with the same
    // title only the first is taken.
    for (const AnsiString& title : Setup.NameColumnTitles) {
      for (size_t i = 1; i < columns.size(); ++i) {
        if (AnsiSameText(columns[i].Title, title)) {
          parts.push_back(AddressField(Record, columns[i].FieldNumber));
          break;
        }
      }
    }
  }
  AnsiString name;
  // An empty field still brings its blank: "Anna", "" and "Berg" give two blanks in the middle,
  // which SingleBlanks takes out later where it matters.
  for (size_t i = 0; i < parts.size(); ++i) name += (i > 0 ? " " : "") + parts[i];
  // Trimmed again once the titles are gone: "Hr. Müller" is "Müller", not " Müller".
  return RemoveCommas(Trim(RemoveSalutationWords(Trim(name))));
}

// "Dr. Anna Berg" gives "Dr. Anna" in mode 1 and "Dr. Berg" in mode 2; "Anna Berg" gives "Anna"
// and "Berg". In other modes the name comes back unchanged, double blanks included.
AnsiString FormattedName(const AnsiString& Name, int SalutationMode) {
  if (SalutationMode != 1 && SalutationMode != 2) return Name;
  const AnsiString single = SingleBlanks(Name);
  const std::vector<AnsiString> words = SplitAtBlanks(single);
  // The blanks at both ends let a prefix match at the start or end of the name, yet only as a
  // whole word: "Avon" does not contain "von".
  const AnsiString bounded = " " + single + " ";
  AnsiString result;
  int index = 0;
  for (const TExtraChars& prefix : NamePrefixes) {
    if (bounded.find(" " + AnsiString(prefix.Word) + " ") != AnsiString::npos) {
      result = AnsiString(prefix.Word) + " ";
      index = prefix.Index;
      break;
    }
  }
  if (SalutationMode == 1) {
    if (index < static_cast<int>(words.size())) result += words[index];
  } else {
    result += words.back();
  }
  // A prefix without its word ("Dr." alone) leaves no blank before the comma.
  return Trim(result);
}

bool BuildSalutationLines(const AnsiString& AddressText, TStrings* Lines, const TStrings* Templates,
                          const TSalutationSetup& Setup) {
  // Cleared before the templates are checked, so no old lines remain when there are none.
  if (Lines != nullptr) Lines->Clear();
  if (Templates == nullptr) return false;
  std::vector<AnsiString> cleanTemplates;
  for (int i = 0; i < Templates->Count(); ++i)
    cleanTemplates.push_back(SingleBlanks(RemoveCommas(Templates->Strings(i))));
  for (const TAddressRecord& record : ReadAddressText(AddressText)) {
    const AnsiString name = AddressName(Setup, record);
    if (name.empty()) continue;
    std::vector<AnsiString> lines;
    if (Setup.PlainNameLines) {
      lines.push_back(name + ",");
    } else {
      const AnsiString cleanName = SingleBlanks(name);
      // A name that already holds a template's text gets no template in front: with "Herr", "Herr
      // Berg" stays "Herr Berg,". Both sides have single blanks and no commas for this search. An
      // empty template is skipped, as it would be found in every name.
      bool templateInName = false;
      for (const AnsiString& t : cleanTemplates)
        if (!t.empty() && cleanName.find(t) != AnsiString::npos) templateInName = true;
      // When a template is in the name, each pass gives the same line; the IndexOf check below
      // keeps one of them.
      for (int i = 0; i < Templates->Count(); ++i)
        lines.push_back(templateInName ? name + ","
                                       : RemoveCommas(Templates->Strings(i)) + " " +
                                             FormattedName(name, Setup.SalutationMode) + ",");
    }
    for (const AnsiString& line : lines) {
      if (Lines == nullptr) return true;
      if (Lines->IndexOf(line) < 0) Lines->Add(line);
    }
  }
  // With a list the lines are the answer; without one a line would have answered True.
  return false;
}
