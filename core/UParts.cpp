/*
 * Loads the price groups from the settings table and calculates markup and margin with their
 * formulas. LoadFromSettingsTable reads parallel lists, builds one group per name and cleans modes
 * and formulas on the way in; CalcMarkupAndMargin later finds a group's formula by its index, puts
 * the amounts in and evaluates it. NormalizePriceFormula serves both steps, writing names for
 * storage and amounts for evaluation. Number texts follow the global DecimalSeparator, so the
 * results depend on the number mode in force at the call.
 */
#include "core/UParts.h"

#include "core/UExpression.h"
#include "core/UQXCurrencySetup.h"
#include "core/Ustrutils.h"
#include "platform/db/DB.h"
#include "platform/rtl/SysUtils.h"

namespace {

// Placeholders of the two names while the formula is filtered.
constexpr char kVK = '{';
constexpr char kVKEK = '}';

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Moves the table's cursor to the item's record; the two readers below then take their field from
// the current record, so nothing may move the cursor in between.
bool LocateItem(TDataSet* Table, Integer Item) {
  return Table->Locate("IDENT", IntToStr(Item));
}

void PadTo(TStrings& list, int count) {
  while (list.Count() < count) list.Add(AnsiString());
}

AnsiString AmountText(Extended value) { return FormatFloat(AmountFormatLong(), value); }

}  // namespace

// ---- TPartGroup -------------------------------------------------------------------------

void TPartGroup::SetFormulaText(const AnsiString& Text) {
  // The settings list has one line per group, so a tab stands for a line break inside a group's
  // text: "a", tab, "b" becomes two lines.
  AnsiString text;
  text.reserve(Text.size());
  for (char c : Text) {
    if (c == '\t')
      text += "\r\n";
    else
      text += c;
  }
  Lines.SetText(text);
}

// ---- TPartsGroup ------------------------------------------------------------------------

TPartGroup* TPartsGroup::Items(int Index) const {
  // The check comes before the cast to size_t, which would turn a negative index into a huge one.
  if (Index < 0 || Index >= Count())
    throw EListError("Listenindex überschreitet das Maximum (" + IntToStr(Index) + ")");
  return Groups[static_cast<size_t>(Index)].get();
}

void TPartsGroup::Clear() {
  Groups.clear();
  Percent = 100;
}

TPartGroup* TPartsGroup::AddGroup() {
  // The vector holds owning pointers, so a returned group stays at its address while more are
  // added; Clear destroys it.
  Groups.push_back(std::make_unique<TPartGroup>());
  return Groups.back().get();
}

void TPartsGroup::EnsureDefaultGroup() {
  if (!Groups.empty()) return;
  TPartGroup* group = AddGroup();
  group->Name = "Alle";
  group->Mode = "2";
  group->Formula.clear();
  group->Index = 0;
}

Integer TPartsGroup::GroupIndexOfName(const AnsiString& Name) const {
  // Names lose their number prefix at the end of loading, so the search needs the stripped name.
  // With duplicates the first group wins.
  for (const auto& group : Groups)
    if (group->Name == Name) return group->Index;
  return -1;
}

AnsiString TPartsGroup::GroupNameOfIndex(Integer Index) const {
  const TPartGroup* group = FindByIndex(Index);
  return group ? group->Name : AnsiString();
}

TPartGroup* TPartsGroup::FindByIndex(Integer Index) const {
  // Compares the stored Index field, not the position in the list.
  for (const auto& group : Groups)
    if (group->Index == Index) return group.get();
  return nullptr;
}

AnsiString TPartsGroup::FormulaOfIndex(Integer Index) const {
  const TPartGroup* group = FindByIndex(Index);
  return group ? group->Formula : AnsiString();
}

void TPartsGroup::LoadFromSettingsTable(TDataSet* Table) {
  Clear();
  // Names are cleaned whatever happens, so that the groups read so far can be shown.
  auto stripNames = [this] {
    for (const auto& group : Groups) group->Name = StripNumberPrefix(group->Name);
  };
  try {
    AnsiString text;
    ReadSettingsItemText(Table, SetupItemGroupSetMode, text, "2");
    Mode = text;
    ReadSettingsItemText(Table, SetupItemGroupKind, text, "0");
    Kind = StrToIntDef(Trim(text), 0);
    if (Kind < 0 || Kind >= PartsGroupKindCount) Kind = 0;

    TStringList names, modes, formulas, lines;
    ReadSettingsItemList(Table, SetupItemGroupNames, &names, true);
    ReadSettingsItemList(Table, SetupItemGroupModes, &modes, true);
    ReadSettingsItemList(Table, SetupItemGroupFormulas, &formulas, true);
    ReadSettingsItemList(Table, SetupItemGroupLines, &lines, true);
    ReadSettingsItemText(Table, SetupItemGroupPercent, text, "100");
    // An item that is absent, empty or not a number gives 100; a number outside 0 to 100 is then
    // cut to the nearer limit.
    Percent = StrToIntDef(Trim(text), 100);
    if (Percent < 0) Percent = 0;
    if (Percent > 100) Percent = 100;

    // The names decide how many groups there are: shorter lists are filled with empty texts,
    // surplus entries in longer ones are ignored.
    const int count = names.Count();
    PadTo(modes, count);
    PadTo(formulas, count);
    PadTo(lines, count);
    for (int i = 0; i < count; ++i) {
      TPartGroup* group = AddGroup();
      group->Name = names.Strings(i);
      // The separators are unified first because CleanGroupModeText drops one that is not current.
      // With a comma as separator "2.5" becomes "2,5" and then "*2,5".
      group->Mode = CleanGroupModeText(NormalizeDecimalText(modes.Strings(i)), true);
      AnsiString formula;
      // The stored form keeps the names, so the two zero amounts do not show in the result. An
      // empty formula comes back as "VKEK".
      NormalizePriceFormula(formulas.Strings(i), pfStored, formula, 0, 0);
      group->Formula = NormalizeDecimalText(formula);
      group->Index = i;
      group->SetFormulaText(lines.Strings(i));
    }
    EnsureDefaultGroup();
  } catch (...) {
    // The groups read before the failure stay in the list with stripped names, and the caller
    // still gets the exception.
    stripNames();
    throw;
  }
  stripNames();
}

AnsiString PartsGroupKindLabel(Integer Kind) {
  static const char* const labels[PartsGroupKindCount] = {"Aus", "VK/Fak berech.", "EK berechnen"};
  if (Kind < 0 || Kind >= PartsGroupKindCount) return AnsiString();
  return labels[Kind];
}

// ---- Settings table ---------------------------------------------------------------------

bool ReadSettingsItemText(TDataSet* Table, Integer Item, AnsiString& Text, const AnsiString& Default) {
  // The default stands in for a missing record only; a record with an empty text gives that empty
  // text and true.
  if (!LocateItem(Table, Item)) {
    Text = Default;
    return false;
  }
  Text = Table->FieldByName("StringItem")->AsString();
  return true;
}

bool ReadSettingsItemList(TDataSet* Table, Integer Item, TStrings* List, bool ClearIfAbsent) {
  if (!LocateItem(Table, Item)) {
    if (ClearIfAbsent) List->Clear();
    return false;
  }
  std::unique_ptr<TStream> stream = Table->CreateBlobStream(Table->FieldByName("MemoItem"), bmRead);
  List->LoadFromStream(stream.get());
  return true;
}

// ---- Formulas ---------------------------------------------------------------------------

bool CalcMarkupAndMargin(const TPartsGroup* Group, Integer Index, Extended (&Result)[2], Extended VK,
                         Extended EK) {
  AnsiString formula;
  NormalizePriceFormula(Group ? Group->FormulaOfIndex(Index) : AnsiString(), pfEvaluate, formula, VK, EK);
  Extended value = VK - EK;
  bool ok = true;
  if (!Trim(formula).empty()) {
    // On an evaluation error the value is still used for Result[0], so the caller has to look at
    // the returned flag.
    TExprResult r = EvaluateExpressionEx(formula);
    value = r.Value;
    ok = r.Error == exNone;
  }
  // Markup relates the value to EK, margin relates VK - EK to VK and ignores the formula. Without
  // a formula VK 150 and EK 100 give 50 and about 33.3. An amount of zero or less as divisor gives
  // 0.
  Result[0] = EK > 0 ? value * 100 / EK : 0;
  Result[1] = VK > 0 ? 100 - EK / VK * 100 : 0;
  return ok;
}

void NormalizePriceFormula(const AnsiString& Formula, Integer Mode, AnsiString& Result, Extended VK,
                           Extended EK) {
  AnsiString text = AnsiUpperCase(Formula);
  // Braces in the input are removed first, so that from here on a brace can only stand for one of
  // the two names.
  AnsiString braceless;
  for (char c : text)
    if (c != kVK && c != kVKEK) braceless += c;
  // The longer name first, so that "VKEK" is not read as "VK" followed by "EK".
  ReplaceTextAll(braceless, "VKEK", AnsiString(1, kVKEK));
  ReplaceTextAll(braceless, "VK", AnsiString(1, kVK));

  const char sep = DecimalSeparator;
  AnsiString kept;
  bool hasName = false;
  for (char c : braceless) {
    // Either separator is read as the current one: dropping the other would turn 1,5
    // into 15 in one number mode.
    if (c == '.' || c == ',') c = sep;
    // Characters outside this set are dropped, including letters that belong to neither name.
    if (c == kVK || c == kVKEK) {
      hasName = true;
      kept += c;
    } else if (c == ' ' || c == '(' || c == ')' || c == '*' || c == '+' || c == '-' || c == '/' ||
               IsDigit(c) || c == sep) {
      kept += c;
    }
  }

  if (Mode != pfStored && Mode != pfEvaluate) {
    Result = kept;
    return;
  }
  const AnsiString vkText = Mode == pfStored ? AnsiString("VK") : AmountText(VK);
  const AnsiString vkekText = Mode == pfStored ? AnsiString("VKEK") : AmountText(VK - EK);
  AnsiString out;
  // A stored formula without a name is applied to VKEK: "*2" becomes "VKEK*2". Evaluation does not
  // add it, so an empty formula stays empty and CalcMarkupAndMargin falls back to VK - EK.
  if (Mode == pfStored && !hasName) out = "VKEK";
  for (char c : kept) {
    if (c == kVK)
      out += vkText;
    else if (c == kVKEK)
      out += vkekText;
    else
      out += c;
  }
  Result = out;
}

AnsiString NormalizeDecimalText(const AnsiString& Text) {
  AnsiString text = Trim(Text);
  for (char& c : text)
    if (c == '.') c = DecimalSeparator;
  for (char& c : text)
    if (c == ',') c = DecimalSeparator;
  return text;
}

AnsiString CleanGroupModeText(const AnsiString& Text, bool WithSign) {
  // Keeps the digits and the first separator. The sign may stand anywhere in the text and minus
  // wins over plus, so "10 -" gives "-10"; a number without a sign gets "*", and an empty text
  // stays empty.
  const char sep = DecimalSeparator;
  AnsiString out;
  bool separatorSeen = false;
  for (char c : Text) {
    if (IsDigit(c)) {
      out += c;
    } else if (c == sep && !separatorSeen) {
      out += c;
      separatorSeen = true;
    }
  }
  if (!WithSign) return out;
  if (Text.find('-') != AnsiString::npos) return "-" + out;
  if (Text.find('+') != AnsiString::npos) return "+" + out;
  if (!out.empty()) return "*" + out;
  return out;
}

AnsiString StripNumberPrefix(const AnsiString& Text) {
  if (Text.empty() || Text[0] != '#') return Text;
  size_t p = 1;
  while (p < Text.size() && IsDigit(Text[p])) ++p;
  // A text of "#" and digits alone is returned whole, since stripping would leave an empty name:
  // "#12Holz" gives "Holz", "#12" stays.
  if (p >= Text.size()) return Text;
  return Text.substr(p);
}
