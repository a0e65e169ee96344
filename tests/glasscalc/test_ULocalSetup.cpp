// The module settings file: defaults of a fresh database folder, exact bytes of what is
// written, and round trips of the texts that need escaping.
#include "glasscalc/ULocalSetup.h"

#include <gtest/gtest.h>

#include "core/IniTestSupport.h"

namespace {

using initest::ReadBytes;
using initest::TempFolder;
using initest::WriteBytes;

// Drives loading and saving through real files in a temporary folder, comparing either the fields
// of a TLocalSetup or the raw bytes on disk. The order of calls matters: a save writes nothing
// until a load has set Loaded. Line breaks have two stored forms, @@ in PH, PH2 and MEM and %c%n
// in FEE, so the tests look at both the stored bytes and the value read back. The framework builds
// a new fixture, and with it a new folder, for each test.
class LocalSetupFile : public testing::Test {
 protected:
  // The settings folder below a fresh database folder, not yet created.
  AnsiString SettingsFolder() const { return (db_.Path("Glass.Setup") / "").string(); }
  initest::fs::path File() const { return db_.Path("Glass.Setup") / "Zepta1.INI"; }
  void Prepare(TLocalSetup& s) const { s.SettingsFolder = SettingsFolder(); }

  TempFolder db_;
};

// What a fresh folder gives, as the file stores it.
const char kDefaultFile[] =
    "[C]\r\n"
    "dcc_zs_caption=Nicht festgelegt\r\n"
    "dcc_a_glas=0\r\n"
    "dca_kante=0\r\n"
    "dcc_a_sonst=0\r\n"
    "dcc_a_flaeche=0\r\n"
    "dcc_a_halterung=0\r\n"
    "dcc_a_work=0\r\n"
    "us_zs=0\r\n"
    "us_zsnot=0\r\n"
    "us_longtext=0\r\n"
    "SfullMod=1\r\n"
    "us_glasaszstext=0\r\n"
    "sc_fullreplace=1\r\n"
    "sc_nosummeprint=0\r\n"
    "PH=[FLÄCHENANGABEN]@@[GLASBESCHREIBUNG]@@[SONSTIGEARTIKEL]@@[SONSTIGEFLÄCHEN]@@"
    "[2B/2H]  [1B_OBEN] [1B_UNTEN] [1H_OBEN] [1H_UNTEN]@@[MONTAGE]@@[HALTERUNG]\r\n"
    "PH2=Maße: Breite:[F_BREIT] Höhe:[F_HOCH]@@Fläche: [F_FLÄCHE]@@Gesamtfläche: "
    "[F_GESAMTFLAECHE]@@Lfd. Meter: [F_LAUFENDE_METER]\r\n";

// Six keys for each number from 2 to 10 make 54 lines, ARTN2= to VKEU10=, before the closing FEE=.
// Their order counts, because the result is compared byte for byte.
AnsiString DefaultArticleLines() {
  AnsiString out = "[DEFAULT]\r\n";
  for (int n = 2; n <= 10; ++n)
    for (const char* key : {"ARTN", "MEM", "EINH", "BZK", "ID", "VKEU"})
      out += AnsiString(key) + std::to_string(n) + "=\r\n";
  return out + "FEE=\r\n";
}

TEST_F(LocalSetupFile, AFreshFolderGivesTheDefaultsAndTheFirstSaveWritesThem) {
  TLocalSetup s;
  Prepare(s);
  // These three values are set only to be overwritten: with no file on disk the load must reset
  // them to the defaults, not leave what the object held.
  s.us_zs = true;
  s.dcc_a_work = 4;
  s.PH = "stale";
  LoadLocalSetup(s);
  EXPECT_TRUE(s.Loaded);
  EXPECT_TRUE(s.SfullMod);
  EXPECT_TRUE(s.sc_fullreplace);
  EXPECT_FALSE(s.sc_nosummeprint);
  EXPECT_FALSE(s.us_zs);
  EXPECT_EQ(s.dcc_a_work, 0);
  EXPECT_EQ(s.dcc_zs_caption, "Nicht festgelegt");
  EXPECT_EQ(s.FEE, "");
  // Loading alone must not create the file; only the save does.
  EXPECT_FALSE(initest::fs::exists(File()));

  SaveLocalSetup(s);
  const AnsiString bytes = ReadBytes(File());
  EXPECT_EQ(bytes, AnsiString(kDefaultFile) + "\r\n" + DefaultArticleLines());
  // The templates came from the defaults with their line breaks.
  TLocalSetup again;
  Prepare(again);
  LoadLocalSetup(again);
  EXPECT_EQ(again.PH, s.PH);
  // Twenty bytes are 16 for the bracketed word with Ä as one byte, 2 for the line break that was
  // @@, and 2 of the next placeholder.
  EXPECT_EQ(again.PH.substr(0, 20), "[FLÄCHENANGABEN]\r\n[G");
  EXPECT_EQ(again.PH2, s.PH2);
}

TEST_F(LocalSetupFile, NothingIsWrittenBeforeALoad) {
  TLocalSetup s;
  Prepare(s);
  SaveLocalSetup(s);
  EXPECT_FALSE(initest::fs::exists(File()));
}

TEST_F(LocalSetupFile, EveryFieldSurvivesARoundTrip) {
  TLocalSetup s;
  Prepare(s);
  LoadLocalSetup(s);
  s.SfullMod = false;
  s.sc_fullreplace = false;
  s.sc_nosummeprint = true;
  s.us_glasaszstext = true;
  s.us_zs = true;
  s.us_zsnot = true;
  s.us_longtext = true;
  // Outer blanks are trimmed and both \r\n and a bare \n are stored as @@, so PH comes back
  // changed and is compared with a literal further down, not with s.PH.
  s.PH = "  Zeile 1\r\nZeile 2; mit Semikolon\nZeile 3  ";
  s.PH2 = "[F_BREIT]\r\n\r\n[F_HOCH]";
  s.dcc_zs_caption = "Spiegel; Glas";
  // Six different numbers, so that two swapped keys show up after the reload.
  const TArticleGroupSlot slots[] = {1, 2, 3, 4, 5, 6};
  s.dcc_a_glas = slots[0];
  s.dca_kante = slots[1];
  s.dcc_a_sonst = slots[2];
  s.dcc_a_flaeche = slots[3];
  s.dcc_a_halterung = slots[4];
  s.dcc_a_work = slots[5];
  for (int n = 2; n <= 10; ++n) {
    TDefaultArticle& a = s.DefaultArticle(n);
    const AnsiString k = std::to_string(n);
    // Each text but "m²" carries n, so a value stored under another number is noticed.
    a = {"A-" + k, "Floatglas " + k + " mm\r\ngeschliffen", "m²", "Glas " + k, k + "0", k + ",50"};
  }
  // Here a line break is stored as %c%n and a percent sign is doubled, so "100%" becomes "100%%"
  // and cannot be taken for the start of an escape.
  s.FEE = "\"Energiekostenzuschuß\",\"0,32\"\r\n\"Maut \"\"pauschal\"\" 100%\",\"0,04\"\r\n";
  SaveLocalSetup(s);

  const AnsiString bytes = ReadBytes(File());
  EXPECT_NE(bytes.find("\r\nPH=Zeile 1@@Zeile 2; mit Semikolon@@Zeile 3\r\n"), AnsiString::npos);
  EXPECT_NE(bytes.find("\r\nPH2=[F_BREIT]@@@@[F_HOCH]\r\n"), AnsiString::npos);
  EXPECT_NE(bytes.find("\r\nMEM4=Floatglas 4 mm@@geschliffen\r\n"), AnsiString::npos);
  EXPECT_NE(bytes.find("\r\nFEE=\"Energiekostenzuschuß\",\"0,32\"%c%n\"Maut \"\"pauschal\"\" 100%%\","
                       "\"0,04\"%c%n\r\n"),
            AnsiString::npos);

  TLocalSetup r;
  Prepare(r);
  LoadLocalSetup(r);
  ASSERT_TRUE(r.Loaded);
  EXPECT_FALSE(r.SfullMod);
  EXPECT_FALSE(r.sc_fullreplace);
  EXPECT_TRUE(r.sc_nosummeprint);
  EXPECT_TRUE(r.us_glasaszstext);
  EXPECT_TRUE(r.us_zs);
  EXPECT_TRUE(r.us_zsnot);
  EXPECT_TRUE(r.us_longtext);
  EXPECT_EQ(r.PH, "Zeile 1\r\nZeile 2; mit Semikolon\r\nZeile 3");
  EXPECT_EQ(r.PH2, s.PH2);
  EXPECT_EQ(r.dcc_zs_caption, s.dcc_zs_caption);
  const TArticleGroupSlot got[] = {r.dcc_a_glas,    r.dca_kante,       r.dcc_a_sonst,
                                   r.dcc_a_flaeche, r.dcc_a_halterung, r.dcc_a_work};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(got[i], slots[i]) << i;
  for (int n = 2; n <= 10; ++n) {
    SCOPED_TRACE(n);
    const TDefaultArticle& a = s.DefaultArticle(n);
    const TDefaultArticle& b = r.DefaultArticle(n);
    EXPECT_EQ(b.ARTN, a.ARTN);
    EXPECT_EQ(b.MEM, a.MEM);
    EXPECT_EQ(b.EINH, a.EINH);
    EXPECT_EQ(b.BZK, a.BZK);
    EXPECT_EQ(b.ID, a.ID);
    EXPECT_EQ(b.VKEU, a.VKEU);
  }
  EXPECT_EQ(r.FEE, s.FEE);
  // Article numbers run from 2 to 10; the neighbours 1 and 11 throw.
  EXPECT_THROW(r.DefaultArticle(1), ERangeError);
  EXPECT_THROW(r.DefaultArticle(11), ERangeError);
}

TEST_F(LocalSetupFile, StoredTextsAreCleanedAndOtherKeysKept) {
  initest::fs::create_directories(db_.Path("Glass.Setup"));
  // Each odd value probes one rule of the load: outer blanks and @@ are stripped from PH while the
  // inner @@@@ stays, a blank PH2 falls back to its default template, a non-number reads as 0, and
  // a lone % at the end of FEE is dropped.
  WriteBytes(File(),
             "; gemeinsame Einstellungen\r\n"
             "[C]\r\n"
             "PH=  @@Kopf@@@@Fuß@@  \r\n"
             "PH2=   \r\n"
             "us_zs=1\r\n"
             "dcc_a_glas=x\r\n"
             "Fremd=bleibt\r\n"
             "[DEFAULT]\r\n"
             "MEM2=@@ Text @@\r\n"
             "FEE=\"a\",\"1\"%c%n%\r\n");
  TLocalSetup s;
  Prepare(s);
  LoadLocalSetup(s);
  ASSERT_TRUE(s.Loaded);
  EXPECT_EQ(s.PH, "Kopf\r\n\r\nFuß");
  EXPECT_EQ(s.PH2, DefaultPH2Template());
  EXPECT_TRUE(s.us_zs);
  EXPECT_EQ(s.dcc_a_glas, 0);
  EXPECT_EQ(s.DefaultArticle(2).MEM, "Text");
  EXPECT_EQ(s.FEE, "\"a\",\"1\"\r\n");

  SaveLocalSetup(s);
  const AnsiString bytes = ReadBytes(File());
  // rfind from position 0 can match only at the very start, so the comment line must still come
  // first and PH must keep its place.
  EXPECT_EQ(bytes.rfind("; gemeinsame Einstellungen\r\n[C]\r\nPH=Kopf@@@@Fuß\r\n", 0), 0u);
  EXPECT_NE(bytes.find("\r\nFremd=bleibt\r\n"), AnsiString::npos);
  EXPECT_NE(bytes.find("\r\nFEE=\"a\",\"1\"%c%n\r\n"), AnsiString::npos);
}

}  // namespace
