/*
 * Holds the form hook, its lock, the scale provider and the auxiliary callback as unguarded
 * globals that the functions here set, query or call.
 */
#include "core/UFormHooks.h"

#include <utility>

#include "platform/vcl/Forms.h"

namespace {

TFormHook g_formHook;
bool g_formHookLock = false;
TScalePercentProvider g_scalePercentProvider;
TAuxLookAndFeelCallback g_auxCallback;

}  // namespace

void SetFormHook(TFormHook hook) {
  if (g_formHookLock) return;
  g_formHook = std::move(hook);
}

// Does not test the lock, so a later locked hook replaces an earlier one.
void SetFormHookLocked(TFormHook hook) {
  g_formHook = std::move(hook);
  g_formHookLock = true;
}

bool FormHookLocked() { return g_formHookLock; }

// After a locked hook is cleared, SetFormHook still has no effect; only SetFormHookLocked can
// install another.
void ClearFormHook() { g_formHook = nullptr; }

void SetScalePercentProvider(TScalePercentProvider provider) { g_scalePercentProvider = std::move(provider); }

int UIScalePercent() { return g_scalePercentProvider ? g_scalePercentProvider() : 100; }

void SetAuxLookAndFeelCallback(TAuxLookAndFeelCallback callback) { g_auxCallback = std::move(callback); }

const TAuxLookAndFeelCallback& AuxLookAndFeelCallback() { return g_auxCallback; }

void CallFormHook(TCustomForm* form, int mode) {
  if (g_formHook) g_formHook(form, mode);
}

void CallFormHookForForm(TForm* form, int mode) {
  CallFormHook(static_cast<TCustomForm*>(form), mode);
}

void CallFormHookDefault(TCustomForm* form, int mode) { CallFormHook(form, mode); }
