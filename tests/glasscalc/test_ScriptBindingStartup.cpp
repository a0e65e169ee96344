// The module's start-up puts its script binding into the engine's global unit.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>

#include "core/UPriceScript.h"
#include "glasscalc/Ufs_iFlatButtonrtti.h"

namespace {

TEST(ScriptBindingStartup, TheModuleProcessAddsTheBinding) {
  ASSERT_NE(Ufs_iFlatButtonrtti::Functions(), nullptr);
  const auto& modules = fsGlobalModules();
  EXPECT_NE(std::find(modules.begin(), modules.end(), Ufs_iFlatButtonrtti::Functions()), modules.end());
  TFillData fill;
  EXPECT_TRUE(TScript("var B: TFlatbutton; D: TDCDateEdit; N: TI_CFloatEdit; begin end.", &fill).Run())
      << fill.ErrorText;
}

}  // namespace
