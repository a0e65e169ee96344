/*
 * Checks how a child process's command line is quoted and what the process object reports about
 * starting, waiting, ending and exit codes. Quoting is tested as text against hand-written results
 * and again by a helper program that hands back the arguments it received. The helper is steered
 * by environment variables, which are set before Start so that the child inherits them.
 */
#include <gtest/gtest.h>

#include "platform/win/FileStream.h"
#include "platform/win/TestFolder.h"

namespace {

TEST(CommandLineQuoting, QuotesOnlyWhereTheParserNeedsIt) {
  const struct {
    const char* arg;
    const char* quoted;
  } cases[] = {
      {"plain", "plain"},
      {"", "\"\""},
      {"a b", "\"a b\""},
      {"C:\\dir\\", "C:\\dir\\"},              // no blank: backslashes stay as they are
      {"C:\\my dir\\", "\"C:\\my dir\\\\\""},  // before the closing quote: doubled
      {"say \"hi\"", "\"say \\\"hi\\\"\""},
      {"a\\\"b", "\"a\\\\\\\"b\""},  // backslash before a quote: doubled, quote escaped
      {"tab\there", "\"tab\there\""},
  };
  for (const auto& c : cases) EXPECT_EQ(QuoteCommandLineArg(c.arg), c.quoted) << c.arg;
  EXPECT_EQ(BuildCommandLine("C:\\p q\\x.exe", {"a b", "c"}), "\"C:\\p q\\x.exe\" \"a b\" c");
}

TEST(ChildProcess, ArgumentsRoundTripThroughARealProgram) {
  const std::vector<AnsiString> args = {
      "plain",
      "with blank",
      "",
      "\"quoted\"",
      "back\\slash",
      "trailing\\",
      "blank and trailing\\",
      "\\\\server\\share\\",
      "a\\\"b",
      "\"",
      "\\",
      "tab\tin",
      "Größe €",
      "& | > < ^ %PATH%",
  };
  uint32_t exitCode = 0;
  EXPECT_EQ(EchoArgs(args, &exitCode), args);
  // With no exit code asked for, the helper returns its argument count, 14 here, so a split or
  // lost argument shows up in this check too.
  EXPECT_EQ(exitCode, args.size());
  EXPECT_EQ(EchoArgs({}), std::vector<AnsiString>{});
}

using ChildProcessTest = TempFolderTest;

TEST_F(ChildProcessTest, ProgramPathWithBlanksAndNoSearch) {
  const AnsiString dir = Path("Mein Ordner ä\\");
  ASSERT_TRUE(ForceDirectories(dir));
  ASSERT_TRUE(CopyFileW(ToWidePath(EchoArgsExe()).c_str(), ToWidePath(dir + "echo x.exe").c_str(), TRUE));
  const AnsiString out = Path("out.bin");
  ScopedEnv env("GLAS_ECHO_OUT", out);
  TChildProcess p;
  ASSERT_TRUE(p.Start(dir + "echo x.exe", {"1"}));
  EXPECT_TRUE(p.WaitFor(20000));
  EXPECT_EQ(p.ExitCode(), 1u);
  EXPECT_TRUE(FileExists(out));

  // A relative name is taken against the current folder only, never searched for.
  const AnsiString before = GetCurrentDir();
  // The current folder belongs to the whole process. Only EXPECT checks follow until it is
  // restored, because a failing ASSERT would leave the test and skip the restore.
  ASSERT_TRUE(SetCurrentDirectoryW(ToWidePath(dir).c_str()));
  TChildProcess relative;
  EXPECT_TRUE(relative.Start("echo x.exe", {}));
  EXPECT_TRUE(relative.WaitFor(20000));
  TChildProcess searched;
  // Windows' own search would find cmd.exe in the system folder, so this failure shows that no
  // search took place.
  EXPECT_FALSE(searched.Start("cmd.exe", {"/c", "exit"}));
  EXPECT_EQ(searched.LastError(), static_cast<uint32_t>(ERROR_FILE_NOT_FOUND));
  SetCurrentDirectoryW(ToWidePath(before).c_str());
}

TEST(ChildProcess, FailedStartsAreReported) {
  TChildProcess p;
  EXPECT_FALSE(p.Start("Z:\\no\\such\\program.exe", {}));
  EXPECT_NE(p.LastError(), 0u);
  EXPECT_FALSE(p.Started());
  EXPECT_FALSE(p.Start("", {}));
  // A quote cannot occur in a Windows file name; within a quoted program path it would end the
  // name early.
  EXPECT_FALSE(p.Start("a\" & calc.exe", {}));
}

TEST(ChildProcess, WaitsTerminatesAndReportsExitCodes) {
  ScopedEnv code("GLAS_ECHO_EXIT", "42");
  {
    TChildProcess p;
    ASSERT_TRUE(p.Start(EchoArgsExe(), {}));
    EXPECT_NE(p.ProcessId(), 0u);
    EXPECT_TRUE(p.WaitFor(20000));
    EXPECT_EQ(p.ExitCode(), 42u);
  }
  // The 30 seconds outlast the 200 ms wait, so the child is still running when checked. The 42 set
  // above is also still in force, so a final 7 can only come from Terminate.
  ScopedEnv sleep("GLAS_ECHO_SLEEP", "30000");
  TChildProcess p;
  ASSERT_TRUE(p.Start(EchoArgsExe(), {}, {SW_MINIMIZE, ""}));
  EXPECT_FALSE(p.WaitFor(200));
  EXPECT_TRUE(p.Running());
  EXPECT_EQ(p.ExitCode(), static_cast<uint32_t>(STILL_ACTIVE));
  EXPECT_TRUE(p.Terminate(7));
  EXPECT_TRUE(p.WaitFor(10000));
  EXPECT_EQ(p.ExitCode(), 7u);
}

}  // namespace
