/*
 * Gives each test a real folder to work in and runs the echo helper as a child process, either to
 * report its arguments or to hold a file open. The helper is steered by environment variables,
 * which ScopedEnv sets around the start; they belong to the whole test process, so two starts must
 * not overlap. Results come back through files: EchoArgs waits for the child to end and then
 * decodes its report, while LockingProcess polls for a file that the child creates once it has the
 * lock.
 */
#include "platform/win/TestFolder.h"

#include "platform/win/FileStream.h"

// Works from the bottom up, since RemoveDir takes only an empty folder.
void RemoveTree(const AnsiString& folder) {
  const AnsiString base = IncludeTrailingPathDelimiter(folder);
  TSearchRec f;
  if (FindFirst(base + "*", faAnyFile, f) == 0) {
    do {
      // Following these two entries would recurse into the same folder again or climb into its
      // parent.
      if (f.Name == "." || f.Name == "..") continue;
      if (f.Attr & faDirectory) {
        RemoveTree(base + f.Name);
      } else {
        FileSetAttr(base + f.Name, faNormal);
        DeleteFile(base + f.Name);
      }
    } while (FindNext(f) == 0);
    // The search holds a handle on the folder, so it is closed before the folder is removed.
    FindClose(f);
  }
  FileSetAttr(folder, faDirectory);
  RemoveDir(folder);
}

void TempFolderTest::SetUp() {
  // The marker file reserves a unique name: "gltX.dir" becomes the folder "gltX\". It is deleted
  // only after the folder exists.
  const AnsiString marker = CreateUniqueFile(GetTempPath(), "glt", ".dir");
  folder_ = ChangeFileExt(marker, "") + "\\";
  ASSERT_TRUE(CreateDir(folder_)) << folder_;
  DeleteFile(marker);
}

void TempFolderTest::TearDown() {
  // folder_ is still empty when SetUp failed before choosing a name; RemoveTree must not start
  // from an empty path.
  if (!folder_.empty()) RemoveTree(ExcludeTrailingPathDelimiter(folder_));
  EXPECT_FALSE(DirectoryExists(folder_)) << "left behind: " << folder_;
}

void TempFolderTest::WriteFile(const AnsiString& name, const AnsiString& bytes) const {
  TFileStream s(Path(name), fmCreate);
  if (!bytes.empty()) s.WriteBuffer(bytes.data(), static_cast<Integer>(bytes.size()));
}

AnsiString TempFolderTest::ReadFile(const AnsiString& name) const { return LoadFileBytes(Path(name)); }

ScopedEnv::ScopedEnv(const char* name, const AnsiString& value) : name_(ToWidePath(name)) {
  SetEnvironmentVariableW(name_.c_str(), ToWidePath(value).c_str());
}

// A null value deletes the variable; a value from before the constructor is not put back.
ScopedEnv::~ScopedEnv() { SetEnvironmentVariableW(name_.c_str(), nullptr); }

AnsiString EchoArgsExe() {
  AnsiString path = GLAS_ECHO_ARGS_EXE;
  for (auto& c : path)
    if (c == '/') c = '\\';
  return path;
}

std::vector<AnsiString> EchoArgs(const std::vector<AnsiString>& args, uint32_t* exitCode) {
  const AnsiString out = CreateUniqueFile(GetTempPath(), "gle", ".out");
  {
    ScopedEnv env("GLAS_ECHO_OUT", out);
    TChildProcess p;
    EXPECT_TRUE(p.Start(EchoArgsExe(), args)) << SysErrorMessage(p.LastError());
    // The report and the exit code are complete only once the child has ended.
    EXPECT_TRUE(p.WaitFor(20000));
    if (exitCode) *exitCode = p.ExitCode();
  }
  std::vector<AnsiString> seen = ReadEchoReport(out);
  DeleteFile(out);
  return seen;
}

std::vector<AnsiString> ReadEchoReport(const AnsiString& file) {
  const AnsiString bytes = FileExists(file) ? LoadFileBytes(file) : AnsiString();
  std::vector<AnsiString> seen;
  WideString current;
  // Takes two bytes per character, low byte first, and ignores an odd last byte. The bytes 61 00
  // 00 00 00 00 give "a" and then an empty argument.
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    // Without the casts to uint8_t a signed char would extend its sign: the low byte E9 would turn
    // into FFE9.
    const char16_t c =
        static_cast<char16_t>(static_cast<uint8_t>(bytes[i]) | (static_cast<uint8_t>(bytes[i + 1]) << 8));
    if (c == 0) {
      seen.push_back(WideToAnsi(current));
      current.clear();
    } else {
      current.push_back(c);
    }
  }
  return seen;
}

LockingProcess::LockingProcess(const AnsiString& fileName, const AnsiString& readyFile, uint32_t holdMs,
                               uint32_t share, bool readOnly) {
  ScopedEnv lock("GLAS_ECHO_LOCK", fileName);
  ScopedEnv shareMode("GLAS_ECHO_SHARE", IntToStr(share));
  ScopedEnv access("GLAS_ECHO_ACCESS", readOnly ? "r" : "rw");
  ScopedEnv ready("GLAS_ECHO_READY", readyFile);
  ScopedEnv sleep("GLAS_ECHO_SLEEP", IntToStr(holdMs));
  EXPECT_TRUE(process_.Start(EchoArgsExe(), {})) << SysErrorMessage(process_.LastError());
  // Waits up to 400 * 25 ms = 10 s and gives up early when the child has ended, as it does when it
  // cannot open the file. readyFile must not exist beforehand, or the wait is over at once.
  for (int i = 0; i < 400 && !FileExistsPlain(readyFile); ++i) {
    if (!process_.Running()) break;
    Sleep(25);
  }
  EXPECT_TRUE(FileExistsPlain(readyFile)) << "the second process never held " << fileName;
}

LockingProcess::~LockingProcess() { Release(); }

void LockingProcess::Release() {
  if (process_.Started()) {
    process_.Terminate(0);
    process_.WaitFor(10000);
    process_.Close();
  }
}
