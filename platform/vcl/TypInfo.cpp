/*
 * Keeps a run-time table of component classes, so that objects can be created, inspected and
 * changed by class, property and method name, much like published properties in Delphi. Initialize
 * fills the table through TClassBuilder and has to run before lookups; Finalize empties it. A
 * property access goes from the object to its deepest registered class, then up the registered
 * parents to the first matching entry, and ends in that entry's getter or setter. Two caches
 * shorten these walks and hold raw pointers into the table. The typinfo helpers convert between
 * Variants and enum, set and colour values.
 */
#include "platform/vcl/TypInfo.h"

#include <windows.h>

#include <algorithm>
#include <memory>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
// TypInfo.h brought the string list in before the system headers could rename its
// GetObject; the list box's and the grid's string lists must override that same name.
#undef GetObject

#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Grids.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/Pictures.h"
#include "platform/vcl/StdCtrls.h"

namespace {

// Each entry sits in its own heap block, so a TClassInfo pointer given out earlier stays valid
// while the vector grows. The function-local static is built on first use, which lets
// registrations run during static start-up of other modules.
std::vector<std::unique_ptr<TClassInfo>>& Registry() {
  static std::vector<std::unique_ptr<TClassInfo>> list;
  return list;
}

// The most derived registered class per dynamic type: every property access asks it, and
// walking the whole registry each time would make a pass over all controls slow. Any change
// of the registry empties it.
std::unordered_map<std::type_index, const TClassInfo*>& ClassCache() {
  static std::unordered_map<std::type_index, const TClassInfo*> cache;
  return cache;
}

// Holds only the substitute parents that RegisteredParent works out when the named parent is
// missing. A null value is a valid result here: it records that the search found no substitute.
std::unordered_map<const TClassInfo*, const TClassInfo*>& ParentCache() {
  static std::unordered_map<const TClassInfo*, const TClassInfo*> cache;
  return cache;
}

// Has to run on any change of the registry. Both maps hold raw pointers to entries, and a new or
// removed class can also change which class is deepest for a type or nearest as a parent.
void ForgetLookups() {
  ClassCache().clear();
  ParentCache().clear();
}

// Derived is Base or a descendant of it.
bool DerivesFrom(const TClassInfo* derived, const TClassInfo* base) {
  // The base's Catches hook is handed the derived class's Raise hook and tells whether the types
  // are related. An entry that lacks its hook counts as unrelated, so it is never picked as a
  // substitute parent.
  return derived->Raise && base->Catches && base->Catches(derived->Raise);
}

// Looks at this class alone, ignoring case; the walk up the parents is GetPropInfo's work. The
// result points into the Props vector and dies when the class is registered again or removed.
const TPropInfo* FindOwnProp(const TClassInfo* c, const AnsiString& name) {
  for (const auto& p : c->Props)
    if (SameText(p.Name, name)) return &p;
  return nullptr;
}

// The property itself; for "A.B" the sub-object of A is returned in target.
const TPropInfo* Resolve(TObject*& target, const AnsiString& path) {
  // Splits at the first dot and recurses on the rest. For "Font.Size" on a panel, "Font" is found
  // on TControl, its getter returns the font, target becomes that font, and "Size" is then looked
  // up from TFont upwards.
  size_t dot = path.find('.');
  if (dot == AnsiString::npos) return GetPropInfo(target, path);
  const TPropInfo* outer = GetPropInfo(target, path.substr(0, dot));
  // Only object properties can have something after the dot, so "Left.X" ends here. An entry of
  // kind tkClass must carry an ObjectGetter, because it is called without a check.
  if (!outer || outer->Kind != tkClass) return nullptr;
  TObject* inner = outer->ObjectGetter(target);
  // A sub-object that is currently null makes the whole path unresolvable. "PopupMenu.Tag" on a
  // control without a popup menu is therefore reported as a property that does not exist.
  if (!inner) return nullptr;
  target = inner;
  return Resolve(target, path.substr(dot + 1));
}

// Shared entry for the accessors below: after it returns, p is non-null and target is the object p
// belongs to. Accessors must be called with target, not with the object first passed in, since a
// dotted path moves it to the sub-object. A null object gives the same error as an unknown name.
const TPropInfo* ResolveOrRaise(TObject*& target, const AnsiString& path) {
  if (!target) throw EPropertyError("Eigenschaft " + path + " existiert nicht");
  const TPropInfo* p = Resolve(target, path);
  if (!p) throw EPropertyError("Eigenschaft " + path + " existiert nicht");
  return p;
}

}  // namespace

// Adds a class or replaces the one with the same name, ignoring case. The lookups are dropped
// first because the new class may be a deeper match for a type already cached.
void RegisterClassInfo(TClassInfo info) {
  ForgetLookups();
  auto& reg = Registry();
  for (auto& c : reg) {
    // Replacement happens inside the existing entry, so pointers to the TClassInfo keep working.
    // Pointers to its old properties and methods do not survive, because those lists are replaced
    // along with it.
    if (SameText(c->Name, info.Name)) {
      *c = std::move(info);
      return;
    }
  }
  reg.push_back(std::make_unique<TClassInfo>(std::move(info)));
}

// Destroys the entry, so pointers obtained from GetClass or GetPropInfo for this class must not be
// used afterwards. Classes that name it as parent stay registered and get a substitute through
// RegisteredParent. An unknown name removes nothing.
void UnRegisterClass(const AnsiString& name) {
  ForgetLookups();
  auto& reg = Registry();
  // remove_if moves only the owning pointers, so the remaining entries keep their addresses.
  reg.erase(std::remove_if(reg.begin(), reg.end(), [&](const auto& c) { return SameText(c->Name, name); }),
            reg.end());
}

// Linear search ignoring case; null means not registered. The registry keeps ownership of the
// result.
const TClassInfo* GetClass(const AnsiString& name) {
  for (const auto& c : Registry())
    if (SameText(c->Name, name)) return c.get();
  return nullptr;
}

// For callers that cannot go on without the class: the result is never null, a missing name raises
// EClassNotFound instead.
const TClassInfo* FindClass(const AnsiString& name) {
  const TClassInfo* c = GetClass(name);
  if (!c) throw EClassNotFound("Klasse " + name + " nicht gefunden");
  return c;
}

// One step up the ancestry. An empty ParentName marks a root such as TObject and gives null, which
// ends the loops that climb with this function. A registered named parent wins over what the C++
// types say.
const TClassInfo* RegisteredParent(const TClassInfo* c) {
  if (!c || c->ParentName.empty()) return nullptr;
  if (const TClassInfo* named = GetClass(c->ParentName)) return named;
  auto& cache = ParentCache();
  // Presence in the map is tested rather than the value, so a cached null is returned at once and
  // the search is not repeated.
  if (auto it = cache.find(c); it != cache.end()) return it->second;
  // The named parent is not registered: the nearest registered class the real class
  // derives from stands in for it.
  const TClassInfo* best = nullptr;
  for (const auto& other : Registry()) {
    const TClassInfo* o = other.get();
    // Skips the class itself, entries that are not its ancestors, and entries for which the
    // relation holds both ways. The last case means the same type under another name, which would
    // otherwise become its own parent and make the climb circle.
    if (o == c || SameText(o->Name, c->Name) || !DerivesFrom(c, o) || DerivesFrom(o, c)) continue;
    // A candidate replaces the current best only if it derives from it, which moves the choice
    // towards the class. If TControl and TWinControl both qualify, TWinControl wins whichever is
    // met first.
    if (!best || DerivesFrom(o, best)) best = o;
  }
  cache.emplace(c, best);
  return best;
}

// Lists the class first and the root last. "TPanel" gives TPanel, TCustomPanel, TCustomControl,
// TWinControl, TControl, TComponent, TPersistent, TObject. An unregistered name gives an empty
// list.
std::vector<AnsiString> ClassAncestry(const AnsiString& name) {
  std::vector<AnsiString> chain;
  const TClassInfo* c = GetClass(name);
  // The limit of 64 ends the walk even if parent names form a circle.
  while (c && chain.size() < 64) {
    chain.push_back(c->Name);
    c = RegisteredParent(c);
  }
  return chain;
}

// Maps an object to the most specific entry that accepts it, so an object of an unregistered class
// still gets the properties of its nearest registered ancestor. Even this read-only query writes
// to the caches, and no lock guards them, so calls have to come from one thread at a time.
const TClassInfo* ClassInfoOf(const TObject* obj) {
  if (!obj) return nullptr;
  // typeid on a dereferenced pointer yields the dynamic type, which is what makes the key differ
  // between a TPanel and a TButton held as TObject. The null check above must come first, because
  // typeid on a null object throws.
  std::type_index type(typeid(*obj));
  auto& cache = ClassCache();
  if (auto it = cache.find(type); it != cache.end()) return it->second;
  // The deepest registered class the object belongs to.
  const TClassInfo* best = nullptr;
  size_t depth = 0;
  for (const auto& c : Registry()) {
    if (!c->Is || !c->Is(obj)) continue;
    // The length of the ancestry serves as depth. A TPanel object is accepted by TWinControl with
    // depth 5, by TCustomPanel with 7 and by TPanel with 8, so TPanel is kept.
    size_t d = ClassAncestry(c->Name).size();
    // The strict comparison lets the earlier registration win when two matching classes are
    // equally deep.
    if (d > depth) {
      depth = d;
      best = c.get();
    }
  }
  // A null result is stored as well, so a type without any matching class costs one full search.
  // Registering a class later clears it and the type is searched again.
  cache.emplace(type, best);
  return best;
}

bool InheritsFrom(const TObject* obj, const AnsiString& name) {
  if (!obj) return false;
  // The object's own class name is compared first, so the test also succeeds for a class that was
  // never registered. The ancestors are known only through the registry.
  if (SameText(obj->ClassName(), name)) return true;
  const TClassInfo* c = ClassInfoOf(obj);
  if (!c) return false;
  for (const auto& n : ClassAncestry(c->Name))
    if (SameText(n, name)) return true;
  return false;
}

// Two different failures raise EClassNotFound: a name that is not registered, and a registered
// class without a factory, such as an abstract base that is present only for its properties.
TComponent* CreateComponent(const AnsiString& name, TComponent* owner) {
  const TClassInfo* c = FindClass(name);
  if (!c->Factory) throw EClassNotFound("Klasse " + name + " kann nicht erzeugt werden");
  return c->Factory(owner);
}

// Takes a single name, not a dotted path. The climb starts at the most derived class, so a
// redeclared property hides the inherited one: "TabIndex" on a page control finds TPageControl's
// entry before TCustomTabControl's. A null object gives null.
const TPropInfo* GetPropInfo(const TObject* obj, const AnsiString& name) {
  for (const TClassInfo* c = ClassInfoOf(obj); c; c = RegisteredParent(c))
    if (const TPropInfo* p = FindOwnProp(c, name)) return p;
  return nullptr;
}

// Same climb as for properties, with the nearest declaration winning. A null class is allowed and
// gives null, which MethodAddress relies on for null or unknown objects.
const TMethodInfo* FindMethod(const TClassInfo* c, const AnsiString& name) {
  for (; c; c = RegisteredParent(c))
    for (const auto& m : c->Methods)
      if (SameText(m.Name, name)) return &m;
  return nullptr;
}

const TMethodInfo* MethodAddress(const TObject* obj, const AnsiString& name) {
  return FindMethod(ClassInfoOf(obj), name);
}

// Answers without raising, unlike the accessors. For a dotted path the answer depends on the
// object's present state, because a null sub-object on the way gives false. The const_cast is
// needed only because Resolve hands the object to getters that take a non-const pointer.
bool IsPublishedProp(const TObject* obj, const AnsiString& path) {
  TObject* target = const_cast<TObject*>(obj);
  return target && Resolve(target, path) != nullptr;
}

// The chain is collected from the class up to the root and then read backwards. A name declared
// more than once appears once, with the entry and position of the declaration nearest the root.
// The pointers are valid until one of these classes is registered again or removed.
std::vector<const TPropInfo*> GetPropList(const TObject* obj) {
  std::vector<const TPropInfo*> list;
  std::vector<const TClassInfo*> chain;
  for (const TClassInfo* c = ClassInfoOf(obj); c; c = RegisteredParent(c)) chain.push_back(c);
  // Ancestors' properties first, as the platform lists them.
  for (auto it = chain.rbegin(); it != chain.rend(); ++it)
    for (const auto& p : (*it)->Props)
      if (std::none_of(list.begin(), list.end(),
                       [&](const TPropInfo* q) { return SameText(q->Name, p.Name); }))
        list.push_back(&p);
  return list;
}

Variant GetPropValue(TObject* obj, const AnsiString& path) {
  TObject* target = obj;
  const TPropInfo* p = ResolveOrRaise(target, path);
  // An entry may lack a getter, so this test has to come before the call.
  if (!p->Get) throw EPropertyError("Eigenschaft " + path + " ist nur schreibbar");
  return p->Get(target);
}

// Tells whether a property has a value worth writing out. The tests run from strongest to weakest:
// what cannot be read or restored is out, then the property's own Stored rule decides, then the
// comparison with its default.
bool IsStoredProp(TObject* obj, const AnsiString& path) {
  TObject* target = obj;
  const TPropInfo* p = ResolveOrRaise(target, path);
  // A property without a setter could not be restored, so it is left out. Object properties are
  // exempt, because their content can be changed through the sub-object even when the reference
  // itself cannot be set.
  if (!p->Get || (!p->Set && p->Kind != tkClass)) return false;
  if (p->Stored) return p->Stored(target);
  // Without a declared default there is nothing to compare with, so the value counts as stored.
  if (p->Default.IsEmpty()) return true;
  const Variant value = p->Get(target);
  // Both type and text must match the default for the value to be skipped. With an integer default
  // 0, an integer 0 is not stored, while the string "0" is, although both read the same as text.
  return value.VType() != p->Default.VType() || value.AsString() != p->Default.AsString();
}

// The Variant reaches the property's setter unchanged; converting and range checking are left to
// that setter. A null object or an unknown path raises before anything is modified.
void SetPropValue(TObject* obj, const AnsiString& path, const Variant& value) {
  TObject* target = obj;
  const TPropInfo* p = ResolveOrRaise(target, path);
  if (!p->Set) throw EPropertyError("Eigenschaft " + path + " ist schreibgeschützt");
  p->Set(target, value);
}

// The result may be null when the property holds no object. A property that is not of kind tkClass
// raises, so a null never stands for a wrong kind.
TObject* GetObjectProp(TObject* obj, const AnsiString& path) {
  TObject* target = obj;
  const TPropInfo* p = ResolveOrRaise(target, path);
  if (p->Kind != tkClass) throw EPropertyError("Eigenschaft " + path + " ist kein Objekt");
  return p->ObjectGetter(target);
}

void SetObjectProp(TObject* obj, const AnsiString& path, TObject* value) {
  TObject* target = obj;
  const TPropInfo* p = ResolveOrRaise(target, path);
  if (p->Kind != tkClass) throw EPropertyError("Eigenschaft " + path + " ist kein Objekt");
  // The kind test alone is not enough, since an object property may be registered with a getter
  // only.
  if (!p->ObjectSetter) throw EPropertyError("Eigenschaft " + path + " ist schreibgeschützt");
  p->ObjectSetter(target, value);
}

// Returns the name that belongs to the current value. With the names of TPenStyle, ordinal 2 reads
// as "psDot".
AnsiString GetEnumProp(TObject* obj, const AnsiString& path) {
  TObject* target = obj;
  const TPropInfo* p = ResolveOrRaise(target, path);
  if (p->Kind != tkEnumeration) throw EPropertyError("Eigenschaft " + path + " ist keine Aufzählung");
  if (!p->Get) throw EPropertyError("Eigenschaft " + path + " ist nur schreibbar");
  // Booleans are treated as enumerations too. They are read with AsBoolean so that True gives
  // index 1 whatever number the Variant would convert to. The type name is compared exactly, case
  // included.
  int ordinal = p->Kind == tkEnumeration && p->TypeName == "Boolean" ? (p->Get(target).AsBoolean() ? 1 : 0)
                                                                     : p->Get(target).AsInteger();
  // An ordinal outside the name list is returned as its number in text form instead of raising, so
  // reading never fails on an unusual value. With three names, ordinal 5 gives "5".
  if (ordinal < 0 || ordinal >= static_cast<int>(p->EnumNames.size())) return IntToStr(ordinal);
  return p->EnumNames[ordinal];
}

// The text goes through the ordinary setter path, so it is the property's setter that turns a name
// into a value.
void SetEnumProp(TObject* obj, const AnsiString& path, const AnsiString& value) {
  SetPropValue(obj, path, Variant(value));
}

namespace typinfo {

// The words are matched here without regard to case. Other texts and all non-text values are left
// to the Variant's own conversion.
bool VariantToBool(const Variant& v) {
  if (v.VType() == varString || v.VType() == varOleStr) {
    AnsiString s = v.AsString();
    if (SameText(s, "True")) return true;
    if (SameText(s, "False")) return false;
  }
  return v.AsBoolean();
}

// Accepts a name, a number written as text, or a number. With the seven TAlign names, "alLeft",
// "3" and 3 all give 3. The result lies between 0 and the number of names less one, so callers can
// cast it to the enum.
int VariantToOrdinal(const Variant& v, const std::vector<AnsiString>& names) {
  if (v.VType() == varString || v.VType() == varOleStr) {
    AnsiString s = v.AsString();
    // Names are tried before numbers. The position in the list is the ordinal, so the list must be
    // in the order of the enum's values.
    for (size_t i = 0; i < names.size(); ++i)
      if (SameText(names[i], s)) return static_cast<int>(i);
    int n;
    if (!TryStrToInt(s, n)) throw EPropertyError("Ungültiger Eigenschaftswert: " + s);
    // With seven names, "7" is refused just like an unknown name.
    if (n < 0 || n >= static_cast<int>(names.size()))
      throw EPropertyError("Ungültiger Eigenschaftswert: " + s);
    return n;
  }
  int n = v.AsInteger();
  if (n < 0 || n >= static_cast<int>(names.size()))
    throw EPropertyError("Ungültiger Eigenschaftswert: " + IntToStr(n));
  return n;
}

// Bit i stands for names[i]. With the four font styles, 5 (1 + 4) gives "[fsBold,fsUnderline]" and
// 0 gives "[]". Bits beyond the name list are left out of the text.
AnsiString SetBitsToText(uint64_t bits, const std::vector<AnsiString>& names) {
  AnsiString s = "[";
  for (size_t i = 0; i < names.size(); ++i) {
    // The one being shifted must be 64 bits wide, otherwise positions from 32 up would not work.
    // This also limits a set to 64 names.
    if (!(bits & (uint64_t{1} << i))) continue;
    // A length above 1 means that something already follows the opening bracket, so a comma is
    // due.
    if (s.size() > 1) s += ',';
    s += names[i];
  }
  return s + "]";
}

// Reverse of SetBitsToText: "[fsBold, fsUnderline]" gives 1 | 4 = 5. Brackets, blanks and letter
// case do not matter. A value that is not text is taken as the bit pattern itself and is not
// compared with the names.
uint64_t TextToSetBits(const Variant& v, const std::vector<AnsiString>& names) {
  if (v.VType() != varString && v.VType() != varOleStr) return static_cast<uint64_t>(v.AsInt64());
  AnsiString s = Trim(v.AsString());
  if (!s.empty() && s.front() == '[') s.erase(0, 1);
  if (!s.empty() && s.back() == ']') s.pop_back();
  uint64_t bits = 0;
  size_t start = 0;
  // The test includes start equal to the length, so an empty text or one ending in a comma takes
  // one more round with an empty item, which is skipped. "[]" therefore gives 0.
  while (start <= s.size()) {
    size_t comma = s.find(',', start);
    AnsiString item = Trim(s.substr(start, comma == AnsiString::npos ? AnsiString::npos : comma - start));
    if (!item.empty()) {
      auto it =
          std::find_if(names.begin(), names.end(), [&](const AnsiString& n) { return SameText(n, item); });
      if (it == names.end()) throw EPropertyError("Ungültiger Eigenschaftswert: " + item);
      // Combining with OR makes a repeated name harmless.
      bits |= uint64_t{1} << (it - names.begin());
    }
    if (comma == AnsiString::npos) break;
    start = comma + 1;
  }
  return bits;
}

// Numbers are read as 64 bits and then cut to 32, so a colour may come in unsigned or signed form:
// 4278190085 and -16777211 both end as the bit pattern FF000005.
int32_t VariantToColor(const Variant& v) {
  if (v.VType() == varString || v.VType() == varOleStr) return StringToColor(v.AsString());
  return static_cast<int32_t>(v.AsInt64());
}

// Cursors read as numbers and take numbers or names ("crHandPoint").
TPropInfo CursorProp() {
  TPropInfo p;
  p.Name = "Cursor";
  p.Kind = tkInteger;
  p.TypeName = "TCursor";
  // The cast to TControl is unchecked, so this entry may be registered only on TControl or on a
  // class below it.
  p.Get = [](TObject* o) { return Variant(static_cast<int32_t>(static_cast<TControl*>(o)->Cursor())); };
  p.Set = [](TObject* o, const Variant& v) {
    // Numbers are turned into text first so that names and numbers pass through the same
    // StringToCursor.
    TCursor c = v.VType() == varString || v.VType() == varOleStr ? StringToCursor(v.AsString())
                                                                 : StringToCursor(IntToStr(v.AsInteger()));
    static_cast<TControl*>(o)->SetCursor(c);
  };
  return p;
}

// Registers the built-in classes with their parents and properties. In the name lists the position
// is the value: getters return the enum's number and setters cast it back, so an entry inserted or
// moved in a list must match the enum's declaration.
void Initialize() {
  const std::vector<AnsiString> kAlign = {"alNone",  "alTop",    "alBottom", "alLeft",
                                          "alRight", "alClient", "alCustom"};
  const std::vector<AnsiString> kAlignment = {"taLeftJustify", "taRightJustify", "taCenter"};
  const std::vector<AnsiString> kBevel = {"bvNone", "bvLowered", "bvRaised", "bvSpace"};
  // The empty parent name makes this the root at which each climb through the classes below ends.
  TClassBuilder<TObject>("TObject", "");
  TClassBuilder<TPersistent>("TPersistent", "TObject");
  // Name and Tag are declared here once and reach controls, menus and timers through the parent
  // chain. Tag travels as 64 bits and is cast to intptr_t, so a 32-bit build keeps only the lower
  // half.
  TClassBuilder<TComponent>("TComponent", "TPersistent")
      .Creatable()
      .Str(
          "Name", [](TComponent* o) { return o->Name(); },
          [](TComponent* o, const AnsiString& v) { o->SetName(v); })
      .Int64(
          "Tag", [](TComponent* o) { return static_cast<int64_t>(o->Tag()); },
          [](TComponent* o, int64_t v) { o->SetTag(static_cast<intptr_t>(v)); }, "NativeInt");
  TClassBuilder<TGraphicsObject>("TGraphicsObject", "TPersistent");
  // Usually reached through a control, as in "Font.Color". Charset is narrowed to one byte, so 256
  // would arrive as 0. The style names give the bits 1, 2, 4 and 8 in this order.
  TClassBuilder<TFont>("TFont", "TGraphicsObject")
      .Str(
          "Name", [](TFont* o) { return o->Name(); }, [](TFont* o, const AnsiString& v) { o->SetName(v); })
      .Int(
          "Height", [](TFont* o) { return o->Height(); }, [](TFont* o, int v) { o->SetHeight(v); })
      .Int(
          "Size", [](TFont* o) { return o->Size(); }, [](TFont* o, int v) { o->SetSize(v); })
      .Color(
          "Color", [](TFont* o) { return o->Color(); }, [](TFont* o, int32_t v) { o->SetColor(v); })
      .Int(
          "Charset", [](TFont* o) { return int(o->Charset()); },
          [](TFont* o, int v) { o->SetCharset(static_cast<BYTE>(v)); }, "TFontCharset")
      .Set(
          "Style", "TFontStyles", {"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"},
          [](TFont* o) { return o->Style().Bits(); },
          [](TFont* o, uint64_t b) { o->SetStyle(TFontStyles::FromBits(b)); });
  TClassBuilder<TBrush>("TBrush", "TGraphicsObject")
      .Color(
          "Color", [](TBrush* o) { return o->Color(); }, [](TBrush* o, int32_t v) { o->SetColor(v); })
      .Enum(
          "Style", "TBrushStyle",
          {"bsSolid", "bsClear", "bsHorizontal", "bsVertical", "bsFDiagonal", "bsBDiagonal", "bsCross",
           "bsDiagCross"},
          [](TBrush* o) { return o->Style(); },
          [](TBrush* o, int v) { o->SetStyle(static_cast<TBrushStyle>(v)); });
  // The names of Style and Mode are positional: "psClear" is 5 and "pmCopy" is 4.
  TClassBuilder<TPen>("TPen", "TGraphicsObject")
      .Color(
          "Color", [](TPen* o) { return o->Color(); }, [](TPen* o, int32_t v) { o->SetColor(v); })
      .Int(
          "Width", [](TPen* o) { return o->Width(); }, [](TPen* o, int v) { o->SetWidth(v); })
      .Enum(
          "Style", "TPenStyle",
          {"psSolid", "psDash", "psDot", "psDashDot", "psDashDotDot", "psClear", "psInsideFrame"},
          [](TPen* o) { return o->Style(); }, [](TPen* o, int v) { o->SetStyle(static_cast<TPenStyle>(v)); })
      .Enum(
          "Mode", "TPenMode",
          {"pmBlack", "pmWhite", "pmNop", "pmNot", "pmCopy", "pmNotCopy", "pmMergePenNot", "pmMaskPenNot",
           "pmMergeNotPen", "pmMaskNotPen", "pmMerge", "pmNotMerge", "pmMask", "pmNotMask", "pmXor",
           "pmNotXor"},
          [](TPen* o) { return o->Mode(); }, [](TPen* o, int v) { o->SetMode(static_cast<TPenMode>(v)); });
  // Has no factory, as its objects are reached through their control, for example with
  // "Constraints.MinWidth".
  TClassBuilder<TSizeConstraints>("TSizeConstraints", "TPersistent")
      .Int(
          "MinWidth", [](TSizeConstraints* o) { return o->MinWidth(); },
          [](TSizeConstraints* o, int v) { o->SetMinWidth(v); })
      .Int(
          "MaxWidth", [](TSizeConstraints* o) { return o->MaxWidth(); },
          [](TSizeConstraints* o, int v) { o->SetMaxWidth(v); })
      .Int(
          "MinHeight", [](TSizeConstraints* o) { return o->MinHeight(); },
          [](TSizeConstraints* o, int v) { o->SetMinHeight(v); })
      .Int(
          "MaxHeight", [](TSizeConstraints* o) { return o->MaxHeight(); },
          [](TSizeConstraints* o, int v) { o->SetMaxHeight(v); });
  // What is declared here is available on visual controls of every branch below. Caption and Text
  // are missing on purpose of the lookup: each branch that has one declares it itself, so asking a
  // plain TWinControl for "Caption" raises. Cursor has its own builder because it accepts names as
  // well as numbers.
  TClassBuilder<TControl>("TControl", "TComponent")
      .Int(
          "Left", [](TControl* o) { return o->Left(); }, [](TControl* o, int v) { o->SetLeft(v); })
      .Int(
          "Top", [](TControl* o) { return o->Top(); }, [](TControl* o, int v) { o->SetTop(v); })
      .Int(
          "Width", [](TControl* o) { return o->Width(); }, [](TControl* o, int v) { o->SetWidth(v); })
      .Int(
          "Height", [](TControl* o) { return o->Height(); }, [](TControl* o, int v) { o->SetHeight(v); })
      .Bool(
          "Visible", [](TControl* o) { return o->Visible(); }, [](TControl* o, bool v) { o->SetVisible(v); })
      .Bool(
          "Enabled", [](TControl* o) { return o->Enabled(); }, [](TControl* o, bool v) { o->SetEnabled(v); })
      .Color(
          "Color", [](TControl* o) { return o->Color(); }, [](TControl* o, int32_t v) { o->SetColor(v); })
      .Object("Font", "TFont", [](TControl* o) -> TObject* { return o->Font(); })
      .Object("Constraints", "TSizeConstraints", [](TControl* o) -> TObject* { return o->Constraints(); })
      .Bool(
          "ParentColor", [](TControl* o) { return o->ParentColor(); },
          [](TControl* o, bool v) { o->SetParentColor(v); })
      .Bool(
          "ParentFont", [](TControl* o) { return o->ParentFont(); },
          [](TControl* o, bool v) { o->SetParentFont(v); })
      .Bool(
          "ParentShowHint", [](TControl* o) { return o->ParentShowHint(); },
          [](TControl* o, bool v) { o->SetParentShowHint(v); })
      .Str(
          "Hint", [](TControl* o) { return o->Hint(); },
          [](TControl* o, const AnsiString& v) { o->SetHint(v); })
      .Bool(
          "ShowHint", [](TControl* o) { return o->ShowHint(); },
          [](TControl* o, bool v) { o->SetShowHint(v); })
      .Enum(
          "Align", "TAlign", kAlign, [](TControl* o) { return o->Align(); },
          [](TControl* o, int v) { o->SetAlign(static_cast<TAlign>(v)); })
      .Set(
          "Anchors", "TAnchors", {"akLeft", "akTop", "akRight", "akBottom"},
          [](TControl* o) { return o->Anchors().Bits(); },
          [](TControl* o, uint64_t b) { o->SetAnchors(TAnchors::FromBits(b)); })
      .Object("PopupMenu", "TPopupMenu", [](TControl* o) -> TObject* { return o->PopupMenu(); })
      .Enum(
          "DragMode", "TDragMode", {"dmManual", "dmAutomatic"}, [](TControl* o) { return o->DragMode(); },
          [](TControl* o, int v) { o->SetDragMode(static_cast<TDragMode>(v)); })
      .Int(
          "DragCursor", [](TControl* o) { return o->DragCursor(); },
          [](TControl* o, int v) { o->SetDragCursor(static_cast<TCursor>(v)); }, "TCursor")
      .Prop(CursorProp());
  TClassBuilder<TWinControl>("TWinControl", "TControl")
      .Bool(
          "TabStop", [](TWinControl* o) { return o->TabStop(); },
          [](TWinControl* o, bool v) { o->SetTabStop(v); })
      .Int(
          "TabOrder", [](TWinControl* o) { return o->TabOrder(); },
          [](TWinControl* o, int v) { o->SetTabOrder(v); }, "TTabOrder");
  // Registered without Creatable(), like the other intermediate classes: it links the ancestry, so
  // that InheritsFrom and the property climb work for its descendants.
  TClassBuilder<TGraphicControl>("TGraphicControl", "TControl");
  TClassBuilder<TCustomControl>("TCustomControl", "TWinControl");
  // kAlignment puts taCenter last, so 1 is right and 2 is centred. Both bevels share one name list
  // because they have the same type.
  TClassBuilder<TCustomPanel>("TCustomPanel", "TCustomControl")
      .Str(
          "Caption", [](TCustomPanel* o) { return o->Caption(); },
          [](TCustomPanel* o, const AnsiString& v) { o->SetCaption(v); })
      .Enum(
          "Alignment", "TAlignment", kAlignment, [](TCustomPanel* o) { return o->Alignment(); },
          [](TCustomPanel* o, int v) { o->SetAlignment(static_cast<TAlignment>(v)); })
      .Enum(
          "BevelInner", "TPanelBevel", kBevel, [](TCustomPanel* o) { return o->BevelInner(); },
          [](TCustomPanel* o, int v) { o->SetBevelInner(static_cast<TPanelBevel>(v)); })
      .Enum(
          "BevelOuter", "TPanelBevel", kBevel, [](TCustomPanel* o) { return o->BevelOuter(); },
          [](TCustomPanel* o, int v) { o->SetBevelOuter(static_cast<TPanelBevel>(v)); })
      .Int(
          "BevelWidth", [](TCustomPanel* o) { return o->BevelWidth(); },
          [](TCustomPanel* o, int v) { o->SetBevelWidth(v); })
      .Int(
          "BorderWidth", [](TCustomPanel* o) { return o->BorderWidth(); },
          [](TCustomPanel* o, int v) { o->SetBorderWidth(v); });
  TClassBuilder<TPanel>("TPanel", "TCustomPanel").Creatable();
  TClassBuilder<TCustomLabel>("TCustomLabel", "TGraphicControl")
      .Str(
          "Caption", [](TCustomLabel* o) { return o->Caption(); },
          [](TCustomLabel* o, const AnsiString& v) { o->SetCaption(v); })
      .Bool(
          "AutoSize", [](TCustomLabel* o) { return o->AutoSize(); },
          [](TCustomLabel* o, bool v) { o->SetAutoSize(v); })
      .Enum(
          "Alignment", "TAlignment", kAlignment, [](TCustomLabel* o) { return o->Alignment(); },
          [](TCustomLabel* o, int v) { o->SetAlignment(static_cast<TAlignment>(v)); })
      .Enum(
          "Layout", "TTextLayout", {"tlTop", "tlCenter", "tlBottom"},
          [](TCustomLabel* o) { return o->Layout(); },
          [](TCustomLabel* o, int v) { o->SetLayout(static_cast<TTextLayout>(v)); })
      .Bool(
          "WordWrap", [](TCustomLabel* o) { return o->WordWrap(); },
          [](TCustomLabel* o, bool v) { o->SetWordWrap(v); })
      .Bool(
          "Transparent", [](TCustomLabel* o) { return o->Transparent(); },
          [](TCustomLabel* o, bool v) { o->SetTransparent(v); })
      .Bool(
          "ShowAccelChar", [](TCustomLabel* o) { return o->ShowAccelChar(); },
          [](TCustomLabel* o, bool v) { o->SetShowAccelChar(v); });
  // FocusControl is registered with a setter next to its getter, so the label can be pointed at
  // another control; Object entries such as Font are given a getter only.
  TClassBuilder<TLabel>("TLabel", "TCustomLabel")
      .Creatable()
      .Reference<TWinControl>(
          "FocusControl", "TWinControl", [](TLabel* o) { return o->FocusControl(); },
          [](TLabel* o, TWinControl* v) { o->SetFocusControl(v); });
  TClassBuilder<TButtonControl>("TButtonControl", "TWinControl");
  TClassBuilder<TButton>("TButton", "TButtonControl")
      .Creatable()
      .Str(
          "Caption", [](TButton* o) { return o->Caption(); },
          [](TButton* o, const AnsiString& v) { o->SetCaption(v); })
      .Bool(
          "Default", [](TButton* o) { return o->Default(); }, [](TButton* o, bool v) { o->SetDefault(v); })
      .Bool(
          "Cancel", [](TButton* o) { return o->Cancel(); }, [](TButton* o, bool v) { o->SetCancel(v); })
      .Int(
          "ModalResult", [](TButton* o) { return o->ModalResult(); },
          [](TButton* o, int v) { o->SetModalResult(v); }, "TModalResult");
  // Alignment offers just two of the three TAlignment values, so it is mapped by hand instead of
  // cast: 0 is left, and any other value is written as right.
  TClassBuilder<TCustomCheckBox>("TCustomCheckBox", "TButtonControl")
      .Str(
          "Caption", [](TCustomCheckBox* o) { return o->Caption(); },
          [](TCustomCheckBox* o, const AnsiString& v) { o->SetCaption(v); })
      .Bool(
          "Checked", [](TCustomCheckBox* o) { return o->Checked(); },
          [](TCustomCheckBox* o, bool v) { o->SetChecked(v); })
      .Enum(
          "State", "TCheckBoxState", {"cbUnchecked", "cbChecked", "cbGrayed"},
          [](TCustomCheckBox* o) { return o->State(); },
          [](TCustomCheckBox* o, int v) { o->SetState(static_cast<TCheckBoxState>(v)); })
      .Bool(
          "AllowGrayed", [](TCustomCheckBox* o) { return o->AllowGrayed(); },
          [](TCustomCheckBox* o, bool v) { o->SetAllowGrayed(v); })
      .Enum(
          "Alignment", "TLeftRight", {"taLeftJustify", "taRightJustify"},
          [](TCustomCheckBox* o) { return o->Alignment() == taLeftJustify ? 0 : 1; },
          [](TCustomCheckBox* o, int v) { o->SetAlignment(v == 0 ? taLeftJustify : taRightJustify); });
  TClassBuilder<TCheckBox>("TCheckBox", "TCustomCheckBox").Creatable();
  // BorderStyle uses two names out of a longer enum that forms use in full. The getter therefore
  // compares with bsNone, and any other style reads as 1, "bsSingle".
  TClassBuilder<TCustomEdit>("TCustomEdit", "TWinControl")
      .Str(
          "Text", [](TCustomEdit* o) { return o->GetText(); },
          [](TCustomEdit* o, const AnsiString& v) { o->SetText(v); })
      .Int(
          "MaxLength", [](TCustomEdit* o) { return o->MaxLength(); },
          [](TCustomEdit* o, int v) { o->SetMaxLength(v); })
      .Bool(
          "ReadOnly", [](TCustomEdit* o) { return o->ReadOnly(); },
          [](TCustomEdit* o, bool v) { o->SetReadOnly(v); })
      .Bool(
          "AutoSelect", [](TCustomEdit* o) { return o->AutoSelect(); },
          [](TCustomEdit* o, bool v) { o->SetAutoSelect(v); })
      .Bool(
          "AutoSize", [](TCustomEdit* o) { return o->AutoSize(); },
          [](TCustomEdit* o, bool v) { o->SetAutoSize(v); })
      .Bool(
          "HideSelection", [](TCustomEdit* o) { return o->HideSelection(); },
          [](TCustomEdit* o, bool v) { o->SetHideSelection(v); })
      .Enum(
          "CharCase", "TEditCharCase", {"ecNormal", "ecUpperCase", "ecLowerCase"},
          [](TCustomEdit* o) { return o->CharCase(); },
          [](TCustomEdit* o, int v) { o->SetCharCase(static_cast<TEditCharCase>(v)); })
      .Enum(
          "BorderStyle", "TBorderStyle", {"bsNone", "bsSingle"},
          [](TCustomEdit* o) { return o->BorderStyle() == bsNone ? 0 : 1; },
          [](TCustomEdit* o, int v) { o->SetBorderStyle(v == 0 ? bsNone : bsSingle); });
  TClassBuilder<TEdit>("TEdit", "TCustomEdit").Creatable();
  // The option names must stay in bit order: "goEditing" is at position 10 and so stands for bit
  // 1024. BorderStyle is limited to two values in the same way as for edits.
  TClassBuilder<TCustomGrid>("TCustomGrid", "TCustomControl")
      .Int(
          "ColCount", [](TCustomGrid* o) { return o->ColCount(); },
          [](TCustomGrid* o, int v) { o->SetColCount(v); })
      .Int(
          "RowCount", [](TCustomGrid* o) { return o->RowCount(); },
          [](TCustomGrid* o, int v) { o->SetRowCount(v); })
      .Int(
          "FixedCols", [](TCustomGrid* o) { return o->FixedCols(); },
          [](TCustomGrid* o, int v) { o->SetFixedCols(v); })
      .Int(
          "FixedRows", [](TCustomGrid* o) { return o->FixedRows(); },
          [](TCustomGrid* o, int v) { o->SetFixedRows(v); })
      .Int(
          "DefaultColWidth", [](TCustomGrid* o) { return o->DefaultColWidth(); },
          [](TCustomGrid* o, int v) { o->SetDefaultColWidth(v); })
      .Int(
          "DefaultRowHeight", [](TCustomGrid* o) { return o->DefaultRowHeight(); },
          [](TCustomGrid* o, int v) { o->SetDefaultRowHeight(v); })
      .Int(
          "GridLineWidth", [](TCustomGrid* o) { return o->GridLineWidth(); },
          [](TCustomGrid* o, int v) { o->SetGridLineWidth(v); })
      .Set(
          "Options", "TGridOptions",
          {"goFixedVertLine", "goFixedHorzLine", "goVertLine", "goHorzLine", "goRangeSelect",
           "goDrawFocusSelected", "goRowSizing", "goColSizing", "goRowMoving", "goColMoving", "goEditing",
           "goTabs", "goRowSelect", "goAlwaysShowEditor", "goThumbTracking"},
          [](TCustomGrid* o) { return o->Options().Bits(); },
          [](TCustomGrid* o, uint64_t b) { o->SetOptions(TGridOptions::FromBits(b)); })
      .Enum(
          "ScrollBars", "TScrollStyle", {"ssNone", "ssHorizontal", "ssVertical", "ssBoth"},
          [](TCustomGrid* o) { return o->ScrollBars(); },
          [](TCustomGrid* o, int v) { o->SetScrollBars(static_cast<TScrollStyle>(v)); })
      .Enum(
          "BorderStyle", "TBorderStyle", {"bsNone", "bsSingle"},
          [](TCustomGrid* o) { return o->BorderStyle() == bsNone ? 0 : 1; },
          [](TCustomGrid* o, int v) { o->SetBorderStyle(v == 0 ? bsNone : bsSingle); });
  TClassBuilder<TDrawGrid>("TDrawGrid", "TCustomGrid").Creatable();
  TClassBuilder<TStringGrid>("TStringGrid", "TDrawGrid").Creatable();
  // Not creatable by name, but its entry lets such an editor answer to the properties of
  // TCustomEdit.
  TClassBuilder<TInplaceEdit>("TInplaceEdit", "TCustomEdit");
  TClassBuilder<THintWindow>("THintWindow", "TCustomControl").Creatable();
  // TabIndex here only passes the number on to the tab control; TPageControl declares its own
  // entry, which is found first for page controls.
  TClassBuilder<TCustomTabControl>("TCustomTabControl", "TWinControl")
      .Int(
          "TabIndex", [](TCustomTabControl* o) { return o->TabIndex(); },
          [](TCustomTabControl* o, int v) { o->SetTabIndex(v); })
      .Bool(
          "MultiLine", [](TCustomTabControl* o) { return o->MultiLine(); },
          [](TCustomTabControl* o, bool v) { o->SetMultiLine(v); })
      .Bool(
          "HotTrack", [](TCustomTabControl* o) { return o->HotTrack(); },
          [](TCustomTabControl* o, bool v) { o->SetHotTrack(v); })
      .Enum(
          "TabPosition", "TTabPosition", {"tpTop", "tpBottom", "tpLeft", "tpRight"},
          [](TCustomTabControl* o) { return o->TabPosition(); },
          [](TCustomTabControl* o, int v) { o->SetTabPosition(static_cast<TTabPosition>(v)); })
      .Enum(
          "Style", "TTabStyle", {"tsTabs", "tsButtons", "tsFlatButtons"},
          [](TCustomTabControl* o) { return o->Style(); },
          [](TCustomTabControl* o, int v) { o->SetStyle(static_cast<TTabStyle>(v)); });
  TClassBuilder<TPageControl>("TPageControl", "TCustomTabControl")
      .Creatable()
      // On a page control the tab and the page go together: a tab index selects its page.
      .Int(
          "TabIndex", [](TPageControl* o) { return o->TabIndex(); },
          [](TPageControl* o, int v) {
            // The value is matched with each page's TabIndex() and is not used as a position in
            // Pages. A number that matches no page leaves the active page as it was.
            for (int i = 0; i < o->PageCount(); ++i)
              if (o->Pages(i)->TabIndex() == v) o->SetActivePage(o->Pages(i));
            // Comes after the loop so that -1 ends with no active page, even if some page itself
            // reports -1 as its tab index.
            if (v == -1) o->SetActivePage(nullptr);
          })
      .Int(
          "ActivePageIndex", [](TPageControl* o) { return o->ActivePageIndex(); },
          [](TPageControl* o, int v) { o->SetActivePageIndex(v); })
      .Object("ActivePage", "TTabSheet", [](TPageControl* o) -> TObject* { return o->ActivePage(); });
  // PageControl leads back to the owner of the page, so a path such as
  // "PageControl.ActivePageIndex" works from a sheet.
  TClassBuilder<TTabSheet>("TTabSheet", "TWinControl")
      .Creatable()
      .Str(
          "Caption", [](TTabSheet* o) { return o->Caption(); },
          [](TTabSheet* o, const AnsiString& v) { o->SetCaption(v); })
      .Bool(
          "TabVisible", [](TTabSheet* o) { return o->TabVisible(); },
          [](TTabSheet* o, bool v) { o->SetTabVisible(v); })
      .Int(
          "PageIndex", [](TTabSheet* o) { return o->PageIndex(); },
          [](TTabSheet* o, int v) { o->SetPageIndex(v); })
      .Int(
          "ImageIndex", [](TTabSheet* o) { return o->ImageIndex(); },
          [](TTabSheet* o, int v) { o->SetImageIndex(v); }, "TImageIndex")
      .Object("PageControl", "TPageControl", [](TTabSheet* o) -> TObject* { return o->PageControl(); });
  // BorderStyle covers the full list of six here, so the number is cast directly. ActiveControl is
  // a settable reference, like FocusControl on a label.
  TClassBuilder<TCustomForm>("TCustomForm", "TWinControl")
      .Str(
          "Caption", [](TCustomForm* o) { return o->Caption(); },
          [](TCustomForm* o, const AnsiString& v) { o->SetCaption(v); })
      .Enum(
          "BorderStyle", "TFormBorderStyle",
          {"bsNone", "bsSingle", "bsSizeable", "bsDialog", "bsToolWindow", "bsSizeToolWin"},
          [](TCustomForm* o) { return o->BorderStyle(); },
          [](TCustomForm* o, int v) { o->SetBorderStyle(static_cast<TFormBorderStyle>(v)); })
      .Enum(
          "Position", "TPosition",
          {"poDesigned", "poDefault", "poDefaultPosOnly", "poDefaultSizeOnly", "poScreenCenter",
           "poDesktopCenter", "poMainFormCenter", "poOwnerFormCenter"},
          [](TCustomForm* o) { return o->Position(); },
          [](TCustomForm* o, int v) { o->SetPosition(static_cast<TPosition>(v)); })
      .Enum(
          "FormStyle", "TFormStyle", {"fsNormal", "fsMDIChild", "fsMDIForm", "fsStayOnTop"},
          [](TCustomForm* o) { return o->FormStyle(); },
          [](TCustomForm* o, int v) { o->SetFormStyle(static_cast<TFormStyle>(v)); })
      .Enum(
          "WindowState", "TWindowState", {"wsNormal", "wsMinimized", "wsMaximized"},
          [](TCustomForm* o) { return o->WindowState(); },
          [](TCustomForm* o, int v) { o->SetWindowState(static_cast<TWindowState>(v)); })
      .Bool(
          "KeyPreview", [](TCustomForm* o) { return o->KeyPreview(); },
          [](TCustomForm* o, bool v) { o->SetKeyPreview(v); })
      .Reference<TWinControl>(
          "ActiveControl", "TWinControl", [](TCustomForm* o) { return o->ActiveControl(); },
          [](TCustomForm* o, TWinControl* v) { o->SetActiveControl(v); })
      .Int(
          "ClientWidth", [](TCustomForm* o) { return o->ClientWidth(); },
          [](TCustomForm* o, int v) { o->SetClientWidth(v); })
      .Int(
          "ClientHeight", [](TCustomForm* o) { return o->ClientHeight(); },
          [](TCustomForm* o, int v) { o->SetClientHeight(v); })
      .Int(
          "HelpContext", [](TCustomForm* o) { return o->HelpContext(); },
          [](TCustomForm* o, int v) { o->SetHelpContext(v); }, "THelpContext");
  { TClassBuilder<TForm> form("TForm", "TCustomForm"); }
  // Forms made by name are whole: OnCreate has run.
  if (const TClassInfo* f = GetClass("TForm")) {
    // A copy is needed because the entry is const and because RegisterClassInfo moves its argument
    // into the very entry f points to.
    TClassInfo copy = *f;
    // Only the factory changes; the properties and the parent come along with the copy. NewForm
    // replaces plain construction so that CreateComponent("TForm", owner) returns a finished form.
    copy.Factory = [](TComponent* owner) -> TComponent* { return NewForm<TForm>(owner); };
    // The name is already registered, so this replaces the first TForm entry in place and adds no
    // second one.
    RegisterClassInfo(std::move(copy));
  }
  // Descends from TComponent and not from TControl, so Enabled and Visible have to be declared
  // again here.
  TClassBuilder<TMenuItem>("TMenuItem", "TComponent")
      .Creatable()
      .Str(
          "Caption", [](TMenuItem* o) { return o->Caption(); },
          [](TMenuItem* o, const AnsiString& v) { o->SetCaption(v); })
      .Bool(
          "Enabled", [](TMenuItem* o) { return o->Enabled(); },
          [](TMenuItem* o, bool v) { o->SetEnabled(v); })
      .Bool(
          "Visible", [](TMenuItem* o) { return o->Visible(); },
          [](TMenuItem* o, bool v) { o->SetVisible(v); })
      .Bool(
          "Checked", [](TMenuItem* o) { return o->Checked(); },
          [](TMenuItem* o, bool v) { o->SetChecked(v); });
  // Items exposes the root item, so "Items.Caption" resolves on to TMenuItem. The menu base itself
  // gets no factory; TPopupMenu does.
  TClassBuilder<TMenu>("TMenu", "TComponent").Object("Items", "TMenuItem", [](TMenu* o) -> TObject* {
    return o->Items();
  });
  TClassBuilder<TPopupMenu>("TPopupMenu", "TMenu").Creatable();
  // A negative interval is raised to 0 before the cast; without that, -5 would become 4294967291
  // as a Cardinal.
  TClassBuilder<TTimer>("TTimer", "TComponent")
      .Creatable()
      .Bool(
          "Enabled", [](TTimer* o) { return o->Enabled(); }, [](TTimer* o, bool v) { o->SetEnabled(v); })
      .Int(
          "Interval", [](TTimer* o) { return static_cast<int32_t>(o->Interval()); },
          [](TTimer* o, int v) { o->SetInterval(static_cast<Cardinal>(std::max(0, v))); }, "Cardinal");
  // The picture classes register themselves from their own module. A name already used above would
  // replace that entry.
  pictures::RegisterClasses();
}

// The caches go first because they point into the registry. Pointers to class, property or method
// entries are dead afterwards, and lookups find nothing until classes are registered again, which
// Initialize can do.
void Finalize() {
  ForgetLookups();
  Registry().clear();
}

}  // namespace typinfo
