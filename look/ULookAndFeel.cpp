/*
 * Fits a form to the screen's DPI and then gives its components fonts and colours from a text
 * table. Initialize installs ScaleFormToDpi as the form hook; it scales first and calls
 * ApplyLookAndFeel afterwards, each half in its own try block. The look half parses the table into
 * a dictionary keyed by class name, or by class and component name, and ApplyPropLines writes the
 * entries through properties found by name at run time, passing over those a component lacks.
 * Initialize also hands out the DPI percentage through provider slots, which Finalize empties.
 */
#include "look/ULookAndFeel.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "core/UFormHooks.h"
#include "core/UMonitors.h"
#include "look/OwnerDrawMenu.h"
#include "platform/vcl/Pictures.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/TypInfo.h"
#include "platform/win/NamedMutex.h"

// ---- the tables --------------------------------------------------------------------------------

namespace {

// Scheme 0 with the background of the panels, trees, rich edits, list boxes and choice edits
// and the text colour of the choice edits as parameters.
AnsiString MakeScheme(const char* back, const char* text) {
  const AnsiString b = back, t = text;
  // Each line is a key followed by Property=Value pieces, all separated by "<>". A plain key is a
  // class name; a dotted one such as TDataGrid.Title means the component named Title that a
  // TDataGrid owns.
  const AnsiString lines[] = {
      "TDataGrid.SecondFont<>Font.Name=Tahoma<>Font.Size=10",
      "TDataGrid<>Font.Name=Tahoma<>Font.Size=10",
      "TDataGrid.Columns<>Font.Name=Tahoma<>Font.Size=10",
      "TDataGrid.Title<>Font.Name=Tahoma<>Font.Size=10",
      "TI_DBGrid<>Font.Name=Tahoma<>Font.Size=10",
      "TI_DBGrid.Columns<>Font.Name=Tahoma<>Font.Size=10",
      "TI_DBGrid.Title<>Font.Name=Tahoma<>Font.Size=10",
      "TFlatButton<>Color=clGold<>Font.Name=Tahoma<>Round=0",
      "TFlatSpeedButton<>Color=clGold<>Font.Name=Tahoma<>Round=0",
      "TTaskButton<>Color=clGold<>Font.Name=Verdana<>Font.Size=8",
      "TFlatPanel<>Color=clwhite<>Font.Name=Tahoma",
      "TPanel<>Color=" + b + "<>Font.Name=Tahoma",
      "TVirtualStringTree<>Color=" + b + "<>Font.Name=Tahoma",
      "TPopupMenu<>Font.Name=Tahoma",
      "TMenu<>Font.Name=Tahoma",
      "ToxPopupMenu<>Font.Name=Tahoma<>Color=clWhite<>Background.Gradient=clBtnShadow",
      "ToxMenu<>Font.Name=Tahoma<>Color=clWhite<>Background.Gradient=clBtnShadow",
      "TRichedit<>Color=" + b + "<>Font.Name=Tahoma",
      "TRichEditWithLinks<>Color=" + b + "<>Font.Name=Tahoma",
      "TListBox<>Color=" + b + "<>Font.Name=Tahoma",
      "TDCChoiceEdit<>Color=" + b + "<>Font.Name=Tahoma<>Font.Color=" + t,
  };
  AnsiString text_;
  for (const AnsiString& line : lines) {
    if (!text_.empty()) text_ += "\r\n";
    text_ += line;
  }
  return text_;
}

TOwnerDrawMenuLook& MenuLook() {
  // A function-local static is built on first use, so the slot works whatever the order of static
  // initialisation.
  static TOwnerDrawMenuLook look;
  return look;
}

std::function<int()>& DpiPercentSlot() {
  static std::function<int()> slot;
  return slot;
}

// The class library's three built-in platform behaviours (the owner-window rule of dialog
// forms, list boxes printing into a DC, the themed border of rich edits and scroll boxes)
// are switched on and off here, with the look.
void SwitchBuiltInPlatformBehaviours(bool On) { controls::SetLookBehaviours(On); }

// A decimal integer (an optional sign, digits only); 0 otherwise.
int32_t DecimalOrZero(const AnsiString& text) {
  if (text.empty()) return 0;
  size_t i = text[0] == '-' || text[0] == '+' ? 1 : 0;
  if (i == text.size()) return 0;
  int64_t value = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return 0;
    value = value * 10 + (text[i] - '0');
    // Stops long before int64_t could overflow, yet lets 2147483648 through for the negative case:
    // "-2147483648" is accepted, while "2147483648" is turned into 0 by the check after the sign.
    if (value > 2147483648LL) return 0;
  }
  if (text[0] == '-') value = -value;
  if (value > 2147483647LL) return 0;
  return static_cast<int32_t>(value);
}

bool IsTextKind(TTypeKind kind) { return kind == tkString || kind == tkLString || kind == tkWString; }

bool IsIntegerKind(TTypeKind kind) { return kind == tkInteger || kind == tkInt64; }

}  // namespace

const AnsiString& LookAndFeelTable(int scheme) {
  static const AnsiString schemes[LookAndFeelSchemeCount] = {
      MakeScheme("clwhite", "clblack"),       MakeScheme("ecDarkKaki", "clWhite"),
      MakeScheme("ecLightYellow", "clBlack"), MakeScheme("ecBrown", "clWhite"),
      MakeScheme("ecDarkBlue", "clWhite"),
  };
  if (scheme < 0 || scheme >= LookAndFeelSchemeCount)
    throw ERangeError("Kein Farbschema " + IntToStr(scheme));
  return schemes[scheme];
}

// Colour names used in MakeScheme need an entry here. ApplyPropLines passes an unknown name on to
// DecimalOrZero, which yields 0, and as a colour that is black.
const TLookAndFeelColorName LookAndFeelColorNames[LookAndFeelColorCount] = {
    {clBlack, "clBlack"},
    {clMaroon, "clMaroon"},
    {clGreen, "clGreen"},
    {clOlive, "clOlive"},
    {clNavy, "clNavy"},
    {clPurple, "clPurple"},
    {clTeal, "clTeal"},
    {clGray, "clGray"},
    {clSilver, "clSilver"},
    {clRed, "clRed"},
    {clLime, "clLime"},
    {clYellow, "clYellow"},
    {clBlue, "clBlue"},
    {clFuchsia, "clFuchsia"},
    {clAqua, "clAqua"},
    {clWhite, "clWhite"},
    {clMoneyGreen, "clMoneyGreen"},
    {clSkyBlue, "clSkyBlue"},
    {clCream, "clCream"},
    {clMedGray, "clMedGray"},
    {clActiveBorder, "clActiveBorder"},
    {clActiveCaption, "clActiveCaption"},
    {clAppWorkSpace, "clAppWorkSpace"},
    {clBackground, "clBackground"},
    {clBtnFace, "clBtnFace"},
    {clBtnHighlight, "clBtnHighlight"},
    {clBtnShadow, "clBtnShadow"},
    {clBtnText, "clBtnText"},
    {clCaptionText, "clCaptionText"},
    {clDefault, "clDefault"},
    {clGradientActiveCaption, "clGradientActiveCaption"},
    {clGradientInactiveCaption, "clGradientInactiveCaption"},
    {clGrayText, "clGrayText"},
    {clHighlight, "clHighlight"},
    {clHighlightText, "clHighlightText"},
    {clHotLight, "clHotLight"},
    {clInactiveBorder, "clInactiveBorder"},
    {clInactiveCaption, "clInactiveCaption"},
    {clInactiveCaptionText, "clInactiveCaptionText"},
    {clInfoBk, "clInfoBk"},
    {clInfoText, "clInfoText"},
    {clMenu, "clMenu"},
    {clMenuBar, "clMenuBar"},
    {clMenuHighlight, "clMenuHighlight"},
    {clMenuText, "clMenuText"},
    {clNone, "clNone"},
    {clScrollBar, "clScrollBar"},
    {cl3DDkShadow, "cl3DDkShadow"},
    {cl3DLight, "cl3DLight"},
    {clWindow, "clWindow"},
    {clWindowFrame, "clWindowFrame"},
    {clWindowText, "clWindowText"},
    {10053171, "ecDarkBlue"},
    {13602864, "ecBlue"},
    {13612943, "ecLightBlue"},
    {3155860, "ecDarkRed"},
    {6248624, "ecRed"},
    {6906806, "ecLightRed"},
    {3692855, "ecDarkGreen"},
    {5341520, "ecGreen"},
    {9685681, "ecLightGreen"},
    {5158607, "ecDarkYellow"},
    {5755391, "ecYellow"},
    {11794687, "ecLightYellow"},
    {3755341, "ecDarkBrown"},
    {5594726, "ecBrown"},
    {8559266, "ecLightBrown"},
    {13882323, "ecDarkKaki"},
    {13162455, "ecKaki"},
    {14739951, "ecLightKaki"},
    {7987711, "clGold"},
};

bool LookAndFeelColorByName(const AnsiString& name, TColor& color) {
  // SameText ignores case, so the table's "clwhite" finds clWhite. Without a match, color keeps
  // the caller's value.
  for (const auto& c : LookAndFeelColorNames)
    if (SameText(name, c.Name)) {
      color = c.Value;
      return true;
    }
  return false;
}

// ---- the dictionary of the pass ------------------------------------------------------------

void TRBClearObjectStringEnumeratorEx::Visit(TRBNode* node) {
  if (auto* entry = static_cast<TObjectString*>(node->Key)) {
    // The value list is freed here and the pointer cleared, so the inherited visit finds no
    // dangling pointer.
    delete entry->Value;
    entry->Value = nullptr;
  }
  TRBClearObjectStringEnumerator::Visit(node);
}

// Clearing must happen in this destructor: once a base destructor runs, overridden calls no longer
// reach this class, and the enumerator below that frees the lists would not be used.
TRBTObjectDictionaryEx::~TRBTObjectDictionaryEx() { Clear(); }

TCustomRBEnumerator* TRBTObjectDictionaryEx::NewClearEnumerator() {
  return new TRBClearObjectStringEnumeratorEx(this);
}

// ---- the wrapper ---------------------------------------------------------------------------------

void TLookAndFeelWrapper::LoadTable(TStream* stream) {
  AnsiString text;
  const Int64 rest = stream->Size() - stream->Position();
  if (rest > 0) {
    text.resize(static_cast<size_t>(rest));
    // The second resize cuts the text to the bytes really read, which may be fewer than requested.
    text.resize(static_cast<size_t>(stream->Read(text.data(), static_cast<Integer>(rest))));
  }
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find_first_of("\r\n", pos);
    if (end == AnsiString::npos) end = text.size();
    const AnsiString line = text.substr(pos, end - pos);
    pos = end;
    if (pos < text.size() && text[pos] == '\r') ++pos;
    if (pos < text.size() && text[pos] == '\n') ++pos;
    if (line.empty()) continue;
    const TStringArray parts = SplitText("<>", line);
    // The first line for a key wins; later ones with the same key are skipped.
    if (parts.empty() || dictionary_.FindEntry(parts[0])) continue;
    auto list = std::make_unique<TStringListEx>();
    for (size_t i = 1; i < parts.size(); ++i) {
      const TStringArray pieces = SplitText("=", parts[i]);
      // Only pieces that split into exactly a name and a value are kept.
      // "TFlatButton<>Color=clGold<>Font.Name=Tahoma<>Round=0" gives the key TFlatButton and three
      // lines.
      if (pieces.size() == 2) list->Add(pieces[0] + "=" + pieces[1]);
    }
    // The dictionary owns the list only after a successful Add; otherwise the unique_ptr still
    // frees it.
    if (dictionary_.Add(parts[0], list.get())) list.release();
  }
}

void TLookAndFeelWrapper::Apply(TComponent* component) {
  // Starts from an empty dictionary each time. The pass by component name comes second, so its
  // more specific values overwrite those set by class name.
  dictionary_.Clear();
  TStringStream table(LookAndFeelTable(0));
  LoadTable(&table);
  ApplyByClassName(component);
  ApplyByComponentName(component);
}

TObjectString* TLookAndFeelWrapper::FindMenuClassEntry(TComponent* component) {
  return InheritsFrom(component, "ToxPopupMenu") ? dictionary_.FindEntry("ToxPopupMenu") : nullptr;
}

void TLookAndFeelWrapper::ApplyByClassName(TComponent* component) {
  // The exact class name is looked up, so a descendant of a listed class gets nothing, except for
  // descendants of ToxPopupMenu.
  TObjectString* entry = dictionary_.FindEntry(component->ClassName());
  if (!entry) entry = FindMenuClassEntry(component);
  if (entry) ApplyPropLines(component, entry);
  for (int i = 0; i < component->ComponentCount(); ++i) ApplyByClassName(component->Components(i));
}

void TLookAndFeelWrapper::ApplyByComponentName(TComponent* component) {
  const AnsiString prefix = component->ClassName() + ".";
  for (int i = 0; i < component->ComponentCount(); ++i) {
    TComponent* child = component->Components(i);
    // Unnamed components have no key to match, but their own children are still visited.
    if (!child->Name().empty())
      if (TObjectString* entry = dictionary_.FindEntry(prefix + child->Name())) ApplyPropLines(child, entry);
    ApplyByComponentName(child);
  }
}

// Follows a dotted path: for "Font.Size" target becomes the font object and the result describes
// its Size. A part that leads to no object leaves target where it is, and the next part is then
// looked up on that same object. Callers therefore have to check target before they trust a match
// on the last part.
const TPropInfo* ResolvePropPath(TObject* instance, const AnsiString& path, TObject*& target) {
  target = instance;
  size_t start = 0;
  for (size_t dot = path.find('.'); dot != AnsiString::npos; dot = path.find('.', start)) {
    const TPropInfo* p = GetPropInfo(target, path.substr(start, dot - start));
    if (p && p->Kind == tkClass && p->ObjectGetter)
      if (TObject* inner = p->ObjectGetter(target)) target = inner;
    start = dot + 1;
  }
  return GetPropInfo(target, path.substr(start));
}

void SetOwnerDrawMenuLook(TOwnerDrawMenuLook look) { MenuLook() = std::move(look); }

void ApplyOwnerDrawMenuLook(TComponent* component, bool) {
  auto* menu = dynamic_cast<TMenu*>(component);
  // Menus without owner-draw settings are left alone.
  if (!menu || !OwnerDrawSettings(menu)) return;
  // The bit is added with "or", so options already set on the menu stay.
  SetMenuOptions(menu, MenuOptions(menu) | 4);
  SetMenuBackgroundStyle(menu, 4);
}

void ApplyPropLines(TComponent* component, TObjectString* entry) {
  if (entry->Key == "ToxPopupMenu" || entry->Key == "ToxMenu") {
    // The slot is empty after Finalize. A failing menu look is swallowed so that the property
    // lines below still run.
    if (MenuLook()) {
      try {
        MenuLook()(component, entry->Key == "ToxMenu");
      } catch (...) {
      }
    }
  }
  // The cast relies on LoadTable, which stores nothing but TStringListEx lists.
  auto* lines = static_cast<TStringListEx*>(entry->Value);
  if (!lines) return;
  const bool grid = entry->Key == "TI_DBGrid" || entry->Key == "TDataGrid";
  for (int i = 0; i < lines->Count(); ++i) {
    const AnsiString line = lines->Strings(i);
    const size_t eq = line.find('=');
    if (eq == AnsiString::npos) continue;
    const AnsiString name = line.substr(0, eq), value = line.substr(eq + 1);
    try {
      if (grid && name == "Font.Name") {
        const TPropInfo* global = GetPropInfo(component, "GlobalFontName");
        if (global && IsTextKind(global->Kind) && global->Set) {
          // The grid spreads the font name over its fonts; the rest of the entry stays.
          global->Set(component, Variant(value));
          return;
        }
      }
      TObject* target = nullptr;
      const TPropInfo* p = ResolvePropPath(component, name, target);
      if (!p || !p->Set) continue;
      // "Font.Name" on a component without a font would fall back to the component's own
      // Name: a component's name is its identity (look-ups, streaming) and stays.
      if (SameText(p->Name, "Name") && dynamic_cast<TComponent*>(target)) continue;
      if (IsIntegerKind(p->Kind)) {
        TColor color = 0;
        // Colour names are tried before numbers: "clGold" becomes 7987711 from the table, while
        // the "0" of Round=0 falls through to DecimalOrZero.
        const int32_t number = LookAndFeelColorByName(value, color) ? color : DecimalOrZero(value);
        p->Set(target, Variant(number));
      } else if (IsTextKind(p->Kind)) {
        p->Set(target, Variant(value));
      }
    } catch (...) {
      // A property that refuses the value keeps its own; the next line goes on.
    }
  }
}

void ApplyLookAndFeel(TComponent* component) {
  if (!component) return;
  TLookAndFeelWrapper wrapper;
  wrapper.Apply(component);
}

// ---- the DPI -----------------------------------------------------------------------------------

int ScreenLogPixelsY() { return graphics::ScreenPixelsPerInch(); }

// Integer division drops the fraction: 96 DPI gives 100, 120 gives 125 and 144 gives 150.
int ScreenDpiPercent() { return ScreenLogPixelsY() * 100 / 96; }

// The size is cut, not rounded: 100 gives 9, 125 gives 11 (from 11.25) and 150 gives 13 (from
// 13.5).
int ScaledBaseFontSize(int percent) { return static_cast<int>(std::trunc(percent / 100.0 * 9)); }

const std::function<int()>& DpiPercentProvider() { return DpiPercentSlot(); }

void ResizeImageList(TCustomImageList* list, int size) {
  if (!list || size <= 0) return;
  const int count = list->Count();
  TIcon icon;
  // The first icon's height caps the size, so images are not enlarged: a request for 24 on icons
  // 16 high stays at 16.
  if (count > 0 && list->GetIcon(0, &icon)) size = std::min(size, icon.Height());
  TImageList copy(nullptr);
  copy.SetSize(size, size);
  for (int i = 0; i < count; ++i) {
    // Every icon must be copied before the list is touched; any failure up to here returns with
    // the original images intact.
    if (!list->GetIcon(i, &icon)) return;
    if (icon.Width() < size || icon.Height() < size) return;
    if (copy.AddIcon(&icon) < 0) return;
  }
  list->Clear();
  list->SetSize(size, size);
  // Adding in the same order keeps the image indexes that other components refer to.
  for (int i = 0; i < count; ++i)
    if (copy.GetIcon(i, &icon)) list->AddIcon(&icon);
}

void PrepareControlPaint(TComponent* component) {
  auto* control = dynamic_cast<TWinControl*>(component);
  if (!control || component->ClassName() == "TColorPopup") return;
  if (InheritsFrom(component, "TCustomRichEdit") || dynamic_cast<TCustomListBox*>(component)) return;
  if (component->ClassName() == "TsCheckBox" && GetPropInfo(component, "TransparentMode"))
    SetPropValue(component, "TransparentMode", Variant(0));  // opaque
  // PrepareFormPaint handles a form before its components, so a toolbar placed directly on the
  // form switches the form's buffering off again after it was switched on.
  if (InheritsFrom(component, "TToolBar") && control->Parent()) control->Parent()->SetDoubleBuffered(false);
  control->SetDoubleBuffered(true);
}

void PrepareFormPaint(TComponent* component) {
  PrepareControlPaint(component);
  for (int i = 0; i < component->ComponentCount(); ++i) PrepareFormPaint(component->Components(i));
}

void ClipFormToWorkArea(TCustomForm* form) {
  // Read before the form is placed, so that the centring at the end follows the setting the form
  // came with.
  const TPosition position = form->Position();
  PlaceFormOnMonitor(form, false);
  TMonitorInfoEx info;
  MonitorInfoAtPoint(Point(form->Left(), form->Top()), info);
  const int w = RectWidth(info.rcWork) + 1, h = RectHeight(info.rcWork) + 1;
  if (form->Width() > w) form->SetWidth(w);
  if (form->Height() > h) form->SetHeight(h);
  if (position == poScreenCenter) CenterOnWorkArea(form);
}

namespace {
// The height of "0" in Font taken at PixelsPerInch.
int DigitHeightAt(TFont* font, int pixelsPerInch) {
  TFont at;
  at.Assign(*font);
  // A negative height means character height without internal leading: 9 points at 96 pixels per
  // inch give -12.
  at.SetHeight(-MulDiv(font->Size(), pixelsPerInch, 72));
  TBitmap measure(1, 1);
  measure.Canvas()->SetFont(at);
  return measure.Canvas()->TextHeight("0");
}
}  // namespace

void ScaleFormFonts(TCustomForm* form, int percent) {
  const int scaled = DigitHeightAt(form->Font(), percent);
  const int own = DigitHeightAt(form->Font(), form->PixelsPerInch());
  // own becomes the divisor in ScaleBy, so zero must not get there; equal heights need no scaling.
  if (own <= 0 || scaled == own) return;
  form->ScaleBy(scaled, own);
  if (form->Position() == poScreenCenter) CenterOnWorkArea(form);
}

namespace {
// True only for an integer property that can be both read and written, so callers may use p->Get
// and p->Set without checks of their own.
bool IntProp(TObject* o, const char* name, const TPropInfo*& p) {
  p = GetPropInfo(o, name);
  return p && IsIntegerKind(p->Kind) && p->Get && p->Set;
}
}  // namespace

void ScaleControlProps(TWinControl* parent, double factor) {
  for (int i = 0; i < parent->ControlCount(); ++i) {
    TControl* c = parent->Controls(i);
    const TPropInfo* p = nullptr;
    try {
      if (IntProp(c, "ItemHeight", p)) {
        int v = p->Get(c).AsInteger();
        // A height of 0 cannot be scaled, so the text height in the control's own font stands in
        // for it; DropDownWidth falls back to the control's width likewise.
        if (v == 0) {
          TBitmap measure(1, 1);
          measure.Canvas()->SetFont(*c->Font());
          v = measure.Canvas()->TextHeight("WQ");
        }
        p->Set(c, Variant(static_cast<int32_t>(std::floor(v * factor))));
      }
      if (IntProp(c, "DropDownWidth", p)) {
        int v = p->Get(c).AsInteger();
        if (v == 0) v = c->Width();
        p->Set(c, Variant(static_cast<int32_t>(std::floor(v * factor))));
      }
      if (IntProp(c, "ChoiceButtonWidth", p))
        p->Set(c, Variant(static_cast<int32_t>(std::floor(p->Get(c).AsInteger() * factor))));
      // The count is divided while the item height is multiplied, which keeps the drop-down list
      // about as tall. At a factor of 1.25, 8 rows of 16 pixels (128) become 6 rows of 20 (120).
      if (IntProp(c, "DropDownCount", p) && factor > 0)
        p->Set(c, Variant(static_cast<int32_t>(std::floor(p->Get(c).AsInteger() / factor))));
    } catch (...) {
      // A property that refuses its scaled value keeps the old one.
    }
    // Stands outside the try block, so a control whose property threw still has its children
    // scaled.
    if (auto* w = dynamic_cast<TWinControl*>(c)) ScaleControlProps(w, factor);
  }
}

void ScaleImageLists(TComponent* owner, int percent) {
  for (int i = 0; i < owner->ComponentCount(); ++i) {
    TComponent* c = owner->Components(i);
    // A list 16 wide asks for 20 at 125 percent, subject to the cap in ResizeImageList. Only lists
    // owned by the form or by forms nested in it are reached.
    if (auto* list = dynamic_cast<TCustomImageList*>(c))
      ResizeImageList(list, static_cast<int>(std::trunc(percent * list->Width() / 100.0)));
    else if (dynamic_cast<TCustomForm*>(c))
      ScaleImageLists(c, percent);
  }
}

void AdjustGridsScale(TWinControl* parent, int baseSize, double factor) {
  for (int i = 0; i < parent->ControlCount(); ++i) {
    TControl* c = parent->Controls(i);
    const AnsiString cls = c->ClassName();
    if (cls == "TI_DBGrid" || cls == "TDataGrid") {
      const TPropInfo* p = GetPropInfo(c, "AdjustGrid");
      // The grid receives one text: the base size, a space and the factor with at most one
      // decimal, such as "9 2" at 200 percent.
      if (p && IsTextKind(p->Kind) && p->Set)
        p->Set(c, Variant(IntToStr(baseSize) + " " + FormatFloat("#.#", factor)));
    }
    if (auto* w = dynamic_cast<TWinControl*>(c)) AdjustGridsScale(w, baseSize, factor);
  }
  // Menus with a font of their own take the base size.
  if (dynamic_cast<TCustomForm*>(parent)) {
    for (int i = 0; i < parent->ComponentCount(); ++i) {
      TComponent* c = parent->Components(i);
      if (!InheritsFrom(c, "TMenu")) continue;
      TObject* target = nullptr;
      const TPropInfo* size = ResolvePropPath(c, "Font.Size", target);
      // target equal to c means that no font object was found and Size would belong to the menu
      // itself, so it is not written.
      if (size && target != c && size->Set) size->Set(target, Variant(static_cast<int32_t>(baseSize)));
    }
  }
}

// ---- the hook ------------------------------------------------------------------------------------

void ScaleFormToDpi(TCustomForm* form, int mode) {
  if (!form) return;
  try {
    if (DpiAdaptationEnabled && dynamic_cast<TForm*>(form)) {
      const int percent = ScreenDpiPercent();
      const double factor = percent / 100.0;
      PrepareFormPaint(form);
      // Mode 0 and borderless forms skip the placing and clipping, but the rest of the scaling
      // still applies to them.
      if (mode != 0 && form->BorderStyle() != bsNone) ClipFormToWorkArea(form);
      if (percent != 100) {
        ScaleFormFonts(form, percent);
        ScaleControlProps(form, factor);
        ScaleImageLists(form, percent);
      }
      // Runs at 100 percent as well, so grids and menu fonts get the base size on an unscaled
      // screen too.
      AdjustGridsScale(form, 9, factor);
    }
  } catch (...) {
    // Creating a form never fails for the look.
  }
  // The look is applied even when the DPI part is switched off, does not apply to this kind of
  // form or has failed.
  try {
    ApplyLookAndFeel(form);
  } catch (...) {
  }
}

namespace ULookAndFeel {

void Initialize() {
  SetFormHook(ScaleFormToDpi);
  SetFormHookLocked(ScaleFormToDpi);
  SetScalePercentProvider(ScreenDpiPercent);
  SetAuxLookAndFeelCallback([](int percent) { ScaledBaseFontSize(percent); });
  DpiPercentSlot() = ScreenDpiPercent;
  // Turns window ghosting off for the whole process; Windows offers no call to turn it on again.
  DisableWindowsGhosting();
  SwitchBuiltInPlatformBehaviours(true);
  SetOwnerDrawMenuLook(ApplyOwnerDrawMenuLook);
  // DefaultFormHook asks GetClass for this name and hands forms over once it is known, so it comes
  // last, after everything the look pass relies on is set.
  TClassBuilder<TLookAndFeelWrapper>("TLookAndFeelWrapper", "TObject");
}

void Finalize() {
  // Removed first, so that DefaultFormHook stops handing forms over before the slots below are
  // emptied.
  UnRegisterClass("TLookAndFeelWrapper");
  SwitchBuiltInPlatformBehaviours(false);
  DpiPercentSlot() = nullptr;
  SetAuxLookAndFeelCallback(nullptr);
  SetScalePercentProvider(nullptr);
  SetOwnerDrawMenuLook(nullptr);
}

}  // namespace ULookAndFeel
