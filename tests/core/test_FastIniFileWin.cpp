// The INI engine against a file held by another handle: opening and saving wait for it and
// give up after the time-out without harm to the file.
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <thread>

#include "core/FastIniFile.h"
#include "core/IniTestSupport.h"
#include "platform/win/Files.h"

namespace {

using initest::ReadBytes;
using initest::TempFolder;
using initest::WriteBytes;
using Clock = std::chrono::steady_clock;

// Another handle on the file with the given sharing, closed on demand or after a delay.
class Holder {
 public:
  Holder(const AnsiString& file, DWORD share) {
    handle_ = CreateFileW(ToWidePath(file).c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING,
                          FILE_ATTRIBUTE_NORMAL, nullptr);
  }
  ~Holder() {
    if (releaser_.joinable()) releaser_.join();
    Close();
  }
  bool Valid() const { return handle_ != INVALID_HANDLE_VALUE; }
  void CloseAfter(int milliseconds) {
    releaser_ = std::thread([this, milliseconds] {
      std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
      Close();
    });
  }

 private:
  void Close() {
    HANDLE h = InterlockedExchangePointer(&handle_, INVALID_HANDLE_VALUE);
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  }
  HANDLE handle_;
  std::thread releaser_;
};

long long MillisecondsSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

class FastIniRetryTest : public testing::Test {
 protected:
  void SetUp() override {
    saved_ = TFileStreamEx::RetryTimeout;
    file_ = temp_.Name("held.ini");
    WriteBytes(temp_.Path("held.ini"), "[S]\r\n  k = 1\r\n");
  }
  void TearDown() override { TFileStreamEx::RetryTimeout = saved_; }

  TempFolder temp_;
  AnsiString file_;
  Cardinal saved_ = 0;
};

TEST_F(FastIniRetryTest, LoadWaitsForAnExclusiveHolder) {
  TFileStreamEx::RetryTimeout = 5000;
  Holder holder(file_, 0);
  ASSERT_TRUE(holder.Valid());
  holder.CloseAfter(300);
  const auto start = Clock::now();
  TFastIniFile ini(file_);
  EXPECT_EQ(ini.ReadString("S", "k", ""), "1");
  EXPECT_GE(MillisecondsSince(start), 250);
}

TEST_F(FastIniRetryTest, LoadGivesUpAfterTheTimeOut) {
  TFileStreamEx::RetryTimeout = 200;
  Holder holder(file_, 0);
  ASSERT_TRUE(holder.Valid());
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
}

TEST_F(FastIniRetryTest, ReadersKeepTheFileWhileASaveWaits) {
  // A reader shares reading only, as the engine's own loads do.
  TFileStreamEx::RetryTimeout = 5000;
  TFastIniFile ini(file_);
  ini.WriteString("S", "k", "2");
  {
    Holder reader(file_, FILE_SHARE_READ);
    ASSERT_TRUE(reader.Valid());
    reader.CloseAfter(300);
    const auto start = Clock::now();
    ini.UpdateFile();
    EXPECT_GE(MillisecondsSince(start), 250);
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
  Holder reader(file_, FILE_SHARE_READ);
  ASSERT_TRUE(reader.Valid());
  try {
    ini.UpdateFile();
    FAIL() << "no exception";
  } catch (const EFCreateError& e) {
    EXPECT_EQ(e.Message(), "Datei " + file_ + " kann nicht erstellt werden");
  }
  EXPECT_TRUE(ini.Modified());
  EXPECT_EQ(ReadBytes(temp_.Path("held.ini")), before);
  // The half-done new file is gone.
  EXPECT_EQ(temp_.FileCount(), 1);
  ini.Clear();
}

TEST_F(FastIniRetryTest, ReadOnlyAccessIsSharedWithOtherReaders) {
  Holder reader(file_, FILE_SHARE_READ);
  ASSERT_TRUE(reader.Valid());
  TFileStreamEx::RetryTimeout = 200;
  TFastIniFile ini(file_);
  EXPECT_EQ(ini.ReadString("S", "k", ""), "1");
}

}  // namespace
