/*
 * Exercises access to classes and properties by name: looking up a class and its ancestors,
 * reading and writing published properties through Variants, and creating components from a class
 * name. The registry is shared by the whole process, so tests that add a class take it out again
 * at their end. Reading a property by name is compared with the object's own getters, so that a
 * value cannot merely look right in the registry. Failures have to raise the expected exception
 * class and, where checked, leave the old value in place.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/TypInfo.h"

namespace {

// A descendant that registers nothing of its own: it answers through its ancestors.
class ShopPanel : public TPanel {
 public:
  using TPanel::TPanel;
};

// Components are created with owner_ as their owner, directly or through a form, so releasing it
// after the test frees them and the tests need no cleanup of their own.
class Registry : public testing::Test {
 protected:
  void SetUp() override { owner_ = std::make_unique<TComponent>(nullptr); }
  std::unique_ptr<TComponent> owner_;
};

TEST_F(Registry, AncestryAndInheritance) {
  // The list starts with the class itself and ends with the root, nearest ancestor first.
  EXPECT_EQ(ClassAncestry("TButton"),
            (std::vector<AnsiString>{"TButton", "TButtonControl", "TWinControl", "TControl", "TComponent",
                                     "TPersistent", "TObject"}));
  auto* label = new TLabel(owner_.get());
  auto* shop = new ShopPanel(owner_.get());
  EXPECT_TRUE(InheritsFrom(label, "TGraphicControl"));
  // Class names are compared without regard to case.
  EXPECT_TRUE(InheritsFrom(label, "tcontrol"));
  // A label is drawn by its parent and has no window of its own, so it branches off below
  // TControl.
  EXPECT_FALSE(InheritsFrom(label, "TWinControl"));
  // ShopPanel is not registered, so the lookup settles on the nearest registered ancestor, TPanel.
  EXPECT_EQ(ClassInfoOf(shop)->Name, "TPanel");
  EXPECT_EQ(ClassInfoOf(label->Font())->Name, "TFont");
  EXPECT_TRUE(InheritsFrom(shop, "TCustomControl"));
  EXPECT_EQ(GetPropList(shop).front()->Name, "Name");  // ancestors' properties first
}

TEST_F(Registry, ReadAndWriteByName) {
  auto* panel = new TPanel(owner_.get());
  auto* check = new TCheckBox(owner_.get());
  // The rows run in order on shared objects, so later ones overwrite earlier ones: Align is set to
  // alClient by name and then to alLeft by the number 3, and the check after the loop expects
  // alLeft. Enumerations, colours and cursors read back as 32-bit numbers, sets as text without
  // blanks, and Tag as 64 bits even when a 32-bit value went in. Colours hold red in the lowest
  // byte, hence 0x0000FF for clRed.
  struct Case {
    TObject* object;
    const char* prop;
    Variant value;
    Variant expected;
  } cases[] = {
      {panel, "Left", Variant(int32_t(17)), Variant(int32_t(17))},
      {panel, "Color", Variant("clRed"), Variant(int32_t(0x0000FF))},
      {panel, "Color", Variant(int32_t(clBtnFace)), Variant(int32_t(clBtnFace))},
      {panel, "Caption", Variant("Glasmaße"), Variant("Glasmaße")},
      {panel, "Visible", Variant("False"), Variant(false)},
      {panel, "Align", Variant("alClient"), Variant(int32_t(alClient))},
      {panel, "align", Variant(int32_t(3)), Variant(int32_t(alLeft))},
      {panel, "BevelOuter", Variant("bvLowered"), Variant(int32_t(bvLowered))},
      {panel, "Font.Name", Variant("Tahoma"), Variant("Tahoma")},
      {panel, "Font.Color", Variant("clNavy"), Variant(int32_t(clNavy))},
      {panel, "Font.Style", Variant("[fsBold, fsItalic]"), Variant("[fsBold,fsItalic]")},
      {panel, "Constraints.MinWidth", Variant(int32_t(50)), Variant(int32_t(50))},
      {panel, "Cursor", Variant("crHandPoint"), Variant(int32_t(crHandPoint))},
      {panel, "Cursor", Variant(int32_t(crIBeam)), Variant(int32_t(crIBeam))},
      {check, "Checked", Variant(true), Variant(true)},
      {check, "State", Variant("cbGrayed"), Variant(int32_t(cbGrayed))},
      {owner_.get(), "Tag", Variant(int32_t(-4)), Variant(int64_t(-4))},
      {owner_.get(), "Tag", Variant(int64_t(0x123456789AB)),
       Variant(int64_t(0x123456789AB))},  // pointer-sized
  };
  for (const auto& c : cases) {
    SetPropValue(c.object, c.prop, c.value);
    Variant got = GetPropValue(c.object, c.prop);
    // The type is compared separately because the texts alone cannot tell a 32-bit -4 from a
    // 64-bit one.
    EXPECT_EQ(got.VType(), c.expected.VType()) << c.prop;
    EXPECT_EQ(got.AsString(), c.expected.AsString()) << c.prop;
  }
  // The values really reached the objects.
  EXPECT_EQ(panel->Left(), 17);
  EXPECT_EQ(panel->Align(), alLeft);
  EXPECT_TRUE(panel->Font()->Style().Contains(fsItalic));
  EXPECT_EQ(panel->Constraints()->MinWidth(), 50);
  EXPECT_EQ(check->State(), cbGrayed);
  // GetEnumProp returns the name where GetPropValue returned the number; booleans count as an
  // enumeration too, as "False" shows below.
  EXPECT_EQ(GetEnumProp(panel, "Align"), "alLeft");
  EXPECT_EQ(panel->Cursor(), crIBeam);
  EXPECT_EQ(CursorToString(crHandPoint), "crHandPoint");
  // A cursor number without a name is given as its digits.
  EXPECT_EQ(CursorToString(7), "7");
  EXPECT_EQ(StringToCursor("crsizeall"), crSizeAll);
  EXPECT_EQ(GetEnumProp(panel, "Visible"), "False");
  EXPECT_EQ(GetObjectProp(panel, "Font"), panel->Font());
}

TEST_F(Registry, HasPropertyAndErrors) {
  auto* button = new TButton(owner_.get());
  auto* label = new TLabel(owner_.get());
  EXPECT_TRUE(IsPublishedProp(button, "ModalResult"));
  // A dot leads through a sub-object to a property of that object. Caption below is a plain text,
  // so a path beyond it is answered with false and not with an exception.
  EXPECT_TRUE(IsPublishedProp(button, "Font.Color"));
  EXPECT_FALSE(IsPublishedProp(label, "ReadOnly"));
  EXPECT_FALSE(IsPublishedProp(label, "Font.ReadOnly"));
  EXPECT_FALSE(IsPublishedProp(label, "Caption.Length"));
  EXPECT_THROW(GetPropValue(label, "ReadOnly"), EPropertyError);
  EXPECT_THROW(SetPropValue(label, "Align", Variant("alNirgends")), EPropertyError);
  // Numbers are checked against the enumeration as well: 7 is refused although 3 was accepted for
  // alLeft.
  EXPECT_THROW(SetPropValue(label, "Align", Variant(int32_t(7))), EPropertyError);
  EXPECT_THROW(SetPropValue(label, "Font.Style", Variant("[fsFett]")), EPropertyError);
  // Colours and cursors go through their own text conversion, so a bad value raises EConvertError,
  // while bad enumeration and set values raise EPropertyError.
  EXPECT_THROW(SetPropValue(label, "Color", Variant("Rot")), EConvertError);
  EXPECT_THROW(SetPropValue(label, "Cursor", Variant("crNirgends")), EConvertError);
  EXPECT_THROW(SetPropValue(label, "Cursor", Variant(int32_t(70000))), EConvertError);
  EXPECT_THROW(SetPropValue(label, "Font", Variant(int32_t(0))),
               EPropertyError);  // sub-objects are read-only
}

// The pen's style and mode by name, and the references a label and a form hold to a control.
TEST_F(Registry, PenStyleAndModeAndControlReferences) {
  // A pen is no component and has no owner; access by name works on it all the same.
  TPen pen;
  SetPropValue(&pen, "Style", Variant("psDot"));
  SetPropValue(&pen, "Mode", Variant("pmXor"));
  EXPECT_EQ(pen.Style(), psDot);
  EXPECT_EQ(pen.Mode(), pmXor);
  EXPECT_EQ(GetEnumProp(&pen, "Mode"), "pmXor");

  auto* form = static_cast<TForm*>(CreateComponent("TForm", owner_.get()));
  auto* edit = new TEdit(form);
  edit->SetParent(form);
  auto* label = new TLabel(form);
  label->SetParent(form);
  // held reads the reference through the object's own getter, so a write by name is confirmed
  // independently of reading by name.
  const struct {
    TObject* holder;
    const char* prop;
    std::function<TObject*()> held;
  } cases[] = {
      {label, "FocusControl", [&] { return label->FocusControl(); }},
      {form, "ActiveControl", [&] { return form->ActiveControl(); }},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(IsPublishedProp(c.holder, c.prop)) << c.prop;
    SetObjectProp(c.holder, c.prop, edit);
    EXPECT_EQ(c.held(), edit) << c.prop;
    EXPECT_EQ(GetObjectProp(c.holder, c.prop), edit) << c.prop;
    // The label is a valid object of the wrong class. It must be refused, and the check after it
    // makes sure that the edit set before is still held.
    EXPECT_THROW(SetObjectProp(c.holder, c.prop, label), EPropertyError)
        << c.prop << ": a label takes no focus";
    EXPECT_EQ(c.held(), edit) << c.prop;
    // Writes back the Variant that was just read, which must yield the same reference.
    SetPropValue(c.holder, c.prop, GetPropValue(c.holder, c.prop));
    EXPECT_EQ(c.held(), edit) << c.prop << " through its value";
  }
  EXPECT_THROW(SetObjectProp(label, "Font", nullptr), EPropertyError);  // a sub-object, not a reference
}

TEST_F(Registry, FactoryByName) {
  TComponent* p = CreateComponent("TPanel", owner_.get());
  EXPECT_NE(dynamic_cast<TPanel*>(p), nullptr);
  EXPECT_EQ(p->Owner(), owner_.get());
  TComponent* f = CreateComponent("TForm", owner_.get());
  ASSERT_NE(dynamic_cast<TForm*>(f), nullptr);
  // The factory hands out a finished form, with the creating state already cleared.
  EXPECT_FALSE(static_cast<TForm*>(f)->FormState().Contains(fsCreating));
  EXPECT_THROW(CreateComponent("TUnbekannt", nullptr), EClassNotFound);
  EXPECT_THROW(CreateComponent("TControl", nullptr), EClassNotFound);  // registered, not creatable
  // The name must be free at the start, so that the registration below is what makes it known.
  EXPECT_EQ(GetClass("TLookAndFeelWrapper"), nullptr);
  auto* shop = new ShopPanel(owner_.get());
  EXPECT_EQ(ClassInfoOf(shop)->Name, "TPanel");
  { TClassBuilder<ShopPanel>("TLookAndFeelWrapper", "TPanel").Creatable(); }
  ASSERT_NE(GetClass("TLookAndFeelWrapper"), nullptr);
  TComponent* w = CreateComponent("TLookAndFeelWrapper", owner_.get());
  // The new class defines no property itself; BevelWidth comes from its registered parent TPanel.
  EXPECT_EQ(GetPropValue(w, "BevelWidth").AsInteger(), 1);
  // A class registered later takes over its objects at once, and gives them back when it goes.
  EXPECT_EQ(ClassInfoOf(shop)->Name, "TLookAndFeelWrapper");
  EXPECT_TRUE(InheritsFrom(shop, "TLookAndFeelWrapper"));
  // Besides checking the way back, this removes the class from the registry for the tests that
  // follow.
  UnRegisterClass("TLookAndFeelWrapper");
  EXPECT_EQ(GetClass("TLookAndFeelWrapper"), nullptr);
  EXPECT_EQ(ClassInfoOf(shop)->Name, "TPanel");
  EXPECT_FALSE(InheritsFrom(shop, "TLookAndFeelWrapper"));
}

// Registered with a parent name nobody registered: the real class chain finds the
// registered ancestors (TEdit's, here) and their properties.
class ShopEdit : public TEdit {
 public:
  using TEdit::TEdit;
  int Discount() const { return discount_; }
  void SetDiscount(int v) { discount_ = v; }
  long double Price() const { return price_; }
  void SetPrice(long double v) { price_ = v; }

 private:
  int discount_ = 0;
  long double price_ = 0;
};

TEST_F(Registry, AncestryFollowsTheRealClassChainPastUnregisteredParents) {
  TClassBuilder<ShopEdit>("TShopEdit", "TShopCustomEdit")
      .Creatable()
      .Int(
          "Discount", [](ShopEdit* o) { return o->Discount(); },
          [](ShopEdit* o, int v) { o->SetDiscount(v); });
  // TShopCustomEdit was named as parent but is not registered, so it does not appear; the chain
  // goes on with TEdit, the real base class of ShopEdit.
  EXPECT_EQ(ClassAncestry("TShopEdit"),
            (std::vector<AnsiString>{"TShopEdit", "TEdit", "TCustomEdit", "TWinControl", "TControl",
                                     "TComponent", "TPersistent", "TObject"}));
  TComponent* c = CreateComponent("TShopEdit", owner_.get());
  // Discount is the class's own property, while MaxLength and Anchors are found through the
  // registered ancestors.
  SetPropValue(c, "Discount", 3);
  SetPropValue(c, "MaxLength", 12);
  SetPropValue(c, "Anchors", "[akLeft,akRight]");
  EXPECT_EQ(static_cast<ShopEdit*>(c)->Discount(), 3);
  EXPECT_EQ(static_cast<ShopEdit*>(c)->MaxLength(), 12);
  EXPECT_EQ(GetPropValue(c, "Anchors").AsString(), "[akLeft,akRight]");
  EXPECT_TRUE(InheritsFrom(c, "TCustomEdit"));
  // The next test registers the same name with another parent, so it must be free again.
  UnRegisterClass("TShopEdit");
}

TEST_F(Registry, FloatPropertiesTakeNumbersAndTexts) {
  TClassBuilder<ShopEdit>("TShopEdit", "TEdit")
      .Creatable()
      .Float(
          "Price", [](ShopEdit* o) { return o->Price(); }, [](ShopEdit* o, long double v) { o->SetPrice(v); },
          "Extended");
  TComponent* c = CreateComponent("TShopEdit", owner_.get());
  const TPropInfo* p = GetPropInfo(c, "Price");
  ASSERT_NE(p, nullptr);
  // The kind follows from registering through Float, and the type name is the last argument given
  // there.
  EXPECT_EQ(p->Kind, tkFloat);
  EXPECT_EQ(p->TypeName, "Extended");
  // The texts cover a decimal comma and an exponent. All four numbers have an exact binary form,
  // so they can be compared for equality both as long double and as double.
  struct Case {
    Variant in;
    long double stored;
  } cases[] = {
      {Variant(12.5), 12.5L}, {Variant("-0,25"), -0.25L}, {Variant(int32_t{7}), 7}, {Variant("1E3"), 1000}};
  for (const auto& k : cases) {
    SetPropValue(c, "Price", k.in);
    EXPECT_EQ(static_cast<ShopEdit*>(c)->Price(), k.stored) << VarToStr(k.in);
    // Whatever type was written, the value is read back as a double, narrower than the stored long
    // double.
    EXPECT_EQ(GetPropValue(c, "Price").VType(), varDouble);
    EXPECT_EQ(GetPropValue(c, "Price").AsDouble(), static_cast<double>(k.stored));
  }
  // A text that is no number leaves the value alone.
  EXPECT_ANY_THROW(SetPropValue(c, "Price", "zwölf"));
  // 1000 is left from the last row, "1E3", and must survive the refused text.
  EXPECT_EQ(static_cast<ShopEdit*>(c)->Price(), 1000);
  UnRegisterClass("TShopEdit");
}

TEST_F(Registry, EveryControlClassOfTheLibraryIsRegistered) {
  // One row per class: its direct registered parent, whether it can be created by name, and one
  // property it must publish.
  struct Case {
    const char* name;
    const char* parent;
    bool creatable;
    const char* prop;  // one of its published properties
  } cases[] = {
      {"TCustomEdit", "TWinControl", false, "CharCase"},
      {"TEdit", "TCustomEdit", true, "Text"},
      {"TCustomGrid", "TCustomControl", false, "ColCount"},
      {"TDrawGrid", "TCustomGrid", true, "Options"},
      {"TStringGrid", "TDrawGrid", true, "FixedRows"},
      {"TInplaceEdit", "TCustomEdit", false, "MaxLength"},
      {"THintWindow", "TCustomControl", true, "Color"},
      {"TLabel", "TCustomLabel", true, "Caption"},
      {"TButton", "TButtonControl", true, "ModalResult"},
      {"TCheckBox", "TCustomCheckBox", true, "Checked"},
      {"TPanel", "TCustomPanel", true, "BevelOuter"},
      {"TPageControl", "TCustomTabControl", true, "ActivePageIndex"},
      {"TTabSheet", "TWinControl", true, "TabVisible"},
      {"TForm", "TCustomForm", true, "KeyPreview"},
  };
  for (const Case& c : cases) {
    const TClassInfo* info = GetClass(c.name);
    // ASSERT ends the test at a class that is not registered, since the lines below read through
    // the pointer.
    ASSERT_NE(info, nullptr) << c.name;
    EXPECT_EQ(info->ParentName, c.parent) << c.name;
    // A class can be created by name exactly when it was registered with a factory.
    EXPECT_EQ(static_cast<bool>(info->Factory), c.creatable) << c.name;
    // Without a factory there is no object to ask, so the property of such a row is not looked at.
    if (!c.creatable) continue;
    TComponent* made = CreateComponent(c.name, owner_.get());
    EXPECT_EQ(made->ClassName(), c.name);
    EXPECT_TRUE(IsPublishedProp(made, c.prop)) << c.name << "." << c.prop;
    // Anchors is not listed in the rows; the created classes have to publish it in addition to the
    // property named there.
    EXPECT_TRUE(IsPublishedProp(made, "Anchors")) << c.name;
  }
  auto* edit = static_cast<TEdit*>(CreateComponent("TEdit", owner_.get()));
  SetPropValue(edit, "Text", "Glas");
  SetPropValue(edit, "CharCase", "ecUpperCase");
  // Setting the upper-case mode afterwards changes the property but leaves the text already there
  // as it was written.
  EXPECT_EQ(edit->GetText(), "Glas");
  EXPECT_EQ(edit->CharCase(), ecUpperCase);
}

}  // namespace
