// Every save path of the module under every fault of the plan, one call at a time: the file
// as it was (or still absent), no temporary file left, the one error the user sees; with the
// fault lifted the same save succeeds and the file loads back as saved.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <functional>
#include <map>
#include <memory>

#include "core/FastIniFile.h"
#include "core/UCanonical.h"
#include "core/UFileTools.h"
#include "core/UUserMode.h"
#include "glasscalc/UCalcFiles.h"
#include "glasscalc/ULocalSetup.h"
#include "grids/DataGrid.h"
#include "grids/UAdressDataGrid.h"
#include "hostlink/UCalcBasisPipeClass.h"
#include "hostlink/UKexonPipeConnect.h"
#include "platform/vcl/Forms.h"
#include "platform/win/FaultPlan.h"
#include "platform/win/FileStream.h"
#include "platform/win/Files.h"
#include "platform/win/TestFolder.h"
#include "support/MapTableBytes.h"
#include "tests/faults/FaultLog.h"
#include "tests/glasscalc/test_CalcSupport.h"

namespace {

using faulttest::LogLines;

// ---- The save paths ------------------------------------------------------------------------

// One save path: Save writes the version given (1 the old file, 2 the new) as the user's
// action does, errors going where that action sends them; Loaded reads the file back into
// the text of the version it holds. Shows: a failure reaches the user as one message box.
struct TSavePath {
  virtual ~TSavePath() = default;
  virtual void Save(int version) = 0;
  virtual AnsiString Loaded() = 0;
  AnsiString File;       // the target
  const char* Tag = "";  // Loaded() is Tag and the version
  bool Shows = true;
};

AnsiString Version(const char* what, int version) { return what + IntToStr(version); }

// What a failing action sends to the message loop reaches the application's handler.
void AsTheMessageLoop(const std::function<void()>& action) {
  try {
    action();
  } catch (...) {
    Application->HandleException(nullptr);
  }
}

// A calculation file of one page (the take-over's save).
struct TCalcPath : TSavePath {
  TCalcPath(const AnsiString& folder, bool claimNew) : folder_(folder + "GLASERCALCMODULEFILES\\") {
    ForceDirectories(folder_);
    file_.CalcFileName = claimNew ? AnsiString() : folder_ + "4711.CALC";
    File = claimNew ? folder_ + IntToStr(CalcFirstNewFileNumber) + ".CALC" : file_.CalcFileName;
    Tag = "Floatglas ";
  }
  void Save(int version) override {
    calctest::TestPages pages(&owner_);
    pages.AddPage();
    pages.Sheet(0).SetCells(1, 0, Version("Floatglas ", version));
    AsTheMessageLoop([&] { file_.SaveCalcFile(folder_, pages, {"Kunde", 17}); });
  }
  AnsiString Loaded() override {
    TCalcFileTable back;
    if (back.FindAndLoadCalcFile(folder_, ExtractFileName(File), 0, {}) != cfsLoaded) return "not loaded";
    calctest::TestPages pages(&owner_);
    back.ReadPages(pages);
    return pages.Sheet(0).Cells(1, 0);
  }

 private:
  AnsiString folder_;
  calctest::ScopedLocalSetup setup_;
  calctest::TestOwner owner_;
  TCalcFileTable file_;
};

// The module's settings ("Zepta1.INI"), saved as the options and the settings dialog do.
struct TLocalSetupPath : TSavePath {
  explicit TLocalSetupPath(const AnsiString& folder) {
    setup_.SettingsFolder = folder;
    File = LocalSetupFilePath(setup_);
    Tag = "Zuschlag ";
  }
  void Save(int version) override {
    AsTheMessageLoop([&] {
      LoadLocalSetup(setup_);
      setup_.dcc_zs_caption = Version("Zuschlag ", version);
      SaveLocalSetup(setup_);
    });
  }
  AnsiString Loaded() override {
    TLocalSetup back;
    back.SettingsFolder = setup_.SettingsFolder;
    LoadLocalSetup(back);
    return back.dcc_zs_caption;
  }

 private:
  TLocalSetup setup_;
};

// Any INI file through the engine.
struct TIniPath : TSavePath {
  explicit TIniPath(const AnsiString& folder) {
    File = folder + "ALTEURO.INI";
    Tag = "Wert ";
  }
  void Save(int version) override {
    AsTheMessageLoop([&] {
      TFastIniFile ini(File);
      ini.WriteString("Kurs", "Wert", Version("Wert ", version));
      ini.UpdateFile();
    });
  }
  AnsiString Loaded() override { return TFastIniFile(File).ReadString("Kurs", "Wert", "none"); }
};

// The per-user modes: a convenience written on the way, whose failures are dropped.
struct TUserModePath : TSavePath {
  explicit TUserModePath(const AnsiString& folder) : folder_(folder) {
    File = folder + UserModeFileName;
    Tag = "P.Width ";
    Shows = false;
  }
  void Save(int version) override { WriteUserMode("P.Width", 700 + version, folder_); }
  AnsiString Loaded() override {
    return "P.Width " + IntToStr(ReadUserMode("P.Width", 0, folder_, false) - 700);
  }

 private:
  AnsiString folder_;
};

// The canonical setup below the client root.
struct TCanonicalPath : TSavePath {
  explicit TCanonicalPath(const AnsiString& folder) : folder_(folder) {
    saved_ = SharedDocumentsFolderProc;
    SharedDocumentsFolderProc = [this] { return folder_; };
    File = ClientRootIniPath();
    Tag = "Text ";
  }
  ~TCanonicalPath() override { SharedDocumentsFolderProc = saved_; }
  void Save(int version) override {
    TCanonical canonical;
    canonical.SetValues(1, 2, Version("Text ", version));
    AsTheMessageLoop([&] { canonical.LoadOrSave(true); });
  }
  AnsiString Loaded() override {
    TCanonical back;
    back.Load();
    return back.Values(1, 2);
  }

 private:
  AnsiString folder_;
  decltype(SharedDocumentsFolderProc) saved_;
};

// The address grid's column widths: a convenience, failures dropped.
struct TWidthsPath : TSavePath {
  explicit TWidthsPath(const AnsiString& folder) : address_(&grid_) {
    File = folder + "Breiten\\adressen.txt";
    Tag = "Breite ";
    Shows = false;
    address_.SetupAddressColumns(AnsiString());
  }
  void Save(int version) override {
    grid_.Columns()->Items(4)->SetWidth(100 + version);
    SaveOrLoadAddressWidths(&grid_, File, true);
  }
  AnsiString Loaded() override {
    DataGrid::TDataGrid other(nullptr);
    TAdressDataGrid address(&other);
    address.SetupAddressColumns(AnsiString());
    SaveOrLoadAddressWidths(&other, File, false);
    return "Breite " + IntToStr(other.Columns()->Items(4)->Width() - 100);
  }

 private:
  DataGrid::TDataGrid grid_{nullptr};
  TAdressDataGrid address_;
};

struct TSavePathCase {
  const char* name;
  std::function<std::unique_ptr<TSavePath>(const AnsiString& folder)> make;
  bool overOldFile = true;  // also saved over an old file (a new calculation file never is)
};

const TSavePathCase kSavePaths[] = {
    {"calculation file", [](const AnsiString& f) { return std::make_unique<TCalcPath>(f, false); }},
    {"new calculation file", [](const AnsiString& f) { return std::make_unique<TCalcPath>(f, true); }, false},
    {"Zepta1.INI", [](const AnsiString& f) { return std::make_unique<TLocalSetupPath>(f); }},
    {"an INI file", [](const AnsiString& f) { return std::make_unique<TIniPath>(f); }},
    {"UserMode.INI", [](const AnsiString& f) { return std::make_unique<TUserModePath>(f); }},
    {"canonicalsetup.ini", [](const AnsiString& f) { return std::make_unique<TCanonicalPath>(f); }},
    {"column widths", [](const AnsiString& f) { return std::make_unique<TWidthsPath>(f); }},
};

// ---- The faults ------------------------------------------------------------------------------

struct TFault {
  const char* op;
  const char* result;
};

const TFault kFaults[] = {
    {"create", "ERROR_DISK_FULL"},
    {"create", "ERROR_ACCESS_DENIED"},
    {"create", "ERROR_WRITE_PROTECT"},
    {"write", "ERROR_DISK_FULL"},
    {"write", "ERROR_ACCESS_DENIED"},
    {"write", "ERROR_WRITE_PROTECT"},
    {"write", "SHORT"},
    {"flush", "ERROR_DISK_FULL"},
    {"flush", "ERROR_WRITE_PROTECT"},
    {"replace", "ERROR_DISK_FULL"},
    {"replace", "ERROR_ACCESS_DENIED"},
    {"replace", "ERROR_WRITE_PROTECT"},
    {"alloc", "BAD_ALLOC"},
};

DWORD SystemErrorCode(const AnsiString& name) {
  if (name == "ERROR_DISK_FULL") return ERROR_DISK_FULL;
  if (name == "ERROR_ACCESS_DENIED") return ERROR_ACCESS_DENIED;
  if (name == "ERROR_WRITE_PROTECT") return ERROR_WRITE_PROTECT;
  ADD_FAILURE() << "no code for " << name;
  return 0;
}

// Every file below folder with its bytes.
void ListFiles(const AnsiString& folder, std::map<AnsiString, AnsiString>& files) {
  TSearchRec f;
  if (FindFirst(folder + "*", faAnyFile, f) != 0) return;
  do {
    if (f.Name == "." || f.Name == "..") continue;
    if (f.Attr & faDirectory)
      ListFiles(folder + f.Name + "\\", files);
    else
      try {
        files[folder + f.Name] = LoadFileBytes(folder + f.Name);
      } catch (const EFOpenError& e) {
        files[folder + f.Name] = "held: " + e.Message();
      }
  } while (FindNext(f) == 0);
  FindClose(f);
}

// Names and sizes, and which differ from the first listing.
AnsiString Describe(const std::map<AnsiString, AnsiString>& files) {
  AnsiString text;
  for (const auto& [name, bytes] : files)
    text += ExtractFileName(name) + " (" + IntToStr(static_cast<int>(bytes.size())) + " bytes" +
            (bytes.rfind("held: ", 0) == 0 ? ", held open" : "") + ") ";
  return text;
}

class SavePaths : public TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    data_ = Folder() + "data\\";
    ASSERT_TRUE(CreateDir(data_));
    log_ = Path("fault.log");
    logEnv_ = std::make_unique<ScopedEnv>("GLAS_FAULT_LOG", log_);
  }
  void TearDown() override {
    faults::SetFaultPlan("");
    logEnv_.reset();
    TempFolderTest::TearDown();
  }
  void ClearLog() {
    if (FileExists(log_)) DeleteFile(log_);
  }
  // The data folder's files as they were: others removed, changed ones written back.
  void PutBack(const std::map<AnsiString, AnsiString>& files) {
    std::map<AnsiString, AnsiString> now;
    ListFiles(data_, now);
    for (const auto& [name, bytes] : now) {
      const auto was = files.find(name);
      if (was == files.end())
        DeleteFile(name);
      else if (was->second != bytes)
        SaveFileBytes(name, was->second);
    }
    for (const auto& [name, bytes] : files)
      if (!now.count(name)) SaveFileBytes(name, bytes);
  }

  AnsiString data_, log_;
  std::unique_ptr<ScopedEnv> logEnv_;
};

TEST_F(SavePaths, EachCallUnderEachFaultKeepsTheOldFileAndShowsOneError) {
  for (const TSavePathCase& path : kSavePaths) {
    for (const bool oldFile : {true, false}) {
      if (oldFile && !path.overOldFile) continue;
      SCOPED_TRACE(testing::Message() << path.name << (oldFile ? ", over an old file" : ", no file yet"));
      std::unique_ptr<TSavePath> save = path.make(data_);
      if (oldFile) save->Save(1);
      std::map<AnsiString, AnsiString> before;
      ListFiles(data_, before);
      ASSERT_EQ(before.count(save->File), oldFile ? 1u : 0u) << save->File;
      ClearLog();
      for (const TFault& fault : kFaults) {
        const bool alloc = AnsiString(fault.op) == "alloc";
        // From the n-th matching call on, one after the other, until the save makes no n-th
        // call. A file fault stays (a full disk stays full; retries meet it too), an
        // allocation fails once.
        for (int nth = 1;; ++nth) {
          const AnsiString rule = AnsiString(fault.op) + " \"" + (alloc ? "save:" : "") + data_ + "*\" " +
                                  IntToStr(nth) + (alloc ? " " : "+ ") + fault.result;
          SCOPED_TRACE(rule);
          PutBack(before);
          save.reset();
          save = path.make(data_);
          faults::SetFaultPlan(rule);
          save->Save(2);
          faults::SetFaultPlan("");
          const bool fired = !LogLines(log_, "fault").empty();
          if (fired) {
            std::map<AnsiString, AnsiString> after;
            ListFiles(data_, after);
            EXPECT_TRUE(after == before) << "was: " << Describe(before) << "\nnow: " << Describe(after);
            const std::vector<AnsiString> boxes = LogLines(log_, "msgbox");
            if (save->Shows) {
              ASSERT_EQ(boxes.size(), 1u);
              const AnsiString named = alloc ? AnsiString("Arbeitsspeicher") : ExtractFileName(save->File);
              EXPECT_NE(boxes[0].find(named), AnsiString::npos) << boxes[0];
              // A write the system refused gives the system's reason, not only the stream's.
              if (AnsiString(fault.op) == "write" && AnsiString(fault.result) != "SHORT") {
                const AnsiString reason = SysErrorMessage(SystemErrorCode(fault.result));
                ASSERT_FALSE(reason.empty());
                EXPECT_NE(boxes[0].find(reason), AnsiString::npos) << boxes[0];
              }
            } else {
              EXPECT_TRUE(boxes.empty()) << boxes[0];
            }
            ClearLog();
            // Lifted, the same action goes through.
            save->Save(2);
            const std::vector<AnsiString> later = LogLines(log_, "msgbox");
            EXPECT_TRUE(later.empty()) << later[0];
          }
          EXPECT_EQ(save->Loaded(), Version(save->Tag, 2));
          ClearLog();
          if (!fired) {
            EXPECT_GT(nth, 1) << "the save never made this call";
            break;
          }
        }
      }
      save.reset();
      PutBack({});
    }
  }
}

// The document module's base form on a map of this process; it closes only when freed.
class MapForm : public TCalcBasisPipeClass {
 public:
  using TCalcBasisPipeClass::TCalcBasisPipeClass;
  void PostClose() override {}
};

TEST_F(SavePaths, TheMapWriteBackUnderEachAllocationFaultLeavesTheAreaAsItWas) {
  const AnsiString name = "GlasFaultMap_" + IntToStr(static_cast<int>(GetCurrentProcessId()));
  HANDLE mapping = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, OrderMapSize,
                                      ToWidePath(name).c_str());
  ASSERT_NE(mapping, nullptr);
  char* view = static_cast<char*>(MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0));
  ASSERT_NE(view, nullptr);
  const AnsiString table = maptable::kHeader + maptable::Row("CPID", "", maptable::Text("1"));
  std::memcpy(view, table.data(), table.size());
  const AnsiString before(view, OrderMapSize);
  const auto area = [view] { return AnsiString(view, OrderMapSize); };
  // Each allocation of the write-back in turn, until it makes no n-th one.
  for (int nth = 1;; ++nth) {
    SCOPED_TRACE(nth);
    std::unique_ptr<MapForm> form(NewForm<MapForm>(nullptr));
    form->HostWnd = 77;
    form->HostMessage(SUITEMSG_HOSTDATA, 0, 0, 0, name + "\r\n", form->HostWnd, 0);
    ASSERT_TRUE(form->HostDataRead);
    form->CalcFileName = "4711.CALC";
    faults::SetFaultPlan("alloc map-write " + IntToStr(nth) + " BAD_ALLOC");
    const bool written = form->WriteResult();
    faults::SetFaultPlan("");
    const bool fired = !LogLines(log_, "fault").empty();
    if (fired) {
      EXPECT_FALSE(written);
      EXPECT_TRUE(area() == before) << "the area changed";
      const std::vector<AnsiString> boxes = LogLines(log_, "msgbox");
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_NE(boxes[0].find("Zu wenig Arbeitsspeicher"), AnsiString::npos) << boxes[0];
      ClearLog();
      // Lifted, the same take-over writes the area.
      EXPECT_TRUE(form->WriteResult());
      EXPECT_TRUE(LogLines(log_, "msgbox").empty());
    }
    EXPECT_TRUE(written || fired);
    EXPECT_NE(area().find(maptable::Row("ACTION", "", maptable::Text("WRITE"))), AnsiString::npos);
    EXPECT_NE(area().find(maptable::Row("CalcFileName", "", maptable::Text("4711.CALC"))), AnsiString::npos);
    std::memcpy(view, before.data(), before.size());
    ClearLog();
    if (!fired) {
      EXPECT_GT(nth, 1) << "the write-back allocates nothing";
      break;
    }
  }
  UnmapViewOfFile(view);
  CloseHandle(mapping);
}

}  // namespace
