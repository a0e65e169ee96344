// The routines of Ustrutils that need Windows: GUIDs, the message pump and the retrying
// string-list files.
#include <objbase.h>
#include <windows.h>

#include <cstdio>

#include "core/UFileTools.h"
#include "core/Ustrutils.h"

int StringListRetryAttempts = 100;
Cardinal StringListRetryDelay = 100;

AnsiString NewGUIDText() {
  GUID guid;
  HRESULT hr = CoCreateGuid(&guid);
  if (FAILED(hr)) throw EOSError("GUID kann nicht erzeugt werden: " + SysErrorMessage(static_cast<uint32_t>(hr)));
  char text[40];
  std::snprintf(text, sizeof(text), "%08lX-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X",
                static_cast<unsigned long>(guid.Data1), guid.Data2, guid.Data3, guid.Data4[0], guid.Data4[1],
                guid.Data4[2], guid.Data4[3], guid.Data4[4], guid.Data4[5], guid.Data4[6], guid.Data4[7]);
  return text;
}

Cardinal NewGUIDHash() { return HashText(NewGUIDText()); }

void PumpMessagesFor(Cardinal Milliseconds) {
  const ULONGLONG start = GetTickCount64();
  for (;;) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) {
        // The quit belongs to the main loop: leave it in the queue and stop waiting.
        PostQuitMessage(static_cast<int>(msg.wParam));
        return;
      }
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    const ULONGLONG elapsed = GetTickCount64() - start;
    if (elapsed >= Milliseconds) return;
    // Sleeps until a message arrives or the time is up instead of spinning.
    MsgWaitForMultipleObjectsEx(0, nullptr, static_cast<DWORD>(Milliseconds - elapsed), QS_ALLINPUT,
                                MWMO_INPUTAVAILABLE);
  }
}

namespace {

// Runs attempt up to StringListRetryAttempts times, pausing between failures; the last
// failure is raised.
template <typename Attempt>
void Retry(Attempt attempt) {
  for (int i = 1;; ++i) {
    try {
      attempt();
      return;
    } catch (const std::exception&) {
      if (i >= StringListRetryAttempts) throw;
      Sleep(StringListRetryDelay);
    }
  }
}

}  // namespace

void SaveStringListRetry(TStrings* List, const AnsiString& FileName) {
  // The lines go into a file beside the target that then replaces it, so a failed attempt
  // never leaves a truncated file behind.
  Retry([&] {
    EnsureFileFolder(FileName);
    SaveStringListStream(List, FileName);
  });
}

void LoadStringListRetry(TStrings* List, const AnsiString& FileName) {
  Retry([&] {
    if (FileExistsEx(FileName)) List->LoadFromFile(FileName);
  });
}
