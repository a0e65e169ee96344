// The module mutex of the dictionary unit (Windows only).
#include "core/URBTreeDictionarys.h"
#include "platform/win/NamedMutex.h"

const char* const ModuleMutexName = "Global\\{32DC5FAA-DE26-4864-A132-2A5A8AB1A37F}";

namespace {
HANDLE g_moduleMutex = nullptr;
}

void CreateModuleMutex() {
  if (g_moduleMutex) return;
  // Another user's mutex of the same name answers "access denied": it still says that the
  // module runs, and this process goes on without a handle.
  g_moduleMutex = CreateNamedMutex(ModuleMutexName);
}

void CloseModuleMutex() { CloseNamedMutex(g_moduleMutex); }

void* ModuleMutexHandle() { return g_moduleMutex; }

namespace URBTreeDictionarys {
void Initialize() { CreateModuleMutex(); }
void Finalize() { CloseModuleMutex(); }
}  // namespace URBTreeDictionarys
