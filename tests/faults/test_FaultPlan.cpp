// The fault plan: its rules as written in the environment, and the file functions, the
// allocation hook, the pause points and the message boxes answering by it.
#include <gtest/gtest.h>

#include <thread>

#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"
#include "platform/win/FaultPlan.h"
#include "platform/win/FileStream.h"
#include "platform/win/Process.h"
#include "platform/win/TestFolder.h"

namespace {

using faults::TFaultOp;
using faults::TFaultResult;

// A rule is four words: operation, pattern, count, result. A count of 3 means the third matching
// call only, "3+" the third and all later ones, and "*" reads as 1 and later. Operation and result
// ignore case, the pattern keeps its case, and quotes let it contain spaces without becoming part
// of it.
TEST(FaultPlanParse, RulesAsWritten) {
  const struct {
    const char* text;
    TFaultOp op;
    const char* pattern;
    int nth;
    bool andLater;
    TFaultResult result;
  } cases[] = {
      {"write *\\~*.tmp 1 SHORT", TFaultOp::Write, "*\\~*.tmp", 1, false, TFaultResult::Short},
      {"  create  *.CALC   3+  error_disk_full ", TFaultOp::Create, "*.CALC", 3, true,
       TFaultResult::DiskFull},
      {"REPLACE *\\Zepta1.INI * ERROR_ACCESS_DENIED", TFaultOp::Replace, "*\\Zepta1.INI", 1, true,
       TFaultResult::AccessDenied},
      {"flush \"*\\a b\\*\" 2 ERROR_WRITE_PROTECT", TFaultOp::Flush, "*\\a b\\*", 2, false,
       TFaultResult::WriteProtect},
      {"delete * 12 ERROR_ACCESS_DENIED", TFaultOp::Delete, "*", 12, false, TFaultResult::AccessDenied},
      {"open *.ini 1 ERROR_ACCESS_DENIED", TFaultOp::Open, "*.ini", 1, false, TFaultResult::AccessDenied},
      {"alloc save:*.CALC 5 BAD_ALLOC", TFaultOp::Alloc, "save:*.CALC", 5, false, TFaultResult::BadAlloc},
      {"pause save-written:* 1 WAIT", TFaultOp::Pause, "save-written:*", 1, false, TFaultResult::Wait},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto rules = faults::ParseFaultPlan(c.text);
    // Fatal on purpose: the checks below index the first rule.
    ASSERT_EQ(rules.size(), 1u);
    EXPECT_EQ(rules[0].Op, c.op);
    EXPECT_EQ(rules[0].Pattern, c.pattern);
    EXPECT_EQ(rules[0].Nth, c.nth);
    EXPECT_EQ(rules[0].AndLater, c.andLater);
    EXPECT_EQ(rules[0].Result, c.result);
  }
}

// Semicolons and line ends both separate rules, and empty pieces between them are skipped. The
// order of the rules is kept.
TEST(FaultPlanParse, RulesSeparatedBySemicolonsAndLinesInOrder) {
  const auto rules = faults::ParseFaultPlan(
      "write a 1 SHORT;\r\n\r\n ; flush b 2 ERROR_DISK_FULL\ndelete c 3 ERROR_ACCESS_DENIED");
  ASSERT_EQ(rules.size(), 3u);
  EXPECT_EQ(rules[0].Pattern, "a");
  EXPECT_EQ(rules[1].Pattern, "b");
  EXPECT_EQ(rules[2].Pattern, "c");
  EXPECT_TRUE(faults::ParseFaultPlan("").empty());
  EXPECT_TRUE(faults::ParseFaultPlan(" ;\n").empty());
}

// Each text breaks one part of the rule syntax, or pairs an operation with a result it cannot
// have.
TEST(FaultPlanParse, RulesNotUnderstoodAreRefusedByName) {
  const char* bad[] = {
      "write *.tmp 1",                       // three words
      "write *.tmp 1 SHORT extra",           // five
      "truncate *.tmp 1 ERROR_DISK_FULL",    // no such operation
      "write *.tmp 0 ERROR_DISK_FULL",       // counts start at 1
      "write *.tmp -1 ERROR_DISK_FULL",      //
      "write *.tmp x ERROR_DISK_FULL",       //
      "write *.tmp 2++ ERROR_DISK_FULL",     //
      "write *.tmp 1 ERROR_FILE_NOT_FOUND",  // no such result
      "create *.tmp 1 SHORT",                // short writes only for writes
      "write *.tmp 1 BAD_ALLOC",             // allocations fail only in scopes
      "alloc save:* 1 ERROR_DISK_FULL",      //
      "pause save-written:* 1 ERROR_DISK_FULL",
      "flush \"*.tmp 1 ERROR_DISK_FULL",  // open quote
      "flush \"\" 1 ERROR_DISK_FULL",     // empty pattern
  };
  for (const char* text : bad) {
    SCOPED_TRACE(text);
    try {
      // A valid rule goes first, so the message must single out the bad one, and one bad rule
      // refuses the whole plan.
      faults::ParseFaultPlan(std::string("write a 1 SHORT;") + text);
      ADD_FAILURE() << "accepted";
    } catch (const std::invalid_argument& e) {
      EXPECT_NE(std::string(e.what()).find(text), std::string::npos) << e.what();
    }
  }
}

// The pattern must cover the whole subject: "*" takes any run, even an empty one or one with
// backslashes, and "?" takes exactly one character. The backslash in "*\12.CALC" is what keeps
// 112.CALC out. The repeated "*a" cases need the matcher to go back and try longer runs.
TEST(FaultPlanParse, WildcardsCaseInsensitive) {
  const struct {
    const char* pattern;
    const char* subject;
    bool match;
  } cases[] = {
      {"*\\12.CALC", "Z:\\tmp\\x\\12.calc", true},
      {"*\\12.CALC", "Z:\\tmp\\x\\112.CALC", false},
      {"*\\~*.tmp", "C:\\a\\~0123ABCD.tmp", true},
      {"*\\~*.tmp", "C:\\a\\x~1.tmp", false},
      {"save:*.INI", "save:C:\\Zepta1.INI", true},
      {"save:*.INI", "save:C:\\Zepta1.INI.bak", false},
      {"a?c", "abc", true},
      {"a?c", "ac", false},
      {"*", "", true},
      {"", "", true},
      {"*a*a*a*b", "aaaaaaaaaaaaaaaaaaaa", false},
      {"*a*a*a*b", "xaxaxab", true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(faults::WildcardMatch(c.pattern, c.subject), c.match) << c.pattern << " on " << c.subject;
}

// ---- The seam, in this process ------------------------------------------------------------

class FaultSeamTest : public TempFolderTest {
 protected:
  // The base class goes first because the log's path lies in its temporary folder.
  void SetUp() override {
    TempFolderTest::SetUp();
    log_ = std::make_unique<ScopedEnv>("GLAS_FAULT_LOG", Path("fault.log"));
  }
  // Undoes SetUp in reverse. The plan is emptied first so that no rule can hit the file operations
  // that clean up the folder.
  void TearDown() override {
    faults::SetFaultPlan("");
    log_.reset();
    TempFolderTest::TearDown();
  }
  AnsiString Log() const { return FileExists(Path("fault.log")) ? ReadFile("fault.log") : AnsiString(); }

 private:
  std::unique_ptr<ScopedEnv> log_;
};

// Each rule names the second call, so the calls must succeed, fail with the rule's code, and
// succeed again. Every lambda therefore has to be repeatable, and must not disturb the last error
// after a failure.
TEST_F(FaultSeamTest, EachFileOperationFailsOnItsNthCallWithTheResultsCode) {
  const auto create = [this] {
    HANDLE h = OpenFileHandle(Path("f.txt"), GENERIC_WRITE, 0, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL);
    if (h == INVALID_HANDLE_VALUE) return false;
    CloseHandle(h);
    return true;
  };
  const auto open = [this] {
    HANDLE h = OpenFileHandle(Path("r.txt"), GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, 0);
    if (h == INVALID_HANDLE_VALUE) return false;
    CloseHandle(h);
    return true;
  };
  // The stream is destroyed before the caller reads the last error, so closing the file has to
  // leave the code of the failed write in place. The same holds for flush below.
  const auto write = [this] {
    TFileStream s(Path("w.txt"), fmCreate);
    return s.Write("abcd", 4) == 4;
  };
  const auto flush = [this] {
    TFileStream s(Path("w.txt"), fmCreate);
    return FlushFileHandle(s.Handle());
  };
  // The source is written anew each time because a successful replace uses it up. The rule is
  // matched against the target, old.txt, not the source.
  const auto replace = [this] {
    WriteFile("new.txt", "n");
    return ReplaceFileWith(Path("new.txt"), Path("old.txt"));
  };
  // A rename counts as a "replace" of its new name. Deleting r2.txt frees that name for the next
  // round; after a failed rename the && skips the deletion, which keeps the last error.
  const auto rename = [this] {
    WriteFile("r1.txt", "n");
    return RenameFile(Path("r1.txt"), Path("r2.txt")) && DeleteFile(Path("r2.txt"));
  };
  const auto remove = [this] {
    WriteFile("d.txt", "n");
    return DeleteFile(Path("d.txt"));
  };
  const struct {
    const char* rule;
    std::function<bool()> call;
    DWORD error;
  } cases[] = {
      {"create *\\f.txt 2 ERROR_DISK_FULL", create, ERROR_DISK_FULL},
      {"open *\\r.txt 2 ERROR_ACCESS_DENIED", open, ERROR_ACCESS_DENIED},
      {"write *\\w.txt 2 ERROR_WRITE_PROTECT", write, ERROR_WRITE_PROTECT},
      {"flush *\\w.txt 2 ERROR_DISK_FULL", flush, ERROR_DISK_FULL},
      {"replace *\\old.txt 2 ERROR_ACCESS_DENIED", replace, ERROR_ACCESS_DENIED},
      {"replace *\\r2.txt 2 ERROR_WRITE_PROTECT", rename, ERROR_WRITE_PROTECT},
      {"delete *\\d.txt 2 ERROR_ACCESS_DENIED", remove, ERROR_ACCESS_DENIED},
  };
  // Opening uses OPEN_EXISTING, so the file must be there beforehand.
  WriteFile("r.txt", "r");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rule);
    // Replaces the previous case's plan; counting for the new rule starts with the next call.
    faults::SetFaultPlan(c.rule);
    EXPECT_TRUE(c.call());
    // Cleared so that the code read below cannot be left over from an earlier call.
    SetLastError(0);
    EXPECT_FALSE(c.call());
    EXPECT_EQ(GetLastError(), c.error);
    EXPECT_TRUE(c.call());  // the second call only
  }
  EXPECT_NE(Log().find("fault write " + Path("w.txt") + " ERROR_WRITE_PROTECT\r\n"), AnsiString::npos)
      << Log();
}

TEST_F(FaultSeamTest, OtherFilesAndOperationsAreLeftAlone) {
  faults::SetFaultPlan("write *\\a.txt * ERROR_DISK_FULL; create *\\c.txt * ERROR_DISK_FULL");
  TFileStream b(Path("b.txt"), fmCreate);
  EXPECT_EQ(b.Write("xy", 2), 2);
  TFileStream a(Path("a.txt"), fmCreate);  // made: only its writes fail
  EXPECT_EQ(a.Write("xy", 2), 0);
  EXPECT_EQ(a.Write("xy", 2), 0);
  // Here the failing create surfaces as an exception, and no file may appear on disk.
  EXPECT_THROW(TFileStream(Path("c.txt"), fmCreate), EFCreateError);
  EXPECT_FALSE(FileExists(Path("c.txt")));
}

// The second write stores 3 of its 6 bytes. The third one fails outright although the rule names
// only call 2, because a short write stands for a disk that has just filled up. The file ends with
// 4 + 3 = 7 bytes.
TEST_F(FaultSeamTest, ShortWriteWritesHalfThenTheDiskIsFull) {
  faults::SetFaultPlan("write *\\s.txt 2 SHORT");
  {
    TFileStream s(Path("s.txt"), fmCreate);
    EXPECT_EQ(s.Write("0123", 4), 4);
    EXPECT_EQ(s.Write("456789", 6), 3);
    SetLastError(0);
    EXPECT_EQ(s.Write("abc", 3), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DISK_FULL));
  }
  EXPECT_EQ(ReadFile("s.txt"), "0123456");
}

// The five allocations before the scope must not count. Inside it the first succeeds and the
// second throws, so made stops at 1. Growth of the vector would count as well; this relies on it
// having room for a sixth element.
TEST_F(FaultSeamTest, AllocationFailsOnlyInsideItsScope) {
  faults::SetFaultPlan("alloc save:*\\x.bin 2 BAD_ALLOC");
  std::vector<std::unique_ptr<int>> outside;
  for (int i = 0; i < 5; ++i) outside.push_back(std::make_unique<int>(i));
  int made = 0;
  bool failed = false;
  {
    GLAS_FAULT_SCOPE("save:" + Path("x.bin"));
    try {
      for (int i = 0; i < 3; ++i) {
        outside.push_back(std::make_unique<int>(i));
        ++made;
      }
    } catch (const std::bad_alloc&) {
      failed = true;
    }
  }
  EXPECT_TRUE(failed);
  EXPECT_EQ(made, 1);
  outside.push_back(std::make_unique<int>(0));  // the scope is closed
  EXPECT_NE(Log().find("fault alloc save:" + Path("x.bin") + " BAD_ALLOC"), AnsiString::npos) << Log();
}

TEST_F(FaultSeamTest, PausePointWaitsForTheResumeEventAndSaysSo) {
  faults::SetFaultPlan("pause save-written:*\\p.txt 1 WAIT");
  GLAS_FAULT_PAUSE("save-written", Path("q.txt"));  // another file: no pause
  const DWORD pid = GetCurrentProcessId();
  std::atomic<bool> passed{false};
  // The pause blocks its caller, so it runs on a second thread while this one watches and resumes
  // it.
  std::thread saver([&] {
    GLAS_FAULT_PAUSE("save-written", Path("p.txt"));
    passed = true;
  });
  const std::wstring pausedName = L"Local\\GlasFaultPaused-" + std::to_wstring(pid);
  HANDLE paused = nullptr;
  // The event may not exist until the thread reaches its pause, hence the polling: 500 tries of 10
  // ms, about 5 seconds.
  for (int i = 0; i < 500 && !paused; ++i) {
    paused = OpenEventW(SYNCHRONIZE, FALSE, pausedName.c_str());
    if (!paused) Sleep(10);
  }
  ASSERT_NE(paused, nullptr);
  EXPECT_EQ(WaitForSingleObject(paused, 5000), WAIT_OBJECT_0);
  CloseHandle(paused);
  // Still false, since nobody has signalled the resume event yet.
  EXPECT_FALSE(passed.load());
  EXPECT_NE(Log().find("pause save-written " + Path("p.txt") + " " + std::to_string(pid) + "\r\n"),
            AnsiString::npos)
      << Log();
  HANDLE resume =
      OpenEventW(EVENT_MODIFY_STATE, FALSE, (L"Local\\GlasFaultResume-" + std::to_wstring(pid)).c_str());
  ASSERT_NE(resume, nullptr);
  SetEvent(resume);
  // Joining first makes sure the thread has run past the pause before passed is read.
  saver.join();
  CloseHandle(resume);
  EXPECT_TRUE(passed.load());
}

// No window opens, so the call returns at once with the confirming button: OK before Cancel, Yes
// before No, Retry before Cancel.
TEST_F(FaultSeamTest, MessageBoxesAreLoggedAndAnsweredWithoutShowing) {
  const struct {
    TMsgDlgButtons buttons;
    int answer;
  } cases[] = {
      {TMsgDlgButtons{mbOK}, mrOk},
      {TMsgDlgButtons{mbOK, mbCancel}, mrOk},
      {TMsgDlgButtons{mbYes, mbNo}, mrYes},
      {TMsgDlgButtons{mbRetry, mbCancel}, mrRetry},
  };
  for (const auto& c : cases)
    EXPECT_EQ(MessageDlg("Platte voll\r\nZeile 2", mtError, c.buttons, 0), c.answer);
  // Line breaks inside the text are logged as the visible characters \r\n, which keeps one box on
  // one log line. A bar separates caption and text.
  EXPECT_NE(Log().find("msgbox Fehler|Platte voll\\r\\nZeile 2\r\n"), AnsiString::npos) << Log();
}

// ---- Another process, its plan from the environment ------------------------------------------

class FaultProcessTest : public FaultSeamTest {
 protected:
  // Starts the saver on name with bytes under plan (and the log of this fixture).
  void StartSaver(const AnsiString& plan, const AnsiString& name, const AnsiString& bytes) {
    // Needed only until the child has started, as a new process receives its own copy of the
    // environment. The log variable set by the fixture is inherited the same way.
    ScopedEnv env("GLAS_FAULT_PLAN", plan);
    AnsiString exe = GLAS_FAULTSAVER_EXE;
    // The build may supply the path with forward slashes.
    for (auto& c : exe)
      if (c == '/') c = '\\';
    // A failed assertion leaves only this helper; the calling test carries on to its next check.
    ASSERT_TRUE(saver_.Start(exe, {Path(name), bytes})) << SysErrorMessage(saver_.LastError());
  }
  // Waits for the saver's pause line; false when it never came.
  bool PausedAt(const char* point) {
    // The closing space makes the point's name match as a whole word.
    const AnsiString line = AnsiString("pause ") + point + " ";
    for (int i = 0; i < 1000; ++i) {
      if (Log().find(line) != AnsiString::npos) return true;
      // Serves as the 10 ms delay between looks at the log and also notices a saver that ended
      // without pausing. In total it waits about 10 seconds.
      if (saver_.WaitFor(10)) return false;
    }
    return false;
  }
  // Lists the files without the log, so a test can count the target and any temporary file beside
  // it.
  std::vector<AnsiString> FolderFiles() const {
    std::vector<AnsiString> names;
    TSearchRec f;
    if (FindFirst(Folder() + "*", faAnyFile & ~faDirectory, f) == 0) {
      do
        if (f.Name != "fault.log") names.push_back(f.Name);
      while (FindNext(f) == 0);
      FindClose(f);
    }
    return names;
  }

  TChildProcess saver_;
};

// Up to "save-written" the new bytes exist only in the temporary file, so a kill leaves the old
// target and that file behind. From "save-replaced" on, the target is new and the temporary file
// is gone.
TEST_F(FaultProcessTest, KilledAtEachPausePointTheFileIsWholeAndTheNextSaveGoesThrough) {
  const struct {
    const char* point;
    const char* after;  // the file after the kill
    bool tempLeft;
  } cases[] = {
      {"save-created", "old", true},
      {"save-written", "old", true},
      {"save-replaced", "new", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.point);
    WriteFile("t.txt", "old");
    StartSaver(AnsiString("pause ") + c.point + ":*\\t.txt 1 WAIT", "t.txt", "new");
    ASSERT_TRUE(PausedAt(c.point)) << Log();
    // The pause is also signalled by the process's event.
    const std::wstring paused = L"Local\\GlasFaultPaused-" + std::to_wstring(saver_.ProcessId());
    HANDLE event = OpenEventW(SYNCHRONIZE, FALSE, paused.c_str());
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
    CloseHandle(event);
    ASSERT_TRUE(saver_.Terminate(9));
    // Termination is not immediate; the process must be gone before its files are examined.
    ASSERT_TRUE(saver_.WaitFor(5000));
    saver_.Close();
    EXPECT_EQ(ReadFile("t.txt"), c.after);
    EXPECT_EQ(FolderFiles().size(), c.tempLeft ? 2u : 1u);
    // A leftover temporary file does not stand in the way of the next save.
    SaveFileBytes(Path("t.txt"), "again");
    EXPECT_EQ(ReadFile("t.txt"), "again");
    // The names are a finished copy, so deleting while looping is harmless. Each case must start
    // with an empty folder for its file count to hold.
    for (const AnsiString& name : FolderFiles())
      if (name != "t.txt") DeleteFile(Path(name));
    DeleteFile(Path("fault.log"));
  }
}

// Covers both ways to hand over a plan: the rule text itself, and "@" followed by the path of a
// file that contains it.
TEST_F(FaultProcessTest, ResumedItSavesAndAPlanFromAFileFailsItsCall) {
  WriteFile("t.txt", "old");
  StartSaver("pause save-written:*\\t.txt 1 WAIT", "t.txt", "new");
  ASSERT_TRUE(PausedAt("save-written")) << Log();
  HANDLE resume = OpenEventW(EVENT_MODIFY_STATE, FALSE,
                             (L"Local\\GlasFaultResume-" + std::to_wstring(saver_.ProcessId())).c_str());
  ASSERT_NE(resume, nullptr);
  SetEvent(resume);
  CloseHandle(resume);
  ASSERT_TRUE(saver_.WaitFor(10000));
  EXPECT_EQ(saver_.ExitCode(), 0u);
  EXPECT_EQ(ReadFile("t.txt"), "new");
  // The same member starts a second child below, so the first one is released here.
  saver_.Close();

  // The rule matches the temporary file's name, so the save fails before it touches the target.
  // The saver then exits with 1 and t.txt keeps "new".
  WriteFile("plan.txt", "create *\\~*.tmp 1 ERROR_ACCESS_DENIED\r\n");
  StartSaver("@" + Path("plan.txt"), "t.txt", "newer");
  ASSERT_TRUE(saver_.WaitFor(10000));
  EXPECT_EQ(saver_.ExitCode(), 1u);
  EXPECT_EQ(ReadFile("t.txt"), "new");
  EXPECT_NE(Log().find("fault create "), AnsiString::npos) << Log();
}

// The exit code 3 differs from the saver's own 0, 1 and 2, and t.txt is absent because the plan is
// refused before anything is saved. The log names the part that was not understood, then the rule.
TEST_F(FaultProcessTest, APlanThatDoesNotParseEndsTheProcessAndSaysWhy) {
  StartSaver("write *.tmp 1 ERROR_FILE_NOT_FOUND", "t.txt", "new");
  ASSERT_TRUE(saver_.WaitFor(10000));
  EXPECT_EQ(saver_.ExitCode(), 3u);
  EXPECT_FALSE(FileExists(Path("t.txt")));
  EXPECT_NE(Log().find("plan-error Fault rule not understood (result): write *.tmp 1 ERROR_FILE_NOT_FOUND"),
            AnsiString::npos)
      << Log();
}

}  // namespace
