/*
 * Moves the module settings between a TLocalSetup object and its INI file. Tables of key names and
 * member pointers drive both directions, so loading and saving walk the same lists and a new entry
 * in a table is read and written alike. LoadLocalSetup has to run first: it sets Loaded, and
 * SaveLocalSetup does nothing without it. Texts with line breaks are turned into a single INI line
 * on the way out and back into CR LF on the way in.
 */
#include "glasscalc/ULocalSetup.h"

#include "core/FastIniFile.h"
#include "core/UCSVReader.h"
#include "core/Ustrutils.h"
#include "platform/rtl/FileNames.h"
#include "platform/rtl/SysUtils.h"

TLocalSetup* LocalSetup = nullptr;

const char* const LocalSetupFileName = "Zepta1.INI";

namespace {

const char* const kSectionC = "C";
const char* const kSectionDefault = "DEFAULT";
// A line break inside a stored text.
const char* const kBreakMark = "@@";

struct TSlotKey {
  const char* Name;
  TArticleGroupSlot TLocalSetup::*Field;
};

// Values are found by key name, so the order here is free, but a changed name no longer finds what
// is already stored.
const TSlotKey kSlots[] = {
    {"dcc_a_glas", &TLocalSetup::dcc_a_glas},       {"dca_kante", &TLocalSetup::dca_kante},
    {"dcc_a_sonst", &TLocalSetup::dcc_a_sonst},     {"dcc_a_flaeche", &TLocalSetup::dcc_a_flaeche},
    {"dcc_a_halterung", &TLocalSetup::dcc_a_halterung}, {"dcc_a_work", &TLocalSetup::dcc_a_work},
};

// MultiLine sends the value through TextToFile and TextFromFile; the other fields are stored
// exactly as they are.
struct TArticleKey {
  const char* Name;
  AnsiString TDefaultArticle::*Field;
  bool MultiLine;
};

const TArticleKey kArticleKeys[] = {
    {"ARTN", &TDefaultArticle::ARTN, false}, {"MEM", &TDefaultArticle::MEM, true},
    {"EINH", &TDefaultArticle::EINH, false}, {"BZK", &TDefaultArticle::BZK, false},
    {"ID", &TDefaultArticle::ID, false},     {"VKEU", &TDefaultArticle::VKEU, false},
};

// Stored "@@" back to line breaks, trimmed.
AnsiString TextFromFile(const AnsiString& value) {
  AnsiString text = value;
  ReplaceTextAll(text, kBreakMark, "\r\n");
  return Trim(text);
}

// Trimmed, every line break as "@@". Lone CR and LF count as breaks too: written as they
// are they would end the INI line and cut the value.
AnsiString TextToFile(const AnsiString& value) {
  // Trimming comes first, so breaks at either end leave no marks behind.
  const AnsiString text = Trim(value);
  AnsiString out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      out += kBreakMark;
      // CR LF is one break, so its LF is skipped: "a", CR, LF, "b" gives "a@@b", while LF followed
      // by CR gives two marks.
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      out += c;
    }
  }
  return out;
}

// The number follows the name directly: "ARTN" with 2 gives "ARTN2".
AnsiString ArticleKey(const TArticleKey& key, Integer n) { return AnsiString(key.Name) + IntToStr(n); }

// The module's own file: values are taken whole, a ';' in a long text is no comment.
void PrepareIni(TFastIniFile& ini) { ini.SetStripInlineComments(false); }

}  // namespace

TDefaultArticle& TLocalSetup::DefaultArticle(Integer n) {
  // The cast to const picks the other overload, which holds the range check; without it this
  // method would call itself. Taking const away again is allowed because the object here is not
  // const.
  return const_cast<TDefaultArticle&>(static_cast<const TLocalSetup*>(this)->DefaultArticle(n));
}

const TDefaultArticle& TLocalSetup::DefaultArticle(Integer n) const {
  if (n < FirstDefaultArticle || n > LastDefaultArticle)
    throw ERangeError("Standardartikel " + IntToStr(n) + " gibt es nicht");
  // Article 2 is at position 0 and article 10 at position 8.
  return DefaultArticles[static_cast<size_t>(n - FirstDefaultArticle)];
}

// Uses the same eleven names as LongTextPlaceholders in the settings dialog; rename one in both
// places.
AnsiString DefaultPHTemplate() {
  return "[FLÄCHENANGABEN]\r\n[GLASBESCHREIBUNG]\r\n[SONSTIGEARTIKEL]\r\n[SONSTIGEFLÄCHEN]\r\n"
         "[2B/2H]  [1B_OBEN] [1B_UNTEN] [1H_OBEN] [1H_UNTEN]\r\n[MONTAGE]\r\n[HALTERUNG]";
}

AnsiString DefaultPH2Template() {
  return "Maße: Breite:[F_BREIT] Höhe:[F_HOCH]\r\nFläche: [F_FLÄCHE]\r\nGesamtfläche: "
         "[F_GESAMTFLAECHE]\r\nLfd. Meter: [F_LAUFENDE_METER]";
}

AnsiString LocalSetupFilePath(const TLocalSetup& Setup) {
  const AnsiString& folder = Setup.SettingsFolder;
  // A folder given with '/' (the native build) keeps it.
  if (!folder.empty() && folder.back() == '/') return folder + LocalSetupFileName;
  return IncludeTrailingPathDelimiter(folder) + LocalSetupFileName;
}

void LoadLocalSetup(TLocalSetup& Setup) {
  // Stays false on the early return below, which is what blocks a later save.
  Setup.Loaded = false;
  // Done before anything can fail, so an unreadable file leaves every slot at "no group" instead
  // of an older choice.
  for (const TSlotKey& slot : kSlots) Setup.*slot.Field = 0;
  try {
    TFastIniFile ini(LocalSetupFilePath(Setup));
    PrepareIni(ini);
    try {
      // Reads a file that exists; a missing one reads as empty.
      ini.Load();
    } catch (const std::exception&) {
      // The file is there but cannot be read (held by another workstation, no access):
      // it is not taken as loaded, so the next option change does not overwrite it.
      return;
    }
    // The fallback values here and below repeat the member initialisers of TLocalSetup; change
    // them together.
    Setup.dcc_zs_caption = ini.ReadString(kSectionC, "dcc_zs_caption", "Nicht festgelegt");
    for (const TSlotKey& slot : kSlots) Setup.*slot.Field = ini.ReadInteger(kSectionC, slot.Name, 0);
    Setup.SfullMod = ini.ReadBool(kSectionC, "SfullMod", true);
    Setup.us_glasaszstext = ini.ReadBool(kSectionC, "us_glasaszstext", false);
    Setup.us_zs = ini.ReadBool(kSectionC, "us_zs", false);
    Setup.us_zsnot = ini.ReadBool(kSectionC, "us_zsnot", false);
    Setup.us_longtext = ini.ReadBool(kSectionC, "us_longtext", false);
    Setup.sc_fullreplace = ini.ReadBool(kSectionC, "sc_fullreplace", true);
    Setup.sc_nosummeprint = ini.ReadBool(kSectionC, "sc_nosummeprint", false);
    Setup.PH = TextFromFile(ini.ReadString(kSectionC, "PH", ""));
    // A template that was cleared and saved comes back as the default text on the next load.
    if (Setup.PH.empty()) Setup.PH = DefaultPHTemplate();
    Setup.PH2 = TextFromFile(ini.ReadString(kSectionC, "PH2", ""));
    if (Setup.PH2.empty()) Setup.PH2 = DefaultPH2Template();
    for (Integer n = FirstDefaultArticle; n <= LastDefaultArticle; ++n) {
      TDefaultArticle& article = Setup.DefaultArticle(n);
      for (const TArticleKey& key : kArticleKeys) {
        AnsiString value = ini.ReadString(kSectionDefault, ArticleKey(key, n), "");
        article.*key.Field = key.MultiLine ? TextFromFile(value) : value;
      }
    }
    // Percent escapes are used instead of the "@@" marks, because TextFromFile and TextToFile trim
    // and would drop the CR LF that ends the last cost line.
    Setup.FEE = DecodePercentEscapes(ini.ReadString(kSectionDefault, "FEE", ""));
  } catch (const std::exception&) {
    // What was read so far stays.
  }
  Setup.Loaded = true;
}

void SaveLocalSetup(TLocalSetup& Setup) {
  // Returns without an error; a caller that must report this checks Loaded itself, as the settings
  // dialog does.
  if (!Setup.Loaded) return;
  TFastIniFile ini(LocalSetupFilePath(Setup));
  PrepareIni(ini);
  ini.WriteString(kSectionC, "dcc_zs_caption", Setup.dcc_zs_caption);
  for (const TSlotKey& slot : kSlots) ini.WriteInteger(kSectionC, slot.Name, Setup.*slot.Field);
  ini.WriteBool(kSectionC, "us_zs", Setup.us_zs);
  ini.WriteBool(kSectionC, "us_zsnot", Setup.us_zsnot);
  ini.WriteBool(kSectionC, "us_longtext", Setup.us_longtext);
  ini.WriteBool(kSectionC, "SfullMod", Setup.SfullMod);
  ini.WriteBool(kSectionC, "us_glasaszstext", Setup.us_glasaszstext);
  ini.WriteBool(kSectionC, "sc_fullreplace", Setup.sc_fullreplace);
  ini.WriteBool(kSectionC, "sc_nosummeprint", Setup.sc_nosummeprint);
  ini.WriteString(kSectionC, "PH", TextToFile(Setup.PH));
  ini.WriteString(kSectionC, "PH2", TextToFile(Setup.PH2));
  for (Integer n = FirstDefaultArticle; n <= LastDefaultArticle; ++n) {
    const TDefaultArticle& article = Setup.DefaultArticle(n);
    for (const TArticleKey& key : kArticleKeys) {
      const AnsiString& value = article.*key.Field;
      ini.WriteString(kSectionDefault, ArticleKey(key, n), key.MultiLine ? TextToFile(value) : value);
    }
  }
  ini.WriteString(kSectionDefault, "FEE", EncodePercentEscapes(Setup.FEE));
  // Raised here rather than from the destructor.
  ini.UpdateFile();
}
