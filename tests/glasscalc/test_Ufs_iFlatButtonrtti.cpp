// The script binding of the module's controls on real windows, its place in the engine's
// global unit, and the pre-styled classes' defaults.
#include <gtest/gtest.h>
#include <windows.h>

#include "core/UPriceScript.h"
#include "glasscalc/Ufs_iFlatButtonrtti.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/VclTestSupport.h"

namespace {

using namespace Ufs_iFlatButtonrtti;
using UEditTools::deCurrency;
using UEditTools::dkDate;
using vcltest::Pump;

// Shows a form with a date edit, a number edit and a button, and runs short scripts against them
// to check what a script can read and write. Run wraps the controls, hands them to the script
// under fixed names and keeps the final value of the variable R in result_. Initialize makes the
// class names known to scripts and Finalize takes them away, so scripts run between the two. The
// number and date format is global to the process, so it is saved first and restored last.
class Binding : public testing::Test {
 protected:
  void SetUp() override {
    saved_ = FormatSettings;
    DecimalSeparator = ',';
    ThousandSeparator = '.';
    Initialize();
    form_ = NewForm<TForm>(nullptr);
    form_->SetBounds(60, 60, 400, 200);
    date_ = new Ufs_iFlatButtonrtti::TDCDateEdit(form_);
    date_->SetParent(form_);
    date_->SetBounds(10, 10, 120, 21);
    number_ = new Ufs_iFlatButtonrtti::TI_CFloatEdit(form_);
    number_->SetParent(form_);
    number_->SetBounds(10, 40, 120, 21);
    button_ = new TFlatbutton(form_);
    button_->SetParent(form_);
    button_->SetBounds(10, 70, 80, 25);
    button_->SetCaption("OK");
    form_->Show();
    Pump();
  }
  void TearDown() override {
    // The form owns the three controls and frees them with it, and this happens while the module
    // is still started.
    delete form_;
    Pump();
    Finalize();
    FormatSettings = saved_;
  }
  // Runs the script with the three controls as D, N and B.
  bool Run(const AnsiString& text, AnsiString& error) {
    // The wrappers take the base classes, so each pre-styled control is cast up. They must outlive
    // the script, because fill.Objects holds only their addresses.
    TfsFlatButtonRTTI d(static_cast<::TDCDateEdit*>(date_)),
        n(static_cast<DataGrid::TI_CFloatEdit*>(number_)), b(static_cast<TFlatButton*>(button_));
    TFillData fill;
    fill.Objects = {{"D", &d}, {"N", &n}, {"B", &b}};
    fill.AddVariable("R", "Variant", true, Null());
    TScript script(text, &fill);
    bool ok = script.Run();
    error = fill.ErrorText;
    result_ = script.Script().GetVariable("R");
    return ok;
  }

  TForm* form_ = nullptr;
  Ufs_iFlatButtonrtti::TDCDateEdit* date_ = nullptr;
  Ufs_iFlatButtonrtti::TI_CFloatEdit* number_ = nullptr;
  TFlatbutton* button_ = nullptr;
  Variant result_;

 private:
  TFormatSettings saved_;
};

TEST_F(Binding, ScriptsReadAndWriteDateAndValue) {
  date_->SetDate(EncodeDate(2026, 3, 14));
  number_->SetValue(12.5);
  // Results are compared as text with a decimal comma. The second case also shows that names
  // ignore case: the two dates cancel out and 12,5 remains.
  struct {
    AnsiString script;
    AnsiString result;
  } cases[] = {
      {"begin R := N.Value * 2; end.", "25"},
      {"begin R := n.value + D.Date - D.Date; end.", "12,5"},
      {"begin R := DateToStr(D.Date); end.", "14.03.2026"},
      {"begin R := B.Width + D.Text + N.Date; end.", "0"},  // other properties read 0
      {"var X: TI_CFloatEdit; begin R := 1; end.", "1"},    // the classes are known
      {"begin N.Value := 7.25; D.Date := EncodeDate(2027, 1, 2); B.Caption := 'x'; R := N.Value; end.",
       "7,25"},
  };
  for (const auto& c : cases) {
    AnsiString error;
    EXPECT_TRUE(Run(c.script, error)) << c.script << ": " << error;
    EXPECT_EQ(VarToStr(result_), c.result) << c.script;
  }
  // The cases share the controls, so these are the values the last script left; its write to
  // Caption had no effect.
  EXPECT_DOUBLE_EQ(static_cast<double>(number_->Value()), 7.25);
  EXPECT_EQ(DateToStr(date_->Date()), "02.01.2027");
  EXPECT_EQ(button_->Caption(), "OK");
}

TEST_F(Binding, ClassesLeaveWithTheModule) {
  const AnsiString script = "var X: TFlatbutton; begin end.";
  TFillData fill;
  TScript withModule(script, &fill);
  EXPECT_TRUE(withModule.Run()) << fill.ErrorText;
  // Only a script made after Finalize has lost the class. Initialize must follow, so that TearDown
  // finds the module started.
  Finalize();
  TScript without(script, &fill);
  EXPECT_FALSE(without.Run());
  EXPECT_NE(fill.ErrorText.find("TFlatbutton"), AnsiString::npos) << fill.ErrorText;
  Initialize();
  EXPECT_TRUE(TScript(script, &fill).Run()) << fill.ErrorText;
}

TEST_F(Binding, PreStyledDefaults) {
  EXPECT_EQ(button_->Color(), 7987711);
  EXPECT_EQ(button_->Font()->Name(), "Tahoma");
  EXPECT_EQ(button_->Font()->Size(), 9);

  EXPECT_EQ(number_->Color(), clWhite);
  EXPECT_EQ(number_->Font()->Name(), "Tahoma");
  // A negative height is the character height in pixels: 12 pixels are 9 points at 96 dpi, the
  // size of the button's font.
  EXPECT_EQ(number_->Font()->Height(), -12);
  EXPECT_TRUE(number_->Font()->Style().Contains(fsBold));
  EXPECT_FALSE(number_->ParentFont());
  EXPECT_TRUE(number_->ShowHint());
  EXPECT_EQ(number_->TabOrder(), 0);  // placed after the date edit, yet first
  EXPECT_EQ(date_->TabOrder(), 1);
  EXPECT_EQ(number_->GetText(), "0,00");
  EXPECT_EQ(number_->Alignment(), taRightJustify);
  EXPECT_EQ(number_->DrawStyle(), fsFlat);
  EXPECT_EQ(number_->ChoiceButtonWidth(), 16);
  EXPECT_FALSE(number_->ButtonExist());
  EXPECT_FALSE(number_->Masked);
  EXPECT_FALSE(number_->LimitCheck);
  EXPECT_EQ(number_->DataType()->Kind(), deCurrency);
  EXPECT_EQ(number_->DataType()->Precision(), 20);
  EXPECT_EQ(number_->DataType()->Digits(), 2);

  EXPECT_EQ(date_->Color(), clWhite);
  EXPECT_EQ(date_->Font()->Height(), -12);
  EXPECT_FALSE(date_->Font()->Style().Contains(fsBold));
  EXPECT_EQ(date_->DrawStyle(), fsFlat);
  EXPECT_TRUE(date_->Checked());
  EXPECT_EQ(date_->Kind(), dkDate);
  EXPECT_FALSE(date_->ShowWeekDay());
  EXPECT_FALSE(date_->DataDraggingEnabled);

  // The focus is first moved away from the number edit and PassEnter cleared, so only gaining the
  // focus again can set it.
  date_->SetFocus();
  Pump();
  number_->PassEnter = false;
  number_->SetFocus();
  Pump();
  EXPECT_TRUE(number_->PassEnter);
}

}  // namespace
