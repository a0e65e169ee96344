#include "look/UDefaultFormHook.h"

#include <memory>

#include "core/UFormHooks.h"
#include "core/UMonitors.h"
#include "platform/vcl/TypInfo.h"

namespace {
// Set while this hook hands a form to the registered hook: when that is this hook itself,
// the nested call goes on with its own steps instead of handing over again, endlessly.
bool g_handingOver = false;
}  // namespace

void DefaultFormHook(TCustomForm* form, int mode) {
  if (!form) return;
  if (GetClass("TLookAndFeelWrapper") && !g_handingOver) {
    g_handingOver = true;
    try {
      CallFormHookDefault(form, mode);
    } catch (...) {
      g_handingOver = false;
      throw;
    }
    g_handingOver = false;
    return;
  }
  form->SetHelpContext(1);
  if (mode != 0 && dynamic_cast<TForm*>(form) && form->BorderStyle() != bsNone)
    PlaceFormOnMonitor(form, false);
  const TClassInfo* wrapperClass = GetClass("TColorWrapper");
  if (!wrapperClass || !wrapperClass->Factory) return;
  try {
    std::unique_ptr<TComponent> wrapper(wrapperClass->Factory(nullptr));
    if (const TMethodInfo* setProperties = MethodAddress(wrapper.get(), "SetProperties"))
      setProperties->Call(wrapper.get(), form);
  } catch (...) {
    // Creating a form never fails for its colours.
  }
}

namespace UDefaultFormHook {
void Initialize() { SetFormHook(DefaultFormHook); }
void Finalize() { ClearFormHook(); }
}  // namespace UDefaultFormHook
