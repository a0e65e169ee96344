// The INI engine on real files: write-back byte for byte, lookup rules, key indexes and
// failed saves.
#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

#include "core/FastIniFile.h"
#include "core/IniTestSupport.h"

namespace {

using initest::Fixture;
using initest::ReadBytes;
using initest::TempFolder;
using initest::WriteBytes;

class FastIniTest : public testing::Test {
 protected:
  void SetUp() override {
    savedTimeout_ = TFileStreamEx::RetryTimeout;
    TFileStreamEx::RetryTimeout = 100;
  }
  void TearDown() override { TFileStreamEx::RetryTimeout = savedTimeout_; }

  // Writes content to a new file and answers its name.
  AnsiString IniWith(const AnsiString& content, const std::string& name = "test.ini") {
    WriteBytes(temp_.Path(name), content);
    return temp_.Name(name);
  }

  TempFolder temp_;
  Cardinal savedTimeout_ = 0;
};

struct WriteBackCase {
  const char* fixture;
  std::function<void(TFastIniFile&)> edit;
};

TEST_F(FastIniTest, EditedFilesAreWrittenBackByteForByte) {
  const WriteBackCase cases[] = {
      // The passed key lines are normalised; the rest keeps its bytes, line ends become CR LF.
      {"passed", [](TFastIniFile& ini) { ini.WriteString("Passed", "other", "2"); }},
      // A new key goes behind the last key or text line of its section, a new section behind
      // a blank line; a passed text line loses its leading blanks.
      {"placement",
       [](TFastIniFile& ini) {
         ini.WriteString("A", "new", "v");
         ini.WriteString("C", "k", "w");
         ini.WriteString("B", "z", "3");
       }},
      // Inline comments keep their column, or follow a long value after one blank.
      {"comment",
       [](TFastIniFile& ini) {
         ini.WriteString("S", "a", "22");
         ini.WriteString("S", "b", "longer-than-col");
         ini.WriteString("S", "c", "keep");
         ini.WriteString("S", "d", "123456");
       }},
      // Blank lines behind a section go with it; a comment stays with the next header unless
      // two blank lines follow it.
      {"erase",
       [](TFastIniFile& ini) {
         ini.EraseSection("Gone");
         ini.EraseSection("Gone2");
         ini.EraseSection("Gone3");
       }},
      // A NUL byte ends the text; nothing behind it is read or written back.
      {"nulbyte",
       [](TFastIniFile& ini) {
         EXPECT_EQ(ini.ReadString("U", "y", "none"), "none");
         EXPECT_EQ(ini.ReadString("S", "k", ""), "v");
         ini.WriteString("T", "x", "2");
       }},
  };
  for (const WriteBackCase& c : cases) {
    SCOPED_TRACE(c.fixture);
    const std::string name = std::string(c.fixture) + ".ini";
    const AnsiString file = IniWith(Fixture(name), name);
    {
      TFastIniFile ini(file);
      c.edit(ini);
      EXPECT_TRUE(ini.Modified());
    }
    EXPECT_EQ(ReadBytes(temp_.Path(name)), Fixture(std::string(c.fixture) + ".expected.ini"));
  }
}

TEST_F(FastIniTest, NothingIsWrittenWithoutARealChange) {
  const AnsiString original = Fixture("passed.ini");
  const AnsiString file = IniWith(original);
  {
    TFastIniFile ini(file);
    EXPECT_EQ(ini.ReadString("Passed", "name", ""), "value with blanks");
    // The same value again, and an empty value under a new name, change nothing on disk.
    ini.WriteString("Passed", "other", "1");
    ini.WriteString("Untouched", "added", "");
    EXPECT_FALSE(ini.Modified());
    TStringList keys;
    ini.ReadSection("Untouched", &keys);
    EXPECT_EQ(keys.Text(), "spaced\r\nadded\r\n");
  }
  // A save would have normalised the passed lines.
  EXPECT_EQ(ReadBytes(temp_.Path("test.ini")), original);
}

TEST_F(FastIniTest, MissingFileStartsEmptyAndIsCreatedOnlyWhenModified) {
  const std::filesystem::path path = temp_.Path("sub") / "dir" / "new.ini";
  const AnsiString file = path.string();
  {
    TFastIniFile ini(file);
    EXPECT_EQ(ini.ReadString("S", "k", "d"), "d");
  }
  EXPECT_FALSE(std::filesystem::exists(path));
  {
    // Erasing a missing section counts as a change: the file is created empty.
    TFastIniFile ini(file);
    ini.EraseSection("Nothing");
  }
  ASSERT_TRUE(std::filesystem::exists(path));
  EXPECT_EQ(ReadBytes(path), "");
  {
    TFastIniFile ini(file);
    ini.WriteString("S", "k", "v");
  }
  EXPECT_EQ(ReadBytes(path), "[S]\r\nk=v\r\n");
}

struct LookupCase {
  const char* content;
  const char* section;
  const char* ident;
  const char* expected;  // the default is "<def;>"
  std::function<void(TFastIniFile&)> setup;
};

TEST_F(FastIniTest, LookupRules) {
  const auto ascii = [](TFastIniFile& ini) { ini.SetAnsiCompare(false); };
  const auto exact = [](TFastIniFile& ini) { ini.SetCaseSensitive(true); };
  const auto unquote = [](TFastIniFile& ini) { ini.SetUnquoteValues(true); };
  const auto keepComments = [](TFastIniFile& ini) { ini.SetStripInlineComments(false); };
  const LookupCase cases[] = {
      {"[Säle]\r\nÄpfel=1\r\n", "SÄLE", "äpfel", "1", nullptr},
      {"[Säle]\r\nÄpfel=1\r\n", "SÄLE", "äpfel", "<def;>", ascii},
      {"[Sale]\r\nApfel=1\r\n", "SALE", "aPFEL", "1", ascii},
      {"[Sale]\r\nApfel=1\r\n", "sale", "Apfel", "<def;>", exact},
      {"[Sale]\r\nApfel=1\r\n", "Sale", "Apfel", "1", exact},
      // The first of two equal names wins in a section searched line by line.
      {"[S]\r\nk=first\r\nK=second\r\n", "s", "k", "first", nullptr},
      // Of two headers with the same name the later one is found.
      {"[S]\r\nk=1\r\n[S]\r\nk=2\r\n", "S", "k", "2", nullptr},
      {"[S]\r\nk= abc ; comment\r\n", "S", "k", "abc", nullptr},
      {"[S]\r\nk=\"a;b\" ; comment\r\n", "S", "k", "\"a;b\"", nullptr},
      {"[S]\r\nk=\"a;b\"\r\n", "S", "k", "\"a;b\"", nullptr},
      {"[S]\r\nk='a;b'\r\n", "S", "k", "'a", nullptr},
      {"[S]\r\nk=abc ; comment\r\n", "S", "k", "abc ; comment", keepComments},
      {"[S]\r\nk=\"abc\"\r\n", "S", "k", "abc", unquote},
      {"[S]\r\nk='abc'\r\n", "S", "k", "abc", unquote},
      {"[S]\r\nk=\"abc'\r\n", "S", "k", "\"abc'", unquote},
      {"[S]\r\nk=\"abc\"\r\n", "S", "k", "\"abc\"", nullptr},
      // Blanks around name and value do not count.
      {"[S]\r\n \t key \t= \t value \t\r\n", "S", "key", "value", nullptr},
      // An empty name never matches case-insensitively, but does exactly.
      {"[S]\r\n=v\r\n", "S", "", "<def;>", nullptr},
      {"[S]\r\n=v\r\n", "S", "", "v", exact},
      // Only the first character makes a header, and only with ']' at the very end.
      {"[S]\r\n  [T]\r\nk=1\r\n", "S", "k", "1", nullptr},
      {"[S]\r\n[T] x\r\nk=1\r\n", "S", "k", "1", nullptr},
      {"[S]\r\n;k=1\r\n", "S", "k", "<def;>", nullptr},
      // Lines before the first header belong to no section.
      {"k=1\r\n[S]\r\n", "", "k", "<def;>", nullptr},
      {"[S]\r\nk=1\r\n", "T", "k", "<def;>", nullptr},
  };
  for (const LookupCase& c : cases) {
    SCOPED_TRACE(std::string(c.content) + " -> " + c.section + "/" + c.ident);
    TFastIniFile ini(IniWith(c.content));
    if (c.setup) c.setup(ini);
    EXPECT_EQ(ini.ReadString(c.section, c.ident, "<def;>"), c.expected);
    EXPECT_FALSE(ini.Modified());
  }
}

TEST_F(FastIniTest, DuplicateSectionsAreListedAndErasedLaterFirst) {
  TFastIniFile ini(IniWith("[S]\r\nk=1\r\n[T]\r\n[S]\r\nk=2\r\n"));
  TStringList sections;
  ini.ReadSections(&sections);
  EXPECT_EQ(sections.Text(), "S\r\nT\r\nS\r\n");
  ini.EraseSection("S");
  EXPECT_EQ(ini.ReadString("S", "k", ""), "1");
  ini.WriteString("S", "k", "3");
  ini.UpdateFile();
  EXPECT_EQ(ReadBytes(temp_.Path("test.ini")), "[S]\r\nk=3\r\n[T]\r\n");
}

TEST_F(FastIniTest, SectionValuesAndKeysInFileOrder) {
  TFastIniFile ini(IniWith("[S]\r\nb=2 ; two\r\ntext\r\na=1\r\n[T]\r\nc=3\r\n"));
  TStringList values;
  ini.ReadSectionValues("S", &values);
  EXPECT_EQ(values.Text(), "b=2\r\na=1\r\n");
  EXPECT_TRUE(ini.ValueExists("S", "A"));
  EXPECT_FALSE(ini.ValueExists("S", "c"));
  EXPECT_TRUE(ini.SectionExists("T"));
  ini.DeleteKey("S", "b");
  ini.DeleteKey("S", "missing");
  ini.ReadSection("S", &values);
  EXPECT_EQ(values.Text(), "a\r\n");
  EXPECT_EQ(ini.ReadString("T", "c", ""), "3");
}

// Sections of many keys are searched through per-section indexes, which must survive lines
// being inserted and removed in front of them.
TEST_F(FastIniTest, KeyIndexesFindTheLaterDuplicateAndFollowEdits) {
  AnsiString content;
  for (const char* section : {"A", "B"}) {
    content += "[" + AnsiString(section) + "]\r\ndup=first\r\n";
    for (int i = 0; i < 300; ++i) content += "k" + IntToStr(i) + "=" + section + IntToStr(i) + "\r\n";
    content += "dup=second\r\n\r\n";
  }
  TFastIniFile ini(IniWith(content));
  EXPECT_EQ(ini.ReadString("A", "DUP", ""), "second");
  EXPECT_TRUE(ini.Items().KeyIndexMode());

  ini.WriteString("A", "new", "x");
  EXPECT_EQ(ini.ReadString("A", "new", ""), "x");
  EXPECT_EQ(ini.ReadString("B", "k250", ""), "B250");
  ini.DeleteKey("A", "k3");
  EXPECT_EQ(ini.ReadString("A", "k3", "gone"), "gone");
  EXPECT_EQ(ini.ReadString("B", "k299", ""), "B299");
  ini.EraseSection("A");
  EXPECT_EQ(ini.ReadString("A", "k5", "gone"), "gone");
  EXPECT_EQ(ini.ReadString("B", "k0", ""), "B0");
  ini.WriteString("B", "k7", "changed");
  ini.UpdateFile();

  TFastIniFile again(temp_.Name("test.ini"));
  EXPECT_EQ(again.ReadString("B", "k7", ""), "changed");
  EXPECT_EQ(again.ReadString("B", "dup", ""), "second");
  EXPECT_EQ(again.ReadString("B", "k8", ""), "B8");
}

TEST_F(FastIniTest, KeyIndexesStartAt250LinesPerSectionAndStayOn) {
  // Lines other than headers, comments and blank lines, divided by the headers.
  const auto content = [](int sections, int linesPerSection) {
    AnsiString text = "; Kopf\r\n\r\n";
    for (int s = 0; s < sections; ++s) {
      text += "[S" + IntToStr(s) + "]\r\n";
      for (int i = 0; i < linesPerSection; ++i)
        text += i % 2 ? "k" + IntToStr(i) + "=v\r\n" : "text " + IntToStr(i) + "\r\n";
      text += "\r\n";
    }
    return text;
  };
  const struct {
    int sections, lines;
    bool indexed;
  } cases[] = {{1, 249, false}, {1, 250, true}, {2, 249, false}, {2, 250, true}, {0, 0, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(IntToStr(c.sections) + " x " + IntToStr(c.lines));
    TFastIniFile ini(IniWith(content(c.sections, c.lines)));
    ini.Load();
    EXPECT_EQ(ini.Items().KeyIndexMode(), c.indexed);
    const TStatistics& st = ini.Items().Statistics();
    EXPECT_EQ(st.SectionLines, static_cast<Cardinal>(c.sections));
    EXPECT_EQ(st.UnparsedLines, static_cast<Cardinal>(c.sections * c.lines));
    EXPECT_EQ(st.CommentLines, 1u);
    EXPECT_EQ(st.EmptyLines, static_cast<Cardinal>(1 + c.sections));
  }

  // Once on, the mode stays for this object, also for a small file read later: of two equal
  // names the later one is found.
  TFastIniFile ini(IniWith(content(1, 250)));
  ini.Load();
  ASSERT_TRUE(ini.Items().KeyIndexMode());
  IniWith("[A]\r\ndup=first\r\ndup=second\r\n");
  ini.Clear();
  EXPECT_EQ(ini.ReadString("A", "dup", ""), "second");
  EXPECT_TRUE(ini.Items().KeyIndexMode());
}

TEST_F(FastIniTest, SmallSectionsAreSearchedLineByLine) {
  TFastIniFile ini(IniWith("[A]\r\ndup=first\r\ndup=second\r\n"));
  EXPECT_EQ(ini.ReadString("A", "dup", ""), "first");
  EXPECT_FALSE(ini.Items().KeyIndexMode());
}

struct TypedCase {
  const char* value;
  Integer asInteger;
  bool asBool;
};

TEST_F(FastIniTest, TypedValuesGoThroughTheTexts) {
  const TypedCase cases[] = {
      {"42", 42, true},  {"0x1F", 31, true}, {"0X10", 16, true}, {"0", 0, false},
      {"abc", -7, true}, {"", -7, true},     {"-3", -3, true},
  };
  for (const TypedCase& c : cases) {
    SCOPED_TRACE(c.value);
    TFastIniFile ini(IniWith("[S]\r\nv=" + AnsiString(c.value) + "\r\n"));
    EXPECT_EQ(ini.ReadInteger("S", "v", -7), c.asInteger);
    EXPECT_EQ(ini.ReadBool("S", "v", true), c.asBool);
  }
  TFastIniFile ini(IniWith(""));
  ini.WriteBool("S", "yes", true);
  ini.WriteBool("S", "no", false);
  ini.WriteInteger("S", "n", -12);
  ini.WriteFloat("S", "f", 1.5);
  EXPECT_DOUBLE_EQ(ini.ReadFloat("S", "f", 0), 1.5);
  EXPECT_DOUBLE_EQ(ini.ReadFloat("S", "yes", 0), 1);
  EXPECT_DOUBLE_EQ(ini.ReadFloat("S", "missing", 2.5), 2.5);
  ini.UpdateFile();
  EXPECT_EQ(ReadBytes(temp_.Path("test.ini")),
            "[S]\r\nyes=1\r\nno=0\r\nn=-12\r\nf=" + FloatToStr(1.5) + "\r\n");
}

TEST_F(FastIniTest, EmptyIdentErasesOrSaves) {
  TFastIniFile ini(IniWith("[S]\r\nk=1\r\n[T]\r\nm=2\r\n"));
  ini.WriteString("S", "", "ignored");
  EXPECT_FALSE(ini.Modified());
  ini.WriteString("S", "", "");
  EXPECT_TRUE(ini.Modified());
  ini.WriteString("", "", "");
  EXPECT_FALSE(ini.Modified());
  EXPECT_EQ(ReadBytes(temp_.Path("test.ini")), "[T]\r\nm=2\r\n");
}

TEST_F(FastIniTest, NulAndLineBreaksAreWrittenAsBlanksSoNoLaterKeyIsLost) {
  const struct {
    AnsiString section, ident, value;
    AnsiString line;      // the line written for it
    AnsiString readBack;  // what the next reader gets
  } cases[] = {
      {"S", "k", AnsiString("a\0b", 3), "k=a b", "a b"},
      {"S", "k", "first\r\n[Other]\r\nx=1", "k=first  [Other]  x=1", "first  [Other]  x=1"},
      {"S", "k", "a\nb\rc", "k=a b c", "a b c"},
      {"S", "k", AnsiString("\0", 1), "k= ", ""},
      {"S", AnsiString("k\0x", 3), "v", "k x=v", "v"},
      {"S\r\n[T]", "k", "v", "k=v", "v"},
  };
  for (const auto& c : cases) {
    const AnsiString file = IniWith("[S]\r\nbefore=1\r\n\r\n[Z]\r\nlast=2\r\n");
    {
      TFastIniFile ini(file);
      ini.WriteString(c.section, c.ident, c.value);
      ini.UpdateFile();
    }
    const AnsiString bytes = ReadBytes(temp_.Path("test.ini"));
    EXPECT_NE(bytes.find("\r\n" + c.line + "\r\n"), AnsiString::npos) << bytes;
    EXPECT_EQ(bytes.find('\0'), AnsiString::npos);
    TFastIniFile back(file);
    AnsiString section = c.section, ident = c.ident;
    for (AnsiString* name : {&section, &ident})
      for (char& ch : *name)
        if (ch == '\0' || ch == '\r' || ch == '\n') ch = ' ';
    EXPECT_EQ(back.ReadString(section, ident, "missing"), c.readBack) << c.line;
    EXPECT_EQ(back.ReadString("S", "before", ""), "1") << c.line;
    EXPECT_EQ(back.ReadString("Z", "last", ""), "2") << c.line;
    TStringList sections;
    back.ReadSections(&sections);
    EXPECT_EQ(sections.Count(), c.section == "S" ? 2 : 3) << c.line;
  }
}

TEST_F(FastIniTest, ClearDropsChangesAndReadsTheFileAgain) {
  TFastIniFile ini(IniWith("[S]\r\nk=1\r\n"));
  ini.WriteString("S", "k", "2");
  ini.Clear();
  EXPECT_FALSE(ini.Loaded());
  EXPECT_FALSE(ini.Modified());
  EXPECT_EQ(ini.ReadString("S", "k", ""), "1");
}

TEST_F(FastIniTest, AnInlineCommentSurvivesAValueChangeWhole) {
  // However long the comment, a new value must not cut off what the user wrote behind it.
  AnsiString comment = ";";
  for (int i = 0; comment.size() < 400; ++i) comment += " Hinweis " + IntToStr(i);
  const struct {
    const char* before;  // the value part in front of the comment
    const char* value;
    const char* after;
  } cases[] = {
      {"1         ", "22", "22        "},
      {"1 ", "a-much-longer-value", "a-much-longer-value "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    const AnsiString file = IniWith("[S]\r\nk=" + AnsiString(c.before) + comment + "\r\n");
    {
      TFastIniFile ini(file);
      ini.WriteString("S", "k", c.value);
      EXPECT_EQ(ini.ReadString("S", "k", ""), c.value);
    }
    EXPECT_EQ(ReadBytes(temp_.Path("test.ini")), "[S]\r\nk=" + AnsiString(c.after) + comment + "\r\n");
  }
}

TEST_F(FastIniTest, AFailedSaveIsRaisedByUpdateFileAndReportedByTheDestructor) {
  // The file's folder is a file: neither the folder nor the file can be made.
  WriteBytes(temp_.Path("blocker"), "x");
  const AnsiString file = (temp_.Path("blocker") / "settings.ini").string();
  std::vector<std::pair<AnsiString, AnsiString>> reports;
  const TIniSaveFailureHandler previous = SetIniSaveFailureHandler(
      [&](const AnsiString& name, const AnsiString& message) { reports.emplace_back(name, message); });
  const Cardinal failuresBefore = IniSaveFailureCount();
  {
    TFastIniFile ini(file);
    ini.WriteString("S", "k", "v");
    EXPECT_THROW(ini.UpdateFile(), EFCreateError);
    EXPECT_TRUE(ini.Modified());
    EXPECT_EQ(ini.ReadString("S", "k", ""), "v");
  }
  // The caller was given that failure: the destructor neither repeats nor reports it.
  EXPECT_TRUE(reports.empty());
  EXPECT_EQ(IniSaveFailureCount(), failuresBefore);
  {
    TFastIniFile ini(file);
    ini.WriteString("S", "k", "v");
    EXPECT_THROW(ini.UpdateFile(), EFCreateError);
    ini.WriteString("S", "k", "w");  // a change nobody has tried to save yet
  }
  // The destructor tried, failed and said so instead of raising.
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].first, file);
  EXPECT_EQ(reports[0].second, "Datei " + file + " kann nicht erstellt werden");
  EXPECT_EQ(IniSaveFailureCount(), failuresBefore + 1);

  // Also while another exception unwinds the caller.
  try {
    TFastIniFile ini(file);
    ini.WriteString("S", "k", "v");
    throw EConvertError("unterwegs");
  } catch (const EConvertError&) {
  }
  EXPECT_EQ(reports.size(), 2u);

  // Saves that succeed and engines without changes report nothing.
  {
    TFastIniFile saved(IniWith("[S]\r\n"));
    saved.WriteString("S", "k", "v");
    TFastIniFile untouched(file);
    EXPECT_EQ(untouched.ReadString("S", "k", "none"), "none");
  }
  EXPECT_EQ(reports.size(), 2u);
  EXPECT_EQ(ReadBytes(temp_.Path("test.ini")), "[S]\r\nk=v\r\n");

  // A handler that raises itself cannot take the process down from a destructor.
  SetIniSaveFailureHandler(
      [](const AnsiString&, const AnsiString&) { throw Exception("Anzeige fehlgeschlagen"); });
  {
    TFastIniFile ini(file);
    ini.WriteString("S", "k", "v");
  }
  EXPECT_EQ(IniSaveFailureCount(), failuresBefore + 3);
  SetIniSaveFailureHandler(previous);
}

TEST(FastIniCompareStrings, ByCountThenByLine) {
  TFastIniFile ini("");
  struct Case {
    const char* a;
    const char* b;
    int sign;
  } cases[] = {
      {"a\nb", "a", 1}, {"a", "a\nb", -1}, {"a\nb", "a\nc", -1}, {"a\nB", "a\nb", -1}, {"x\ny", "x\ny", 0}};
  for (const Case& c : cases) {
    TStringList a, b;
    a.SetText(c.a);
    b.SetText(c.b);
    int result = ini.CompareStrings(&a, &b);
    EXPECT_EQ((result > 0) - (result < 0), c.sign) << c.a << " / " << c.b;
  }
}

TEST(FastIniStore, OutOfRangeIndexRaises) {
  TIniItems items;
  items.Add("[S]");
  try {
    items.Items(5);
    FAIL() << "no exception";
  } catch (const EStringListError& e) {
    EXPECT_EQ(e.Message(), "Der Index der Liste überschreitet das Maximum (5)");
  }
  EXPECT_EQ(items.Statistics().SectionLines, 1u);
}

}  // namespace
