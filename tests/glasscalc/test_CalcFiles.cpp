// The calculation file's table and the pages it fills, without the file system: the bytes
// of a one-page file, pages through the file and back, the page count, the cm/3 option,
// damaged and foreign files, and which host names are taken.
#include <gtest/gtest.h>

#include "glasscalc/UCalcFiles.h"
#include "glasscalc/UCalcPricing.h"
#include "platform/gridpack/AdvGridModel.h"
#include "platform/rtl/SysUtils.h"
#include "tests/glasscalc/test_CalcSupport.h"

namespace {

using calctest::CellText;
using calctest::Mode;
using calctest::ScopedMode;
using calctest::TestPages;

class CalcFiles : public testing::Test {
 protected:
  // The bytes of a file written from pages.
  AnsiString Written(TestPages& pages) {
    TCalcFileTable file;
    file.WritePages(pages, document);
    return file.CalcTableBytes();
  }
  // Pages loaded from the bytes into a fresh set of pages.
  TCalcFileState Load(const AnsiString& bytes, TestPages& into) {
    TCalcFileTable file;
    TCalcFileState state = file.ReadCalcTable(bytes);
    if (state == cfsLoaded) file.ReadPages(into);
    return state;
  }
  // A file of records written by hand (marker first).
  AnsiString FileOf(const std::vector<std::pair<AnsiString, AnsiString>>& records, bool marker = true) {
    TCalcFileTable file;
    if (marker) file.PutCalcValue("YES", CalcFileMarkerKey);
    for (const auto& [key, value] : records) file.PutCalcValue(value, key);
    return file.CalcTableBytes();
  }

  calctest::ScopedLocalSetup setup;
  calctest::TestOwner owner;
  TCalcFileDocument document{"Glaserei Muster", 815};
};

TEST_F(CalcFiles, AOnePageFileHasItsDefinitionAndRecordsInKeyOrder) {
  ScopedMode euro(Mode::Euro);
  TestPages pages(&owner);
  pages.AddPage();
  pages.SfullMod = true;
  const AnsiString bytes = Written(pages);
  // The file's own layout in its definition block, then the header and the records.
  ASSERT_EQ(bytes.substr(0, 26), "\"@@FILE VERSION@@\",\"251\"\r\n");
  EXPECT_NE(bytes.find("\r\n\"KEY=String,100,"), AnsiString::npos);
  EXPECT_NE(bytes.find("\r\n\"DATA=String,500,"), AnsiString::npos);
  const AnsiString records =
      "\"@@TABLEDEF END@@\"\r\n\"KEY\",\"DATA\",\r\n\"ADVC0ADVR0\",\"Glas:\",\r\n\"ADVC0ADVR1\",\"Maße: "
      "Menge:\",\r\n";
  EXPECT_NE(bytes.find(records), AnsiString::npos);

  // The records, read back in the order they stand: the page's 15 x 16 cells and its
  // bounds, the three document records, the marker, the count and the option, by key.
  TCalcFileTable file;
  ASSERT_EQ(file.ReadCalcTable(bytes), cfsLoaded);
  std::vector<AnsiString> keys;
  for (file.KM->First(); !file.KM->Eof(); file.KM->Next())
    keys.push_back(file.KM->FieldByName("KEY")->AsString());
  ASSERT_EQ(keys.size(), 3u + 3u + 1u + 15u * 16u + 6u);
  EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
  EXPECT_EQ(file.GetCalcValue(CalcFileMarkerKey), "YES");
  EXPECT_EQ(file.GetCalcValue("XCalcCount"), "1");
  EXPECT_EQ(file.GetCalcValue("MASSE33"), "1");
  EXPECT_EQ(file.GetCalcValue("ADVROWCOUNT"), "15");
  EXPECT_EQ(file.GetCalcValue("BasisParameter.CP_AdressName"), "Glaserei Muster");
  EXPECT_EQ(file.GetCalcValue("BasisParameter.CP_AdressID"), "815");
  EXPECT_EQ(file.GetCalcValue("DATE"), DateToStr(Date()));
  EXPECT_EQ(file.GetCalcValue("ADVC9ADVR13"), "19,00");  // the tax cell
  EXPECT_EQ(file.GetCalcValue("ADVC11ADVR8"), "A8");     // default article of the article row
  EXPECT_EQ(file.GetCalcValue("ADVC3ADVR2"), file.GetCalcValue("ADVC1ADVR2"));  // a merged cell
  const std::pair<const char*, const char*> bounds[] = {{"fla_begin", "7"},  {"fla_end", "7"},
                                                        {"sons_begin", "8"}, {"sons_end", "8"},
                                                        {"halt_begin", "9"}, {"halt_end", "9"}};
  for (const auto& [key, value] : bounds) EXPECT_EQ(file.GetCalcValue(key), value) << key;
  EXPECT_EQ(file.GetCalcValue("ADVC16ADVR0"), "");  // the look-up group is never stored
  EXPECT_EQ(file.GetCalcValue("ADVC0ADVR15"), "");
}

// Two pages with grown ranges, long, multi-line and quoted texts go through the file and
// come back cell for cell, with their merges and labels; only the tax cells take the
// current document's higher rate.
TEST_F(CalcFiles, PagesComeBackCellForCell) {
  for (Mode mode : {Mode::Euro, Mode::Swiss}) {
    SCOPED_TRACE(calctest::ModeName(mode));
    ScopedMode scoped(mode);
    TestPages pages(&owner);
    TCalcPageContent& a = *pages.AddPage();
    TCalcPageContent& b = *pages.AddPage();
    a.InsertRangeRow(7);  // other areas 7..8
    a.InsertRangeRow(9);  // articles 9..10
    b.InsertRangeRow(9);  // holders 9..10
    b.InsertRangeRow(9);  // holders 9..11
    b.InsertRangeRow(8);  // articles 8..9
    calctest::Fill(pages.Sheet(0), {{1, 0, "Floatglas 4 mm \"klar\""},
                                    {1, 1, "2"},
                                    {3, 1, "1000"},
                                    {5, 1, "500"},
                                    {7, 1, "44"},
                                    {12, 8, "Zeile 1\r\nZeile 2 mit 100% und ,\"Komma\""},
                                    {9, -3, "10"},
                                    {9, -2, "07,00"}});
    calctest::Fill(pages.Sheet(1),
                   {{1, 0, "VSG 8 mm"}, {1, 1, "1"}, {3, 1, "300"}, {5, 1, "300"}, {9, -2, ""}});
    a.Recalculate();
    b.Recalculate();
    const AnsiString bytes = Written(pages);

    TestPages loaded(&owner);
    ASSERT_EQ(Load(bytes, loaded), cfsLoaded);
    ASSERT_EQ(loaded.PageCount(), 2);
    for (int p = 0; p < 2; ++p) {
      SCOPED_TRACE(p);
      const TAdvGridModel& was = pages.Sheet(p);
      const TAdvGridModel& is = loaded.Sheet(p);
      const TCalcPageContent& before = *pages.Page(p);
      const TCalcPageContent& after = *loaded.Page(p);
      ASSERT_EQ(is.RowCount(), was.RowCount());
      EXPECT_EQ(after.fla_end, before.fla_end);
      EXPECT_EQ(after.sons_begin, before.sons_begin);
      EXPECT_EQ(after.sons_end, before.sons_end);
      EXPECT_EQ(after.halt_begin, before.halt_begin);
      EXPECT_EQ(after.halt_end, before.halt_end);
      EXPECT_FALSE(after.Loading);
      const int taxRow = is.RowCount() - 2;
      for (int r = 0; r < is.RowCount(); ++r)
        for (int c = 0; c <= 15; ++c) {
          // The tax rate and what follows from it; the label of other areas is written
          // again as a restored row has it.
          if ((r >= taxRow && (c == 9 || c == 10)) || (c == 0 && after.RowKind(r) == crkOtherArea)) continue;
          EXPECT_EQ(is.Cells(c, r), was.Cells(c, r)) << c << "/" << r;
        }
      for (int r = after.fla_begin; r <= after.fla_end; ++r) EXPECT_EQ(is.Cells(0, r), "sonst.Flächen:");
      auto blocks = [](const TAdvGridModel& g) {
        std::vector<TCellBlock> v = g.MergedBlocks();
        std::sort(v.begin(), v.end(), [](const TCellBlock& x, const TCellBlock& y) {
          return std::tie(x.Top, x.Left) < std::tie(y.Top, y.Left);
        });
        return v;
      };
      EXPECT_TRUE(blocks(is) == blocks(was));
    }
    // A tax cell with text takes the document's higher rate; an empty one stays empty.
    const AnsiString rate = mode == Mode::Euro ? "19,00" : "19.00";
    EXPECT_EQ(loaded.Sheet(0).Cells(9, 15), rate);
    pages.Sheet(0).SetCells(9, 15, rate);
    a.Recalculate();
    EXPECT_EQ(loaded.Sheet(0).Cells(10, 15), pages.Sheet(0).Cells(10, 15));
    EXPECT_EQ(loaded.Sheet(0).Cells(10, 16), pages.Sheet(0).Cells(10, 16));
    EXPECT_EQ(loaded.Sheet(1).Cells(9, loaded.Sheet(1).RowCount() - 2), "");
    EXPECT_EQ(loaded.Sheet(0).Cells(12, 8), "Zeile 1\r\nZeile 2 mit 100% und ,\"Komma\"");
  }
}

TEST_F(CalcFiles, PageCountAndTheCm3OptionAsStored) {
  const struct {
    const char* count;  // nullptr: no record
    const char* masse;  // nullptr: no record
    int pages;
    bool cm3;
  } cases[] = {
      {"250", "0", 100, false}, {"0", "1", 1, true},   {nullptr, nullptr, 1, true},
      {"3", "2", 3, false},     {"abc", "x", 1, true}, {"-4", "", 1, true},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.count ? k.count : "(none)");
    std::vector<std::pair<AnsiString, AnsiString>> records;
    if (k.count) records.emplace_back("XCalcCount", k.count);
    if (k.masse) records.emplace_back("MASSE33", k.masse);
    TestPages pages(&owner);
    pages.SfullMod = !k.cm3;
    pages.AddPage();
    pages.AddPage();
    ASSERT_EQ(Load(FileOf(records), pages), cfsLoaded);
    EXPECT_EQ(pages.PageCount(), k.pages);
    EXPECT_EQ(pages.SfullMod, k.cm3);
    // Created, loaded and priced: one step each.
    EXPECT_EQ(pages.steps, 3 * k.pages);
    EXPECT_EQ(pages.progress.front(), "Seiten erzeugen.. /" + std::to_string(k.pages));
    EXPECT_EQ(pages.progress.back(), "Seiten kalkulieren.. /" + std::to_string(k.pages));
  }
}

TEST_F(CalcFiles, FilesThatAreNoCalculationFileAreNotLoaded) {
  TestPages pages(&owner);
  TCalcFileTable probe;
  const AnsiString good = FileOf({{"XCalcCount", "2"}});
  AnsiString otherTable;
  {
    TkbmMemTable t(nullptr);
    t.FieldDefs().Add("Ident", ftString, 200);
    t.FieldDefs().Add("ValueB", ftString, 200);
    t.Open();
    t.Append();
    t.FieldByName("Ident")->SetAsString(CalcFileMarkerKey);
    t.FieldByName("ValueB")->SetAsString("YES");
    t.Post();
    TStringStream s;
    t.SaveToStreamViaFormat(s, *probe.KMCSVStreamFormat);
    otherTable = s.DataString();
  }
  const struct {
    const char* what;
    AnsiString bytes;
    TCalcFileState state;
  } cases[] = {
      {"ours", good, cfsLoaded},
      {"no marker", FileOf({{"XCalcCount", "2"}}, false), cfsUnreadable},
      {"empty marker", FileOf({{CalcFileMarkerKey, ""}}, false), cfsUnreadable},
      {"empty file", "", cfsUnreadable},
      {"text", "Dies ist keine Tabelle.\r\n", cfsUnreadable},
      {"another table", otherTable, cfsUnreadable},
      {"bad field type", "\"@@TABLEDEF START@@\"\r\n\"KEY=Nonsense,100\"\r\n\"@@TABLEDEF END@@\"\r\n",
       cfsUnreadable},
      {"cut short", good.substr(0, good.size() / 2), cfsUnreadable},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    TCalcFileTable file;
    EXPECT_EQ(file.ReadCalcTable(k.bytes), k.state);
    // The table is usable either way.
    EXPECT_TRUE(file.KM->Active());
    EXPECT_EQ(file.KM->IndexName(), "KEY");
    if (k.state != cfsLoaded) {
      EXPECT_EQ(file.KM->RecordCount(), 0);
    }
  }
}

// Stored layouts the page's rules cannot hold leave that page as a new page; the pages
// around it load.
TEST_F(CalcFiles, APageWithABrokenLayoutStaysNew) {
  ScopedMode euro(Mode::Euro);
  TestPages pages(&owner);
  pages.AddPage()->InsertRangeRow(7);
  pages.AddPage();
  pages.AddPage();
  for (int p = 0; p < 3; ++p) pages.Sheet(p).SetCells(1, 0, "Glas " + IntToStr(p + 1));
  const AnsiString good = Written(pages);
  const struct {
    const char* key;  // of the second page
    const char* value;
  } cases[] = {
      {"ADVROWCOUNT-1", "101"}, {"ADVROWCOUNT-1", "16"}, {"halt_end-1", "10"},  {"fla_end-1", "8"},
      {"sons_begin-1", "9"},    {"halt_begin-1", "10"},  {"fla_begin-1", "12"}, {"sons_end-1", "20"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(AnsiString(k.key) + "=" + k.value);
    TCalcFileTable file;
    ASSERT_EQ(file.ReadCalcTable(good), cfsLoaded);
    ASSERT_TRUE(file.KM->Locate("KEY", k.key));
    file.KM->Edit();
    file.KM->FieldByName("DATA")->SetAsString(k.value);
    file.KM->Post();
    TestPages loaded(&owner);
    file.ReadPages(loaded);
    ASSERT_EQ(loaded.PageCount(), 3);
    EXPECT_EQ(loaded.Sheet(0).RowCount(), 16);
    EXPECT_EQ(loaded.Sheet(0).Cells(1, 0), "Glas 1");
    EXPECT_EQ(loaded.Sheet(1).RowCount(), 15);
    EXPECT_EQ(loaded.Sheet(1).Cells(1, 0), "");  // as a new page
    EXPECT_EQ(loaded.Sheet(1).Cells(11, 8), "A8");
    EXPECT_EQ(loaded.Sheet(1).Cells(9, 13), "19,00");
    EXPECT_EQ(loaded.Sheet(2).Cells(1, 0), "Glas 3");
  }
}

TEST_F(CalcFiles, ValuesAreCutTo500Characters) {
  TestPages pages(&owner);
  pages.AddPage();
  const AnsiString text = AnsiString(450, 'a') + AnsiString(150, 'b');
  pages.Sheet(0).SetCells(12, 8, text);
  TestPages loaded(&owner);
  ASSERT_EQ(Load(Written(pages), loaded), cfsLoaded);
  EXPECT_EQ(loaded.Sheet(0).Cells(12, 8), text.substr(0, 500));
}

// A file over the limits loads its first 100 pages; the take-over then writes those and
// nothing else.
TEST_F(CalcFiles, PagesBeyondTheHundredthAreLeftOutAndNamed) {
  const struct {
    const char* count;      // "XCalcCount"
    const char* farRecord;  // a record of a page beyond the count or the limit (value "15")
    int inFile, loaded;
  } cases[] = {
      {"250", nullptr, 250, 100},
      {"100", "ADVROWCOUNT-120", 121, 100},
      {"100", "ADVC12ADVR3-100", 101, 100},
      {"3", "halt_end-100", 101, 3},
      {"100", nullptr, 0, 100},
      {"100", "ADVC12ADVR3-99", 0, 100},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(AnsiString(k.count) + " " + (k.farRecord ? k.farRecord : ""));
    std::vector<std::pair<AnsiString, AnsiString>> records{{"XCalcCount", k.count}};
    if (k.farRecord) records.emplace_back(k.farRecord, "15");
    TCalcFileTable file;
    ASSERT_EQ(file.ReadCalcTable(FileOf(records)), cfsLoaded);
    TestPages loaded(&owner);
    file.ReadPages(loaded);
    EXPECT_EQ(loaded.PageCount(), k.loaded);
    EXPECT_EQ(file.LoadedCuts.PagesInFile, k.inFile);
    EXPECT_TRUE(file.LoadedCuts.CutPages.empty());
    const AnsiString message = CalcFileCutsMessage(file.LoadedCuts);
    if (k.inFile) {
      EXPECT_NE(message.find("Sie enthält " + IntToStr(k.inFile) + " Seiten; geladen wurden die ersten " +
                             IntToStr(k.loaded) + "."),
                AnsiString::npos);
    } else {
      EXPECT_EQ(message, "");
    }
    TCalcFileTable rewritten;
    rewritten.WritePages(loaded, document);
    EXPECT_EQ(rewritten.GetCalcValue("XCalcCount"), IntToStr(k.loaded));
    EXPECT_EQ(rewritten.GetCalcValue("ADVROWCOUNT" + CalcPageSuffix(k.loaded - 1)), "15");
    EXPECT_EQ(rewritten.GetCalcValue("ADVROWCOUNT" + CalcPageSuffix(k.loaded)), "");
    if (k.farRecord && k.inFile) {
      EXPECT_EQ(rewritten.GetCalcValue(k.farRecord), "");
    }
  }
}

// A page stored with more than 100 rows loads with 100: the surplus leaves the ends of the
// ranges, the holders' first, each range keeping a row; the rows outside the ranges (the
// assembly and the bottom four) keep their texts. A page whose ranges cannot give up
// enough rows stays new.
TEST_F(CalcFiles, APageOverAHundredRowsLosesRowsFromTheEndsOfItsRanges) {
  ScopedMode euro(Mode::Euro);
  const struct {
    int rows, fb, fe, sb, se, hb;  // as stored; halt_end is rows - 6
    int cut, newFe, newSe, newHb;  // as loaded (0 cut, 0 bounds: stays new)
  } cases[] = {
      {110, 7, 7, 8, 8, 9, 10, 7, 8, 9},          {110, 7, 56, 57, 102, 103, 10, 56, 93, 94},
      {150, 7, 50, 51, 100, 101, 50, 50, 93, 94}, {200, 7, 150, 151, 152, 153, 100, 92, 93, 94},
      {101, 7, 7, 8, 8, 94, 1, 7, 8, 94},         {100, 7, 7, 8, 8, 9, 0, 7, 8, 9},
      {120, 7, 7, 100, 100, 101, 0, 0, 0, 0},     {120, 7, 7, 8, 8, 9, 20, 7, 8, 9},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(IntToStr(k.rows) + " rows, ranges " + IntToStr(k.fb) + "-" + IntToStr(k.fe) + " " +
                 IntToStr(k.sb) + "-" + IntToStr(k.se) + " " + IntToStr(k.hb));
    const int he = k.rows - 6;
    std::vector<std::pair<AnsiString, AnsiString>> records{{"XCalcCount", "2"},
                                                           {"ADVROWCOUNT-1", IntToStr(k.rows)},
                                                           {"fla_begin-1", IntToStr(k.fb)},
                                                           {"fla_end-1", IntToStr(k.fe)},
                                                           {"sons_begin-1", IntToStr(k.sb)},
                                                           {"sons_end-1", IntToStr(k.se)},
                                                           {"halt_begin-1", IntToStr(k.hb)},
                                                           {"halt_end-1", IntToStr(he)}};
    for (int r = 0; r < k.rows; ++r)
      records.emplace_back("ADVC12ADVR" + IntToStr(r) + "-1", "R" + IntToStr(r));
    TCalcFileTable file;
    ASSERT_EQ(file.ReadCalcTable(FileOf(records)), cfsLoaded);
    TestPages loaded(&owner);
    file.ReadPages(loaded);
    ASSERT_EQ(loaded.PageCount(), 2);
    TCalcPageContent& page = *loaded.Page(1);
    const TAdvGridModel& g = loaded.Sheet(1);
    const AnsiString message = CalcFileCutsMessage(file.LoadedCuts);
    if (!k.newFe) {
      EXPECT_EQ(g.RowCount(), 15);
      EXPECT_EQ(g.Cells(12, 0), "");
      EXPECT_EQ(g.Cells(11, 8), "A8");
      EXPECT_TRUE(file.LoadedCuts.CutPages.empty());
      EXPECT_EQ(message, "");
      continue;
    }
    const int rc = k.rows - k.cut;
    ASSERT_EQ(g.RowCount(), rc);
    EXPECT_EQ(page.fla_begin, k.fb);
    EXPECT_EQ(page.fla_end, k.newFe);
    EXPECT_EQ(page.sons_begin, k.newFe + (k.sb - k.fe));
    EXPECT_EQ(page.sons_end, k.newSe);
    EXPECT_EQ(page.halt_begin, k.newHb);
    EXPECT_EQ(page.halt_end, rc - 6);
    // Every row comes from the stored row it stood for: the rows of each range from its
    // start, the rest after them as stored.
    const int dropOther = k.fe - k.newFe, dropArticles = k.se - k.newSe - dropOther;
    for (int r = 0; r < rc; ++r) {
      int stored = r;
      if (r > k.newFe) stored += dropOther;
      if (r > k.newSe) stored += dropArticles;
      if (r > rc - 6) stored += k.cut - dropOther - dropArticles;
      EXPECT_EQ(g.Cells(12, r), "R" + IntToStr(stored)) << "row " << r;
    }
    if (k.cut) {
      ASSERT_EQ(file.LoadedCuts.CutPages.size(), 1u);
      EXPECT_EQ(file.LoadedCuts.CutPages[0], std::make_pair(2, k.cut));
      EXPECT_NE(message.find("Seite 2: " + IntToStr(k.cut) + (k.cut == 1 ? " Zeile" : " Zeilen") +
                             " am Ende der Bereiche nicht geladen"),
                AnsiString::npos);
    } else {
      EXPECT_EQ(message, "");
    }
    // The take-over writes the page as loaded, not a row more.
    TCalcFileTable rewritten;
    rewritten.WritePages(loaded, document);
    EXPECT_EQ(rewritten.GetCalcValue("ADVROWCOUNT-1"), IntToStr(rc));
    EXPECT_EQ(rewritten.GetCalcValue("halt_end-1"), IntToStr(rc - 6));
    EXPECT_EQ(rewritten.GetCalcValue("ADVC12ADVR" + IntToStr(rc) + "-1"), "");
  }
}

TEST(CalcFileNames, OnlyAPlainNameEndingInCalcIsTaken) {
  const struct {
    const char* host;
    const char* taken;
  } cases[] = {
      {"4711.CALC", "4711.CALC"},
      {"4711.calc", "4711.calc"},
      {"X:\\Daten\\GLASERCALCMODULEFILES\\2147483646.CALC", "2147483646.CALC"},
      {"..\\..\\Windows\\123.CALC", "123.CALC"},
      {"../etc/123.CALC", "123.CALC"},
      {"C:123.CALC", "123.CALC"},
      {"Auftrag 17.CALC", "Auftrag 17.CALC"},
      {"", ""},
      {"4711", ""},
      {"4711.CALC.exe", ""},
      {"C:\\Daten\\", ""},
      {"..", ""},
      {".CALC", ""},
      {"...CALC", ""},
      {"x..CALC", ""},
      {" x.CALC", ""},
      {"x .CALC", ""},
      {"CON.CALC", ""},
      {"con.x.CALC", ""},
      {"LPT1.CALC", ""},
      {"com9 .CALC", ""},
      {"NUL.CALC", ""},
      {"COM10.CALC", "COM10.CALC"},
      {"a*.CALC", ""},
      {"a?.CALC", ""},
      {"a|b.CALC", ""},
      {"a\tb.CALC", ""},
      {"\\\\server\\share\\9.CALC", "9.CALC"},
  };
  for (const auto& k : cases) EXPECT_EQ(PlainCalcFileName(k.host), k.taken) << k.host;
}

}  // namespace
