// Key navigation, sorting by index and the typed quick search over data sets.
#include "grids/UDataSetSearch.h"

#include <algorithm>
#include <cmath>

#include "core/UBusyCursors.h"
#include "core/UKexonSetup.h"
#include "core/UQXMoney.h"
#include "core/Ustrutils.h"
#include "editctrls/UEditTools.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/TypInfo.h"

using IDBGrids::TColumn;
using IDBGrids::TI_CustomDBGrid;

// In these fields the typed value is itself a filter expression. ApplyFilterForFields upper-cases
// the field name before looking it up here, so entries are written in upper case.
const char* const kExpressionSearchFields = "LAART,GRUP";
const char* const kPurchasePriceField = "EKEU";
const char* const kSalesPriceField = "VKEU";
// Searched as a range like the prices, but never converted by the exchange rate.
const char* const kStockField = "BST";

namespace {

// Price ranges reach 10 % below and above the typed amount, in Extended precision.
constexpr long double kRangeLow = 0.9L;
constexpr long double kRangeHigh = 1.1L;
// Characters of a capitalised search text after the first.
constexpr size_t kSearchTextRest = 50;

// Disables the data set's controls while it lives.
class ControlsHeld {
 public:
  // A guard object, so that the controls are enabled again on each early return and exception. The
  // data set must not be null; callers test it before.
  explicit ControlsHeld(TDataSet* DataSet) : dataSet_(DataSet) { dataSet_->DisableControls(); }
  ~ControlsHeld() { dataSet_->EnableControls(); }
  ControlsHeld(const ControlsHeld&) = delete;
  ControlsHeld& operator=(const ControlsHeld&) = delete;

 private:
  TDataSet* dataSet_;
};

// The busy cursor while it lives.
class BusyCursorShown {
 public:
  BusyCursorShown() { ShowBusyCursor(); }
  ~BusyCursorShown() { HideBusyCursor(); }
  BusyCursorShown(const BusyCursorShown&) = delete;
  BusyCursorShown& operator=(const BusyCursorShown&) = delete;
};

// The first field of an index's field list.
AnsiString LeadingField(const TIndexDef& Def) {
  // An index over "NAME;ORT" is led by "NAME"; without a semicolon the whole list is the one
  // field.
  const size_t end = Def.Fields.find(';');
  return Trim(end == AnsiString::npos ? Def.Fields : Def.Fields.substr(0, end));
}

// The first index led by FieldName, nullptr when none is.
const TIndexDef* IndexLedBy(TDataSet* DataSet, const AnsiString& FieldName) {
  TIndexDefs* defs = GetDataSetIndexDefs(DataSet);
  // A blank name must not match, or it would find an index whose field list is empty.
  if (!defs || Trim(FieldName).empty()) return nullptr;
  for (int i = 0; i < defs->Count(); ++i)
    if (SameText(LeadingField(defs->Items(i)), Trim(FieldName))) return &defs->Items(i);
  return nullptr;
}

bool IsIntegerField(TFieldType t) {
  return t == ftSmallint || t == ftInteger || t == ftWord || t == ftAutoInc || t == ftLargeint;
}

bool IsPriceField(const AnsiString& Field) {
  return SameText(Field, kPurchasePriceField) || SameText(Field, kSalesPriceField);
}

// To the nearest integer, halves to even (the FPU's rounding).
int64_t RoundBound(long double v) {
  // Under the default rounding mode 2.5 becomes 2 and 3.5 becomes 4.
  const long double r = std::nearbyint(v);
  // Written as a negation so that NaN, which fails both comparisons, is rejected too. The limits
  // lie just inside the 64-bit range, which keeps the cast defined.
  if (!(r > -9.2e18L && r < 9.2e18L)) throw EInvalidOp("Ungültige Gleitkommaoperation");
  return static_cast<int64_t>(r);
}

// Field > low and Field < high for the 10 % around v.
TFilterCondition RangeAround(const AnsiString& Field, long double v) {
  // For 100 the condition is Field > 90 and Field < 110, with both bounds excluded. For -100 the
  // products are -90 and -110, and min and max put them back in order.
  const int64_t a = RoundBound(v * kRangeLow), b = RoundBound(v * kRangeHigh);
  return TFilterCondition::And(
      TFilterCondition::Compare(Field, foGreater, TFilterValue::Integer(std::min(a, b))),
      TFilterCondition::Compare(Field, foLess, TFilterValue::Integer(std::max(a, b))));
}

// The condition for a typed value in the selected field; none keeps the previous filter.
std::optional<TFilterCondition> TypedValueCondition(TField* Selected, bool ByExchangeRate,
                                                    const AnsiString& FieldName, const Variant& Value,
                                                    bool Prefix) {
  const AnsiString text = VarToStr(Value);
  // Without a selected field the text is read as a gross price and searched in the sales price
  // field.
  if (!Selected || Selected->FieldName().empty()) return BuildGrossPriceRangeFilter(ByExchangeRate, text);
  const TFieldType type = Selected->DataType();
  if (type == ftString || type == ftWideString)
    return Prefix ? TFilterCondition::BeginsWith(FieldName, text)
                  : TFilterCondition::Compare(FieldName, foEqual, TFilterValue::Text(text));
  if (IsIntegerField(type)) {
    int64_t v = 0;
    // Text that is no integer, or one too large for 64 bits, gives no condition.
    if (!IsIntegerText(text) || !TryStrToInt64(Trim(text), v)) return std::nullopt;
    return TFilterCondition::Compare(FieldName, foEqual, TFilterValue::Integer(v));
  }
  if (type == ftBoolean) {
    // Only a real boolean value is accepted; typed text is not converted.
    if (VarType(Value) != varBoolean) return std::nullopt;
    return TFilterCondition::Compare(FieldName, foEqual, TFilterValue::Boolean(Value.AsBoolean()));
  }
  if (type == ftFloat || type == ftCurrency) {
    int decimals = 0, length = 0;
    const int kind = ScanNumberText(text, decimals, length);
    // A currency value has at most the currency's decimals (kinds 1 and 4).
    const bool number = type == ftFloat ? kind != 0 : kind == 1 || kind == 4;
    long double v = 0;
    if (!number || !TryStrToFloat(Trim(text), v)) return std::nullopt;
    // Price and stock fields are answered with a range around the amount; other numeric fields
    // fall through to an exact comparison.
    if (auto range = BuildPriceRangeFilter(Selected->FieldName(), ByExchangeRate, text)) return range;
    return TFilterCondition::Compare(FieldName, foEqual, TFilterValue::Number(v));
  }
  if (type == ftDate) {
    AnsiString normal;
    TDateTime day = 0;
    // The typed text is first brought into a normal date form, and only that form is parsed.
    if (!NormalizeDateText(text, normal, UEditTools::dkDate) || !TryStrToDate(normal, day))
      return std::nullopt;
    return TFilterCondition::Compare(FieldName, foEqual, TFilterValue::Date(day));
  }
  // Field types not handled above give no condition.
  return std::nullopt;
}

}  // namespace

// ---- Index accessors --------------------------------------------------------------------------

AnsiString GetDataSetIndexName(TDataSet* DataSet) {
  return DataSet && DataSet->HasIndexName() ? DataSet->GetIndexName() : AnsiString();
}

void SetDataSetIndexName(TDataSet* DataSet, const AnsiString& Name) {
  // A data set without an index name property is left alone silently, so callers need not test for
  // it.
  if (DataSet && DataSet->HasIndexName()) DataSet->PutIndexName(Name);
}

TIndexDefs* GetDataSetIndexDefs(TDataSet* DataSet) {
  return DataSet ? DataSet->PublishedIndexDefs() : nullptr;
}

// ---- Keys and seeks ---------------------------------------------------------------------------

void DataSetNavigateByKey(TDataSet* DataSet, int PageSize, Word& Key, TShiftState Shift) {
  // Key stays untouched here, so the caller can still handle it.
  if (!DataSet || !DataSet->Active()) return;
  const bool plain = !Shift.Contains(ssShift) && !Shift.Contains(ssAlt) && !Shift.Contains(ssCtrl);
  switch (Key) {
    case VK_PRIOR:
    case VK_NEXT:
    case VK_UP:
    case VK_DOWN:
      if (plain) {
        if (Key == VK_PRIOR)
          DataSet->MoveBy(-PageSize);
        else if (Key == VK_NEXT)
          DataSet->MoveBy(PageSize);
        else if (Key == VK_UP)
          DataSet->Prior();
        else
          DataSet->Next();
      }
      // The key is consumed even when a modifier kept it from moving the record. Home and End
      // below leave Key as it is, also after they have moved.
      Key = 0;
      break;
    case VK_HOME:
      if (Shift.Contains(ssCtrl)) DataSet->First();
      break;
    case VK_END:
      if (Shift.Contains(ssCtrl)) DataSet->Last();
      break;
    default:
      break;
  }
}

bool LocateOnIndex(TDataSet* DataSet, const AnsiString& Value, int Mode) {
  if (!DataSet || (Mode != 0 && Mode != 1)) return false;
  const AnsiString name = GetDataSetIndexName(DataSet);
  TIndexDefs* defs = GetDataSetIndexDefs(DataSet);
  // The search needs a current index that is found in the definitions; without one the answer is
  // False and the record does not move.
  const TIndexDef* def = name.empty() || !defs ? nullptr : defs->Find(name);
  if (!def) return false;
  // Mode 0 accepts the beginning of a value in either case, mode 1 asks for the exact value. Only
  // the leading field of the index is compared.
  return DataSet->Locate(LeadingField(*def), Value, Mode == 0 ? loCaseInsensitivePartial : loNone);
}

bool KeySearchText(TDataSet* DataSet, const AnsiString& Text, int Mode) {
  // A table of this type seeks on its current index, so the caller must select the index first.
  // Mode 1 is a hard seek, every other mode a soft one.
  if (auto* table = dynamic_cast<TAdsTable*>(DataSet)) return table->Seek(Text, Mode == 1 ? stHard : stSoft);
  return LocateOnIndex(DataSet, Text, Mode);
}

bool KeySearchValue(TDataSet* DataSet, const Variant& Value, int Mode) {
  return KeySearchText(DataSet, VarToStr(Value), Mode);
}

// ---- Sorting by a column's index --------------------------------------------------------------

void MarkColumnIndexed(TObject* Column) {
  // The property is looked up by name, so a column class that does not publish it is passed over
  // without an error.
  if (Column && IsPublishedProp(Column, "Indexed")) SetPropValue(Column, "Indexed", Variant(true));
}

void SetColumnIndexStyle(TObject* Column, IDBGrids::TColumnIndexStyle Style) {
  if (Column && IsPublishedProp(Column, "IndexStyle"))
    SetPropValue(Column, "IndexStyle", Variant(static_cast<int32_t>(Style)));
}

void SelectIndexForColumn(TColumn* Column, const AnsiString& FieldList, AnsiString& IndexName) {
  // Cleared before the first return, so an empty name tells the caller that no index was selected.
  IndexName.clear();
  TI_CustomDBGrid* grid = Column ? Column->Grid() : nullptr;
  TDataSource* source = grid ? grid->GetDataSource() : nullptr;
  TDataSet* dataSet = source ? source->DataSet() : nullptr;
  TIndexDefs* defs = GetDataSetIndexDefs(dataSet);
  if (!defs) return;
  TStringList list;
  list.SetText(FieldList);
  // FieldList holds lines of the form FIELD=INDEX: with "NAME=NAMEIDX" the column NAME accepts an
  // index called NAME or NAMEIDX.
  const AnsiString listed = list.Values(Column->FieldName());
  for (int i = 0; i < defs->Count(); ++i) {
    // A copy, so that name and options do not depend on the list while the index is being
    // switched.
    const TIndexDef def = defs->Items(i);
    if (!SameText(def.Name, Column->FieldName()) && (listed.empty() || !SameText(def.Name, listed))) continue;
    try {
      // The switch comes first: if it throws, IndexName stays empty and the column is not marked
      // as indexed.
      SetDataSetIndexName(dataSet, def.Name);
      IndexName = def.Name;
      MarkColumnIndexed(Column);
      // The grid may cycle the sort style itself; only when it declines is the style taken from
      // the index's own direction.
      if (!grid->CycleIndexStyle())
        SetColumnIndexStyle(Column,
                            def.Options.Descending ? IDBGrids::idxDescending : IDBGrids::idxAscending);
    } catch (const std::exception&) {
      DoMessageBeep(MB_OK);
    }
    // The first matching index ends the search, even when selecting it failed with a beep.
    return;
  }
}

void ColumnTitleSortByIndex(TColumn* Column, const AnsiString& FieldList, AnsiString& IndexName) {
  SelectIndexForColumn(Column, FieldList, IndexName);
}

// ---- Filters from a typed search --------------------------------------------------------------

int ApplyFilterForFields(const AnsiString& FieldList, TDataSet* DataSet, const AnsiString& FieldName,
                         const Variant& Value) {
  // The answer is made of bits: 1 for handled, 2 for records left under the filter. So 0 means the
  // caller must search another way, 1 an empty result and 3 a filter with records.
  auto* table = dynamic_cast<TAdsTable*>(DataSet);
  if (!table) return 0;
  TStringList fields;
  fields.SetCommaText(FieldList);
  if (fields.IndexOf(UpperCase(Trim(FieldName))) < 0) return 0;
  ControlsHeld held(table);
  // Kept because the new expression may be accepted as text and still fail when the filter is
  // switched on.
  const AnsiString previous = table->Filter();
  try {
    // The expression goes through the filter's reader: every value bound, every field checked.
    table->SetFilter(VarToStr(Value));
  } catch (const std::exception&) {
    return 0;  // no expression, or no field of the table: the filter stays as it was
  }
  try {
    table->SetFiltered(true);
  } catch (const std::exception&) {
    try {
      // A failure while restoring is swallowed as well; the caller still gets 0.
      table->SetFilter(previous);
    } catch (const std::exception&) {
    }
    return 0;
  }
  return table->IsEmpty() ? 1 : 3;
}

std::optional<TFilterCondition> BuildPriceRangeFilter(const AnsiString& Field, bool ByExchangeRate,
                                                      const AnsiString& Text) {
  long double v = TextToFloatOrZero(Text);
  if (IsPriceField(Field)) {
    // Through its text, as an amount in the own currency is shown and read.
    if (ByExchangeRate) v = TextToFloatOrZero(FloatToStr(DivideByExchangeRate(v)));
    return RangeAround(Field, v);
  }
  if (SameText(Field, kStockField)) return RangeAround(Field, v);
  // No range for other fields, which lets TypedValueCondition compare for equality instead.
  return std::nullopt;
}

TFilterCondition BuildGrossPriceRangeFilter(bool ByExchangeRate, const AnsiString& Text) {
  // The net amount is worked out first and then divided by the exchange rate, here without the
  // detour through text that BuildPriceRangeFilter takes.
  long double v = NetFromGross(!ByExchangeRate, TextToFloatOrZero(Text), GetSettings()->DefaultTaxRate);
  if (ByExchangeRate) v = DivideByExchangeRate(v);
  return RangeAround(kSalesPriceField, v);
}

bool BuildQuickSearchFilter(TI_CustomDBGrid* Grid, TDataSet* DataSet, bool ByExchangeRate,
                            const AnsiString& FieldName, const Variant& Value, bool Prefix,
                            TLocateResult& Result) {
  auto* table = dynamic_cast<TAdsTable*>(DataSet);
  // False means the data set cannot be filtered this way; Result is then unchanged.
  if (!table) return false;
  ControlsHeld held(table);
  TField* selected = Grid ? Grid->SelectedField() : nullptr;
  if (auto condition = TypedValueCondition(selected, ByExchangeRate, FieldName, Value, Prefix))
    table->SetFilterCondition(*condition);
  // Switched on even when the value gave no condition, so the table's earlier filter takes effect.
  table->SetFiltered(true);
  if (!table->IsEmpty()) Result.Flags |= lrFiltered;
  return true;
}

void QuickSearchLocate(TI_CustomDBGrid* Grid, bool ByExchangeRate, TDataSet* DataSet, TLocateResult& Result,
                       AnsiString& ASearchcaption, bool& Locate, const Variant& KeyValues,
                       const AnsiString& KeyFields) {
  BusyCursorShown busy;
  Result = TLocateResult{};
  // Locate stays True unless filtering turns out to be impossible. An empty or null value returns
  // with no flag set.
  Locate = true;
  if (!DataSet || VarIsNull(KeyValues) || VarIsEmpty(KeyValues)) return;
  const AnsiString text = VarToStr(KeyValues);

  const int answer = ApplyFilterForFields(kExpressionSearchFields, DataSet, KeyFields, KeyValues);
  // Answer 3 sets both flags and answer 1 only the handled one; with 0 the search goes on below.
  if (answer & 2) Result.Flags |= lrFiltered;
  if (answer & 1) {
    Result.Flags |= lrHandled;
    Result.Caption = ASearchcaption;
    if (DataSet->IsEmpty()) Result.Flags |= lrEmpty;
    return;
  }

  // A filter from the typed value; a data set that cannot filter is searched by the grid.
  auto filterBy = [&](bool prefix) {
    if (!BuildQuickSearchFilter(Grid, DataSet, ByExchangeRate, KeyFields, KeyValues, prefix, Result)) {
      // Tells the grid to search by itself; Result keeps no handled flag in this case.
      Locate = false;
      return;
    }
    Result.Caption = text;
    Result.Flags |= lrHandled;
    if (DataSet->IsEmpty()) Result.Flags |= lrEmpty;
  };

  if (!text.empty() && text.back() == '*') {
    filterBy(false);
    return;
  }
  const TIndexDef* index = IndexLedBy(DataSet, KeyFields);
  // Without an index led by the field, the records are narrowed to those beginning with the typed
  // text instead of moving to one.
  if (!index) {
    filterBy(true);
    return;
  }
  // Copied because the pointer leads into the data set's index list, and the index is changed
  // next.
  const AnsiString indexName = index->Name;
  ControlsHeld held(DataSet);
  Result.Flags &= static_cast<uint8_t>(~lrFiltered);
  // Must come before the seek, since both ways of KeySearchText work on the current index.
  SetDataSetIndexName(DataSet, indexName);
  if (GetSettings()->CapitalizeSearch) {
    // Only the first character is raised and the rest is kept as typed: "meier" becomes "Meier".
    // At most 1 + 50 characters are used, and the caller's caption changes to this text.
    ASearchcaption =
        AnsiUpperCase(text.substr(0, 1)) + (text.size() > 1 ? text.substr(1, kSearchTextRest) : "");
    KeySearchText(DataSet, ASearchcaption, 0);
  } else {
    KeySearchValue(DataSet, KeyValues, 0);
  }
  // A seek leaves the caption empty, unlike the filter path, which puts the typed text there.
  Result.Caption.clear();
  // Set whether or not the seek found a match, because its answer is not used; the empty flag
  // speaks of the data set, not of the hit.
  Result.Flags |= lrHandled;
  if (DataSet->IsEmpty()) Result.Flags |= lrEmpty;
}
