// The two edit families for typed tests: their classes and, as one table, where their
// behaviour differs. A test shared by both reads the difference from here.
#pragma once

#include <gtest/gtest.h>

#include "editctrls/UComboBox.h"

namespace editfamilies {

struct DC {
  static constexpr const char* Name = "DC";
  using CustomEdit = TDCCustomEdit;
  using ParentEdit = TDCParentEdit;
  using Balloon = TDCMessageWindow;
  using ChoiceEdit = TDCChoiceEdit;
  using Combo = TDCComboBox;
  static constexpr bool IFamily = false;
  // F2 opens with Shift, Ctrl or Alt held.
  static constexpr bool AnyShiftOpens = false;
  // The window's destruction frees the shown balloon.
  static constexpr bool DestroyFreesBalloon = true;
  // AutoCompleteEnabled and OnAutoComplete have a say.
  static constexpr bool CompletionSwitchable = true;
  // SetTextAndIndex fires OnItemSelecting.
  static constexpr bool SelectingEvent = true;
  // SelectByChar compares in the code page's upper case (Ä finds ä).
  static constexpr bool CodePageUpperCase = true;
  // Enter in a multi-line edit breaks the line.
  static constexpr bool EnterBreaksLine = false;
  // The control style carries csReplicatable.
  static constexpr bool Replicatable = true;
};

struct I {
  static constexpr const char* Name = "I";
  using CustomEdit = TI_CustomEdit;
  using ParentEdit = TI_ParentEdit;
  using Balloon = TI_MessageWindow;
  using ChoiceEdit = TI_ChoiceEdit;
  using Combo = TI_CustomComboBox;
  static constexpr bool IFamily = true;
  static constexpr bool AnyShiftOpens = true;
  static constexpr bool DestroyFreesBalloon = false;
  static constexpr bool CompletionSwitchable = false;
  static constexpr bool SelectingEvent = false;
  static constexpr bool CodePageUpperCase = false;
  static constexpr bool EnterBreaksLine = true;
  static constexpr bool Replicatable = false;
};

using Both = ::testing::Types<DC, I>;

class Names {
 public:
  template <class T>
  static std::string GetName(int) {
    return T::Name;
  }
};

}  // namespace editfamilies
