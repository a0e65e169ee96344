// The data-aware grid's classes in the registry: the grid with its published properties and
// defaults, its columns and titles. The column classes share their names with the order
// grid's, so they are registered under the unit's name ("IDBGrids.TColumn"); their
// properties are found by the object whatever the name.
#include "grids/IDBGrids.h"
#include "platform/vcl/TypInfo.h"

namespace IDBGrids {
namespace idbgrids {

namespace {

// The position of a name is the ordinal of its enum value: the getters hand over the enum as a
// number and the setters cast that number back. "taRightJustify" therefore stands for 1 and
// "taCenter" for 2. Reordering this list to look tidier would make stored alignments load as
// different ones. Titles and columns share the list.
const std::vector<AnsiString> kAlignmentNames{"taLeftJustify", "taRightJustify", "taCenter"};
// One name for each bit of TDBGridOptions, counted from bit 0, so the order has to follow the
// option enum. A bit value of 5 (bits 0 and 2) reads as dgEditing plus dgTitles, and dgAutoSize at
// the end is bit 20. A new option goes at the place its enum value has; inserting a name earlier
// shifts the meaning of those after it.
const std::vector<AnsiString> kOptionNames{
    "dgEditing",       "dgAlwaysShowEditor", "dgTitles",       "dgIndicator",   "dgColumnResize",
    "dgColLines",      "dgRowLines",         "dgTabs",         "dgRowSelect",   "dgAlwaysShowSelection",
    "dgConfirmDelete", "dgCancelOnExit",     "dgMultiSelect",  "dgMarker",      "dgTitleClicked",
    "dgUserRowHeight", "dgRowSizing",        "dgHighlightRow", "dgFlatButtons", "dgCompleteLines",
    "dgAutoSize"};

// Sets up the classes that the grid's Columns property leads to, from the inside out: title,
// column, collection. Properties refer to these classes by text, so a name changed here must also
// change in the property that uses it and in Finalize.
void RegisterColumns() {
  // StoredIf and Default qualify the property declared just before them, so the order of the chain
  // matters. Caption, Color and Font ask the title itself whether they are worth writing, because
  // no single constant can serve as their default. Font has a getter and no setter: loading fills
  // the font object the title already has instead of replacing it.
  TClassBuilder<TColumnTitle>("IDBGrids.TColumnTitle", "TPersistent")
      .Str(
          "Caption", [](TColumnTitle* o) { return o->Caption(); },
          [](TColumnTitle* o, const AnsiString& v) { o->SetCaption(v); })
      .StoredIf([](TColumnTitle* o) { return o->CaptionStored(); })
      .Enum(
          "Alignment", "TAlignment", kAlignmentNames, [](TColumnTitle* o) { return o->Alignment(); },
          [](TColumnTitle* o, int v) { o->SetAlignment(static_cast<TAlignment>(v)); })
      .Default(static_cast<int32_t>(taLeftJustify))
      .Color(
          "Color", [](TColumnTitle* o) { return o->Color(); },
          [](TColumnTitle* o, TColor v) { o->SetColor(v); })
      .StoredIf([](TColumnTitle* o) { return o->ColorStored(); })
      .Object("Font", "TFont", [](TColumnTitle* o) -> TObject* { return o->Font(); })
      .StoredIf([](TColumnTitle* o) { return o->FontStored(); });

  // A value equal to its Default is left out when the form is written, and loading then leaves
  // whatever the constructor set. The defaults here must therefore agree with a fresh column. With
  // DropDownRows at 7 nothing is written, at 10 the value is; were the constructor to start at 8
  // instead, a saved 7 would come back as 8. Width has no fixed default and asks WidthStored.
  // Font, PickList and Title are sub-objects edited in place, so their getters must return a live
  // object during loading.
  TClassBuilder<TColumn>("IDBGrids.TColumn", "TCollectionItem")
      .Enum(
          "Alignment", "TAlignment", kAlignmentNames, [](TColumn* o) { return o->Alignment(); },
          [](TColumn* o, int v) { o->SetAlignment(static_cast<TAlignment>(v)); })
      .Default(static_cast<int32_t>(taLeftJustify))
      .Enum(
          "ButtonStyle", "TColumnButtonStyle", {"cbsAuto", "cbsEllipsis", "cbsNone"},
          [](TColumn* o) { return o->ButtonStyle(); },
          [](TColumn* o, int v) { o->SetButtonStyle(static_cast<TColumnButtonStyle>(v)); })
      .Default(static_cast<int32_t>(cbsAuto))
      .Color(
          "Color", [](TColumn* o) { return o->Color(); }, [](TColumn* o, TColor v) { o->SetColor(v); })
      .Int(
          "DropDownRows", [](TColumn* o) { return o->DropDownRows(); },
          [](TColumn* o, int v) { o->SetDropDownRows(v); }, "Cardinal")
      .Default(int32_t{7})
      .Bool(
          "Expanded", [](TColumn* o) { return o->Expanded(); }, [](TColumn* o, bool v) { o->SetExpanded(v); })
      .Default(true)
      .Str(
          "FieldName", [](TColumn* o) { return o->FieldName(); },
          [](TColumn* o, const AnsiString& v) { o->SetFieldName(v); })
      .Default(AnsiString())
      .Object("Font", "TFont", [](TColumn* o) -> TObject* { return o->Font(); })
      .Object("PickList", "TStrings", [](TColumn* o) -> TObject* { return o->PickList(); })
      .Bool(
          "ReadOnly", [](TColumn* o) { return o->ReadOnly(); }, [](TColumn* o, bool v) { o->SetReadOnly(v); })
      .Default(false)
      .Object("Title", "IDBGrids.TColumnTitle", [](TColumn* o) -> TObject* { return o->Title(); })
      .Int(
          "FocusWidth", [](TColumn* o) { return o->FocusWidth(); },
          [](TColumn* o, int v) { o->SetFocusWidth(v); })
      .Default(int32_t{0})
      .Int(
          "Width", [](TColumn* o) { return o->Width(); }, [](TColumn* o, int v) { o->SetWidth(v); })
      .StoredIf([](TColumn* o) { return o->WidthStored(); })
      .Bool(
          "Visible", [](TColumn* o) { return o->Visible(); }, [](TColumn* o, bool v) { o->SetVisible(v); })
      .Default(true)
      .Enum(
          "IndexStyle", "TColumnIndexStyle", {"idxNone", "idxAscending", "idxDescending"},
          [](TColumn* o) { return o->IndexStyle(); },
          [](TColumn* o, int v) { o->SetIndexStyle(static_cast<TColumnIndexStyle>(v)); })
      .Default(static_cast<int32_t>(idxNone))
      .Bool(
          "Indexed", [](TColumn* o) { return o->Indexed(); }, [](TColumn* o, bool v) { o->SetIndexed(v); })
      .Default(false)
      .Int(
          "ItemIndex", [](TColumn* o) { return o->ItemIndex(); },
          [](TColumn* o, int v) { o->SetItemIndex(v); })
      .Default(int32_t{-1})
      .Str(
          "DisplayFormat", [](TColumn* o) { return o->DisplayFormat(); },
          [](TColumn* o, const AnsiString& v) { o->SetDisplayFormat(v); })
      .Default(AnsiString())
      .Int(
          "Tag", [](TColumn* o) { return o->Tag(); }, [](TColumn* o, int v) { o->SetTag(v); })
      .Default(int32_t{0})
      .Bool(
          "Resize", [](TColumn* o) { return o->Resize(); }, [](TColumn* o, bool v) { o->SetResize(v); })
      .Default(true)
      .Str(
          "Comment", [](TColumn* o) { return o->Comment(); },
          [](TColumn* o, const AnsiString& v) { o->SetComment(v); })
      .Default(AnsiString())
      .Bool(
          "WordBreak", [](TColumn* o) { return o->WordBreak(); },
          [](TColumn* o, bool v) { o->SetWordBreak(v); })
      .Default(false);

  // The collection adds no published properties of its own to those of TCollection. It is
  // registered so that its name resolves for the Columns property of both the grid and the
  // wrapper.
  TClassBuilder<TDBGridColumns>("TDBGridColumns", "TCollection");
}

}  // namespace

// Has to run before a form that names these classes is loaded. Finalize is its counterpart: a
// class added here needs its line there too.
void Initialize() {
  // The columns go first because the two classes below publish a property of type TDBGridColumns.
  RegisterColumns();
  // The default for Options is text, built from kDefaultOptions with the same name list the
  // property uses, so both follow a change to either. Columns has a stored test that returns
  // false: the grid does not write it as an ordinary property, though it can still be reached by
  // name. DataSource, Images and PopupTitle are references to other components and so have
  // setters, unlike TitleFont, which is changed in place. AdjustGrid and GlobalFontName accept a
  // value but have no getter, so there is nothing to read back or save.
  TClassBuilder<TI_DBGrid>("TI_DBGrid", "TCustomGrid")
      .Creatable()
      .Set(
          "Options", "TDBGridOptions", kOptionNames, [](TI_DBGrid* o) { return o->Options().Bits(); },
          [](TI_DBGrid* o, uint64_t b) { o->SetOptions(TDBGridOptions::FromBits(b)); })
      .Default(TClassBuilder<TI_DBGrid>::SetToText(kDefaultOptions.Bits(), kOptionNames))
      .Int(
          "DefaultRowHeight", [](TI_DBGrid* o) { return o->DefaultRowHeight(); },
          [](TI_DBGrid* o, int v) { o->SetDefaultRowHeight(v); })
      .Int(
          "FrozenCols", [](TI_DBGrid* o) { return o->FrozenCols(); },
          [](TI_DBGrid* o, int v) { o->SetFrozenCols(v); })
      .Default(int32_t{0})
      .Bool(
          "ReadOnly", [](TI_DBGrid* o) { return o->ReadOnly(); },
          [](TI_DBGrid* o, bool v) { o->SetReadOnly(v); })
      .Default(false)
      .Bool(
          "DefaultDrawing", [](TI_DBGrid* o) { return o->DefaultDrawing(); },
          [](TI_DBGrid* o, bool v) { o->SetDefaultDrawing(v); })
      .Default(true)
      .Bool(
          "DataDraggingEnabled", [](TI_DBGrid* o) { return o->DataDraggingEnabled(); },
          [](TI_DBGrid* o, bool v) { o->SetDataDraggingEnabled(v); })
      .Default(false)
      .Bool(
          "AutoSearch", [](TI_DBGrid* o) { return o->AutoSearch(); },
          [](TI_DBGrid* o, bool v) { o->SetAutoSearch(v); })
      .Default(false)
      .Bool(
          "FirstCharUpperAdress", [](TI_DBGrid* o) { return o->FirstCharUpperAdress(); },
          [](TI_DBGrid* o, bool v) { o->SetFirstCharUpperAdress(v); })
      .Default(false)
      .Bool(
          "UseCustomizeDialog", [](TI_DBGrid* o) { return o->UseCustomizeDialog(); },
          [](TI_DBGrid* o, bool v) { o->SetUseCustomizeDialog(v); })
      .Default(false)
      .Color(
          "FixedColor", [](TI_DBGrid* o) { return o->FixedColor(); },
          [](TI_DBGrid* o, TColor v) { o->SetFixedColor(v); })
      .Object("TitleFont", "TFont", [](TI_DBGrid* o) -> TObject* { return o->TitleFont(); })
      .Object("Columns", "TDBGridColumns", [](TI_DBGrid* o) -> TObject* { return o->Columns(); })
      .StoredIf([](TI_DBGrid*) { return false; })
      .Reference<TDataSource>(
          "DataSource", "TDataSource", [](TI_DBGrid* o) -> TObject* { return o->DataSource(); },
          [](TI_DBGrid* o, TDataSource* v) { o->SetDataSource(v); })
      .Reference<TImageList>(
          "Images", "TImageList", [](TI_DBGrid* o) -> TObject* { return o->Images(); },
          [](TI_DBGrid* o, TImageList* v) { o->SetImages(v); })
      .Reference<TPopupMenu>(
          "PopupTitle", "TPopupMenu", [](TI_DBGrid* o) -> TObject* { return o->PopupTitle(); },
          [](TI_DBGrid* o, TPopupMenu* v) { o->SetPopupTitle(v); })
      .WriteOnlyStr("AdjustGrid", [](TI_DBGrid* o, const AnsiString& v) { o->SetAdjustGrid(v); })
      .WriteOnlyStr("GlobalFontName", [](TI_DBGrid* o, const AnsiString& v) { o->SetGlobalFontName(v); });
  // A component whose one property added here is a column collection. A collection is not a
  // component and cannot be the root of a component stream; this class can be. Its Columns
  // property has no stored test, so here the columns are written, in contrast to the grid's own
  // Columns.
  TClassBuilder<TColumnsWrapper_>("TColumnsWrapper_", "TComponent")
      .Creatable()
      .Object("Columns", "TDBGridColumns", [](TColumnsWrapper_* o) -> TObject* { return o->Columns(); });
}

// Removes the classes in the reverse order of Initialize, users before the classes they refer to.
// The strings must match the registered names exactly, unit prefix included.
void Finalize() {
  UnRegisterClass("TColumnsWrapper_");
  UnRegisterClass("TI_DBGrid");
  UnRegisterClass("TDBGridColumns");
  UnRegisterClass("IDBGrids.TColumn");
  UnRegisterClass("IDBGrids.TColumnTitle");
}

}  // namespace idbgrids
}  // namespace IDBGrids
