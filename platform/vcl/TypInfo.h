// Published properties by name and the class registry: one registry for the whole
// program. Each class registers its name, its parent's name, a factory when it can be
// made by name, and its published properties with a getter and setter over Variant.
// Later layers register their own classes from their units' Initialize.
#pragma once

#include <functional>
#include <initializer_list>
#include <type_traits>
#include <vector>

#include "platform/rtl/Classes.h"
#include "platform/rtl/Variants.h"

enum TTypeKind {
  tkUnknown,
  tkInteger,
  tkChar,
  tkEnumeration,
  tkFloat,
  tkString,
  tkSet,
  tkClass,
  tkMethod,
  tkWChar,
  tkLString,
  tkWString,
  tkVariant,
  tkArray,
  tkRecord,
  tkInterface,
  tkInt64,
  tkDynArray
};

GLAS_DECLARE_EXCEPTION(EPropertyError, Exception);
GLAS_DECLARE_EXCEPTION(EClassNotFound, EFilerError);

struct TPropInfo {
  AnsiString Name;
  TTypeKind Kind = tkUnknown;
  AnsiString TypeName;                                   // "Integer", "TColor", "Boolean", "TAlign" ...
  std::vector<AnsiString> EnumNames;                     // enumerations and sets: the member names
  std::function<Variant(TObject*)> Get;                  // empty: write-only
  std::function<void(TObject*, const Variant&)> Set;     // empty: read-only
  std::function<TObject*(TObject*)> ObjectGetter;        // tkClass
  std::function<void(TObject*, TObject*)> ObjectSetter;  // tkClass references; empty: read-only
  // Streaming: the stored rule decides when there is one; else a value equal to Default
  // (when given) is left out.
  std::function<bool(TObject*)> Stored;
  Variant Default;  // empty: no default
};

using TComponentFactory = std::function<TComponent*(TComponent* Owner)>;

// A published method: called on Self with one object argument (the sender of an event
// handler, the object a method works on).
struct TMethodInfo {
  AnsiString Name;
  std::function<void(TObject* Self, TObject* Arg)> Call;
};

struct TClassInfo {
  AnsiString Name;
  AnsiString ParentName;
  std::function<bool(const TObject*)> Is;  // the object is of this class or a descendant
  // The class chain without an object: Raise throws a null pointer of the class, and
  // Catches tells whether a handler for this class takes what a thrower throws (a
  // descendant's pointer, or its own).
  std::function<void()> Raise;
  std::function<bool(const std::function<void()>&)> Catches;
  TComponentFactory Factory;  // empty: not made by name
  std::vector<TPropInfo> Props;
  std::vector<TMethodInfo> Methods;
};

// Registering a name again replaces the earlier entry.
void RegisterClassInfo(TClassInfo Info);
void UnRegisterClass(const AnsiString& ClassName);
// nullptr when the name is not registered; FindClass raises EClassNotFound.
const TClassInfo* GetClass(const AnsiString& ClassName);
const TClassInfo* FindClass(const AnsiString& ClassName);
// The most derived registered class that the object belongs to.
const TClassInfo* ClassInfoOf(const TObject* Instance);
// The registered parent of a class: the one named as its parent, or, when that name is not
// registered, the nearest registered ancestor of the real class chain.
const TClassInfo* RegisteredParent(const TClassInfo* Class);
// Registered ancestry, from the class itself up to TObject.
std::vector<AnsiString> ClassAncestry(const AnsiString& ClassName);
bool InheritsFrom(const TObject* Instance, const AnsiString& ClassName);
// Makes a component of the registered class; EClassNotFound when unknown or not creatable.
TComponent* CreateComponent(const AnsiString& ClassName, TComponent* Owner);
// Makes a component of the registered class only when the class is a T (by its real class
// chain, asked before anything of the class runs), whole (a form's OnCreate has run);
// nullptr when the name is unknown, the class cannot be made by name or is no T.
template <typename T>
T* CreateComponentAs(const AnsiString& ClassName, TComponent* Owner) {
  const TClassInfo* info = GetClass(ClassName);
  if (!info || !info->Factory || !info->Raise) return nullptr;
  bool fits = false;
  try {
    info->Raise();
  } catch (const T*) {
    fits = true;
  } catch (...) {
  }
  if (!fits) return nullptr;
  TComponent* made = CreateComponent(ClassName, Owner);
  T* typed = dynamic_cast<T*>(made);
  if (typed) {
    made->AfterConstruction();
    return typed;
  }
  delete made;
  return nullptr;
}

// The published method Name of the class or its registered ancestors (the nearest wins),
// found without regard to case; nullptr when there is none.
const TMethodInfo* FindMethod(const TClassInfo* Class, const AnsiString& Name);
// The same for the most derived registered class of Instance.
const TMethodInfo* MethodAddress(const TObject* Instance, const AnsiString& Name);

// Property access; names are case-insensitive, "Font.Color" walks sub-objects.
const TPropInfo* GetPropInfo(const TObject* Instance, const AnsiString& PropName);
bool IsPublishedProp(const TObject* Instance, const AnsiString& PropName);
std::vector<const TPropInfo*> GetPropList(const TObject* Instance);
// Enumerations read as their ordinal, sets as "[a,b]"; EPropertyError for unknown names
// and for write-only properties.
Variant GetPropValue(TObject* Instance, const AnsiString& PropName);
// Whether streaming writes the property: its stored rule, else a value other than its
// default; never a write-only one, nor a read-only one that is not an object.
bool IsStoredProp(TObject* Instance, const AnsiString& PropName);
// Enumerations take an ordinal or a member name, colours a number or "clRed".
void SetPropValue(TObject* Instance, const AnsiString& PropName, const Variant& Value);
TObject* GetObjectProp(TObject* Instance, const AnsiString& PropName);
// A reference to another object (FocusControl, ActiveControl); EPropertyError for a
// sub-object or an object of the wrong class.
void SetObjectProp(TObject* Instance, const AnsiString& PropName, TObject* Value);
AnsiString GetEnumProp(TObject* Instance, const AnsiString& PropName);
void SetEnumProp(TObject* Instance, const AnsiString& PropName, const AnsiString& Value);

// Builds one class's entry; registers it when it goes out of scope.
template <typename T>
class TClassBuilder {
 public:
  TClassBuilder(const char* name, const char* parent) {
    info_.Name = name;
    info_.ParentName = parent;
    info_.Is = [](const TObject* o) { return dynamic_cast<const T*>(o) != nullptr; };
    info_.Raise = [] { throw static_cast<const T*>(nullptr); };
    info_.Catches = [](const std::function<void()>& raise) {
      try {
        raise();
      } catch (const T*) {
        return true;
      } catch (...) {
      }
      return false;
    };
  }
  ~TClassBuilder() { RegisterClassInfo(std::move(info_)); }
  TClassBuilder& Creatable() {
    if constexpr (std::is_constructible_v<T, TComponent*>)
      info_.Factory = [](TComponent* owner) -> TComponent* { return new T(owner); };
    return *this;
  }
  template <typename G, typename S>
  TClassBuilder& Int(const char* name, G get, S set, const char* typeName = "Integer") {
    return Add(
        name, tkInteger, typeName, {},
        [get](TObject* o) { return Variant(static_cast<int32_t>(get(static_cast<T*>(o)))); },
        [set](TObject* o, const Variant& v) { set(static_cast<T*>(o), v.AsInteger()); });
  }
  // Pointer-sized and 64-bit integers (Tag) keep every bit.
  template <typename G, typename S>
  TClassBuilder& Int64(const char* name, G get, S set, const char* typeName = "Int64") {
    return Add(
        name, tkInt64, typeName, {},
        [get](TObject* o) { return Variant(static_cast<int64_t>(get(static_cast<T*>(o)))); },
        [set](TObject* o, const Variant& v) { set(static_cast<T*>(o), v.AsInt64()); });
  }
  // Floating-point properties (Double, Extended, TDateTime): a Variant carries a double; a
  // text converts with the current DecimalSeparator.
  template <typename G, typename S>
  TClassBuilder& Float(const char* name, G get, S set, const char* typeName = "Double") {
    return Add(
        name, tkFloat, typeName, {},
        [get](TObject* o) { return Variant(static_cast<double>(get(static_cast<T*>(o)))); },
        [set](TObject* o, const Variant& v) { set(static_cast<T*>(o), v.AsDouble()); });
  }
  template <typename G, typename S>
  TClassBuilder& Color(const char* name, G get, S set);
  template <typename G, typename S>
  TClassBuilder& Bool(const char* name, G get, S set) {
    return Add(
        name, tkEnumeration, "Boolean", {"False", "True"},
        [get](TObject* o) { return Variant(static_cast<bool>(get(static_cast<T*>(o)))); },
        [set](TObject* o, const Variant& v) { set(static_cast<T*>(o), ToBool(v)); });
  }
  template <typename G, typename S>
  TClassBuilder& Str(const char* name, G get, S set) {
    return Add(
        name, tkLString, "String", {},
        [get](TObject* o) { return Variant(AnsiString(get(static_cast<T*>(o)))); },
        [set](TObject* o, const Variant& v) { set(static_cast<T*>(o), v.AsString()); });
  }
  // A text that can only be written (a command such as a layout request); never stored.
  template <typename S>
  TClassBuilder& WriteOnlyStr(const char* name, S set) {
    return Add(name, tkLString, "String", {}, nullptr,
               [set](TObject* o, const Variant& v) { set(static_cast<T*>(o), v.AsString()); });
  }
  template <typename G, typename S>
  TClassBuilder& Enum(const char* name, const char* typeName, std::vector<AnsiString> names, G get, S set) {
    std::vector<AnsiString> copy = names;
    return Add(
        name, tkEnumeration, typeName, std::move(names),
        [get](TObject* o) { return Variant(static_cast<int32_t>(get(static_cast<T*>(o)))); },
        [set, copy](TObject* o, const Variant& v) { set(static_cast<T*>(o), ToOrdinal(v, copy)); });
  }
  template <typename G, typename S>
  TClassBuilder& Set(const char* name, const char* typeName, std::vector<AnsiString> names, G get, S set) {
    std::vector<AnsiString> copy = names;
    return Add(
        name, tkSet, typeName, std::move(names),
        [get, copy](TObject* o) { return Variant(SetToText(get(static_cast<T*>(o)), copy)); },
        [set, copy](TObject* o, const Variant& v) { set(static_cast<T*>(o), TextToSet(v, copy)); });
  }
  template <typename G>
  TClassBuilder& Object(const char* name, const char* typeName, G get) {
    TPropInfo p;
    p.Name = name;
    p.Kind = tkClass;
    p.TypeName = typeName;
    p.ObjectGetter = [get](TObject* o) -> TObject* { return get(static_cast<T*>(o)); };
    p.Get = [get](TObject* o) {
      return Variant(static_cast<int64_t>(reinterpret_cast<intptr_t>(get(static_cast<T*>(o)))));
    };
    info_.Props.push_back(std::move(p));
    return *this;
  }

  // The default and the stored rule of the property added last.
  TClassBuilder& Default(Variant v) {
    info_.Props.back().Default = std::move(v);
    return *this;
  }
  template <typename F>
  TClassBuilder& StoredIf(F stored) {
    info_.Props.back().Stored = [stored](TObject* o) {
      return static_cast<bool>(stored(static_cast<T*>(o)));
    };
    return *this;
  }

  // A reference to an object of class V that the property does not own; written by
  // SetObjectProp, or by SetPropValue with the pointer as GetPropValue reads it.
  template <typename V, typename G, typename S>
  TClassBuilder& Reference(const char* name, const char* typeName, G get, S set) {
    Object(name, typeName, get);
    TPropInfo& p = info_.Props.back();
    p.ObjectSetter = [set, name](TObject* o, TObject* v) {
      V* typed = dynamic_cast<V*>(v);
      if (v && !typed) throw EPropertyError(AnsiString("Falsche Objektklasse für Eigenschaft ") + name);
      set(static_cast<T*>(o), typed);
    };
    p.Set = [setter = p.ObjectSetter](TObject* o, const Variant& v) {
      setter(o, reinterpret_cast<TObject*>(static_cast<intptr_t>(v.AsInt64())));
    };
    return *this;
  }

  // A published method with one object argument: Call(T* self, TObject* arg).
  template <typename F>
  TClassBuilder& Method(const char* name, F call) {
    info_.Methods.push_back({name, [call](TObject* o, TObject* arg) { call(static_cast<T*>(o), arg); }});
    return *this;
  }

  // A property described by hand (conversions of its own).
  TClassBuilder& Prop(TPropInfo p) {
    info_.Props.push_back(std::move(p));
    return *this;
  }

  // Shared conversions (also used by the colour property).
  static bool ToBool(const Variant& v);
  static int ToOrdinal(const Variant& v, const std::vector<AnsiString>& names);
  static AnsiString SetToText(uint64_t bits, const std::vector<AnsiString>& names);
  static uint64_t TextToSet(const Variant& v, const std::vector<AnsiString>& names);

 private:
  TClassBuilder& Add(const char* name, TTypeKind kind, const char* typeName, std::vector<AnsiString> names,
                     std::function<Variant(TObject*)> get,
                     std::function<void(TObject*, const Variant&)> set) {
    TPropInfo p;
    p.Name = name;
    p.Kind = kind;
    p.TypeName = typeName;
    p.EnumNames = std::move(names);
    p.Get = std::move(get);
    p.Set = std::move(set);
    info_.Props.push_back(std::move(p));
    return *this;
  }
  TClassInfo info_;
};

namespace typinfo {
bool VariantToBool(const Variant& v);
int VariantToOrdinal(const Variant& v, const std::vector<AnsiString>& names);
AnsiString SetBitsToText(uint64_t bits, const std::vector<AnsiString>& names);
uint64_t TextToSetBits(const Variant& v, const std::vector<AnsiString>& names);
int32_t VariantToColor(const Variant& v);
// Registers the class library's own classes (components, controls, forms, graphics objects).
void Initialize();
void Finalize();
}  // namespace typinfo

template <typename T>
bool TClassBuilder<T>::ToBool(const Variant& v) {
  return typinfo::VariantToBool(v);
}
template <typename T>
int TClassBuilder<T>::ToOrdinal(const Variant& v, const std::vector<AnsiString>& names) {
  return typinfo::VariantToOrdinal(v, names);
}
template <typename T>
AnsiString TClassBuilder<T>::SetToText(uint64_t bits, const std::vector<AnsiString>& names) {
  return typinfo::SetBitsToText(bits, names);
}
template <typename T>
uint64_t TClassBuilder<T>::TextToSet(const Variant& v, const std::vector<AnsiString>& names) {
  return typinfo::TextToSetBits(v, names);
}
template <typename T>
template <typename G, typename S>
TClassBuilder<T>& TClassBuilder<T>::Color(const char* name, G get, S set) {
  return Add(
      name, tkInteger, "TColor", {},
      [get](TObject* o) { return Variant(static_cast<int32_t>(get(static_cast<T*>(o)))); },
      [set](TObject* o, const Variant& v) { set(static_cast<T*>(o), typinfo::VariantToColor(v)); });
}
