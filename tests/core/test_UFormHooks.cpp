#include <gtest/gtest.h>

#include <vector>

#include "core/UFormHooks.h"
#include "platform/vcl/Forms.h"

namespace {

// The hook state is process-wide and its lock cannot be undone, so one test walks the
// whole life: nothing, plain hook, locked hook, cleared hook.
TEST(FormHooks, RegistrationLockAndClear) {
  TForm* form = NewForm<TForm>(nullptr);
  EXPECT_NO_THROW(CallFormHook(form, 1));  // nothing registered
  EXPECT_EQ(UIScalePercent(), 100);
  EXPECT_FALSE(FormHookLocked());

  std::vector<std::pair<TCustomForm*, int>> plain, locked;
  SetFormHook([&](TCustomForm* f, int m) { plain.emplace_back(f, m); });
  CallFormHook(form, 0);
  CallFormHookForForm(form, 1);
  CallFormHookDefault(form, 7);
  EXPECT_EQ(plain, (std::vector<std::pair<TCustomForm*, int>>{{form, 0}, {form, 1}, {form, 7}}));

  SetFormHookLocked([&](TCustomForm* f, int m) { locked.emplace_back(f, m); });
  EXPECT_TRUE(FormHookLocked());
  SetFormHook([&](TCustomForm* f, int m) { plain.emplace_back(f, m); });  // ignored
  CallFormHook(form, 1);
  EXPECT_EQ(locked.size(), 1u);
  EXPECT_EQ(plain.size(), 3u);

  ClearFormHook();
  CallFormHook(form, 1);
  EXPECT_EQ(locked.size(), 1u);

  SetScalePercentProvider([] { return 150; });
  EXPECT_EQ(UIScalePercent(), 150);
  SetScalePercentProvider(nullptr);
  EXPECT_EQ(UIScalePercent(), 100);
  int aux = 0;
  SetAuxLookAndFeelCallback([&](int v) { aux = v; });
  ASSERT_TRUE(AuxLookAndFeelCallback());
  AuxLookAndFeelCallback()(5);
  EXPECT_EQ(aux, 5);
  delete form;
}

}  // namespace
