// The look-and-feel pass: every form calls the form hook from its creation, and this unit
// fills that hook with ScaleFormToDpi, which gives the form's components the system's fonts,
// colours and options from a built-in table, by published property name. The pass also holds
// an adaptation to the screen's DPI (double buffering, work-area clipping, font, size and
// image-list scaling, grid scale hints); it is built and callable, but the build switches it
// off, so only the table is applied.
#pragma once

#include <windows.h>

#include <functional>

#include "core/URBTreeDictionarys.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/ImgList.h"
#include "platform/vcl/TypInfo.h"

class TCustomImageList;

// The DPI adaptation of the hook: off in this system.
constexpr bool DpiAdaptationEnabled = false;

// The built-in schemes (0 to 4), each 21 lines "key<>path=value<>..." separated by CR LF;
// only scheme 0 is applied.
constexpr int LookAndFeelSchemeCount = 5;
const AnsiString& LookAndFeelTable(int Scheme);

struct TLookAndFeelColorName {
  TColor Value;
  const char* Name;
};
// The 71 colour names a table value may use: the platform's named colours, then the
// system's own.
constexpr int LookAndFeelColorCount = 71;
extern const TLookAndFeelColorName LookAndFeelColorNames[LookAndFeelColorCount];
// The colour of Name (any letter case); false when the name is not in the table.
bool LookAndFeelColorByName(const AnsiString& Name, TColor& Color);

// Frees each entry with the string list it maps to.
class TRBClearObjectStringEnumeratorEx : public TRBClearObjectStringEnumerator {
 public:
  using TRBClearObjectStringEnumerator::TRBClearObjectStringEnumerator;
  AnsiString ClassName() const override { return "TRBClearObjectStringEnumeratorEx"; }
  void Visit(TRBNode* Node) override;
};

// A dictionary that owns the lists it maps to.
class TRBTObjectDictionaryEx : public TRBTObjectDictionary {
 public:
  TRBTObjectDictionaryEx() = default;
  ~TRBTObjectDictionaryEx() override;
  AnsiString ClassName() const override { return "TRBTObjectDictionaryEx"; }
  TCustomRBEnumerator* NewClearEnumerator() override;
};

class TLookAndFeelWrapper : public TObject {
 public:
  TLookAndFeelWrapper() = default;
  AnsiString ClassName() const override { return "TLookAndFeelWrapper"; }

  // Reads the stream's rest as table lines: the key (a class name, or a class name, a point
  // and a component name), then "path=value" parts, all separated by "<>". The first line
  // of a key wins; a part without exactly one "=" is dropped.
  void LoadTable(TStream* Stream);
  // Loads scheme 0 anew and applies it to Component and everything it owns: first by the
  // exact class name of each component, then by owner class name "." component name.
  void Apply(TComponent* Component);
  TRBTObjectDictionaryEx& Dictionary() { return dictionary_; }

 private:
  void ApplyByClassName(TComponent* Component);
  void ApplyByComponentName(TComponent* Component);
  TObjectString* FindMenuClassEntry(TComponent* Component);
  TRBTObjectDictionaryEx dictionary_;
};

// Applies the lines of Entry to Component: integer properties (colours too) take a colour
// name or a decimal number (0 otherwise), text properties the value; other kinds stay. A
// line whose path does not resolve or whose write fails is skipped.
void ApplyPropLines(TComponent* Component, TObjectString* Entry);
// The object and the property a dotted path names: each part before a point that is a
// published object property (not nil) steps into that object, others leave the object as
// it is. nullptr when the last part names no published property.
const TPropInfo* ResolvePropPath(TObject* Instance, const AnsiString& Path, TObject*& Target);

// A component of the owner-drawn menu classes ("ToxMenu", "ToxPopupMenu") gets its option
// byte or-ed with 4 and its background's style 4 through the menu unit's accessors; that
// unit fills this slot. Empty: nothing happens to such menus.
using TOwnerDrawMenuLook = std::function<void(TComponent* Menu, bool MainMenu)>;
void SetOwnerDrawMenuLook(TOwnerDrawMenuLook Look);
// What the look's start-up puts into that slot: a menu holding owner-draw settings gets
// option bit 4 and background style 4 (both refresh the menu); other menus stay as they are.
void ApplyOwnerDrawMenuLook(TComponent* Menu, bool MainMenu);

// The form hook: the DPI steps (only when DpiAdaptationEnabled), then ApplyLookAndFeel.
// Never raises.
void ScaleFormToDpi(TCustomForm* Form, int Mode);
// Scheme 0 on Component and everything it owns.
void ApplyLookAndFeel(TComponent* Component);

// The screen's vertical pixels per inch (the class library's measured or set value).
int ScreenLogPixelsY();
// Trunc(ScreenLogPixelsY / 96 x 100).
int ScreenDpiPercent();
// Trunc(Percent / 100 x 9).
int ScaledBaseFontSize(int Percent);
// The DPI percent as the unit publishes it beside the registry's provider (unused here).
const std::function<int()>& DpiPercentProvider();

// Icons of the list at Size x Size (never larger than its images); a list with an icon
// smaller than that stays as it is.
void ResizeImageList(TCustomImageList* List, int Size);

// The DPI steps.
void PrepareControlPaint(TComponent* Component);
void PrepareFormPaint(TComponent* Component);
void ClipFormToWorkArea(TCustomForm* Form);
void ScaleFormFonts(TCustomForm* Form, int Percent);
void ScaleControlProps(TWinControl* Control, double Factor);
void ScaleImageLists(TComponent* Owner, int Percent);
void AdjustGridsScale(TWinControl* Control, int BaseSize, double Factor);

namespace ULookAndFeel {
// Locks the form hook to ScaleFormToDpi, sets the scale provider and the auxiliary callback,
// switches ghosting off and the class library's built-in platform behaviours on; registers
// TLookAndFeelWrapper. Finalize undoes it.
void Initialize();
void Finalize();
}  // namespace ULookAndFeel
