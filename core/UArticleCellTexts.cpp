/*
 * Turns the stored value of one article field into the text that a grid cell or hint shows.
 * ArticleCellText hands a copy of the text to CellText, which runs the matrix and margin texts
 * first and then picks a branch by the upper-cased field name. Prices pass through an optional
 * step from net to gross, then formatting with currency or suffix, then masking. The helpers share
 * the global PartsDataDrawingSetup, whose Groups pointer has to be set for group names and margins
 * to appear.
 */
#include "core/UArticleCellTexts.h"

#include <cmath>
#include <cstdint>

#include "core/UParts.h"
#include "core/UPriceScript.h"
#include "core/UQXCurrencySetup.h"
#include "core/UQXMoney.h"
#include "core/Ustrutils.h"
#include "platform/db/DB.h"
#include "platform/rtl/SysUtils.h"

TPartsDataDrawingSetup PartsDataDrawingSetup;

namespace {

// A record may lack any of the fields the texts read: such a field reads as empty.
TField* RecordField(TDataSet* dataSet, const AnsiString& name) {
  if (!dataSet) return nullptr;
  TField* f = dataSet->FindField(name);
  if (!f || f->IsNull()) return nullptr;
  return f;
}

Extended FieldNumber(TDataSet* dataSet, const AnsiString& name) {
  TField* f = RecordField(dataSet, name);
  return f ? static_cast<Extended>(f->AsFloat()) : 0;
}

bool FieldTruth(TDataSet* dataSet, const AnsiString& name) {
  TField* f = RecordField(dataSet, name);
  return f ? f->AsBoolean() : false;
}

AnsiString FieldText(TDataSet* dataSet, const AnsiString& name) {
  TField* f = RecordField(dataSet, name);
  return f ? f->AsString() : AnsiString();
}

// Group numbers are stored as 16-bit numbers.
Integer GroupNumber(const AnsiString& text) { return static_cast<int16_t>(StrToIntDef(Trim(text), 0)); }

AnsiString LongFormat() {
  TLocalCurrencyInfo info;
  LocalCurrencyFormat(true, info);
  return info.Format;
}

// Step 2 of the price texts: with currency, converted in the alternative currency or with
// the currency text; without, the record's own flag picks the suffix.
AnsiString PriceText(Extended x, TDataSet* dataSet, bool useAltCurrency, bool withCurrency,
                     const AnsiString& suffix) {
  if (withCurrency) {
    if (useAltCurrency)
      return FormatFloat(LongFormat(), MultiplyByExchangeRateRounded(!useAltCurrency, x)) + suffix;
    return FormatFloat(LongFormat(), x) + CurrencyString;
  }
  return FormatFloat(LongFormat(), x) + (FieldTruth(dataSet, "DataGrid_DM") ? suffix : CurrencyString);
}

bool IsPriceField(const AnsiString& n) { return n == "MIDDEK" || n == "EKEU" || n == "EU_" || n == "VKEU"; }

void CellText(bool Hint, TStrings* Percentages, TDataSet* DataSet, bool UseAltCurrency, bool WithCurrency,
              bool Net, AnsiString& Text, TField* Field) {
  AnsiString n = Field ? UpperCase(Field->FieldName()) : AnsiString();
  // Both calls leave Text alone unless the field is theirs, and no branch below names MATRIX or
  // MATCH2, so what they write is final.
  MatrixCellText(Hint, Field, Text);
  MarginCellText(n, DataSet, Text);
  if (n == "GRUP" && PartsDataDrawingSetup.Groups) {
    Integer c = GroupNumber(Text);
    Text = PartsDataDrawingSetup.Groups->GroupNameOfIndex(c);
    // The 16-bit cast in GroupNumber wraps larger numbers, 65537 to 1 and 40000 to -25536, so the
    // index is checked at both ends.
    if (Percentages && c >= 0 && c < Percentages->Count()) {
      AnsiString entry = Percentages->Strings(c);
      if (TextToFloatOrZero(entry) > 0) Text = Text + " R:" + entry + "%";
    }
  } else if (n == "LAART") {
    Text = Text == "Wahr" ? "JA" : "NEIN";
  } else if (n == "BST") {
    if (FieldTruth(DataSet, "LAART")) {
      AnsiString out;
      StockCellText(Text, out);
      Text = out;
    } else {
      Text = "|---|";
    }
  } else if (IsPriceField(n)) {
    // The grid hands over the field's display text; a money field shows it with currency and
    // thousands separators, which is no number to read back: the value is then the field's own.
    long double read = 0;
    Extended x = TextToFloatOrZero(Text);
    if (!TextToFloat(Text, read) && Field && !Field->IsNull()) x = Field->AsFloat();
    if (!Net) {
      x = GrossFromNet(!UseAltCurrency, x, FieldNumber(DataSet, "MWST"));
      Text = FloatToStr(x);
    }
    Text = PriceText(x, DataSet, UseAltCurrency, WithCurrency, PartsDataDrawingSetup.ConvertedPriceSuffix);
    // Masking comes last because it replaces the whole finished text; done earlier, PriceText
    // would write the price back over the "*".
    MaskPurchasePrice(n, Text, false);
  } else if (n.empty()) {
    // A column without a field shows the gross selling price.
    Extended x = GrossFromNet(!UseAltCurrency, FieldNumber(DataSet, "VKEU"), FieldNumber(DataSet, "MWST"));
    Text = PriceText(x, DataSet, UseAltCurrency, WithCurrency, PartsDataDrawingSetup.GrossPriceSuffix);
  }
}

}  // namespace

void LocalCurrencyFormat(bool Long, TLocalCurrencyInfo& Info) {
  Info.Format = ThousandsFormatPrefix() + (Long ? AmountFormatLong() : AmountFormatLong2());
}

void InitExColumn(TExColumn& Column) {
  Column.Column = nullptr;
  Column.Field = nullptr;
  Column.FieldName.clear();
}

void ArticleCellText(bool Hint, TStrings* Percentages, TDataSet* DataSet, bool UseAltCurrency,
                     bool WithCurrency, bool Net, AnsiString& Text, TField* Field) {
  // CellText may have changed its text before something throws, for instance after putting in the
  // group name; the copy keeps such half-made texts from the caller.
  AnsiString work = Text;
  try {
    CellText(Hint, Percentages, DataSet, UseAltCurrency, WithCurrency, Net, work, Field);
    Text = work;
  } catch (...) {
    // Drawing goes on with the stored text.
  }
}

void MatrixCellText(bool Hint, TField* Field, AnsiString& Text) {
  if (!Field || Field->FieldName() != "MATRIX") return;
  AnsiString text = Field->AsString();
  static const AnsiString kBegin = "{Infobegin";
  static const AnsiString kEnd = "Infoend}";
  // With both markers only the part between them counts: "{Infobegin10 Stk<br>5%Infoend}" gives
  // "10 Stk 5%" in a cell. Without them the value itself is not shown, only whether there is one.
  if (text.find(kBegin) != AnsiString::npos && text.find(kEnd) != AnsiString::npos)
    text = TextBetween(text, kBegin, kEnd);  // empty when the end marker stands only before
  else
    text = text.empty() ? "Leer" : "Vorhanden";
  ReplaceTextAll(text, "<br>", Hint ? "\r\n" : " ");
  text = CollapseBlanks(text);
  // Neither "Leer" nor "Vorhanden" holds "begin", so a value without markers does not run as a
  // script. The script gets VKEU as OrgPrice in text form, and its result replaces the info text
  // only if evaluation succeeds with a non-null value.
  if (text.find("begin") != AnsiString::npos) {
    Variant result;
    AnsiString price = FieldText(Field->DataSet(), "VKEU");
    try {
      if (EvaluateScript(text, {"OrgPrice"}, result, {Variant(price)}) && !result.IsNull()) {
        AnsiString shown = VarToStr(result);
        if (!Hint) ReplaceTextAll(shown, "\r\n", " ");
        text = shown;
      }
    } catch (...) {
      // A failing script leaves the info text.
    }
  }
  Text = ShortenText(Trim(text), 400);
}

void MarginCellText(const AnsiString& FieldName, TDataSet* DataSet, AnsiString& Text) {
  if (!PartsDataDrawingSetup.Groups || FieldName != "MATCH2") return;
  Extended result[2] = {0, 0};
  Extended vk = FieldNumber(DataSet, "VKEU");
  // A selling price of 0 skips the calculation and leaves both results at 0; Text is still
  // overwritten, with two zero figures.
  if (vk != 0)
    CalcMarkupAndMargin(PartsDataDrawingSetup.Groups, GroupNumber(FieldText(DataSet, "GRUP")), result, vk,
                        FieldNumber(DataSet, "EKEU"));
  Text = FormatFloat("##00.00%", result[0]) + FormatFloat(" (##00.00)", result[1]);
}

void StockCellText(const AnsiString& Text, AnsiString& Out) {
  Extended x = TextToFloatOrZero(Text);
  // The last '#' shows a third decimal only when it is not zero: 2.5 gets two decimals, 2.125
  // keeps all three.
  Out = FormatFloat("#0.00#,", x);
  if (IsNegativeAmount(x))
    Out = Out + " !!";
  else if (IsZeroAmount(x))
    Out = "--";
}

void MaskPurchasePrice(const AnsiString& FieldName, AnsiString& Text, bool Force) {
  // VKEU is a price field too but is not in this list, so the selling price stays visible even
  // with Force.
  if ((Force || PartsDataDrawingSetup.HidePurchasePrices) &&
      (FieldName == "MIDDEK" || FieldName == "EKEU" || FieldName == "EU_"))
    Text = "*";
}
