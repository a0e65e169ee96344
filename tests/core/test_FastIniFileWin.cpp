// The INI engine against a file that a second process holds open: loading and saving wait
// for it, give up after the time-out without harm to the file, and the share modes decide
// who may read while someone else holds the file.
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>

#include "core/FastIniFile.h"
#include "core/IniTestSupport.h"
#include "platform/win/FileStream.h"
#include "platform/win/Files.h"
#include "platform/win/TestFolder.h"

namespace {

using initest::ReadBytes;
using initest::TempFolder;
using initest::WriteBytes;
using Clock = std::chrono::steady_clock;

long long MillisecondsSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

constexpr uint32_t kHoldLong = 20000;  // the holder is stopped by the test long before
constexpr uint32_t kHoldShort = 600;   // the holder lets go by itself

class FastIniRetryTest : public testing::Test {
 protected:
  void SetUp() override {
    saved_ = TFileStreamEx::RetryTimeout;
    file_ = temp_.Name("held.ini");
    WriteBytes(temp_.Path("held.ini"), "[S]\r\n  k = 1\r\n");
  }
  void TearDown() override { TFileStreamEx::RetryTimeout = saved_; }

  // A second process holding the INI file; its ready signal lives outside the INI folder.
  std::unique_ptr<LockingProcess> Hold(uint32_t holdMs, uint32_t share, bool readOnly) {
    return std::make_unique<LockingProcess>(file_, signals_.Name("ready" + std::to_string(++holders_)),
                                            holdMs, share, readOnly);
  }

  TempFolder temp_;
  TempFolder signals_;
  AnsiString file_;
  Cardinal saved_ = 0;
  int holders_ = 0;
};

TEST_F(FastIniRetryTest, LoadWaitsForAnExclusiveHolder) {
  TFileStreamEx::RetryTimeout = 10000;
  auto holder = Hold(kHoldShort, 0, false);
  const auto start = Clock::now();
  TFastIniFile ini(file_);
  EXPECT_EQ(ini.ReadString("S", "k", ""), "1");
  // The load could only succeed once the holder had let go.
  EXPECT_GE(MillisecondsSince(start), 300);
}

TEST_F(FastIniRetryTest, LoadGivesUpAfterTheTimeOut) {
  TFileStreamEx::RetryTimeout = 200;
  auto holder = Hold(kHoldLong, 0, false);
  const auto start = Clock::now();
  TFastIniFile ini(file_);
  try {
    ini.ReadString("S", "k", "");
    FAIL() << "no exception";
  } catch (const EFCreateError& e) {
    EXPECT_EQ(e.Message(), "Datei " + file_ + " kann nicht geöffnet werden");
  }
  const long long elapsed = MillisecondsSince(start);
  EXPECT_GE(elapsed, 200);
  EXPECT_LT(elapsed, 5000);
  EXPECT_FALSE(ini.Loaded());
  EXPECT_FALSE(holder->Ended(0));
  holder->Release();
  // Once the holder is gone the same engine reads the file.
  EXPECT_EQ(ini.ReadString("S", "k", ""), "1");
}

TEST_F(FastIniRetryTest, ASaveWaitsForAReaderInAnotherProcess) {
  // The reader shares reading only, as the engine's own loads do.
  TFileStreamEx::RetryTimeout = 10000;
  TFastIniFile ini(file_);
  ini.WriteString("S", "k", "2");
  {
    auto reader = Hold(kHoldShort, FILE_SHARE_READ, true);
    const auto start = Clock::now();
    ini.UpdateFile();
    EXPECT_GE(MillisecondsSince(start), 300);
  }
  EXPECT_FALSE(ini.Modified());
  EXPECT_EQ(ReadBytes(temp_.Path("held.ini")), "[S]\r\nk=2\r\n");
  EXPECT_EQ(temp_.FileCount(), 1);
}

TEST_F(FastIniRetryTest, AFailedSaveLeavesTheOldFileAndIsRaised) {
  TFileStreamEx::RetryTimeout = 200;
  const AnsiString before = ReadBytes(temp_.Path("held.ini"));
  TFastIniFile ini(file_);
  ini.WriteString("S", "k", "2");
  auto reader = Hold(kHoldLong, FILE_SHARE_READ, true);
  try {
    ini.UpdateFile();
    FAIL() << "no exception";
  } catch (const EFCreateError& e) {
    EXPECT_EQ(e.Message(), "Datei " + file_ + " kann nicht erstellt werden");
  }
  EXPECT_TRUE(ini.Modified());
  EXPECT_EQ(ReadBytes(temp_.Path("held.ini")), before);
  // The new file that could not take the old one's place is gone.
  EXPECT_EQ(temp_.FileCount(), 1);
  reader->Release();
  // The changes were kept: the next save writes them.
  ini.UpdateFile();
  EXPECT_EQ(ReadBytes(temp_.Path("held.ini")), "[S]\r\nk=2\r\n");
}

TEST_F(FastIniRetryTest, LoadingNextToAHolderFollowsTheShareModes) {
  // The engine reads and keeps writers out: it gets in next to readers that share reading,
  // never next to a holder that writes or shares nothing.
  TFileStreamEx::RetryTimeout = 150;
  const struct {
    const char* holder;
    uint32_t share;
    bool readOnly;
    bool loads;
  } cases[] = {
      {"exclusive writer", 0, false, false},
      {"exclusive reader", 0, true, false},
      {"reader sharing reading", FILE_SHARE_READ, true, true},
      {"reader sharing everything", FILE_SHARE_READ | FILE_SHARE_WRITE, true, true},
      {"writer sharing everything", FILE_SHARE_READ | FILE_SHARE_WRITE, false, false},
      {"reader sharing writing only", FILE_SHARE_WRITE, true, false},
  };
  for (const auto& c : cases) {
    auto holder = Hold(kHoldLong, c.share, c.readOnly);
    TFastIniFile ini(file_);
    bool loaded = true;
    try {
      ini.Load();
    } catch (const EFCreateError&) {
      loaded = false;
    }
    EXPECT_EQ(loaded, c.loads) << c.holder;
    if (loaded) {
      EXPECT_EQ(ini.ReadString("S", "k", ""), "1") << c.holder;
    }
    holder->Release();
  }
}

TEST_F(FastIniRetryTest, FileStreamExReadsWritesAndNamesItsFailures) {
  TFileStreamEx::RetryTimeout = 100;
  {
    // Reading denies writers and answers 0 for a write instead of raising.
    TFileStreamEx reader(file_, fmOpenRead | fmShareDenyWrite);
    char buffer[64] = {};
    EXPECT_EQ(reader.Read(buffer, 3), 3);
    EXPECT_EQ(AnsiString(buffer, 3), "[S]");
    EXPECT_EQ(reader.Write("x", 1), 0);
    EXPECT_EQ(reader.Seek(0, soFromEnd), 14);
    EXPECT_EQ(reader.Read(buffer, 10), 0);
    EXPECT_THROW(reader.SetSize(2), EOSError);
    EXPECT_THROW(TFileStreamEx(file_, fmOpenReadWrite), EFCreateError);
    // Other readers may join, whatever they share.
    TFileStreamEx second(file_, fmOpenRead | fmShareDenyWrite);
    TFileStreamEx third(file_, fmOpenRead | fmShareDenyNone);
    EXPECT_THROW(TFileStreamEx(file_, fmOpenWrite | fmShareDenyNone), EFCreateError);
  }
  {
    TFileStreamEx writer(file_, fmOpenReadWrite | fmShareExclusive);
    EXPECT_EQ(writer.Seek(0, soFromEnd), 14);
    EXPECT_EQ(writer.Write("x=2\r\n", 5), 5);
    writer.SetSize(5);
    EXPECT_EQ(writer.Position(), 5);
    EXPECT_EQ(writer.Size(), 5);
  }
  EXPECT_EQ(ReadBytes(temp_.Path("held.ini")), "[S]\r\n");
  {
    // Creating truncates and is exclusive.
    TFileStreamEx created(file_, fmCreate);
    EXPECT_EQ(created.Size(), 0);
    EXPECT_THROW(TFileStreamEx(file_, fmOpenRead | fmShareDenyNone), EFCreateError);
  }

  const AnsiString missing = temp_.Name("missing.ini");
  const AnsiString noFolder = temp_.Name("none") + "\\x.ini";
  const struct {
    AnsiString name;
    Word mode;
    AnsiString message;
  } failures[] = {
      {missing, fmOpenRead, "Datei " + missing + " kann nicht geöffnet werden"},
      {noFolder, fmCreate, "Datei " + noFolder + " kann nicht erstellt werden"},
      {"", fmCreate, "Datei  kann nicht erstellt werden"},
  };
  for (const auto& f : failures) {
    const auto start = Clock::now();
    try {
      TFileStreamEx stream(f.name, f.mode);
      ADD_FAILURE() << "opened " << f.name;
    } catch (const EFCreateError& e) {
      EXPECT_EQ(e.Message(), f.message);
    }
    // Every refusal is retried until the time-out, not only sharing conflicts.
    if (!f.name.empty()) {
      EXPECT_GE(MillisecondsSince(start), 100) << f.name;
    }
  }
}

}  // namespace
