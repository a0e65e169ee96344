// Additional info lines from CSV text and from component streams built byte by byte.
#include <gtest/gtest.h>

#include "core/ULinked.h"
#include "platform/rtl/ComponentStream.h"
#include "support/StreamBytes.h"

namespace {

// The expected content of one line. Of the eight texts it holds just the first and the last, which
// is enough to show a shift in the columns between them.
struct Line {
  AnsiString extra;
  Integer id;
  AnsiString t1, t8;
  bool forcedelete;
};

void ExpectLines(const TAddInfoLines& lines, const std::vector<Line>& expected, const char* what) {
  // A wrong count ends this helper at once, before the loop could ask for lines that do not exist.
  ASSERT_EQ(lines.Count(), static_cast<int>(expected.size())) << what;
  for (size_t i = 0; i < expected.size(); ++i) {
    const TAddInfoLine* l = lines.Items(static_cast<int>(i));
    EXPECT_EQ(l->ExtraText, expected[i].extra) << what << " line " << i;
    EXPECT_EQ(l->ORG_ID, expected[i].id) << what << " line " << i;
    EXPECT_EQ(l->_1, expected[i].t1) << what << " line " << i;
    EXPECT_EQ(l->_8, expected[i].t8) << what << " line " << i;
    EXPECT_EQ(l->Forcedelete, expected[i].forcedelete) << what << " line " << i;
  }
}

void Load(TAddInfoLines& lines, const AnsiString& bytes) {
  TStringStream s(bytes);
  lines.LoadFromBlob(&s);
}

// The columns are the extra text, the id, eight texts and the delete flag, which is set by 1 but
// not by 2. Rows named Info1 and Info2 fill the header instead of adding a line; the name is
// case-sensitive, so "info1,10" is an ordinary line. Values lose outer blanks, "%n" becomes a line
// break and "%%" a percent sign.
TEST(AddInfoLines, CsvForm) {
  TAddInfoLines lines;
  // Set so that the check for 0 below proves that loading resets the flag.
  lines.Flag = 7;
  Load(lines,
       "x, 30 ,a%nb,2,3,4,5,6,7, h ,1\r\n"
       "Info1, Kopf %% eins \r\n"
       "Info2,zwei\r\n"
       "info1,10\r\n"
       "y,20,\"q,uoted\",,,,,,,z,2\r\n"
       "kurz,5\r\n"
       "Info2,42");
  EXPECT_EQ(lines.Info1, "Kopf % eins");
  EXPECT_EQ(lines.Info2, 42);  // the later row wins; "zwei" alone would give 0
  EXPECT_EQ(lines.Flag, 0);
  ExpectLines(lines,
              {{"kurz", 5, "", "", false},
               {"info1", 10, "", "", false},
               {"y", 20, "q,uoted", "z", false},
               {"x", 30, "a\nb", "h", true}},
              "csv");
  // The row "x" stood first in the text but has the highest id, 30, so after sorting it is at
  // index 3.
  EXPECT_EQ(lines.Items(3)->_2, "2");
  EXPECT_EQ(lines.Items(3)->_7, "7");

  // A second load starts from nothing: the earlier lines and "Kopf % eins" are gone. Text in a
  // number column counts as 0.
  Load(lines, "Info2,zwei\r\nnotanumber,abc");
  EXPECT_EQ(lines.Info2, 0);
  EXPECT_EQ(lines.Info1, "");
  ExpectLines(lines, {{"notanumber", 0, "", "", false}}, "not a number");

  // Four bytes of the signature are too few for a component stream.
  Load(lines, "TPF0");
  ExpectLines(lines, {{"TPF0", 0, "", "", false}}, "signature only");
}

// A wrapper stream with lines given as (index, ORG_ID, _1).
StreamBytes Wrapper(const std::vector<std::pair<Integer, AnsiString>>& items) {
  // Writes the class and object name, then the collection, in which a vaNull closes each item and
  // another the collection itself. The end marks of the component are left to the caller, who adds
  // one vaNull for the property list and one for the child list; this lets the tests for damaged
  // streams slip something in before them.
  StreamBytes b;
  b.Head("TAddInfoLinesWrapper", "AddInfoLinesWrapper1");
  b.Short("AddInfoLines").B(vaCollection);
  int index = 0;
  for (const auto& [id, text] : items) {
    if (index % 2) b.B(vaInt8).B(index);  // every other item after its index
    b.B(vaList).Short("ORG_ID").B(vaInt32).I32(id).Short("_1").B(vaString).Short(text);
    // The wide string has one character with the bytes AC 20, low byte first: U+20AC, the euro
    // sign. It arrives as the single byte 80 in the checks below.
    if (id == 2) b.Short("Forcedelete").B(vaTrue).Short("_8").B(vaWString).I32(1).B(0xAC).B(0x20);
    b.B(vaNull);
    ++index;
  }
  b.B(vaNull);
  // E8 03 is a 16-bit value with the low byte first, 0x03E8, so Info2 reads as 1000.
  b.Short("Info1").B(vaLString).I32(4).Raw("Kopf").Short("Info2").B(vaInt16).B(0xE8).B(0x03);
  return b;
}

TEST(AddInfoLines, ComponentStreamSortedByOrgId) {
  TAddInfoLines lines;
  // The ids are out of order, one is negative and 2 occurs twice. The result shows that they are
  // compared as signed numbers, with -1 ahead of 0, and that repeats are kept.
  Load(lines,
       Wrapper({{30, "c"}, {-1, "m"}, {2, "b"}, {100, "z"}, {2, "b"}, {0, "a"}}).B(vaNull).B(vaNull).s);
  EXPECT_EQ(lines.Info1, "Kopf");
  EXPECT_EQ(lines.Info2, 1000);
  ExpectLines(lines,
              {{"", -1, "m", "", false},
               {"", 0, "a", "", false},
               {"", 2, "b", "\x80", true},
               {"", 2, "b", "\x80", true},
               {"", 30, "c", "", false},
               {"", 100, "z", "", false}},
              "stream");

  // Many lines in reverse and with repeats come out ascending.
  std::vector<std::pair<Integer, AnsiString>> many;
  // The ids run down from 15 to 0, then again and again from 36 to 0, so each of the 37 values
  // comes five or six times.
  for (int i = 0; i < 200; ++i) many.push_back({(200 - i) % 37, "t"});
  Load(lines, Wrapper(many).B(vaNull).B(vaNull).s);
  ASSERT_EQ(lines.Count(), 200);
  for (int i = 1; i < lines.Count(); ++i) EXPECT_LE(lines.Items(i - 1)->ORG_ID, lines.Items(i)->ORG_ID) << i;
}

// The sort has to be stable. In the first blob b, d and f have id 1 and a, c and e have id 5,
// which must give "bdf" and then "ace".
TEST(AddInfoLines, LinesOfEqualIdKeepTheirOrderInTheBlob) {
  const struct {
    const char* blob;
    const char* order;  // the ExtraTexts after loading
  } cases[] = {
      {"a,5\r\nb,1\r\nc,5\r\nd,1\r\ne,5\r\nf,1", "bdface"},
      {"a,2\r\nb,2\r\nc,2\r\nd,1\r\ne,2\r\nf,2\r\ng,2\r\nh,0", "hdabcefg"},
      {"a,3\r\nb,3\r\nc,2\r\nd,2\r\ne,1\r\nf,1", "efcdab"},
  };
  for (const auto& c : cases) {
    TAddInfoLines lines;
    Load(lines, c.blob);
    AnsiString order;
    for (int i = 0; i < lines.Count(); ++i) order += lines.Items(i)->ExtraText;
    EXPECT_EQ(order, c.order) << c.blob;
  }
  // Many shuffled lines, two of each id: every pair keeps its order.
  std::vector<int> ids(4000);
  for (size_t i = 0; i < ids.size(); ++i) ids[i] = static_cast<int>(i);
  // A fixed shuffle without random numbers, so a failure can be repeated. It only swaps elements,
  // so each number from 0 to 3999 is still there once, and halving them below gives each id from 0
  // to 1999 exactly twice.
  for (size_t i = ids.size(); i-- > 1;) std::swap(ids[i], ids[i / 2]);
  AnsiString blob;
  for (size_t i = 0; i < ids.size(); ++i)
    blob += IntToStr(static_cast<int>(i)) + "," + IntToStr(ids[i] / 2) + "\r\n";
  TAddInfoLines lines;
  Load(lines, blob);
  ASSERT_EQ(lines.Count(), static_cast<int>(ids.size()));
  for (int i = 1; i < lines.Count(); ++i) {
    const TAddInfoLine* a = lines.Items(i - 1);
    const TAddInfoLine* b = lines.Items(i);
    // The extra text is the row's place in the blob, so within a pair of equal ids it has to rise.
    ASSERT_TRUE(a->ORG_ID < b->ORG_ID ||
                (a->ORG_ID == b->ORG_ID && StrToInt(a->ExtraText) < StrToInt(b->ExtraText)))
        << i;
  }
}

TEST(AddInfoLines, DamagedComponentStreamsGiveNoLines) {
  // The last three bytes are the high byte of Info2 and the two end marks. The truncated case
  // therefore breaks off inside a number, after both lines were already complete.
  const AnsiString good = Wrapper({{1, "a"}, {2, "b"}}).B(vaNull).B(vaNull).s;
  struct Case {
    const char* name;
    AnsiString bytes;
  } cases[] = {
      {"truncated", good.substr(0, good.size() - 3)},
      {"unknown property", Wrapper({{1, "a"}}).Short("Color").B(vaInt8).B(1).B(vaNull).B(vaNull).s},
      {"unknown line property", StreamBytes()
                                    .Head()
                                    .Short("AddInfoLines")
                                    .B(vaCollection)
                                    .B(vaList)
                                    .Short("_9")
                                    .B(vaString)
                                    .Short("x")
                                    .B(vaNull)
                                    .B(vaNull)
                                    .B(vaNull)
                                    .B(vaNull)
                                    .s},
      {"wrong value kind", StreamBytes().Head().Short("Info2").B(vaString).Short("1").B(vaNull).B(vaNull).s},
      {"child component",
       Wrapper({{1, "a"}}).B(vaNull).Short("TLabel").Short("L").B(vaNull).B(vaNull).B(vaNull).s},
  };
  for (const Case& c : cases) {
    TAddInfoLines lines;
    // Old content is loaded first, so that the empty result must come from the failed load and not
    // from a new object. A damaged stream raises nothing, but it also leaves nothing behind,
    // neither the old lines nor those read before the damage.
    Load(lines, "old,1\r\nInfo1,alt");
    ASSERT_EQ(lines.Count(), 1);
    EXPECT_NO_THROW(Load(lines, c.bytes)) << c.name;
    EXPECT_EQ(lines.Count(), 0) << c.name;
    EXPECT_EQ(lines.Info1, "") << c.name;
    EXPECT_EQ(lines.Info2, 0) << c.name;
  }
  // The uncut stream loads both lines, which shows that the truncated case fails because of the
  // missing bytes.
  TAddInfoLines lines;
  Load(lines, good);
  EXPECT_EQ(lines.Count(), 2);
}

TEST(AddInfoLines, AssignCopiesLinesAndHeader) {
  TAddInfoLines a, b;
  Load(a, "e,3,x,,,,,,,y,1\r\nInfo1,h\r\nInfo2,9");
  // The flag has to be set after Load, which resets it to 0.
  a.Flag = 5;
  b.Assign(&a);
  EXPECT_EQ(b.Flag, 5);
  EXPECT_EQ(b.Info1, "h");
  EXPECT_EQ(b.Info2, 9);
  ExpectLines(b, {{"e", 3, "x", "y", true}}, "assigned");
  TAddInfoLine* line = b.Items(0);
  // A line accepts another line but not the whole collection.
  EXPECT_THROW(line->Assign(&a), EConvertError);
}

}  // namespace
