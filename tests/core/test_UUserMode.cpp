/*
 * Checks integer settings kept in an INI file, the run id with its run folder, and the taking and
 * giving back of OLE drop targets on windows. The fixture makes a folder per process under the
 * temp path and removes it after each test. The functions under test also work through globals
 * such as UserModeFolder, UserModeFileName, RunTempFolder and DebugHook, so a test that sets one
 * has to leave it as the next test expects it.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "core/UFileTools.h"
#include "core/UUserMode.h"

namespace {

// Binary mode keeps the \r\n pairs, so line ends are compared byte for byte. A file that cannot be
// opened gives an empty string.
AnsiString ReadAll(const AnsiString& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

class UserMode : public testing::Test {
 protected:
  void SetUp() override {
    char tmp[MAX_PATH];
    GetTempPathA(MAX_PATH, tmp);
    dir_ = AnsiString(tmp) + "usermode_" + IntToStr(GetCurrentProcessId()) + "\\";
    CreateDirectoryA(dir_.c_str(), nullptr);
    file_ = dir_ + "UserMode.INI";
  }
  void TearDown() override {
    SetFileAttributesA(dir_.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFolderTree(dir_, true);
    // Without this reset a later test would write Anders.INI while file_ still names UserMode.INI.
    UserModeFolder.clear();
    UserModeFileName = "UserMode.INI";
  }
  bool Exists() { return GetFileAttributesA(file_.c_str()) != INVALID_FILE_ATTRIBUTES; }
  AnsiString dir_, file_;
};

TEST_F(UserMode, ReadsDefaultsWithoutWritingUnlessAsked) {
  EXPECT_EQ(ReadUserMode("", 7, dir_, true), 7);
  EXPECT_FALSE(Exists());
  EXPECT_EQ(ReadUserMode("Glas.Width", 500, dir_, false), 500);
  EXPECT_FALSE(Exists());
  // The last argument asks for a missing value to be stored with its default, and this call is
  // what creates the file.
  EXPECT_EQ(ReadUserMode("Glas.Width", 500, dir_, true), 500);
  ASSERT_TRUE(Exists());
  EXPECT_EQ(ReadAll(file_), "[MODE]\r\nGlas.Width=500\r\n");
  WriteUserMode("Glas.Height", -3, dir_);
  WriteUserMode("", 9, dir_);  // no name: nothing
  EXPECT_EQ(ReadUserMode("Glas.Height", 0, dir_, false), -3);
  EXPECT_EQ(ReadUserMode("glas.width", 0, dir_, false), 500);  // names are case-insensitive
  // The second name is appended after the first, and the write with the empty name left no line.
  EXPECT_EQ(ReadAll(file_), "[MODE]\r\nGlas.Width=500\r\nGlas.Height=-3\r\n");
}

TEST_F(UserMode, FolderChoiceAndFileName) {
  UserModeFolder = dir_;
  UserModeFileName = "Anders.INI";
  // An empty folder argument falls back to UserModeFolder.
  WriteUserMode("X", 1, "");
  EXPECT_EQ(ReadAll(dir_ + "Anders.INI"), "[MODE]\r\nX=1\r\n");
  // An explicit folder wins over UserModeFolder; the folder gets its backslash.
  AnsiString sub = dir_ + "sub";
  CreateDirectoryA(sub.c_str(), nullptr);
  // Joined without the backslash, the name would run together as subAnders.INI beside the folder.
  WriteUserMode("Y", 2, sub);
  EXPECT_EQ(ReadAll(sub + "\\Anders.INI"), "[MODE]\r\nY=2\r\n");
}

TEST_F(UserMode, FailuresAreSilent) {
  // A "folder" that is a file: nothing can be written there, and nothing raises.
  AnsiString notAFolder = dir_ + "datei.txt";
  // The temporary stream closes at the end of the statement, so the file is not held open by the
  // test itself.
  std::ofstream(notAFolder) << "x";
  EXPECT_NO_THROW(WriteUserMode("X", 1, notAFolder));
  EXPECT_EQ(ReadUserMode("X", 4, notAFolder, false), 4);
  EXPECT_EQ(ReadAll(notAFolder), "x");
  // A file held open without sharing: reads give the default.
  WriteUserMode("X", 1, dir_);
  // Share mode 0 refuses every further open until CloseHandle, even from this same process.
  HANDLE h = CreateFileA(file_.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // The default 77 differs from the stored 1, so the result shows which of the two was returned.
  EXPECT_EQ(ReadUserMode("X", 77, dir_, false), 77);
  CloseHandle(h);
  EXPECT_EQ(ReadUserMode("X", 77, dir_, false), 1);
}

TEST_F(UserMode, RunIdAndRunFolder) {
  RunTempFolderInit();
  EXPECT_FALSE(RunId.empty());
  EXPECT_EQ(RunId.find(' '), AnsiString::npos);
  // The id serves as a folder name below, so sanitizing must find nothing to change in it.
  EXPECT_EQ(SanitizeFileName(RunId, true), RunId);
  AnsiString first = RunId;
  RunTempFolderInit();
  EXPECT_NE(RunId, first);
  AnsiString run = dir_ + RunId;
  CreateDirectoryA(run.c_str(), nullptr);
  CreateDirectoryA((run + "\\inner").c_str(), nullptr);
  std::ofstream(run + "\\inner\\a.txt") << "x";
  // Pointing the global at a folder under dir_ makes RunTempFolderDone delete that one. The nested
  // file shows that a whole tree goes, not just an empty folder.
  RunTempFolder = run;
  RunTempFolderDone();
  EXPECT_EQ(GetFileAttributesA(run.c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_TRUE(RunId.empty());
  EXPECT_TRUE(RunTempFolder.empty());
}

TEST_F(UserMode, DropTargetsAreTakenOnlyUnderTheDebugger) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = DefWindowProcW;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"TAppBuilder";
  RegisterClassW(&wc);
  HWND top = CreateWindowExW(0, L"TAppBuilder", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, wc.hInstance, nullptr);
  HWND child = CreateWindowExW(0, L"STATIC", L"", WS_CHILD, 0, 0, 5, 5, top, nullptr, wc.hInstance, nullptr);
  HWND plain = CreateWindowExW(0, L"STATIC", L"", WS_CHILD, 0, 0, 5, 5, top, nullptr, wc.hInstance, nullptr);
  // A window property merely stores the value, so two made-up, distinct numbers will do as
  // handles.
  HANDLE a = reinterpret_cast<HANDLE>(0x1111), b = reinterpret_cast<HANDLE>(0x2222);
  SetPropW(top, L"OleDropTargetInterface", a);
  SetPropW(child, L"OleDropTargetInterface", b);

  DebugHook = 0;
  DebuggerDropTargetsInit();
  EXPECT_EQ(DebuggerDropTargetCount(), 0);
  EXPECT_EQ(GetPropW(top, L"OleDropTargetInterface"), a);

  DebugHook = 1;
  DebuggerDropTargetsInit();
  // Two are counted, top and child; plain has no such property.
  EXPECT_EQ(DebuggerDropTargetCount(), 2);
  EXPECT_EQ(GetPropW(top, L"OleDropTargetInterface"), nullptr);
  EXPECT_EQ(GetPropW(child, L"OleDropTargetInterface"), nullptr);
  DebuggerDropTargetsDone();
  DebugHook = 0;
  EXPECT_EQ(DebuggerDropTargetCount(), 0);
  EXPECT_EQ(GetPropW(top, L"OleDropTargetInterface"), a);
  EXPECT_EQ(GetPropW(child, L"OleDropTargetInterface"), b);
  // Giving back must not put a property on a window that had none.
  EXPECT_EQ(GetPropW(plain, L"OleDropTargetInterface"), nullptr);
  // Windows requires a program to remove the properties it set before the window is destroyed.
  // Destroying top destroys its children too.
  RemovePropW(top, L"OleDropTargetInterface");
  RemovePropW(child, L"OleDropTargetInterface");
  DestroyWindow(top);
}

}  // namespace
