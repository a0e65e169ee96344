// The INI engine on arbitrary file bytes (read everything, change a key, save, read again),
// and on arbitrary sections, names and values written and read back: whatever is written,
// the file reads back with every other key intact.
#include <filesystem>
#include <fstream>
#include <random>

#include "core/FastIniFile.h"
#include "fuzz/FuzzTarget.h"
#include "platform/rtl/SysUtils.h"

namespace {

AnsiString FilePath() {
  static const AnsiString path = (std::filesystem::temp_directory_path() /
                                  ("glas_fuzz_ini_" + std::to_string(std::random_device{}()) + ".ini"))
                                     .string();
  return path;
}

void WriteFile(const AnsiString& bytes) {
  std::ofstream out(FilePath(), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Names of the sentinel keys and sections hold a character that the written names below
// never hold, so no write can address them.
const char* const kSentinelSection = "Sen\x7Ftinel";

void FromFileBytes(TFuzzInput& in) {
  const uint8_t flags = in.Byte();
  const AnsiString section = in.Text(), ident = in.Text(), value = in.Text();
  WriteFile(in.Rest());
  {
    TFastIniFile ini(FilePath());
    ini.SetAnsiCompare(flags & 1);
    ini.SetUnquoteValues(flags & 2);
    ini.SetStripInlineComments(!(flags & 4));
    TStringList sections, values;
    ini.ReadSections(&sections);
    for (int i = 0; i < sections.Count(); ++i) ini.ReadSectionValues(sections[i], &values);
    ini.ReadString(section, ident, "default");
    if (flags & 8) ini.DeleteKey(section, ident);
    if (flags & 16) ini.EraseSection(section);
    ini.WriteString(section, ident, value);
    ini.UpdateFile();
  }
  TFastIniFile again(FilePath());
  TStringList sections;
  again.ReadSections(&sections);
}

// Without the sentinels' character; byte 0x1F stands for NUL, which ends a text of the input.
AnsiString Clean(const AnsiString& text) {
  AnsiString out;
  for (char c : text)
    if (c != '\x7F') out += c == '\x1F' ? '\0' : c;
  return out;
}

void KeysAndValues(TFuzzInput& in) {
  WriteFile("");
  struct TWrite {
    AnsiString section, ident, value;
  };
  std::vector<TWrite> writes;
  while (!in.Empty() && writes.size() < 16)
    writes.push_back({Clean(in.Text()), Clean(in.Text()), Clean(in.Text())});
  {
    TFastIniFile ini(FilePath());
    ini.WriteString(kSentinelSection, "Fi\x7Frst", "1");
    for (const TWrite& w : writes) ini.WriteString(w.section, w.ident, w.value);
    ini.WriteString(kSentinelSection, "La\x7Fst", "2");
    ini.WriteString("Af\x7Fter",
                    "K\x7F"
                    "ey",
                    "3");
    ini.UpdateFile();
  }
  TFastIniFile back(FilePath());
  FUZZ_CHECK(back.ReadString(kSentinelSection, "Fi\x7Frst", "") == "1");
  FUZZ_CHECK(back.ReadString(kSentinelSection, "La\x7Fst", "") == "2");
  FUZZ_CHECK(back.ReadString("Af\x7Fter",
                             "K\x7F"
                             "ey",
                             "") == "3");
}

}  // namespace

GLAS_FUZZ_TARGET(ini) {
  TFuzzInput in(data, size);
  if (in.Byte() & 1)
    KeysAndValues(in);
  else
    FromFileBytes(in);
  return 0;
}
