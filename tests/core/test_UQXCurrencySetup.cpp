/*
 * Checks how Initialize turns ALTEURO.INI into process-wide state such as separators, currency
 * texts, Swiss mode and decimals, and how the amount formats follow from DecimalsMode. The fixture
 * writes the ini into a temporary folder and hands that folder to Initialize; the results are then
 * read from globals. These outlive a test, so they are reset afterwards, and some are set to wrong
 * values beforehand so that a missing assignment shows.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "core/FastIniFile.h"
#include "core/UQXCurrencySetup.h"
#include "platform/rtl/SysUtils.h"

namespace fs = std::filesystem;

namespace {

// A fresh folder that plays the program's folder; removed with everything in it.
class CurrencySetupFile : public testing::Test {
 protected:
  void SetUp() override {
    std::random_device rd;
    folder_ = fs::temp_directory_path() / ("glas_currency_" + std::to_string(rd()) + std::to_string(rd()));
    fs::create_directories(folder_);
  }
  void TearDown() override {
    // The overload with an error code keeps a failed removal from throwing, so the resets below
    // still run.
    std::error_code ec;
    fs::remove_all(folder_, ec);
    UQXCurrencySetup::Finalize();
    SetDefaultFormatSettings();
    SwissMode = false;
    DecimalsMode = 0;
    CurrencySetup = TQXCurrencySetup();
  }
  void WriteIni(const std::string& text) {
    std::ofstream out(folder_ / "ALTEURO.INI", std::ios::binary);
    out << text;
  }
  // The empty part appends a trailing separator to the path.
  AnsiString Folder() const { return (folder_ / "").string(); }
  fs::path folder_;
};

struct SetupCase {
  const char* ini;  // nullptr: no file
  char decimal;
  char thousand;
  AnsiString currencyString;
  AnsiString secondText;
  AnsiString signText;
  bool swiss;
  int decimalsMode;
  bool singleExempt;
};

// A blank plus 0x80, the euro sign in Windows-1252. It must stay above setupCases, whose rows copy
// it during initialisation in order of definition.
const AnsiString euro = " \x80";

// EURO=0 switches to Swiss mode, EURO=2 doesn't. NACHKOMMA3 is taken over for 1 and 4, while 2 and
// -1 end as 0. A text from VALUE gets a blank in front for the currency strings but not for the
// sign text, and [EUCHAR] still decides the sign text in Swiss mode: " CHF" beside "EUR" in the
// last row.
const SetupCase setupCases[] = {
    {nullptr, ',', '.', euro, euro, euro, false, 0, false},
    {"", ',', '.', euro, euro, euro, false, 0, false},
    {"[COUNTRY]\r\nEURO=0\r\n", '.', '\'', " CHF", " CHF", euro, true, 0, false},
    {"[COUNTRY]\r\nEURO=0\r\n[CH-CHAR]\r\nVALUE=Fr.\r\n", '.', '\'', " Fr.", " Fr.", euro, true, 0, false},
    {"[COUNTRY]\r\nEURO=0\r\nEINZELNOT5RAPPEN=1\r\n", '.', '\'', " CHF", " CHF", euro, true, 0, true},
    {"[COUNTRY]\r\nEURO=2\r\n", ',', '.', euro, euro, euro, false, 0, false},
    {"[COUNTRY]\r\nNACHKOMMA3=1\r\n", ',', '.', euro, euro, euro, false, 1, false},
    {"[COUNTRY]\r\nNACHKOMMA3=4\r\n", ',', '.', euro, euro, euro, false, 4, false},
    {"[COUNTRY]\r\nNACHKOMMA3=2\r\n", ',', '.', euro, euro, euro, false, 0, false},
    {"[COUNTRY]\r\nNACHKOMMA3=-1\r\n", ',', '.', euro, euro, euro, false, 0, false},
    {"[EUCHAR]\r\nNULL=1\r\n", ',', '.', " ", " ", "", false, 0, false},
    {"[EUCHAR]\r\nVALUE=EUR\r\n", ',', '.', " EUR", " EUR", "EUR", false, 0, false},
    {"[EUCHAR]\r\nVALUE=EUR\r\n[COUNTRY]\r\nEURO=0\r\n", '.', '\'', " CHF", " CHF", "EUR", true, 0, false},
};

TEST_F(CurrencySetupFile, ModeAndTextsFromTheFile) {
  for (const SetupCase& c : setupCases) {
    SCOPED_TRACE(c.ini ? c.ini : "(no file)");
    std::error_code ec;
    fs::remove(folder_ / "ALTEURO.INI", ec);
    if (c.ini) WriteIni(c.ini);
    // Leftovers of the case before must not leak into this one.
    SwissMode = true;
    DecimalsMode = 4;
    CurrencySetup.SingleAmountsExempt = true;
    UQXCurrencySetup::Initialize(Folder());
    EXPECT_EQ(DecimalSeparator, c.decimal);
    EXPECT_EQ(ThousandSeparator, c.thousand);
    EXPECT_EQ(CurrencyString, c.currencyString);
    EXPECT_EQ(SecondCurrencyText, c.secondText);
    EXPECT_EQ(CurrencySignText, c.signText);
    EXPECT_EQ(CurrencySign(), c.signText);
    EXPECT_EQ(SwissMode, c.swiss);
    EXPECT_EQ(DecimalsMode, c.decimalsMode);
    EXPECT_EQ(CurrencySetup.SingleAmountsExempt, c.singleExempt);
    // In the Delphi runtime's codes, 1 puts the currency text directly behind the amount and 5
    // does the same with a leading minus, so the blank has to come from the text itself.
    EXPECT_EQ(CurrencyFormat, 1);
    EXPECT_EQ(NegCurrFormat, 5);
    EXPECT_EQ(CurrencyDecimals, 2);
    EXPECT_EQ(DateSeparator, '.');
  }
}

TEST_F(CurrencySetupFile, FileIsOnlyRead) {
  const std::string text = "; comment\r\n[COUNTRY]\r\nEURO=0\r\n";
  WriteIni(text);
  UQXCurrencySetup::Initialize(Folder());
  EXPECT_TRUE(SwissMode);
  std::ifstream in(folder_ / "ALTEURO.INI", std::ios::binary);
  std::string back((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(back, text);
}

TEST_F(CurrencySetupFile, UnreadableFileGivesEuroMode) {
  // A folder in place of the file cannot be read as one.
  fs::create_directories(folder_ / "ALTEURO.INI");
  // Shortens the wait for a file that can't be opened. The setting is static, so it is put back
  // for later tests.
  Cardinal saved = TFileStreamEx::RetryTimeout;
  TFileStreamEx::RetryTimeout = 50;
  SwissMode = true;
  EXPECT_NO_THROW(UQXCurrencySetup::Initialize(Folder()));
  TFileStreamEx::RetryTimeout = saved;
  EXPECT_FALSE(SwissMode);
  EXPECT_EQ(DecimalSeparator, ',');
  EXPECT_EQ(CurrencyString, euro);
  EXPECT_EQ(SecondCurrencyText, euro);
}

// Modes 1 and 4 give 3 and 4 decimals, while 3 gives 2 just as 0 does. The second long format
// keeps two decimals in all four rows.
TEST(CurrencyFormats, ByDecimalsMode) {
  struct {
    int mode;
    int decimals;
    AnsiString shortFormat;
    AnsiString longFormat;
  } cases[] = {
      {0, 2, "#######.00", "#############0.00"},
      {1, 3, "#######.000", "#############0.000"},
      {4, 4, "#######.0000", "#############0.0000"},
      {3, 2, "#######.00", "#############0.00"},
  };
  for (const auto& c : cases) {
    DecimalsMode = c.mode;
    EXPECT_EQ(AmountDecimals(), c.decimals) << c.mode;
    EXPECT_EQ(AmountFormatShort(), c.shortFormat) << c.mode;
    EXPECT_EQ(AmountFormatLong(), c.longFormat) << c.mode;
    EXPECT_EQ(AmountFormatLong2(), "#############0.00");
  }
  // There is no fixture here to reset the mode.
  DecimalsMode = 0;
  EXPECT_EQ(ThousandsFormatPrefix(), ",");
}

}  // namespace
