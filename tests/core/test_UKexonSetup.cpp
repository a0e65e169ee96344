// The suite's settings object: its defaults, the document-number rule, the print-as list,
// what it hands on to the number mode and the grids, the tax-summary table, and the one
// object of the process.
#include <gtest/gtest.h>

#include <vector>

#include "core/UKexonSetup.h"
#include "core/UPattern.h"
#include "core/UQXCurrencySetup.h"
#include "platform/rtl/SysUtils.h"

namespace {

// Copies the list into a vector, so that one EXPECT_EQ can compare a whole list and show both
// sides when they differ.
std::vector<AnsiString> Lines(const TStrings* list) {
  std::vector<AnsiString> lines;
  for (int i = 0; i < list->Count(); ++i) lines.push_back(list->Strings(i));
  return lines;
}

// The escapes are single-byte characters, E4 for a small and C4 for a capital A umlaut. A hex
// escape runs on as long as hex digits follow; here it is ended by the letters n and T.
const std::vector<AnsiString> kDefaultPrintAs = {"Nicht \xE4ndern", "LIEFERSCHEIN", "AUFTRAGSBEST\xC4TIGUNG"};

TEST(Settings, FreshObjectHoldsTheDefaults) {
  // The captions are process-wide and an earlier settings object may have filled them. Emptying
  // them first means that "Freifeld3" further down can come only from the constructor on the next
  // line.
  FreeFieldCaptions.fill("");
  TSettings settings(nullptr);
  EXPECT_EQ(settings.DocNumberTemplate, "0");
  EXPECT_EQ(settings.DocNumberCounter, "");
  EXPECT_EQ(settings.StartNumber, "000001");
  EXPECT_EQ(settings.DefaultTaxRate, 0);
  EXPECT_FALSE(settings.CapitalizeSearch);
  EXPECT_FALSE(settings.AltCurrencyDisplay());
  EXPECT_EQ(settings.GridOption(), 0);
  EXPECT_EQ(Lines(settings.PrintAsList()), kDefaultPrintAs);
  // The placeholder [ST1] is part of the default text: the fresh object holds it literally, with
  // no tax rate put in.
  const TDocFooterLabels& credit = settings.FooterLabels[4];
  EXPECT_EQ(credit.Net[2], "+Steuer: [ST1]%");
  EXPECT_EQ(credit.Gross[2], "enthaltene Steuer [ST1]%:");
  EXPECT_EQ(settings.FooterLabels[12].Gross[3], "Rechnungsbetrag:");
  EXPECT_EQ(settings.DateLabel, "Datum ");
  EXPECT_EQ(settings.Margins, (std::array<int, 4>{30, 10, 30, 50}));
  EXPECT_EQ(settings.Measure, 20.0);
  EXPECT_EQ(settings.PrinterDef()->Font.Name, "ARIAL");
  EXPECT_EQ(settings.PrinterDef()->Font.Size, 10);
  EXPECT_EQ(settings.InfoFields[9].Name, "INFO10");
  EXPECT_EQ(settings.InfoFields[9].Caption, "");
  EXPECT_EQ(settings.AutoActions()->Count(), 0);
  // Its free-field captions become the process's.
  EXPECT_EQ(FreeFieldCaptions[2], "Freifeld3");
  // Empties the process-wide captions again, so that the ones this object left there do not reach
  // later tests.
  FreeFieldCaptions.fill("");
}

// Normalising rewrites the four public fields in place. The template shrinks to its zeros, prefix
// and suffix lose outer blanks, and the counter keeps just a positive number without leading
// zeros, so "0042" becomes "42" while "abc", "0" and "-7" become empty.
TEST(Settings, NormalizeDocNumber) {
  struct Case {
    const char *templ, *prefix, *suffix, *counter;
    const char *wantTempl, *wantPrefix, *wantSuffix, *wantCounter;
  };
  // Worked lengths: "AB00x0000000" has 2 + 5 zeros among its first ten characters, which gives a
  // template of seven. With a template of 5 and a prefix cut to 10, the limit of twenty leaves 5
  // characters of the suffix, "12345"; a template of 10 and a prefix of 10 leave none, so "tail"
  // disappears.
  const Case cases[] = {
      {"", "", "", "", "0", "", "", ""},
      {"000", "  RE-  ", " /2026 ", "0042", "000", "RE-", "/2026", "42"},
      // Only zeros of the first ten characters count.
      {"AB00x0000000", "", "", "7", "0000000", "", "", "7"},
      {"xyz", "", "", "5", "0", "", "", "5"},
      // A counter longer than the template loses its last characters (the suite's rule).
      {"000", "", "", "12345", "000", "", "", "123"},
      {"0", "", "", "abc", "0", "", "", ""},
      {"0", "", "", "0", "0", "", "", ""},
      {"0", "", "", "-7", "0", "", "", ""},
      // Prefix and suffix at most ten characters; all three together at most twenty.
      {"00000", "ABCDEFGHIJKL", "1234567890XY", "", "00000", "ABCDEFGHIJ", "12345", ""},
      {"0000000000", "ABCDEFGHIJ", "tail", "", "0000000000", "ABCDEFGHIJ", "", ""},
  };
  TSettings settings(nullptr);
  // One object serves all cases, and NormalizeDocNumber overwrites its own input. Each round
  // therefore has to set all four fields, or it would start from the result of the case before.
  for (const Case& c : cases) {
    settings.DocNumberTemplate = c.templ;
    settings.DocNumberPrefix = c.prefix;
    settings.DocNumberSuffix = c.suffix;
    settings.DocNumberCounter = c.counter;
    settings.NormalizeDocNumber();
    // The first operand is made an AnsiString because two plain C strings cannot be joined with +.
    SCOPED_TRACE(AnsiString(c.templ) + "|" + c.prefix + "|" + c.suffix + "|" + c.counter);
    EXPECT_EQ(settings.DocNumberTemplate, c.wantTempl);
    EXPECT_EQ(settings.DocNumberPrefix, c.wantPrefix);
    EXPECT_EQ(settings.DocNumberSuffix, c.wantSuffix);
    EXPECT_EQ(settings.DocNumberCounter, c.wantCounter);
  }
}

// Without keep the list is replaced by the defaults, and an empty list gets them even with keep.
// Otherwise the existing lines stay and just the first one is looked at: if it does not begin with
// the "Nicht ..." entry, that entry is put in front. The last case shows this, where the same
// entry further down does not count and ends up in the list twice.
TEST(Settings, InitPrintAsList) {
  struct Case {
    std::vector<AnsiString> before;
    bool keep;
    std::vector<AnsiString> after;
  };
  const Case cases[] = {
      {{}, true, kDefaultPrintAs},
      {{"RECHNUNG", "ANGEBOT"}, false, kDefaultPrintAs},
      {{"RECHNUNG"}, true, {"Nicht \xE4ndern", "RECHNUNG"}},
      {{"Nicht \xE4ndern (Vorgabe)", "BRIEF"}, true, {"Nicht \xE4ndern (Vorgabe)", "BRIEF"}},
      {{"BRIEF", "Nicht \xE4ndern"}, true, {"Nicht \xE4ndern", "BRIEF", "Nicht \xE4ndern"}},
  };
  TSettings settings(nullptr);
  for (const Case& c : cases) {
    settings.PrintAsList()->Clear();
    for (const AnsiString& line : c.before) settings.PrintAsList()->Add(line);
    settings.InitPrintAsList(c.keep);
    EXPECT_EQ(Lines(settings.PrintAsList()), c.after);
  }
}

TEST(Settings, AltCurrencyDisplayReachesTheCurrencyRecord) {
  // CurrencySetup belongs to the whole process, so its flag is saved here and put back at the end.
  const bool saved = CurrencySetup.AltCurrencyDisplay;
  TSettings settings(nullptr);
  // Going true, false, true makes the flag change in both directions, whatever value the currency
  // record had before.
  for (bool value : {true, false, true}) {
    settings.SetAltCurrencyDisplay(value);
    EXPECT_EQ(settings.AltCurrencyDisplay(), value);
    EXPECT_EQ(CurrencySetup.AltCurrencyDisplay, value);
  }
  CurrencySetup.AltCurrencyDisplay = saved;
}

TEST(Settings, GridOptionGoesThroughTheHook) {
  TSettings settings(nullptr);
  std::vector<int> handed;
  // The hook holds a reference to the local vector, so it has to be removed before this test
  // returns; the call with nullptr below does that as well as starting the second half.
  SetGridOptionHook([&](int value) { handed.push_back(value); });
  settings.SetGridOption(3);
  settings.SetGridOption(-1);
  EXPECT_EQ(handed, (std::vector<int>{3, -1}));
  EXPECT_EQ(settings.GridOption(), -1);
  // Without a hook the value is only kept.
  SetGridOptionHook(nullptr);
  settings.SetGridOption(5);
  EXPECT_EQ(settings.GridOption(), 5);
  // The count is still two: the value 5 was stored in the object but handed to nobody.
  EXPECT_EQ(handed.size(), 2u);
}

// ---- Tax-summary table ------------------------------------------------------------------

void AddLine(TkbmMemTable* t, const char* text, const char* text2, int tax, double value) {
  // Append opens a new record and Post stores it, so the fields have to be set between the two.
  // Text1Netto is derived from the text, which gives the round trip one more column with a
  // predictable value.
  t->Append();
  t->FieldByName("Text")->SetAsString(text);
  t->FieldByName("Text2")->SetAsString(text2);
  t->FieldByName("Text1Netto")->SetAsString(AnsiString(text) + " netto");
  t->FieldByName("Text2Netto")->SetAsString("");
  t->FieldByName("Steuer")->SetAsInteger(tax);
  t->FieldByName("Value")->SetAsFloat(value);
  t->Post();
}

TEST(VSOBJ, TaxLinesRoundTripInLocalFormats) {
  const char savedSeparator = DecimalSeparator;
  // The separator is process-wide and must be the same for writing and reading, since the stream
  // holds "123,45" as text. It stays a comma until both halves are done.
  DecimalSeparator = ',';
  TVSOBJ source;
  ASSERT_TRUE(source.Table()->Active());
  EXPECT_EQ(source.DataSource()->DataSet(), source.Table());
  // The save and load calls below name no format, so they rely on the table's default being the
  // stream format.
  EXPECT_EQ(source.Table()->DefaultFormat(), source.StreamFormat());
  // The second text is split before its last letter because "e" is a hex digit and would otherwise
  // be read as part of the escape DF.
  AddLine(source.Table(), "enthaltene MwSt. 19%",
          "Gr\xF6\xDF"
          "e",
          19, 123.45);
  AddLine(source.Table(), "Steuerfrei", "", 0, -0.5);
  TMemoryStream stream;
  source.Table()->SaveToStream(stream);
  // The length is passed along because the stream's memory is not a zero-terminated string.
  const AnsiString bytes(static_cast<const char*>(stream.Memory()), static_cast<size_t>(stream.Size()));
  // Numbers are written with the local decimal comma.
  EXPECT_NE(bytes.find("123,45"), AnsiString::npos) << bytes;

  TVSOBJ target;
  // Saving leaves the position at the end of the stream; without going back to 0 the load would
  // find nothing to read.
  stream.SetPosition(0);
  target.Table()->LoadFromStream(stream);
  TkbmMemTable* t = target.Table();
  ASSERT_EQ(t->RecordCount(), 2);
  t->First();
  EXPECT_EQ(t->FieldByName("Text")->AsString(), "enthaltene MwSt. 19%");
  EXPECT_EQ(t->FieldByName("Text2")->AsString(),
            "Gr\xF6\xDF"
            "e");
  EXPECT_EQ(t->FieldByName("Text1Netto")->AsString(), "enthaltene MwSt. 19% netto");
  EXPECT_EQ(t->FieldByName("Steuer")->AsInteger(), 19);
  EXPECT_DOUBLE_EQ(static_cast<double>(t->FieldByName("Value")->AsFloat()), 123.45);
  t->Next();
  EXPECT_EQ(t->FieldByName("Text")->AsString(), "Steuerfrei");
  EXPECT_DOUBLE_EQ(static_cast<double>(t->FieldByName("Value")->AsFloat()), -0.5);
  DecimalSeparator = savedSeparator;
}

// ---- The process's object ---------------------------------------------------------------

TEST(GetSettings, OneObjectUntilTheExitThenAnError) {
  // Finalize does not just drop the object: until the next Initialize, GetSettings throws instead
  // of quietly making a new one. Pointers such as first must not be used after Finalize.
  UKexonSetup::Initialize(nullptr);
  TSettings* first = GetSettings();
  EXPECT_EQ(GetSettings(), first);
  UKexonSetup::Finalize();
  EXPECT_THROW(GetSettings(), ESettingsError);
  UKexonSetup::Initialize(nullptr);
  EXPECT_NE(GetSettings(), nullptr);
  UKexonSetup::Finalize();
}

TEST(GetSettings, BelongsToTheOwnerAndIsGoneWithIt) {
  auto* owner = new TComponent(nullptr);
  UKexonSetup::Initialize(owner);
  TSettings* settings = GetSettings();
  EXPECT_EQ(settings->Owner(), owner);
  // The owner frees its components, so the settings pointer dangles from here on. GetSettings has
  // to notice this and throw instead of returning the old address, and the Finalize after it must
  // cope with an object that is already gone.
  delete owner;
  EXPECT_THROW(GetSettings(), ESettingsError);
  UKexonSetup::Finalize();
  // Leaves the process initialised again for tests that run later.
  UKexonSetup::Initialize(nullptr);
}

// ---- Automatic actions, calculation providers -------------------------------------------

TEST(AutoActionItem, NewItemIsOffAndAssignCopiesEverySetting) {
  TAutoActionItems items;
  TAutoActionItem* fresh = items.Add();
  EXPECT_EQ(fresh->PDFFileAfterSave, aa_none);
  EXPECT_EQ(fresh->PrintAfterSendClose, aa_none);
  EXPECT_EQ(fresh->BCC, "");
  EXPECT_FALSE(fresh->SendAfterPrintClose);
  EXPECT_FALSE(fresh->NextDocByClose);

  TAutoActionItem* source = items.Add();
  // Neighbouring settings get different values, auto beside manual, so that an Assign which mixed
  // up the Save and Close fields would be noticed.
  source->PDFFileAfterClose = aa_auto;
  source->PDFFileAfterSave = aa_manual;
  source->WVLAfterSave = aa_auto;
  source->WVLAfterClose = aa_manual;
  source->PrintAfterSendClose = aa_auto;
  source->SendAfterPrintClose = true;
  source->DefaultMailType = aa_text;
  source->BCC = "buero@example.invalid";
  source->SLayout = true;
  source->NextDocByClose = true;
  fresh->Assign(source);
  EXPECT_EQ(fresh->PDFFileAfterClose, aa_auto);
  EXPECT_EQ(fresh->PDFFileAfterSave, aa_manual);
  EXPECT_EQ(fresh->WVLAfterSave, aa_auto);
  EXPECT_EQ(fresh->WVLAfterClose, aa_manual);
  EXPECT_EQ(fresh->PrintAfterSendClose, aa_auto);
  EXPECT_TRUE(fresh->SendAfterPrintClose);
  EXPECT_EQ(fresh->DefaultMailType, aa_text);
  EXPECT_EQ(fresh->BCC, "buero@example.invalid");
  EXPECT_TRUE(fresh->SLayout);
  EXPECT_TRUE(fresh->NextDocByClose);
  // The mail type doubles as an index into the table of file kinds, so the order of the
  // enumeration and of the table must stay in step.
  EXPECT_STREQ(AutoActionMailFileKinds[fresh->DefaultMailType], "txt");

  TCustomExtraCalcProvider provider;
  // A source of an unrelated class is refused with EConvertError, the usual answer of Assign to a
  // type it cannot copy.
  EXPECT_THROW(fresh->Assign(&provider), EConvertError);
}

TEST(CustomExtraCalcProvider, AssignCopiesTheNameAndClearNameEmptiesIt) {
  TCustomExtraCalcProvider a, b;
  a.Name = "Sprossen";
  b.Assign(&a);
  EXPECT_EQ(b.Name, "Sprossen");
  b.ClearName();
  EXPECT_EQ(b.Name, "");
  // The base class calculates nothing: its Value gives 0 for the argument 3.
  EXPECT_EQ(a.Value(3), 0);
  TAutoActionItems items;
  EXPECT_THROW(b.Assign(items.Add()), EConvertError);
}

}  // namespace
