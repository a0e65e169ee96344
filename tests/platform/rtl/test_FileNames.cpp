/*
 * Checks how Windows file names are split, given a new extension and fitted with or without a
 * trailing backslash. The functions work on the text alone, so none of the paths has to exist.
 * Each table row is an independent input with its expected texts.
 */
#include <gtest/gtest.h>

#include "platform/rtl/FileNames.h"

namespace {

// path keeps its closing delimiter, while dir drops it unless that would change the meaning:
// "C:\\", "C:" and "\\" stay whole, and so does a doubled backslash as in "a\\\\".
struct NameCase {
  const char* name;
  const char* path;
  const char* dir;
  const char* file;
  const char* ext;
};

TEST(FileNames, SplitsNamesAtFolderAndDriveDelimiters) {
  const NameCase cases[] = {
      {"C:\\a\\b.txt", "C:\\a\\", "C:\\a", "b.txt", ".txt"},
      {"C:\\b.txt", "C:\\", "C:\\", "b.txt", ".txt"},
      {"C:b.txt", "C:", "C:", "b.txt", ".txt"},
      {"\\b", "\\", "\\", "b", ""},
      {"b", "", "", "b", ""},
      {"", "", "", "", ""},
      {"C:\\a.d\\b", "C:\\a.d\\", "C:\\a.d", "b", ""},
      {"C:\\a\\", "C:\\a\\", "C:\\a", "", ""},
      {"\\\\srv\\share\\x.tar.gz", "\\\\srv\\share\\", "\\\\srv\\share", "x.tar.gz", ".gz"},
      {"a\\\\b", "a\\\\", "a\\\\", "b", ""},
      {"x.", "", "", "x.", "."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ExtractFilePath(c.name), c.path);
    EXPECT_EQ(ExtractFileDir(c.name), c.dir);
    EXPECT_EQ(ExtractFileName(c.name), c.file);
    EXPECT_EQ(ExtractFileExt(c.name), c.ext);
  }
}

// Only a dot after the last delimiter starts an extension, so the dot in "C:\\a.d\\b" is left
// alone and the new extension is appended. Of several dots the last one counts, and an empty
// extension just removes the old one.
TEST(FileNames, ChangesTheExtensionOfTheNameOnly) {
  const struct {
    const char* name;
    const char* ext;
    const char* expected;
  } cases[] = {
      {"C:\\a\\b.txt", ".ini", "C:\\a\\b.ini"},
      {"C:\\a.d\\b", ".ini", "C:\\a.d\\b.ini"},
      {"b.tar.gz", "", "b.tar"},
      {"b", ".SKM", "b.SKM"},
      {"glas.exe", ".exe.SKM", "glas.exe.SKM"},
  };
  for (const auto& c : cases) EXPECT_EQ(ChangeFileExt(c.name, c.ext), c.expected) << c.name;
}

// Including adds a backslash only where none stands at the end, even to an empty name. Excluding
// takes off a single one, so a doubled backslash keeps its first.
TEST(FileNames, TrailingDelimiters) {
  const struct {
    const char* in;
    const char* included;
    const char* excluded;
  } cases[] = {
      {"", "\\", ""},
      {"C:", "C:\\", "C:"},
      {"C:\\", "C:\\", "C:"},
      {"C:\\a", "C:\\a\\", "C:\\a"},
      {"C:\\a\\\\", "C:\\a\\\\", "C:\\a\\"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IncludeTrailingPathDelimiter(c.in), c.included) << c.in;
    EXPECT_EQ(ExcludeTrailingPathDelimiter(c.in), c.excluded) << c.in;
  }
  // The index counts from 1, as in Pascal strings; 0 and positions past the end answer false.
  EXPECT_FALSE(IsPathDelimiter("a\\", 0));
  EXPECT_FALSE(IsPathDelimiter("a\\", 3));
  EXPECT_TRUE(IsPathDelimiter("a\\", 2));
}

}  // namespace
