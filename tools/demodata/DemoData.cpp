// The demo database folder: the settings table "Setup" with the price groups and the number
// mode, the article table, and the module's settings file with default articles.
#include "tools/demodata/DemoData.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/UParts.h"
#include "core/UQXCurrencySetup.h"
#include "glasscalc/UCalcFiles.h"
#include "glasscalc/UCalcSheetPages.h"
#include "glasscalc/ULocalSetup.h"
#include "platform/db/AdsTable.h"
#include "platform/rtl/SysUtils.h"

namespace {

// A small fixed generator, so that every run and every platform makes the same table.
class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed) {}
  // A linear congruential step whose unsigned arithmetic wraps at 64 bits by definition. The low
  // bits of such a generator repeat quickly, so the upper 31 are returned, giving 0 to 2147483647.
  uint32_t Next() {
    state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<uint32_t>(state_ >> 33);
  }
  // Gives 0 to n - 1; n must be greater than zero, as it is the divisor.
  int Below(int n) { return static_cast<int>(Next() % static_cast<uint32_t>(n)); }

 private:
  uint64_t state_;
};

// The price groups: name, mode text and formula, in the order of their Index.
struct Group {
  // The mode is a percentage with its sign and the formula uses a decimal comma; either may be an
  // empty text.
  const char* name;
  const char* mode;
  const char* formula;
};
const Group kGroups[] = {
    {"Floatglas", "+35", "VK*1,35"},
    {"Sicherheitsglas", "+40", "VKEK*1,1"},
    {"Verbundglas", "+40", "VK*1,4"},
    {"Spiegel", "+30", ""},
    {"Kantenbearbeitung", "+50", "VK*1,5"},
    {"Halterungen", "+45", ""},
    {"Montage", "", ""},
    {"Sonstige Flächen", "+30", "VK*1,3"},
    {"Zubehör", "+45", "VKEK+2,5"},
};
// Positions in kGroups, so both lists must keep the same order. The article table stores these
// numbers counted from 0, while the module settings count from 1.
enum { gFloat, gSafety, gLaminated, gMirror, gEdge, gHolder, gAssembly, gArea, gAccessory };

// Filled by position in BaseArticles, so the order of the fields matters: a new field belongs at
// the end, where its default serves the existing entries.
struct Article {
  std::string artn, bzk, bzl, mem, einh, match0, gr, matrix;
  int grup = 0;
  long double ek = 0;  // purchase price per unit
  // A factor on the purchase price and not a percentage: 1.35 adds 35 %.
  long double markup = 1.5;
  bool stock = false;  // kept in stock
};

// Rounds to two decimals, halves away from zero: 4.567 becomes 457 hundredths and then 4.57.
long double Cents(long double v) { return static_cast<long double>(std::llround(v * 100)) / 100; }

// Writes tenths of a millimetre with a decimal comma and drops a zero tenth: 64 gives "6,4" and
// 100 gives "10".
std::string Mm(int tenths) {
  return tenths % 10 ? std::to_string(tenths / 10) + "," + std::to_string(tenths % 10)
                     : std::to_string(tenths / 10);
}

// The hand-made list: what a glazier sells.
std::vector<Article> BaseArticles() {
  std::vector<Article> out;
  auto add = [&out](Article a) { out.push_back(std::move(a)); };
  // The purchase price grows with the thickness: 4 mm costs 4 x 6.50 = 26.00 per m² and sells at
  // 26.00 x 1.35 = 35.10.
  for (int mm : {3, 4, 5, 6, 8, 10, 12, 15, 19})
    add({"FL-" + std::to_string(mm), "Floatglas klar " + std::to_string(mm) + " mm", "nach DIN EN 572-2",
         "Floatglas klar " + std::to_string(mm) + " mm\r\nKanten gesäumt, nach DIN EN 572-2", "m²",
         "FLOAT KLAR " + std::to_string(mm) + "MM", "Lager", "", gFloat, 6.5L * mm, 1.35L, true});
  for (int mm : {4, 6, 8})
    add({"FW-" + std::to_string(mm), "Floatglas extraweiß " + std::to_string(mm) + " mm", "eisenarm",
         "Floatglas extraweiß " + std::to_string(mm) + " mm, eisenarm", "m²",
         "WEISSGLAS " + std::to_string(mm) + "MM", "Bestellware", "", gFloat, 11.0L * mm, 1.35L, false});
  for (int mm : {4, 5, 6, 8, 10, 12})
    add({"ESG-" + std::to_string(mm), "ESG klar " + std::to_string(mm) + " mm", "Einscheiben-Sicherheitsglas",
         "Einscheiben-Sicherheitsglas klar " + std::to_string(mm) +
             " mm\r\nnach DIN EN 12150, heißgelagert auf Anfrage",
         "m²", "ESG SICHERHEITSGLAS " + std::to_string(mm) + "MM", "Bestellware", "", gSafety, 14.0L * mm,
         1.4L, false});
  for (int mm : {6, 8})
    add({"ESG-S" + std::to_string(mm), "ESG satiniert " + std::to_string(mm) + " mm",
         "Einscheiben-Sicherheitsglas", "ESG satiniert " + std::to_string(mm) + " mm, einseitig geätzt", "m²",
         "ESG SATINATO " + std::to_string(mm) + "MM", "Bestellware",
         "{Infobegin begin Result := OrgPrice * 1.1; end. Infoend}", gSafety, 19.0L * mm, 1.4L, false});
  // Thickness is counted in tenths because these panes have no whole millimetres. The price has a
  // fixed part of 18: for 6,4 mm it is 5.8 x 6.4 + 18 = 55.12. The two thinnest are kept in stock,
  // and the storage text follows the same limit.
  for (int tenths : {64, 84, 104, 124, 164})
    add({"VSG-" + Mm(tenths), "VSG " + Mm(tenths) + " mm", "Verbund-Sicherheitsglas",
         "Verbund-Sicherheitsglas " + Mm(tenths) + " mm aus Floatglas mit PVB-Folie 0,76 mm", "m²",
         "VSG VERBUND " + Mm(tenths) + "MM", tenths <= 84 ? "Lager" : "Bestellware", "", gLaminated,
         5.8L * tenths / 10 + 18, 1.4L, tenths <= 84});
  // The colour's first letter goes into the article number, as in SP-S4, so the colours must
  // differ in it. Silver at 4 mm costs 36, the other two 8 more.
  for (const char* color : {"Silber", "Bronze", "Grau"})
    for (int mm : {4, 5, 6})
      add({std::string("SP-") + color[0] + std::to_string(mm),
           std::string("Spiegel ") + color + " " + std::to_string(mm) + " mm", "Kristallspiegel",
           std::string("Kristallspiegel ") + color + " " + std::to_string(mm) + " mm, Kanten poliert", "m²",
           std::string("SPIEGEL ") + color + " " + std::to_string(mm) + "MM",
           std::string(color) == "Silber" ? "Lager" : "Bestellware", "", gMirror,
           9.0L * mm + (color[0] == 'S' ? 0 : 8), 1.3L, std::string(color) == "Silber"});
  add({"ORN-200", "Ornamentglas 200 weiß 4 mm", "Ornament 200", "Ornamentglas Struktur 200 weiß 4 mm", "m²",
       "ORNAMENT 200", "Lager", "", gFloat, 24, 1.35L, true});
  add({"ORN-504", "Ornamentglas Chinchilla 4 mm", "Ornament 504", "Ornamentglas Chinchilla weiß 4 mm", "m²",
       "ORNAMENT CHINCHILLA", "Bestellware", "", gFloat, 27, 1.35L, false});
  const struct {
    const char* kind;
    char code;
    long double price;  // per metre at 0 mm; thicker glass costs more
  } edges[] = {{"gesäumt", 'S', 1.2L}, {"geschliffen", 'G', 2.4L}, {"poliert", 'P', 3.6L}};
  // The code letter and thickness form the number, so polished at 6 mm is KA-P6 at 3.60 + 6 x 0.25
  // = 5.10. KA-P6 and KA-G6 are looked up again as default articles and must stay in this list.
  for (const auto& e : edges)
    for (int mm : {4, 6, 8, 10, 12})
      add({std::string("KA-") + e.code + std::to_string(mm),
           std::string("Kante ") + e.kind + " " + std::to_string(mm) + " mm", "je laufender Meter",
           std::string("Kantenbearbeitung ") + e.kind + " für Glasdicke " + std::to_string(mm) + " mm", "m",
           std::string("KANTE ") + e.kind, "Leistung", "", gEdge, e.price + mm * 0.25L, 1.5L, false});
  add({"KA-F10", "Facette 10 mm", "je laufender Meter", "Facettenschliff 10 mm breit, poliert", "m",
       "FACETTE", "Leistung", "", gEdge, 6.8L, 1.5L, false});
  add({"KA-F20", "Facette 20 mm", "je laufender Meter", "Facettenschliff 20 mm breit, poliert", "m",
       "FACETTE", "Leistung", "", gEdge, 9.5L, 1.5L, false});
  add({"BO-8", "Bohrung Ø 8 mm", "je Stück", "Bohrung Durchmesser 8 mm", "Stk", "BOHRUNG", "Leistung", "",
       gArea, 2.8L, 1.6L, false});
  add({"BO-12", "Bohrung Ø 12 mm", "je Stück", "Bohrung Durchmesser 12 mm", "Stk", "BOHRUNG", "Leistung", "",
       gArea, 3.2L, 1.6L, false});
  add({"AUS-E", "Eckausschnitt", "je Stück", "Eckausschnitt bis 50 x 50 mm", "Stk", "AUSSCHNITT", "Leistung",
       "", gArea, 6.5L, 1.6L, false});
  add({"SF-ZU", "Zuschnitt Modell", "Schablone", "Zuschnitt nach Schablone oder Modell", "m²", "MODELL",
       "Leistung", "{Infobegin Preis auf Anfrage Infoend}", gArea, 15, 1.4L, false});
  int holder = 0;
  // The counter is raised in the first field, and a braced list is evaluated from left to right,
  // so the price already uses the new number: HA-1 costs 4.50 + 1.75 = 6.25.
  for (const char* h : {"Spiegelhalter verchromt", "Spiegelhalter weiß", "Glasklemmhalter Edelstahl",
                        "Punkthalter Edelstahl Ø 30", "Glasbodenträger verchromt", "Klemmprofil Alu 1 m"})
    add({"HA-" + std::to_string(++holder), h, "Beschlag", std::string(h) + ", Packung zu 4 Stück", "Pck",
         std::string("HALTER ") + h, "Lager", "", gHolder, 4.5L + holder * 1.75L, 1.45L, true});
  add({"MO-STD", "Montage Glaser", "je Stunde", "Montagearbeiten Glasermeister/Geselle", "Std", "MONTAGE",
       "Leistung", "", gAssembly, 38, 1.5L, false});
  add({"MO-ANF", "Anfahrt", "pauschal", "An- und Abfahrt im Stadtgebiet", "pausch", "ANFAHRT", "Leistung", "",
       gAssembly, 25, 1.4L, false});
  add({"MO-ENT", "Entsorgung Altglas", "je m²", "Ausbau und Entsorgung des Altglases", "m²", "ENTSORGUNG",
       "Leistung", "", gAssembly, 6, 1.5L, false});
  add({"ZU-SIL", "Silikon transparent", "Kartusche 310 ml", "Silikon transparent, Kartusche 310 ml", "Stk",
       "SILIKON", "Lager", "", gAccessory, 5.2L, 1.6L, true});
  add({"ZU-KLO", "Verglasungsklötze Set", "100 Stück", "Verglasungsklötze sortiert, 100 Stück", "Pck",
       "KLOETZE", "Lager", "", gAccessory, 7.9L, 1.6L, true});
  return out;
}

// Variant n of a base article, for large tables: another series, size or supplier.
Article Variant(const Article& base, int n, Random& random) {
  static const char* const series[] = {"Typ A",  "Typ B",        "Serie Nord", "Serie Süd", "Werk 2",
                                       "Import", "Sonderposten", "Objekt",     "Klasse 1",  "Klasse 2"};
  Article a = base;
  // The series is drawn before the price. Changing the order or number of draws changes this
  // variant and all that follow it.
  const char* s = series[random.Below(10)];
  // The running number keeps variants of one base article apart: the first variant, number 68,
  // comes from FL-3 and becomes FL-3-68.
  a.artn = base.artn + "-" + std::to_string(n);
  a.bzk = base.bzk + " " + s;
  if (a.bzk.size() > 40) a.bzk.resize(40);
  a.mem = base.mem + "\r\n" + s + ", Variante " + std::to_string(n);
  // The factor lies between 0.80 and 1.29 in steps of 0.01.
  a.ek = base.ek * (0.8L + random.Below(50) / 100.0L);
  return a;
}

// Turns a failed condition into an exception, so that the making of the data stops there; unlike
// assert it also works in release builds.
void Require(bool ok, const char* what) {
  if (!ok) throw Exception(what);
}

void MakeSetup(TAdsConnection& conn) {
  TAdsTable setup(nullptr);
  setup.SetAdsConnection(&conn);
  setup.SetTableName("Setup");
  // An older table is dropped first, so the fields, the index and the rows come from this code
  // alone.
  if (setup.Exists()) setup.DeleteTable();
  setup.FieldDefs().Add("IDENT", ftInteger, 0, true);
  setup.FieldDefs().Add("StringItem", ftString, 250);
  setup.FieldDefs().Add("MemoItem", ftMemo);
  setup.IndexDefs().Add("IDENT", "IDENT", TIndexOptions{false, true, false, false, false});
  setup.CreateTable();
  setup.Open();
  // Each of these texts gets one line per group in the order of kGroups. A group without a mode or
  // formula still adds an empty line; otherwise the lines after it would belong to the wrong
  // group.
  AnsiString names, modes, formulas, lines;
  for (const Group& g : kGroups) {
    names += AnsiString(g.name) + "\r\n";
    modes += AnsiString(g.mode) + "\r\n";
    formulas += AnsiString(g.formula) + "\r\n";
    lines += "Preisgruppe " + AnsiString(g.name) + "\tAufschlag " + g.mode + " %\r\n";
  }
  struct Item {
    // The number identifies the row; the text goes to StringItem and the memo to MemoItem.
    int ident;
    const char* text;
    AnsiString memo;
  } items[] = {
      // Number mode euro, amounts not rounded to 0.05.
      {12, "100", ""},
      {SetupItemGroupSetMode, "2", ""},
      {SetupItemGroupKind, "1", ""},
      {SetupItemGroupNames, "", names},
      {SetupItemGroupModes, "", modes},
      {SetupItemGroupFormulas, "", formulas},
      {SetupItemGroupPercent, "100", ""},
      {SetupItemGroupLines, "", lines},
  };
  for (const Item& item : items) {
    setup.Append();
    setup.FieldByName("IDENT")->SetAsInteger(item.ident);
    // An empty text or memo is not assigned at all, so the field keeps the state that Append gave
    // it.
    if (*item.text) setup.FieldByName("StringItem")->SetAsString(item.text);
    if (!item.memo.empty()) setup.FieldByName("MemoItem")->SetAsString(item.memo);
    setup.Post();
  }
}

// What the later steps need of a written article: its ID in the table, its data and the rounded
// sales price.
struct Made {
  int id;
  Article article;
  long double vk;
};

std::vector<Made> MakeArticles(TAdsConnection& conn, int count) {
  TAdsTable art(nullptr);
  art.SetAdsConnection(&conn);
  art.SetTableName("Artikelmain.ADT");
  if (art.Exists()) art.DeleteTable();
  // The size counts only for the string fields; the other types have a fixed one and pass 0.
  struct Field {
    const char* name;
    TFieldType type;
    int size;
  } fields[] = {
      {"ID", ftAutoInc, 0},      {"ARTN", ftString, 20},
      {"BZK", ftString, 40},     {"BZL", ftString, 40},
      {"MEM", ftMemo, 0},        {"EINH", ftString, 10},
      {"VKEU", ftCurrency, 0},   {"EKEU", ftCurrency, 0},
      {"MIDDEK", ftCurrency, 0}, {"EU_", ftCurrency, 0},
      {"MWST", ftFloat, 0},      {"GRUP", ftInteger, 0},
      {"LAART", ftBoolean, 0},   {"BST", ftFloat, 0},
      {"BSTN", ftString, 20},    {"MATCH0", ftString, 40},
      {"MATCH2", ftString, 40},  {"GR", ftString, 40},
      {"MATRIX", ftMemo, 0},     {"DataGrid_DM", ftBoolean, 0},
  };
  for (const Field& f : fields) art.FieldDefs().Add(f.name, f.type, f.size);
  // The flags go by position: the second makes an index unique, the fourth makes it ignore case.
  TIndexOptions unique{false, true, false, false, false}, noCase{false, false, false, true, false};
  art.IndexDefs().Add("ID", "ID", unique);
  art.IndexDefs().Add("ARTN", "ARTN", noCase);
  art.IndexDefs().Add("BZK", "BZK", noCase);
  // Two fields in one key: the articles of a group follow one another, sorted by name within it.
  art.IndexDefs().Add("GRUP", "GRUP;BZK", noCase);
  art.IndexDefs().Add("MATCH0", "MATCH0", noCase);
  art.IndexDefs().Add("BSTN", "BSTN", noCase);
  art.IndexDefs().Add("VKEU", "VKEU");
  art.CreateTable();
  art.Open();

  const std::vector<Article> base = BaseArticles();
  // Zero or less means just the base list, which has 68 articles.
  if (count <= 0) count = static_cast<int>(base.size());
  // The seed is fixed, so the same count gives the same table on each run.
  Random random(20261217);
  std::vector<Made> made;
  // All articles are written in one transaction: after an error the rollback removes the rows
  // added so far, and the exception goes on to the caller.
  conn.BeginTransaction();
  try {
    for (int i = 0; i < count; ++i) {
      const size_t b = static_cast<size_t>(i) % base.size();
      // The first pass takes the base articles unchanged; after that the list is gone through
      // again and again for variants. With 68 base articles, i = 70 takes entry 2, FL-5, and makes
      // FL-5-70.
      Article a = i < static_cast<int>(base.size()) ? base[b] : Variant(base[b], i, random);
      const long double ek = Cents(a.ek);
      // Worked out from the rounded purchase price, so that the two stored prices agree: ESG-4 is
      // bought at 56.00 and sold at 56.00 x 1.4 = 78.40.
      const long double vk = Cents(ek * a.markup);
      art.Append();
      // The ID is set from the loop, counted from 1, and Made keeps the same number, so nothing
      // has to be read back after Post.
      art.FieldByName("ID")->SetAsInteger(i + 1);
      art.FieldByName("ARTN")->SetAsString(a.artn);
      art.FieldByName("BZK")->SetAsString(a.bzk);
      art.FieldByName("BZL")->SetAsString(a.bzl);
      art.FieldByName("MEM")->SetAsString(a.mem);
      art.FieldByName("EINH")->SetAsString(a.einh);
      art.FieldByName("VKEU")->SetAsFloat(vk);
      art.FieldByName("EKEU")->SetAsFloat(ek);
      // The average purchase price varies between 97 % and 103 % of the current one. This draw is
      // made for base articles as well as variants.
      art.FieldByName("MIDDEK")->SetAsFloat(Cents(ek * (0.97L + random.Below(7) / 100.0L)));
      art.FieldByName("EU_")->SetAsFloat(Cents(ek * 1.02L));
      art.FieldByName("MWST")->SetAsFloat(19);
      art.FieldByName("GRUP")->SetAsInteger(a.grup);
      art.FieldByName("LAART")->SetAsBoolean(a.stock);
      // Stocked articles get between -5.0 and 394.9, so the demo also has negative stock. The
      // others get 0 and take no draw from the generator.
      art.FieldByName("BST")->SetAsFloat(a.stock ? random.Below(4000) / 10.0L - 5 : 0);
      // Joins the group number, raised by 1000, with the article number: FL-4 in group 0 gets
      // L1000-FL-4.
      art.FieldByName("BSTN")->SetAsString("L" + std::to_string(1000 + a.grup) + "-" + a.artn);
      art.FieldByName("MATCH0")->SetAsString(a.match0);
      art.FieldByName("GR")->SetAsString(a.gr);
      if (!a.matrix.empty()) art.FieldByName("MATRIX")->SetAsString(a.matrix);
      art.FieldByName("DataGrid_DM")->SetAsBoolean(false);
      art.Post();
      // Only base articles are handed on, as the default articles and the demo calculation refer
      // to nothing else. The list stays short even for a very large table.
      if (i < static_cast<int>(base.size())) made.push_back({i + 1, a, vk});
    }
    conn.Commit();
  } catch (...) {
    conn.Rollback();
    throw;
  }
  return made;
}

// Returns a reference into the given list, which must therefore outlive it. A missing article ends
// the run with an exception, so callers need no check.
const Made& FindArticle(const std::vector<Made>& articles, const char* artn) {
  for (const Made& m : articles)
    if (m.article.artn == artn) return m;
  throw Exception(AnsiString("Artikel ") + artn + " fehlt");
}

void MakeModuleSettings(const std::filesystem::path& folder, const std::vector<Made>& articles,
                        TLocalSetup& setup) {
  std::filesystem::create_directories(folder / "Glass.Setup");
  // Made anew, so that the file depends on nothing that was there.
  std::filesystem::remove(folder / "Glass.Setup" / LocalSetupFileName);
  setup.SettingsFolder =
      (folder / "Glass.Setup").string() + static_cast<char>(std::filesystem::path::preferred_separator);
  // The file has just been removed, so what this load yields is the base on which the demo values
  // are set; SaveLocalSetup then writes them all.
  LoadLocalSetup(setup);
  Require(setup.Loaded, "Zepta1.INI kann nicht gelesen werden");
  // The k-th group in list order; 0 would be none.
  setup.dcc_a_glas = gFloat + 1;
  setup.dca_kante = gEdge + 1;
  setup.dcc_a_sonst = gAccessory + 1;
  setup.dcc_a_flaeche = gArea + 1;
  setup.dcc_a_halterung = gHolder + 1;
  setup.dcc_a_work = gAssembly + 1;
  // 2: all four edges, 3 and 4: the widths, 5 and 6: the heights, 7 other areas, 8 other
  // articles, 9 holders, 10 assembly.
  const char* defaults[] = {"KA-P6", "KA-G6", "KA-G6", "KA-G6", "KA-G6", "BO-8", "ZU-SIL", "HA-1", "MO-STD"};
  // The list above starts at the first default number, so number 2 takes entry 0. It must have an
  // entry for each number up to LastDefaultArticle, or the index would run past its end.
  for (int n = FirstDefaultArticle; n <= LastDefaultArticle; ++n) {
    const Made* m = &FindArticle(articles, defaults[n - FirstDefaultArticle]);
    TDefaultArticle& d = setup.DefaultArticle(n);
    d.ARTN = m->article.artn;
    d.MEM = m->article.mem;
    d.EINH = m->article.einh;
    d.BZK = m->article.bzk;
    d.ID = IntToStr(m->id);
    // The pattern drops trailing zeros: MO-STD at 38.00 x 1.5 = 57.00 is stored as 57.
    d.VKEU = FormatFloat("###.##", m->vk);
  }
  // Both parts are quoted because the amount itself contains a comma, which would otherwise
  // separate fields.
  setup.FEE = "\"Energiekostenzuschuß\",\"0,32\"\r\n";
  SaveLocalSetup(setup);
}

// The glass of a page as the article finder takes it into rows 0 and 1, at the price of
// the example rather than the article's, and the panes' count and size.
void PutGlass(TAdvGridModel& g, const Made& m, const char* price, const char* panes, const char* width,
              const char* height) {
  g.SetCells(calccol::Text, 0, m.article.bzk);
  g.SetCells(calccol::BZK, 0, m.article.bzk);
  g.SetCells(calccol::ID, 0, IntToStr(m.id));
  g.SetCells(calccol::ID, 1, IntToStr(m.id));
  g.SetCells(calccol::ARTN, 1, m.article.artn);
  g.SetCells(calccol::MEM, 1, m.article.mem);
  g.SetCells(calccol::EINH, 1, m.article.einh);
  g.SetCells(calccol::Price, 1, price);
  // In row 1 this column holds the number of panes, while in row 0 it shows the glass's name.
  g.SetCells(calccol::Text, 1, panes);
  g.SetCells(calccol::Width, 1, width);
  g.SetCells(calccol::Height, 1, height);
}

// The demo document's calculation file: two pages priced as a glazier enters them, the
// lines the user does not need taken away with "-".
//   Page 1: 2 panes of Floatglas klar 4 mm, 1000 x 500 mm at 44,00 per m² (44,00), the
//   edges all round at 3,00 per metre (18,00).
//   Page 2: 1 pane of ESG klar 4 mm, 1000 x 1000 mm at 70,00 per m² (70,00), silicone
//   1,5 per pane at 20,00 (30,00), 10 % discount on the subtotal of 100,00.
// Both pages weigh 10 kg, so the further cost per kg applies to 20 kg.
void MakeDemoCalcFile(const std::filesystem::path& folder, const std::vector<Made>& articles,
                      TLocalSetup& setup) {
  // The pages are priced in the demo database's number mode: euro, decimal comma.
  struct Mode {
    // The globals are copied when restore is created, which must happen before the assignments
    // below. Its destructor puts them back even after an exception; otherwise LocalSetup would go
    // on pointing to the caller's local object.
    TLocalSetup* setup = LocalSetup;
    bool swiss = SwissMode;
    char decimal = DecimalSeparator, thousand = ThousandSeparator;
    ~Mode() {
      LocalSetup = setup;
      SwissMode = swiss;
      DecimalSeparator = decimal;
      ThousandSeparator = thousand;
    }
  } restore;
  LocalSetup = &setup;
  SwissMode = false;
  DecimalSeparator = ',';
  ThousandSeparator = '.';

  // A net document in euro with the rates 19 and 7, the cm/3 option off.
  TPlainPageOwner document;
  TSheetPages pages(&document);
  TCalcPageContent& first = *pages.AddPage();
  TCalcPageContent& second = *pages.AddPage();
  // Goes from the highest row to the lowest, so that taking one out cannot change the numbers of
  // those still to come. Row 2, the edges all round, stays.
  for (int r : {10, 9, 8, 7, 6, 5, 4, 3}) first.RemoveOrClearRow(r);
  TAdvGridModel& a = pages.Sheet(0);
  PutGlass(a, FindArticle(articles, "FL-4"), "44,00", "2", "1000", "500");
  // The edge of one pane is 2 x (1.0 + 0.5) = 3 m, so two panes have 6 m, which makes 18,00.
  a.SetCells(calccol::Price, 2, "3,00");

  for (int r : {10, 9, 7, 6, 5, 4, 3, 2}) second.RemoveOrClearRow(r);
  TAdvGridModel& b = pages.Sheet(1);
  PutGlass(b, FindArticle(articles, "ESG-4"), "70,00", "1", "1000", "1000");
  // The silicone is still addressed as row 8 after the rows before it were handled; the code
  // relies on it keeping that place.
  b.SetCells(calccol::Price, 8, "20,00");
  b.SetCells(calccol::Factor, 8, "1,5");
  // The discount row is counted from the end, because the number of rows depends on what was taken
  // away above.
  b.SetCells(calccol::Factor, b.RowCount() - 3, "10");
  // Runs after all entries are made and before WritePages, so that the file gets results matching
  // them.
  for (int i = 0; i < pages.PageCount(); ++i) pages.Page(i)->Recalculate();

  TCalcFileTable file;
  file.WritePages(pages, {"Glaserei Muster GmbH", DemoAdressID});
  const AnsiString bytes = file.CalcTableBytes();
  const std::filesystem::path calcFolder = folder / CalcFilesFolderName;
  std::filesystem::create_directories(calcFolder);
  // Binary mode keeps Windows from changing line ends within the bytes; an existing file is
  // replaced.
  std::ofstream out(calcFolder / (std::to_string(DemoCPID) + ".CALC"), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  Require(out.good(), "Die Kalkulationsdatei der Demo kann nicht geschrieben werden");
}

}  // namespace

// Builds the whole demo folder anew. The database comes first, because the settings and the
// calculation file refer to the articles written there, and the connection is closed before these
// two are made. One setup object passes through both: the first step loads and fills it, the
// second calculates with it. A positive article count must be at least 67, since the default
// article ZU-SIL is the 67th of the base list and a missing one raises an exception.
int MakeDemoData(const std::filesystem::path& folder, int articles) {
  std::filesystem::create_directories(folder);
  std::filesystem::remove(folder / AdsDatabaseFileName);
  std::filesystem::remove(folder / CalcFilesFolderName / (std::to_string(DemoCPID) + ".CALC"));
  TAdsConnection conn(nullptr);
  conn.SetConnectPath(folder.string());
  conn.CreateDatabase();
  conn.Connect();
  MakeSetup(conn);
  std::vector<Made> made = MakeArticles(conn, articles);
  conn.Disconnect();
  TLocalSetup setup;
  MakeModuleSettings(folder, made, setup);
  MakeDemoCalcFile(folder, made, setup);
  // The list holds base articles only, so its size is the right answer just for the default count;
  // otherwise the requested number is what was written.
  return articles > 0 ? articles : static_cast<int>(made.size());
}
