#include "look/zq.h"

#include <vector>

namespace {

const int kMaxLines = 21;

AnsiString ReplaceNoCase(const AnsiString& text, const AnsiString& from, const AnsiString& to) {
  return StringReplace(text, from, to, rfReplaceAll | rfIgnoreCase);
}

}  // namespace

AnsiString PossibleErrorHeader() { return "<B>Möglicher Fehler:</B><BR>"; }

AnsiString TextToHtmlLines(const AnsiString& Text) {
  const AnsiString text = ReplaceNoCase(ReplaceNoCase(Text, "\r\n", "<BR>"), "<BR>", "\r\n");
  std::vector<AnsiString> lines;
  AnsiString line;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c != '\r' && c != '\n') {
      line += c;
      continue;
    }
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    lines.push_back(line);
    line.clear();
  }
  if (!line.empty()) lines.push_back(line);
  AnsiString result;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (static_cast<int>(i) == kMaxLines) {
      result += "<br>................<br>" + lines.back();
      break;
    }
    result += result.empty() ? lines[i] : "<br>" + lines[i];
  }
  return result;
}

bool ForceForegroundWindow(HWND Wnd) {
  const DWORD own = GetCurrentThreadId();
  HWND foreground = GetForegroundWindow();
  const DWORD other = foreground ? GetWindowThreadProcessId(foreground, nullptr) : 0;
  const bool attached = other != 0 && other != own && AttachThreadInput(own, other, TRUE);
  const bool result = SetForegroundWindow(Wnd) != FALSE;
  if (attached) AttachThreadInput(own, other, FALSE);
  return result;
}
