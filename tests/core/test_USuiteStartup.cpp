// The start-up of the suite's shared library in a process with the class library and the
// grids: clipboard formats, the class registry, the settings object and what it hands to
// the grids; and the address grid's column setup with its size conversion.
#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "core/UAdressExtraSetup.h"
#include "core/UAutoActions.h"
#include "core/UKexonChannelClass.h"
#include "core/UKexonSetup.h"
#include "core/UQXHelperSetup.h"
#include "core/USuiteStartup.h"
#include "grids/DataGrid.h"
#include "platform/vcl/TypInfo.h"
#include "platform/win/ClipboardFormats.h"

namespace {

// ---- Address grid columns ---------------------------------------------------------------

void ExpectColumn(const TAdressExtraSetup& setup, int index, const char* caption, int width, bool bold) {
  TColProp column;
  setup.Get(index, column);
  EXPECT_EQ(column.Caption, caption) << index;
  EXPECT_EQ(column.Width, width) << index;
  EXPECT_EQ(column.Style.Contains(fsBold), bold) << index;
  EXPECT_EQ(column.Index, index);
}

void ExpectDefaults(const TAdressExtraSetup& setup) {
  // A wrong count leaves this helper at once, before Get is asked for a position that would raise
  // EListError. The calling test carries on after it.
  ASSERT_EQ(setup.Count(), 5);
  ExpectColumn(setup, 0, "", 0, false);
  ExpectColumn(setup, 1, "Name", 100, true);
  ExpectColumn(setup, 2, "Telefon", 60, false);
  ExpectColumn(setup, 3, "Fax", 60, false);
  ExpectColumn(setup, 4, "Email", 60, false);
}

TEST(AdressExtraSetup, DefaultsOnlyWhenThereIsNoColumn) {
  TAdressExtraSetup setup;
  setup.AddDefaults();
  ExpectDefaults(setup);
  // The setup already has five columns, so this call must add none; otherwise the count would be
  // ten.
  setup.AddDefaults();
  ExpectDefaults(setup);

  // A setup with columns of its own keeps them.
  TAdressExtraSetup own;
  TColProp city;
  // Only the caption is set, so the width 0 and the plain style expected below are those of a new
  // TColProp.
  city.Caption = "Ort";
  own.Add(city);
  own.AddDefaults();
  ASSERT_EQ(own.Count(), 1);
  ExpectColumn(own, 0, "Ort", 0, false);
}

TEST(AdressExtraSetup, ClearEmptiesEverythingAndDefaultsComeBack) {
  TAdressExtraSetup setup;
  setup.AddDefaults();
  // Each field is moved away from the value expected after Clear, so one that Clear forgets would
  // show.
  setup.ExtraValue1 = 4;
  setup.ExtraValue2 = 9;
  setup.PlainNameLines = true;
  setup.SalutationMode = 2;
  setup.NameColumnTitles()->Add("Name 1");
  setup.Clear();
  EXPECT_EQ(setup.Count(), 0);
  EXPECT_EQ(setup.ExtraValue1, 0);
  EXPECT_EQ(setup.ExtraValue2, 0);
  EXPECT_FALSE(setup.PlainNameLines);
  EXPECT_EQ(setup.SalutationMode, 0);
  EXPECT_EQ(setup.NameColumnTitles()->Count(), 0);
  setup.AddDefaults();
  ExpectDefaults(setup);
}

TEST(AdressExtraSetup, GetGivesACopyAndRefusesOtherPositions) {
  TAdressExtraSetup setup;
  setup.AddDefaults();
  TColProp column;
  setup.Get(1, column);
  // Changes the local copy only; the second read through ExpectColumn must still give the stored
  // caption.
  column.Caption = "changed";
  column.Items.push_back("item");
  ExpectColumn(setup, 1, "Name", 100, true);
  EXPECT_THROW(setup.Get(-1, column), EListError);
  // With five columns the positions run from 0 to 4, so 5 is the first one past the end.
  EXPECT_THROW(setup.Get(5, column), EListError);
}

TEST(AdressExtraSetup, ProcessInstanceIsMadeOnFirstUse) {
  TAdressExtraSetup* first = AdressExtraSetup();
  EXPECT_EQ(AdressExtraSetup(), first);
  UAdressExtraSetup::Finalize();
  // The new address is not compared with the first, because the allocator may hand out the same
  // memory again. The last Finalize drops this instance too, so none is left for other tests.
  EXPECT_NE(AdressExtraSetup(), nullptr);
  UAdressExtraSetup::Finalize();
}

TEST(ScaleTo96Dpi, ScalesUpBelow96AndKeepsTheValueFromThereOn) {
  struct Case {
    int value, ppi, expected;
  };
  // Below 96 the result is value * 96 / ppi cut to a whole number: 8 at 72 gives 10.67, hence 10,
  // and 7 at 95 gives 7.07, hence 7. A resolution of zero or less leaves the value as it is, and
  // so does a value that is not positive, such as -10 at 72.
  const Case cases[] = {
      {8, 96, 8}, {8, 120, 8}, {8, 192, 8}, {8, 72, 10},    {100, 72, 133}, {100, 48, 200},
      {8, 0, 8},  {8, -20, 8}, {0, 72, 0},  {-10, 72, -10}, {7, 95, 7},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ScaleTo96Dpi(c.value, c.ppi), c.expected) << c.value << " at " << c.ppi;

  // The screen's resolution.
  for (int ppi : {72, 96, 144}) {
    // The one-argument form takes its resolution from this process-wide setting, so it must agree
    // with the two-argument form. The test puts the setting to 0 at its end, so that 72 does not
    // reach later tests.
    graphics::SetScreenPixelsPerInch(ppi);
    EXPECT_EQ(ScaleTo96Dpi(100), ScaleTo96Dpi(100, ppi)) << ppi;
  }
  graphics::SetScreenPixelsPerInch(72);
  EXPECT_EQ(ScaleTo96Dpi(100), 133);
  graphics::SetScreenPixelsPerInch(0);
}

// ---- The library's start-up -------------------------------------------------------------

class SuiteStartupTest : public testing::Test {
 protected:
  // Each test runs between one start and one exit. A test that calls Finalize itself starts the
  // library again before it ends, so that TearDown finds it running.
  void SetUp() override { USuiteStartup::Initialize(); }
  void TearDown() override { USuiteStartup::Finalize(); }
};

TEST_F(SuiteStartupTest, RegistersTheClipboardFormatsWithTheSystem) {
  struct Case {
    unsigned id;
    const char* name;
  };
  // The system hands out these ids at registration, so the table is built here, after SetUp, and
  // not as a static one.
  const Case cases[] = {{CF_HTML, "HTML Format"},
                        {CF_RTF, "Rich Text Format"},
                        {CF_CSV, "CSV"},
                        {CF_QXANYDATA, "QXAnyData"},
                        {CF_DATAGRIDDATA, "CF_DATAGRIDDATA"}};
  std::set<unsigned> ids;
  for (const Case& c : cases) {
    // Registered formats lie in the system's range of named formats.
    EXPECT_GE(c.id, 0xC000u) << c.name;
    EXPECT_EQ(ClipboardFormatName(c.id), c.name);
    // A second registration of the name finds the same format.
    EXPECT_EQ(RegisterClipboardFormatName(c.name), c.id);
    ids.insert(c.id);
  }
  // The set drops duplicates, so an equal size means that no two names share an id.
  EXPECT_EQ(ids.size(), std::size(cases));
  EXPECT_EQ(ClipboardFormatName(1), "");  // CF_TEXT has no registered name
}

TEST_F(SuiteStartupTest, PluginBasesAreRegisteredForStreamingUntilTheExit) {
  struct Case {
    const char* name;
    const char* parent;
  };
  const Case cases[] = {{"TPartListFunction", "TPersistent"},        {"TFKexonMathFunction", "TPersistent"},
                        {"TCustomExtraCalcProvider", "TPersistent"}, {"TFKexonChannel", "TForm"},
                        {"TFKexonSimpleChannel", "TPersistent"},     {"TFKexonSimpleFunction", "TPersistent"},
                        {"TAutoActionItem", "TCollectionItem"}};
  for (const Case& c : cases) {
    const TClassInfo* info = GetClass(c.name);
    // Stops the test on a missing class, since the next line reads through the pointer.
    ASSERT_NE(info, nullptr) << c.name;
    EXPECT_EQ(info->ParentName, c.parent);
  }
  // A channel is made by name like any streamed form.
  TComponent* channel = CreateComponent("TFKexonChannel", nullptr);
  ASSERT_NE(dynamic_cast<TFKexonChannel*>(channel), nullptr);
  // It was made without an owner, so the test has to delete it.
  delete channel;

  // The exit must take every class out of the registry again.
  USuiteStartup::Finalize();
  for (const Case& c : cases) EXPECT_EQ(GetClass(c.name), nullptr) << c.name;
  USuiteStartup::Initialize();
}

TEST_F(SuiteStartupTest, AutoActionSettingsArePublished) {
  TAutoActionItems items;
  TAutoActionItem* item = items.Add();
  // Values go in by property name, as a stream reader would set them; the enumerated ones take the
  // name of the value as text.
  SetPropValue(item, "DefaultMailType", Variant(AnsiString("aa_pdf")));
  SetPropValue(item, "WVLAfterClose", Variant(AnsiString("aa_manual")));
  SetPropValue(item, "BCC", Variant(AnsiString("kopie@example.invalid")));
  SetPropValue(item, "NextDocByClose", Variant(true));
  EXPECT_EQ(item->DefaultMailType, aa_pdf);
  EXPECT_EQ(item->WVLAfterClose, aa_manual);
  EXPECT_EQ(item->BCC, "kopie@example.invalid");
  EXPECT_TRUE(item->NextDocByClose);
  // This property was not touched, so it still reads as its default, which is also why it counts
  // as not stored below.
  EXPECT_EQ(GetEnumProp(item, "PDFFileAfterSave"), "aa_none");
  // Only what differs from a new item is streamed.
  EXPECT_FALSE(IsStoredProp(item, "PDFFileAfterSave"));
  EXPECT_TRUE(IsStoredProp(item, "WVLAfterClose"));
}

TEST_F(SuiteStartupTest, SettingsBelongToTheApplicationAndGoAtTheExit) {
  TSettings* settings = GetSettings();
  EXPECT_EQ(settings->Owner(), Application);
  EXPECT_NE(QXHelperSetup, nullptr);
  // The pointer taken above is not used from here on, because the settings object goes with the
  // exit. GetSettings then raises an error instead of returning null or making a new object.
  USuiteStartup::Finalize();
  EXPECT_THROW(GetSettings(), ESettingsError);
  EXPECT_EQ(QXHelperSetup, nullptr);
  USuiteStartup::Initialize();
  EXPECT_NE(GetSettings(), nullptr);
}

// The grids filled the hook at their start-up: the option lands in the class-wide setting.
TEST_F(SuiteStartupTest, GridOptionReachesTheDataGridSetting) {
  // The setting belongs to the class and outlives the test, so the old value is kept and put back
  // at the end.
  const int saved = DataGrid::DataGridSetting();
  // Zero and a negative number must arrive unchanged, so the way to the grid may neither clamp a
  // value nor take 0 for "not set".
  for (int value : {7, 0, -2}) {
    GetSettings()->SetGridOption(value);
    EXPECT_EQ(DataGrid::DataGridSetting(), value);
  }
  DataGrid::SetDataGridSetting(saved);
}

TEST_F(SuiteStartupTest, ChannelSendsThroughItsEventWhenSet) {
  std::unique_ptr<TFKexonChannel> owned(new TFKexonChannel(nullptr));
  TFKexonChannel& channel = *owned;
  // No handler is set yet, so this call must simply return.
  channel.SendText("ohne Empfänger", 1, 2);
  AnsiString text;
  int a = 0, b = 0;
  TObject* sender = nullptr;
  channel.OnSend = [&](TObject* s, const AnsiString& t, int x, int y) {
    sender = s;
    text = t;
    a = x;
    b = y;
  };
  channel.SendText("Auftrag 4711", 3, -4);
  // The handler gets the channel itself as sender, and text and numbers in the order of the call;
  // the two different numbers would reveal a swap.
  EXPECT_EQ(sender, &channel);
  EXPECT_EQ(text, "Auftrag 4711");
  EXPECT_EQ(a, 3);
  EXPECT_EQ(b, -4);
}

}  // namespace
