// The settings file is shared by every workstation: one that exists but cannot be read
// must not be taken for a missing one and overwritten with defaults.
#include <gtest/gtest.h>
#include <windows.h>

#include "core/FastIniFile.h"
#include "core/IniTestSupport.h"
#include "glasscalc/ULocalSetup.h"
#include "platform/win/Files.h"

namespace {

using initest::ReadBytes;
using initest::TempFolder;
using initest::WriteBytes;

// Another workstation holding the file open without sharing it.
class ExclusiveHolder {
 public:
  explicit ExclusiveHolder(const AnsiString& file) {
    handle_ = CreateFileW(ToWidePath(file).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                          FILE_ATTRIBUTE_NORMAL, nullptr);
  }
  ~ExclusiveHolder() { Release(); }
  bool Valid() const { return handle_ != INVALID_HANDLE_VALUE; }
  void Release() {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
  }

 private:
  HANDLE handle_;
};

class HeldSettingsFile : public testing::Test {
 protected:
  void SetUp() override {
    saved_ = TFileStreamEx::RetryTimeout;
    TFileStreamEx::RetryTimeout = 100;
    initest::fs::create_directories(db_.Path("Glass.Setup"));
    WriteBytes(File(), kStored);
    // The folder as the main dialog gives it: no trailing delimiter.
    setup_.SettingsFolder = db_.Name("Glass.Setup");
  }
  void TearDown() override { TFileStreamEx::RetryTimeout = saved_; }
  initest::fs::path File() const { return db_.Path("Glass.Setup") / "Zepta1.INI"; }

  static constexpr const char* kStored = "[C]\r\nus_zs=1\r\nSfullMod=0\r\ndcc_zs_caption=Spiegel\r\n";
  TempFolder db_;
  TLocalSetup setup_;
  Cardinal saved_ = 0;
};

TEST_F(HeldSettingsFile, AHeldFileIsNotLoadedAndNotOverwritten) {
  {
    ExclusiveHolder holder(File().string());
    ASSERT_TRUE(holder.Valid());
    LoadLocalSetup(setup_);
    EXPECT_FALSE(setup_.Loaded);
    setup_.us_zs = false;
    SaveLocalSetup(setup_);
  }
  EXPECT_EQ(ReadBytes(File()), kStored);

  // Once free, the stored values are read and a save keeps them.
  LoadLocalSetup(setup_);
  ASSERT_TRUE(setup_.Loaded);
  EXPECT_TRUE(setup_.us_zs);
  EXPECT_FALSE(setup_.SfullMod);
  EXPECT_EQ(setup_.dcc_zs_caption, "Spiegel");
  SaveLocalSetup(setup_);
  const AnsiString bytes = ReadBytes(File());
  EXPECT_EQ(bytes.rfind(kStored, 0), 0u);
}

TEST_F(HeldSettingsFile, AReReadThatFailsStopsLaterSaves) {
  LoadLocalSetup(setup_);
  ASSERT_TRUE(setup_.Loaded);
  ExclusiveHolder holder(File().string());
  ASSERT_TRUE(holder.Valid());
  LoadLocalSetup(setup_);
  EXPECT_FALSE(setup_.Loaded);
  holder.Release();
  setup_.us_zs = false;
  SaveLocalSetup(setup_);
  EXPECT_EQ(ReadBytes(File()), kStored);
}

TEST_F(HeldSettingsFile, ASaveWhileTheFileIsHeldIsReported) {
  LoadLocalSetup(setup_);
  ASSERT_TRUE(setup_.Loaded);
  setup_.us_zs = false;
  {
    ExclusiveHolder holder(File().string());
    ASSERT_TRUE(holder.Valid());
    EXPECT_THROW(SaveLocalSetup(setup_), Exception);
  }
  EXPECT_EQ(ReadBytes(File()), kStored);
}

}  // namespace
