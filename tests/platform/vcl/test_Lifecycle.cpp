// The life of components and forms: OnCreate once the descendant is whole, OnDestroy on
// every way of freeing, no event handlers from a teardown, names that become captions.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/VclTestSupport.h"

namespace {

using vcltest::Pump;
using Log = std::vector<std::string>;

// A form whose own members and overrides take part in its creation and destruction.
class LoggedForm : public TForm {
 public:
  // The handlers read words_ and edit_ when they run, not when they are assigned. "OnCreate mine
  // edit" therefore shows that this body had finished: an earlier call would find words_ empty or
  // edit_ still null and log a different line.
  LoggedForm(TComponent* owner, Log* log) : TForm(owner), log_(log) {
    edit_ = new TEdit(this);
    edit_->SetParent(this);
    words_ = "mine";
    OnCreate = [this](TObject*) { log_->push_back("OnCreate " + words_ + (edit_ ? " edit" : "")); };
    OnDestroy = [this](TObject*) { log_->push_back("OnDestroy " + words_); };
    log_->push_back("constructor");
  }
  AnsiString ClassName() const override { return "TLoggedForm"; }

 protected:
  void DoCreate() override {
    log_->push_back("DoCreate " + words_);
    TForm::DoCreate();
  }
  // ClassName() is virtual, so the logged name shows that the object is still a whole LoggedForm
  // here. OnDestroy, run from the base call, reads words_ and needs that too.
  void DoDestroy() override {
    log_->push_back("DoDestroy " + ClassName());
    TForm::DoDestroy();
  }

 private:
  // Not owned. It is written to during destruction as well, so the vector must outlive the form.
  Log* log_;
  TEdit* edit_ = nullptr;
  std::string words_;
};

TEST(Lifecycle, FormMadeByItsConstructorRunsOnCreateAfterItAndBeforeItIsShown) {
  Log log;
  // Plain new rather than NewForm, so that the log shows what completes the creation: here Show,
  // further down a turn of the message loop, and last the delete itself.
  auto* form = new LoggedForm(nullptr, &log);
  form->OnShow = [&](TObject*) { log.push_back("OnShow"); };
  form->Show();
  Pump();
  EXPECT_EQ(log, (Log{"constructor", "DoCreate mine", "OnCreate mine edit", "OnShow"}));
  log.clear();
  delete form;
  EXPECT_EQ(log, (Log{"DoDestroy TLoggedForm", "OnDestroy mine"}));

  // Not shown: the next turn of the message loop completes it.
  log.clear();
  form = new LoggedForm(nullptr, &log);
  Application->ProcessMessages();
  EXPECT_EQ(log, (Log{"constructor", "DoCreate mine", "OnCreate mine edit"}));
  delete form;

  // Freed before anything else happened: created first, then destroyed, each once.
  log.clear();
  delete new LoggedForm(nullptr, &log);
  EXPECT_EQ(log, (Log{"constructor", "DoCreate mine", "OnCreate mine edit", "DoDestroy TLoggedForm",
                      "OnDestroy mine"}));
}

TEST(Lifecycle, DoDestroyRunsOnEveryWayOfFreeingAForm) {
  struct Case {
    const char* name;
    // Gets both pointers because one case frees the form only through its owner. On return the
    // form must be gone, since the log is compared right after.
    std::function<void(LoggedForm*, TComponent* owner)> free;
  } cases[] = {
      {"delete", [](LoggedForm* f, TComponent*) { delete f; }},
      {"unique_ptr", [](LoggedForm* f, TComponent*) { std::unique_ptr<LoggedForm> p(f); }},
      {"the owner frees it", [](LoggedForm*, TComponent* owner) { delete owner; }},
      {"Release",
       [](LoggedForm* f, TComponent*) {
         // Release defers the freeing until messages are handled, hence the Pump before returning.
         f->Release();
         Pump();
       }},
      {"caFree",
       [](LoggedForm* f, TComponent*) {
         f->OnClose = [](TObject*, TCloseAction& action) { action = caFree; };
         f->Show();
         Pump();
         f->Close();
         Pump();
       }},
  };
  for (const Case& c : cases) {
    Log log;
    auto* owner = new TComponent(nullptr);
    // The clear below drops the entries of the creation. The expected log has no DoCreate, so
    // creation must be complete when NewForm returns.
    auto* form = NewForm<LoggedForm>(owner, &log);
    log.clear();
    c.free(form, owner);
    EXPECT_EQ(log, (Log{"DoDestroy TLoggedForm", "OnDestroy mine"})) << c.name;
    // In the other cases the form went first and must have left its owner's list, or this delete
    // would free it twice. The case is picked by its text, so renaming it in the table means
    // changing it here too.
    if (std::string(c.name) != "the owner frees it") delete owner;
  }
}

// Records every event handler of its controls that runs.
class BusyForm : public testing::Test {
 protected:
  void SetUp() override {
    form_ = NewForm<TForm>(nullptr);
    form_->SetBounds(40, 40, 300, 200);
    panel_ = new TPanel(form_);
    panel_->SetParent(form_);
    panel_->SetAlign(alClient);
    edit_ = new TEdit(form_);
    edit_->SetParent(form_);
    other_ = new TEdit(form_);
    other_->SetParent(form_);
    other_->SetTop(40);
    for (TWinControl* c : std::initializer_list<TWinControl*>{edit_, other_, panel_}) {
      // Captured by value below, because this local ends with each pass while the handlers live
      // on.
      AnsiString name = c == edit_ ? "edit" : c == other_ ? "other" : "panel";
      c->OnEnter = [this, name](TObject*) { log_.push_back(name + " OnEnter"); };
      c->OnExit = [this, name](TObject*) { log_.push_back(name + " OnExit"); };
      c->OnResize = [this, name](TObject*) { log_.push_back(name + " OnResize"); };
    }
    edit_->OnChange = [this](TObject*) { log_.push_back("edit OnChange"); };
    form_->Show();
    edit_->SetFocus();
    Pump();
    // Showing the form and focusing the edit may already have logged events; the tests count only
    // what comes after.
    log_.clear();
  }
  // A test that deletes the form itself must set form_ to nullptr, which makes this delete do
  // nothing. The controls belong to the form and are not freed here.
  void TearDown() override { delete form_; }

  TForm* form_ = nullptr;
  TPanel* panel_ = nullptr;
  TEdit *edit_ = nullptr, *other_ = nullptr;
  std::vector<AnsiString> log_;
};

TEST_F(BusyForm, NoHandlerOfAControlRunsWhileItIsFreed) {
  // The focused edit goes: it says nothing, and the form forgets it.
  delete edit_;
  Pump();
  EXPECT_EQ(log_, std::vector<AnsiString>{});
  EXPECT_EQ(form_->ActiveControl(), nullptr);
  // The form goes with everything on it.
  other_->SetFocus();
  // Lets the events of the focus change arrive, so that the clear removes them and only the
  // teardown is measured.
  Pump();
  log_.clear();
  delete form_;
  form_ = nullptr;
  Pump();
  EXPECT_EQ(log_, std::vector<AnsiString>{});
}

TEST_F(BusyForm, OnDestroyOfTheFormFindsItsControlsMarkedAsGoing) {
  bool marked = false;
  // Runs inside the delete below, while form_ still holds the pointer and the controls still
  // exist.
  form_->OnDestroy = [&](TObject*) {
    marked = edit_->ComponentState().Contains(csDestroying) && form_->ComponentState().Contains(csDestroying);
    // What a handler does to its controls here runs no handler of theirs.
    edit_->SetText("weg");
    // On a living form this would log "edit OnExit" and "other OnEnter".
    other_->SetFocus();
    // The alignment goes first, since alClient would keep the panel at the size of the form and
    // the new bounds would not test OnResize.
    panel_->SetAlign(alNone);
    panel_->SetBounds(0, 0, 10, 10);
  };
  delete form_;
  form_ = nullptr;
  // Starts out false, so this also fails if OnDestroy never ran.
  EXPECT_TRUE(marked);
  EXPECT_EQ(log_, std::vector<AnsiString>{});
}

TEST(Lifecycle, ANewNameBecomesTheCaptionWhileTheCaptionWasTheOldName) {
  std::unique_ptr<TForm> form(NewForm<TForm>(nullptr));
  struct Case {
    const char* name;
    // The form passed in owns the control, so nothing in the loop frees it. All controls live on
    // together until the test ends, which is why each case uses names of its own.
    std::function<TControl*(TForm*)> make;
    std::vector<const char*> names;  // applied in order
    const char* text;                // what is shown after
  } cases[] = {
      {"a new edit", [](TForm* f) -> TControl* { return new TEdit(f); }, {"Edit1"}, "Edit1"},
      {"renamed edit follows",
       [](TForm* f) -> TControl* { return new TEdit(f); },
       {"Edit2", "Kunde"},
       "Kunde"},
      {"a label", [](TForm* f) -> TControl* { return new TLabel(f); }, {"Label1"}, "Label1"},
      {"a panel", [](TForm* f) -> TControl* { return new TPanel(f); }, {"Panel1"}, "Panel1"},
      {"a button", [](TForm* f) -> TControl* { return new TButton(f); }, {"Button1"}, "Button1"},
      {"own text stays",
       [](TForm* f) -> TControl* {
         auto* e = new TEdit(f);
         e->SetName("Edit3");
         // The text was "Edit3", following the name. Now it differs from the name, so the change
         // to "Edit4" leaves it alone.
         e->SetText("Müller");
         return e;
       },
       {"Edit4"},
       "Müller"},
      {"no csSetCaption",
       [](TForm* f) -> TControl* {
         auto* e = new TEdit(f);
         // Name and text are both empty and so match, yet without this style the text stays empty.
         e->SetControlStyle(e->ControlStyle() - TControlStyle{csSetCaption});
         return e;
       },
       {"Edit5"},
       ""},
      {"while loading",
       [](TForm* f) -> TControl* {
         auto* e = new TEdit(f);
         e->SetComponentState(e->ComponentState() + TComponentState{csLoading});
         return e;
       },
       {"Edit6"},
       ""},
  };
  for (const Case& c : cases) {
    TControl* control = c.make(form.get());
    for (const char* n : c.names) control->SetName(n);
    EXPECT_EQ(control->GetText(), c.text) << c.name;
  }
  // A form is a control with csSetCaption too.
  std::unique_ptr<TForm> named(NewForm<TForm>(nullptr));
  named->SetName("Form1");
  EXPECT_EQ(named->Caption(), "Form1");
}

}  // namespace
