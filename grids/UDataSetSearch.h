// Key navigation, sorting by index and the typed quick search for forms that show a data set
// in a data-aware grid. The routines reach a data set's "IndexName" and "IndexDefs" through
// its published index operations, so they work with any data set that has named indexes; on
// a database table the key search is the table's own index seek, and filters are set as
// conditions built in code, so a typed value is never read as filter text.
#pragma once

#include <cstdint>
#include <optional>

#include "grids/IDBGrids.h"
#include "platform/db/AdsTable.h"
#include "platform/rtl/Variants.h"
#include "platform/vcl/Controls.h"

// What a quick search did (QuickSearchLocate).
struct TLocateResult {
  // The text the caller shows as search caption (empty after an index seek).
  AnsiString Caption;
  // lrFiltered | lrHandled | lrEmpty.
  uint8_t Flags = 0;
};
// A filter is active and left records.
constexpr uint8_t lrFiltered = 1;
// The search was handled (the grid does not search by itself).
constexpr uint8_t lrHandled = 2;
// No record is left after a filter.
constexpr uint8_t lrEmpty = 4;

// The fields whose typed value is taken as a filter expression, and the price and stock
// fields searched by range.
extern const char* const kExpressionSearchFields;  // "LAART,GRUP"
extern const char* const kPurchasePriceField;      // "EKEU"
extern const char* const kSalesPriceField;         // "VKEU"
extern const char* const kStockField;              // "BST"

// ---- Index accessors --------------------------------------------------------------------------

// The data set's current index name; empty when it has no named indexes.
AnsiString GetDataSetIndexName(TDataSet* DataSet);
// Sets the current index when the data set has named indexes (its errors pass on).
void SetDataSetIndexName(TDataSet* DataSet, const AnsiString& Name);
// The data set's index definitions, nullptr when it publishes none.
TIndexDefs* GetDataSetIndexDefs(TDataSet* DataSet);

// ---- Keys and seeks ---------------------------------------------------------------------------

// Moves in an active data set by a key of a search edit: without modifiers PgUp/PgDn by
// PageSize and Up/Down by one record; with Ctrl, Home and End to the first and last record.
// PgUp, PgDn, Up and Down are consumed (Key := 0) whatever the modifiers; Home and End are
// left to the edit.
void DataSetNavigateByKey(TDataSet* DataSet, int PageSize, Word& Key, TShiftState Shift);

// Locate on the leading field of the current index: Mode 0 case-insensitive and partial,
// Mode 1 exact. False without a current index (or its definition) and for other modes.
bool LocateOnIndex(TDataSet* DataSet, const AnsiString& Value, int Mode);
// On a database table its seek on the current index (Mode 1 hard, else soft), true when
// the key was found; on other data sets LocateOnIndex.
bool KeySearchText(TDataSet* DataSet, const AnsiString& Text, int Mode);
bool KeySearchValue(TDataSet* DataSet, const Variant& Value, int Mode);

// ---- Sorting by a column's index --------------------------------------------------------------

// The column's published "Indexed" becomes true / its "IndexStyle" becomes Style (by name, so
// any column class that publishes them takes them); nothing for a class without them.
void MarkColumnIndexed(TObject* Column);
void SetColumnIndexStyle(TObject* Column, IDBGrids::TColumnIndexStyle Style);

// Chooses the first index of the column's data set named like the column's field, or like
// the index FieldList ("FieldName=IndexName" lines, names without regard to case) gives for
// it; makes it current, answers its name in IndexName and marks the column (its sort marker
// from the index's direction, unless the grid cycles markers itself). Without grid, data
// source, data set or index definitions IndexName stays empty; an error beeps.
void SelectIndexForColumn(IDBGrids::TColumn* Column, const AnsiString& FieldList, AnsiString& IndexName);
// A grid's title click: SelectIndexForColumn.
void ColumnTitleSortByIndex(IDBGrids::TColumn* Column, const AnsiString& FieldList, AnsiString& IndexName);

// ---- Filters from a typed search --------------------------------------------------------------

// For a field listed in FieldList (comma-separated, without regard to case) the value's text
// is read as a filter expression and switched on: 1 when no record is left, 3 when records
// are. 0 for other fields, for a data set that cannot filter, and when the text is no valid
// filter (the previous filter then stays as it was).
int ApplyFilterForFields(const AnsiString& FieldList, TDataSet* DataSet, const AnsiString& FieldName,
                         const Variant& Value);

// The range a price or stock search filters on, for the field Field: "EKEU" and "VKEU" take
// the text's number (divided by the exchange rate first with ByExchangeRate), "BST" the
// number as it is; Field > 0.9 v and Field < 1.1 v, both bounds rounded to integers (halves
// to even). No range for other fields.
std::optional<TFilterCondition> BuildPriceRangeFilter(const AnsiString& Field, bool ByExchangeRate,
                                                      const AnsiString& Text);
// The net sales-price range of a gross amount (the suite's default tax rate).
TFilterCondition BuildGrossPriceRangeFilter(bool ByExchangeRate, const AnsiString& Text);

// Filters the data set on one field by the typed value, by the type of the grid's selected
// field (a text: equal to the value, or beginning with it with Prefix; numbers, Booleans and
// dates equal; price and stock fields by range; no selected field: the gross price range),
// then switches filtering on; lrFiltered is set in Result when records remain. A value that
// does not fit the field's type keeps the previous filter. Filter errors pass on. False,
// with nothing changed, for a data set that cannot filter.
bool BuildQuickSearchFilter(IDBGrids::TI_CustomDBGrid* Grid, TDataSet* DataSet, bool ByExchangeRate,
                            const AnsiString& FieldName, const Variant& Value, bool Prefix,
                            TLocateResult& Result);

// The body of a grid's OnLocate handler: the value typed into column KeyFields becomes a
// filter (expression fields, a text ending in '*', fields without an index) or a seek on the
// first index led by that field. Locate answers whether the search was done here (the grid
// then does not search by itself). Filter errors pass on to the grid's typed search, with
// the data set's controls enabled and the busy cursor hidden again.
void QuickSearchLocate(IDBGrids::TI_CustomDBGrid* Grid, bool ByExchangeRate, TDataSet* DataSet,
                       TLocateResult& Result, AnsiString& ASearchcaption, bool& Locate,
                       const Variant& KeyValues, const AnsiString& KeyFields);
