// Process-wide hooks through which an optional look-and-feel layer styles every form
// without the forms knowing it.
#pragma once

#include <functional>

class TCustomForm;
class TForm;

using TFormHook = std::function<void(TCustomForm* Form, int Mode)>;
using TScalePercentProvider = std::function<int()>;
using TAuxLookAndFeelCallback = std::function<void(int Value)>;

// Sets the hook unless a locked one is in place.
void SetFormHook(TFormHook Hook);
// Sets the hook and locks it against later SetFormHook calls.
void SetFormHookLocked(TFormHook Hook);
bool FormHookLocked();
// Removes the hook whatever the lock (the lock itself stays).
void ClearFormHook();
void SetScalePercentProvider(TScalePercentProvider Provider);
// The provider's answer, 100 without one.
int UIScalePercent();
// Kept for other users of the library; nothing here calls it.
void SetAuxLookAndFeelCallback(TAuxLookAndFeelCallback Callback);
const TAuxLookAndFeelCallback& AuxLookAndFeelCallback();

// Run the registered hook with Mode handed through, or nothing.
void CallFormHook(TCustomForm* Form, int Mode);
void CallFormHookForForm(TForm* Form, int Mode);
void CallFormHookDefault(TCustomForm* Form, int Mode);
