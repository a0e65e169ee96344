// The texts the article finder shows for an article's fields: group names, prices with
// currency (gross or converted as the document needs), stock with warning marks, markup and
// margin, and the price matrix with its info part or the result of its price script. The
// texts are made for every drawn cell and hint; nothing is cached and nothing raises.
#pragma once

#include "platform/rtl/Classes.h"
#include "platform/rtl/System.h"

class TDataSet;
class TField;
class TPartsGroup;

struct TPartsDataDrawingSetup {
  bool HidePurchasePrices = false;  // nothing in the module sets it
  Integer Color1 = 65480;
  Integer Color2 = 8422504;
  AnsiString ConvertedPriceSuffix = " 2.W.";  // after prices in the alternative currency
  AnsiString GrossPriceSuffix = " 2.W.";      // after computed gross prices
  TPartsGroup* Groups = nullptr;              // set by the article finder; not owned
};

extern TPartsDataDrawingSetup PartsDataDrawingSetup;

struct TLocalCurrencyInfo {
  bool Currency = false;
  AnsiString Format;
};

struct TExColumn {
  TObject* Column = nullptr;
  TField* Field = nullptr;
  AnsiString FieldName;
};

// The thousands prefix followed by the long (Long) or the two-decimal amount format.
void LocalCurrencyFormat(bool Long, TLocalCurrencyInfo& Info);
void InitExColumn(TExColumn& Column);

// Text enters as Field's stored text of the current record of DataSet (Field may be nil for
// a column without a field). On any failure Text keeps what it entered with.
void ArticleCellText(bool Hint, TStrings* Percentages, TDataSet* DataSet, bool UseAltCurrency,
                     bool WithCurrency, bool Net, AnsiString& Text, TField* Field);
// Only for the field "MATRIX": its info part, "Vorhanden" or "Leer", or its script's result.
void MatrixCellText(bool Hint, TField* Field, AnsiString& Text);
// Only for "MATCH2" while price groups are set: markup and margin of the record's group.
void MarginCellText(const AnsiString& FieldName, TDataSet* DataSet, AnsiString& Text);
// The stock number with two decimals, " !!" when negative, "--" when zero.
void StockCellText(const AnsiString& Text, AnsiString& Out);
// "*" for the purchase price fields when Force or the setup hides purchase prices.
void MaskPurchasePrice(const AnsiString& FieldName, AnsiString& Text, bool Force);
