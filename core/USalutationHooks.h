// Process-wide hooks through which code below the grids can build salutation lines and the
// salutation items of an editor's pop-up menu; the address-grid unit fills them at start-up
// and clears them at exit. Empty hooks build nothing.
#pragma once

#include <functional>

#include "platform/rtl/Classes.h"

class TPopupMenu;

// (PopupMenu, AddressText, Templates, DefaultText, OnClick)
using TSalutationMenuHook =
    std::function<void(TPopupMenu* PopupMenu, const AnsiString& AddressText, TStrings* Templates,
                       const AnsiString& DefaultText, TNotifyEvent OnClick)>;
// (AddressText, Lines, Templates) -> as the line builder answers
using TSalutationLinesHook =
    std::function<bool(const AnsiString& AddressText, TStrings* Lines, TStrings* Templates)>;

extern TSalutationMenuHook SalutationMenuHook;
extern TSalutationLinesHook SalutationLinesHook;
