/*
 * Starts child programs and offers small path, file and process helpers on top of the platform
 * layer. Both RunProcess forms end in the one taking a list, which, when asked to wait, alternates
 * between short waits on the child and PumpPaintMessages.
 */
#include "core/UProcessTools.h"

#include "core/UFileTools.h"
#include "platform/win/Process.h"

AnsiString ModuleExeFolder() { return IncludeTrailingPathDelimiter(ExtractFilePath(ModuleFileName())); }

AnsiString AddTrailingBackslash(const AnsiString& Text) {
  if (Text.empty()) return Text;
  const char last = Text.back();
  if (last == ':' || last == '\\') return Text;
  // A lone "C" becomes "C:\", while a longer name such as "Data" becomes "Data\".
  if (Text.size() == 1 && ((last >= 'A' && last <= 'Z') || (last >= 'a' && last <= 'z'))) return Text + ":\\";
  return Text + "\\";
}

void PumpPaintMessages() {
  MSG msg;
  // PeekMessage hands out WM_QUIT whatever the filter says.
  while (PeekMessageW(&msg, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      // The quit message was removed from the queue, so without posting it again the caller's
      // message loop would never end.
      PostQuitMessage(static_cast<int>(msg.wParam));
      return;
    }
    DispatchMessageW(&msg);
  }
}

Cardinal RunProcess(const AnsiString& Command, const std::vector<AnsiString>& Parameters, bool Wait) {
  TChildProcess process;
  TProcessStartOptions options;
  options.ShowWindow = SW_MINIMIZE;
  if (!process.Start(Command, Parameters, options)) return 0;
  const Cardinal id = process.ProcessId();
  if (Wait) {
    while (!process.WaitFor(100)) PumpPaintMessages();
  }
  return id;
}

Cardinal RunProcess(const AnsiString& Command, const AnsiString& Parameters, bool Wait) {
  std::vector<AnsiString> args;
  if (!Parameters.empty()) args.push_back(Parameters);
  return RunProcess(Command, args, Wait);
}

bool CopyFileOver(const AnsiString& Source, const AnsiString& Dest) { return CopyFileRetry(Source, Dest); }

std::vector<uint8_t> ProcessUserSid(void* Process) {
  std::vector<uint8_t> sid;
  HANDLE token = nullptr;
  if (!OpenProcessToken(Process, TOKEN_QUERY, &token)) return sid;
  DWORD size = 0;
  // The first call has no buffer and just reports the size needed; a size left at 0 yields an
  // empty result.
  GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  std::vector<uint8_t> user(size ? size : 1);
  if (size && GetTokenInformation(token, TokenUser, user.data(), size, &size)) {
    PSID s = reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid;
    // The SID lies inside the local buffer, so its bytes are copied out.
    if (IsValidSid(s)) sid.assign(static_cast<uint8_t*>(s), static_cast<uint8_t*>(s) + GetLengthSid(s));
  }
  CloseHandle(token);
  return sid;
}
