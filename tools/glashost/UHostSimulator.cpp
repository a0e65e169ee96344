/*
 * Plays the host's side of a module run: connects to the relay, starts the module, hands over the
 * data and judges what comes back. Everything hangs on the message loop in Run, where a 50 ms
 * timer drives the deadlines and the simulated user, while pipe messages move the state from shown
 * to closing. The first "shown" message triggers the creation of the shared map and the sending of
 * its name; the "closing" message starts the wait for the process to end. Only after an orderly
 * end is the map read and turned into the final result.
 */
#include "tools/glashost/UHostSimulator.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "core/UProcessTools.h"
#include "hostlink/UClientPipeConnect.h"
#include "hostlink/UKexonPipeConnect.h"
#include "platform/rtl/Variants.h"

namespace {

// The destructor unregisters the class under the same name.
const wchar_t kHostClass[] = L"T_KEXON_Mainform";
constexpr UINT_PTR kTickTimer = 1;
constexpr Cardinal kConnectWaitMs = 10000;
// After 6070 the module still drains and saves; it gets this long to end.
constexpr Cardinal kModuleEndWaitMs = 10000;

}  // namespace

// Puts a message on one line by escaping control characters, quotes and backslashes in the data:
// CR LF becomes \r\n, byte 1 becomes \x01.
AnsiString FormatHostLine(const THostSuiteMessage& Message) {
  AnsiString data;
  // Unsigned, because a signed char above 127 would be negative and fall under the test for c <
  // 32.
  for (unsigned char c : Message.Data) {
    switch (c) {
      case '\\':
        data += "\\\\";
        break;
      case '"':
        data += "\\\"";
        break;
      case '\r':
        data += "\\r";
        break;
      case '\n':
        data += "\\n";
        break;
      case '\t':
        data += "\\t";
        break;
      case 8:
        data += "\\b";
        break;
      default:
        if (c < 32)
          data += Format("\\x%.2X", {static_cast<int>(c)});
        else
          data += static_cast<char>(c);
    }
  }
  return "kind=" + IntToStr(Message.Kind) + " args=" + Message.Arg2 + "," + Message.Arg3 + "," +
         Message.Arg4 + " hostwnd=" + Message.HostWnd + " tag=" + IntToStr(Message.Tag) + " address=\"" +
         Message.Address + "\" data=\"" + data + "\"";
}

AnsiString UnescapeHostText(const AnsiString& Text) {
  AnsiString out;
  for (size_t i = 0; i < Text.size(); ++i) {
    if (Text[i] != '\\' || i + 1 == Text.size()) {
      out += Text[i];
      continue;
    }
    const char e = Text[++i];
    switch (e) {
      case 'r':
        out += '\r';
        break;
      case 'n':
        out += '\n';
        break;
      case 't':
        out += '\t';
        break;
      case 'b':
        out += '\x08';
        break;
      case 'x':
        int32_t code;
        // Needs two characters after the x: "\x41" gives "A", while "\xZZ" is no number and stays
        // as written, since only the "\x" is put out here and the loop goes on with "ZZ".
        if (i + 2 < Text.size() && TryStrToInt("$" + Text.substr(i + 1, 2), code)) {
          out += static_cast<char>(code);
          i += 2;
        } else {
          out += "\\x";
        }
        break;
      default:
        out += e;
    }
  }
  return out;
}

AnsiString ModuleAddress(const AnsiString& Address) { return UpperCase(AddTrailingBackslash(Address)); }

THostSimulator::THostSimulator(const THostOptions& Options) : options_(Options), stamp_(SenderStamp()) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = &THostSimulator::WndProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = kHostClass;
  RegisterClassW(&wc);
  window_ = CreateWindowExW(0, kHostClass, L"Host", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr, nullptr,
                            wc.hInstance, this);
  if (!window_) throw Exception("Das Hauptfenster konnte nicht angelegt werden.");
  // Set only after creation, so WndProc finds no object during the creation messages and leaves
  // them to the default handling.
  SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  client_ = new TPipeClient(nullptr);
  client_->OnPipeMessage = [this](TObject*, Cardinal, TStream* s) { PipeMessage(s); };
}

// The client goes first, because its callback uses this object.
THostSimulator::~THostSimulator() {
  delete client_;
  if (mapView_) UnmapViewOfFile(mapView_);
  if (mapping_) CloseHandle(mapping_);
  // A module still running when the run ends is ended with it, and so is the relay this
  // run started unless it is to stay.
  if (moduleProcess_) {
    // A zero wait only asks for the state: WAIT_TIMEOUT means the process still runs.
    if (WaitForSingleObject(moduleProcess_, 0) == WAIT_TIMEOUT) {
      TerminateProcess(moduleProcess_, 1);
      WaitForSingleObject(moduleProcess_, 5000);
    }
    CloseHandle(moduleProcess_);
  }
  // Giving up the handle without ending the process leaves KillRelay below with nothing to do.
  if (options_.KeepRelay && relayProcess_) {
    CloseHandle(relayProcess_);
    relayProcess_ = nullptr;
  }
  KillRelay();
  if (window_) DestroyWindow(window_);
  UnregisterClassW(kHostClass, GetModuleHandleW(nullptr));
}

// Other than the run's own map, this area has the fixed size and lives as long as the object.
THostArea::THostArea(const THostDocument& Document) {
  static int counter = 0;
  name_ = "GlasHostArea_" + IntToStr(static_cast<Integer>(GetCurrentProcessId())) + "_" + IntToStr(++counter);
  // Built before any handle is opened, so an exception for a table that is too large leaves
  // nothing behind.
  const AnsiString table = Document.TableBytes();
  const WideString w = AnsiToWide(name_);
  handle_ = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, HostMapSize,
                               std::wstring(w.begin(), w.end()).c_str());
  if (handle_) view_ = static_cast<char*>(MapViewOfFile(handle_, FILE_MAP_ALL_ACCESS, 0, 0, HostMapSize));
  if (!view_) {
    if (handle_) CloseHandle(handle_);
    throw EWriteError("Die Karte " + name_ + " kann nicht angelegt werden.");
  }
  // Fits, since TableBytes refuses anything above HostMapSize. The rest of a new paging-file
  // mapping is zero.
  std::memcpy(view_, table.data(), table.size());
}

THostArea::~THostArea() {
  UnmapViewOfFile(view_);
  CloseHandle(handle_);
}

// Copies the whole area, so the result does not depend on the view afterwards.
TMapResult THostArea::Result() const { return ReadMapResult(AnsiString(view_, HostMapSize)); }

void THostSimulator::Log(const AnsiString& Text) {
  if (OnLog) OnLog(Text);
}

void THostSimulator::User(const AnsiString& Text) {
  if (OnUser) OnUser(Text);
}

// Looks through the top-level windows for a visible one of the module's process whose caption
// contains Text. The first match ends the search; nullptr when there is none.
HWND THostSimulator::ModuleWindowWithCaption(const AnsiString& Text) const {
  struct Search {
    DWORD pid;
    std::wstring text;
    HWND found;
  } search{moduleProcessId_, {}, nullptr};
  const WideString w = AnsiToWide(Text);
  search.text.assign(w.begin(), w.end());
  EnumWindows(
      [](HWND wnd, LPARAM p) -> BOOL {
        auto* s = reinterpret_cast<Search*>(p);
        DWORD pid = 0;
        GetWindowThreadProcessId(wnd, &pid);
        if (pid != s->pid || !IsWindowVisible(wnd)) return TRUE;
        wchar_t caption[512];
        const int n = GetWindowTextW(wnd, caption, 512);
        if (std::wstring(caption, n > 0 ? n : 0).find(s->text) == std::wstring::npos) return TRUE;
        s->found = wnd;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// Called on every tick and does nothing until the module's window shows the customer's name, then
// acts once.
void THostSimulator::ActAsUser() {
  if (userActed_ || !shown_ || !options_.UseMap) return;
  // Waiting without a screenshot leaves nothing to do, so the window is not even looked for.
  if (options_.UserAction == THostOptions::uaWait && options_.ScreenshotFile.empty()) return;
  const THostMapRow* name = options_.Document.Find("ADRESSNAME");
  if (!name || name->ValueB.empty()) return;
  HWND w = ModuleWindowWithCaption(name->ValueB);
  if (!w) return;
  // The caption changes at the start of the module's start-up; once it answers a message
  // the start-up is done, and once a paint has been asked for and answered the window shows
  // what it holds.
  DWORD_PTR answer = 0;
  // No answer within 10 seconds leaves userActed_ false, so a later tick tries again.
  if (!SendMessageTimeoutW(w, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 10000, &answer)) return;
  userActed_ = true;
  User("Dokument angezeigt");
  if (!options_.ScreenshotFile.empty()) {
    RedrawWindow(w, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    SendMessageTimeoutW(w, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 10000, &answer);
    if (SaveWindowShot(w, options_.ScreenshotFile))
      User("Bildschirmfoto " + options_.ScreenshotFile);
    else
      Log("Das Bildschirmfoto " + options_.ScreenshotFile + " konnte nicht gespeichert werden.");
  }
  switch (options_.UserAction) {
    case THostOptions::uaTakeOver:
      User("F3");
      // Posted, not sent, so the host does not block while the module works on the key. The last
      // parameter of the key-up has the bits for "was down" and "is released" set.
      PostMessageW(w, WM_KEYDOWN, VK_F3, 1);
      PostMessageW(w, WM_KEYUP, VK_F3, 0xC0000001);
      break;
    case THostOptions::uaCancel:
      User("WM_CLOSE");
      PostMessageW(w, WM_CLOSE, 0, 0);
      break;
    case THostOptions::uaWait:
      break;
  }
}

// Copies from the screen, not from the window itself, so whatever covers the window is in the
// picture too. The file is a 24-bit BMP.
bool SaveWindowShot(HWND Window, const AnsiString& FileName) {
  RECT r{};
  if (!GetWindowRect(Window, &r) || r.right <= r.left || r.bottom <= r.top) return false;
  const int w = r.right - r.left, h = r.bottom - r.top;
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = w;
  // A positive height means rows from bottom to top, the order a BMP file uses, so the bits can be
  // written unchanged.
  info.bmiHeader.biHeight = h;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  bool ok = false;
  if (bitmap) {
    HGDIOBJ old = SelectObject(dc, bitmap);
    ok = BitBlt(dc, 0, 0, w, h, screen, r.left, r.top, SRCCOPY) != 0;
    // GDI may batch its drawing; the flush makes sure the pixels are there before they are read
    // through the pointer.
    GdiFlush();
    SelectObject(dc, old);
  }
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  if (ok) {
    // BMP rows are padded to a multiple of 4 bytes: a width of 101 gives 303 bytes of pixels and a
    // stride of 304.
    const DWORD stride = (static_cast<DWORD>(w) * 3 + 3) & ~3u;
    BITMAPFILEHEADER file{};
    file.bfType = 0x4D42;
    file.bfOffBits = sizeof file + sizeof info.bmiHeader;
    // For 100 x 50 pixels: 54 bytes of headers plus 300 * 50 is 15054.
    file.bfSize = file.bfOffBits + stride * static_cast<DWORD>(h);
    const WideString wide = AnsiToWide(FileName);
    HANDLE f = CreateFileW(std::wstring(wide.begin(), wide.end()).c_str(), GENERIC_WRITE, 0, nullptr,
                           CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ok = f != INVALID_HANDLE_VALUE;
    if (ok) {
      DWORD n = 0;
      ok = WriteFile(f, &file, sizeof file, &n, nullptr) &&
           WriteFile(f, &info.bmiHeader, sizeof info.bmiHeader, &n, nullptr) &&
           WriteFile(f, bits, stride * static_cast<DWORD>(h), &n, nullptr);
      CloseHandle(f);
    }
  }
  // The pixel memory belongs to the bitmap, so it is deleted only after the file is written.
  if (bitmap) DeleteObject(bitmap);
  return ok;
}

LRESULT CALLBACK THostSimulator::WndProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) {
  auto* self = reinterpret_cast<THostSimulator*>(GetWindowLongPtrW(Wnd, GWLP_USERDATA));
  if (self && Msg == WM_TIMER && WParam == kTickTimer) {
    self->Tick();
    return 0;
  }
  return DefWindowProcW(Wnd, Msg, WParam, LParam);
}

// A relay already running is used as it is. One is started only if that fails and a path is given,
// and only then is relayProcess_ set, which is what KillRelay goes by.
bool THostSimulator::ConnectRelay() {
  if (client_->Connect()) return true;
  if (options_.RelayPath.empty()) return false;
  const Cardinal pid = RunProcess(options_.RelayPath, options_.RelayArgs, false);
  if (pid == 0) {
    Log("Der Relay " + options_.RelayPath + " konnte nicht gestartet werden.");
    return false;
  }
  relayProcess_ = OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, pid);
  const ULONGLONG start = GetTickCount64();
  // The new relay needs time to open its pipe, so the connection is tried every 50 ms for up to 10
  // seconds.
  while (GetTickCount64() - start < kConnectWaitMs) {
    if (client_->Connect()) return true;
    Sleep(50);
  }
  return false;
}

bool THostSimulator::StartModule() {
  std::vector<AnsiString> args;
  if (!options_.NoArguments) {
    // HandleText replaces the real window number when a run wants to pass something else.
    const AnsiString handle = options_.HandleText.empty() ? IntToStr(WindowNumber()) : options_.HandleText;
    args = {handle, options_.Mode, options_.Address, options_.Monitor};
  }
  // The process id is kept besides the handle, because windows are matched to the module by id.
  const Cardinal pid = RunProcess(options_.ModulePath, args, false);
  if (pid == 0) return false;
  moduleProcessId_ = pid;
  moduleProcess_ = OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, pid);
  return moduleProcess_ != nullptr;
}

// Relay before module, so that the host is already listening when the module's first message
// comes.
THostResult THostSimulator::Run() {
  startTick_ = GetTickCount64();
  if (!ConnectRelay()) {
    Log("Keine Verbindung zum Relay.");
    return hrSetupFailed;
  }
  if (!StartModule()) {
    Log("Das Modul " + options_.ModulePath + " konnte nicht gestartet werden.");
    return hrSetupFailed;
  }
  SetTimer(window_, kTickTimer, 50, nullptr);
  MSG msg;
  // Ends through Finish, which sets done_. Timer and window messages are dispatched here, so Tick
  // runs only while this loop does.
  while (!done_ && GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  KillTimer(window_, kTickTimer);
  // Other outcomes stand as they are; the map is judged only when the module announced its closing
  // and its process ended.
  if (options_.UseMap && result_ == hrClosed) result_ = ReadBackMap();
  return result_;
}

// Creates and fills the map but sends nothing. On false the reason has been logged and the caller
// ends the run.
bool THostSimulator::CreateMap() {
  // A copy, so that the entry added below does not get into the options.
  THostDocument document = options_.Document;
  RECT r{};
  GetWindowRect(window_, &r);
  // Left, top, width and height of the host window: a rectangle from 10,20 to 210,120 gives
  // "10,20,200,100".
  document.Set("RIVIVUZAZUREV", IntToStr(r.left) + "," + IntToStr(r.top) + "," + IntToStr(r.right - r.left) +
                                    "," + IntToStr(r.bottom - r.top));
  AnsiString table = options_.MapBytes;
  // With RawMap the given bytes go in untouched and the document is not turned into a table.
  if (!options_.RawMap) {
    try {
      table = document.TableBytes();
    } catch (const std::exception& e) {
      Log(e.what());
      return false;
    }
  }
  const Cardinal size = options_.MapSize;
  // Windows cannot create a mapping of size 0 on the paging file.
  if (size == 0) {
    Log("Eine Karte hat mindestens ein Byte.");
    return false;
  }
  // A fresh name per run: default security, not inheritable, on the paging file.
  static int serial = 0;
  for (int attempt = 0; attempt < 20 && !mapping_; ++attempt) {
    const AnsiString name = "GlasHostMap_" + IntToStr(GetCurrentProcessId()) + "_" +
                            IntToStr(static_cast<Int64>(GetTickCount64())) + "_" + IntToStr(++serial);
    const WideString w = AnsiToWide(name);
    HANDLE h = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, size,
                                  std::wstring(w.begin(), w.end()).c_str());
    // CreateFileMapping also succeeds for a name in use and then returns the existing object. It
    // is closed and the next serial tried, up to 20 times, as sharing a foreign map would mix up
    // the data.
    if (h && GetLastError() == ERROR_ALREADY_EXISTS) {
      CloseHandle(h);
      continue;
    }
    mapping_ = h;
    mapName_ = name;
  }
  if (!mapping_) {
    Log("Die Karte konnte nicht angelegt werden (Code " + IntToStr(static_cast<Integer>(GetLastError())) +
        ").");
    return false;
  }
  mapView_ = static_cast<char*>(MapViewOfFile(mapping_, FILE_MAP_ALL_ACCESS, 0, 0, size));
  if (!mapView_) {
    Log("Die Karte konnte nicht eingeblendet werden.");
    return false;
  }
  std::memset(mapView_, 0, size);
  // Cut off at the map's size, which the options may set smaller than the table.
  std::memcpy(mapView_, table.data(), std::min<size_t>(table.size(), size));
  // The state before the module knows the name, for comparing with area_ after the run.
  areaAtStart_.assign(mapView_, size);
  if (OnMapCreated) OnMapCreated(mapName_);
  return true;
}

// The order of the checks decides the result: an unreadable table comes before a wrong 6067, and
// that before the action. "WRITE" with readable rows is a written result; no action but a proper
// 6067 means the module ended without one.
THostResult THostSimulator::ReadBackMap() {
  // Split because the "b" that follows is a hex digit and would be taken into the escape.
  if (!mapView_) {
    Log("Die Karte wurde nie \xFC"
        "bergeben.");
    return hrProtocolError;
  }
  // Kept even when the table turns out to be unreadable.
  area_.assign(mapView_, options_.MapSize);
  mapResult_ = ReadMapResult(area_);
  if (!mapResult_.Readable) {
    Log("Die Karte ist nicht lesbar: " + mapResult_.Error);
    return hrProtocolError;
  }
  if (bad6067_) return hrProtocolError;
  if (mapResult_.HasAction) {
    if (!mapResult_.RowsError.empty()) {
      Log("Die zur\xFC"
          "ckgegebenen Positionen sind nicht lesbar: " +
          mapResult_.RowsError);
      return hrProtocolError;
    }
    if (mapResult_.Action == "WRITE") return hrResultWritten;
    Log("Unbekannte ACTION in der Karte: " + mapResult_.Action);
    return hrProtocolError;
  }
  if (count6067_ == 0) {
    Log("Das Modul hat ohne Ergebnis und ohne 6067 geschlossen.");
    return hrProtocolError;
  }
  return hrNoResult;
}

// The empty message wakes GetMessage, so the loop in Run sees done_ at once and not only at the
// next timer tick.
void THostSimulator::Finish(THostResult Result) {
  result_ = Result;
  done_ = true;
  PostMessageW(window_, WM_NULL, 0, 0);
}

// Looks after everything that depends on time. The module's end is checked before the overall
// limit, so a run that closes in its last moment counts as closed.
void THostSimulator::Tick() {
  if (done_) return;
  const ULONGLONG now = GetTickCount64();
  // A relay that went away may come back (the module starts one); keep asking.
  if (!client_->Connected()) client_->Connect();
  // The callback gets the milliseconds since the start and may end the run, hence the second look
  // at done_.
  if (OnTick) {
    OnTick(now - startTick_);
    if (done_) return;
  }
  ActAsUser();
  // Counts from the "shown" message, not from the start. A negative value turns it off; 0 closes
  // at the first tick after it.
  if (shown_ && options_.CloseAfterMs >= 0 && !closeSent_ &&
      now - shownTick_ >= static_cast<ULONGLONG>(options_.CloseAfterMs)) {
    closeSent_ = true;
    CloseModule();
  }
  // False as well when no process handle is held.
  const bool moduleEnded = moduleProcess_ && WaitForSingleObject(moduleProcess_, 0) == WAIT_OBJECT_0;
  // After 6070 either the process ends or 10 seconds pass; the first is hrClosed, the second
  // hrNotEnded.
  if (closing_ && (moduleEnded || now - closingTick_ >= kModuleEndWaitMs)) {
    if (!moduleEnded) Log("Das Modul hat sich nach 6070 nicht beendet.");
    Finish(moduleEnded ? hrClosed : hrNotEnded);
    return;
  }
  if (moduleEnded && !closing_) {
    Log("Das Modul hat sich ohne 6070 beendet.");
    Finish(hrTimeout);
    return;
  }
  // 0 means no limit.
  if (options_.TimeoutMs > 0 && now - startTick_ >= options_.TimeoutMs) {
    Log("Zeitüberschreitung.");
    Finish(hrTimeout);
  }
}

// HostWnd 0 stands for this simulator's own window; any other number goes out as given. Without
// arguments the module was told no address, so the message carries an empty one.
bool THostSimulator::SendHostData(const AnsiString& Data, Integer HostWnd) {
  const Integer wnd = HostWnd != 0 ? HostWnd : WindowNumber();
  const AnsiString address = options_.NoArguments ? AnsiString() : ModuleAddress(options_.Address);
  const AnsiString text = BuildSuiteText(SUITEMSG_HOSTDATA, 0, 0, 0, Data, address, wnd);
  TMemoryStream stream;
  WriteClientMessage(&stream, PIPEMSG_SUITE, text, PIPEMSG_SUITE, 0, stamp_);
  if (client_->Write(stream.Memory(), static_cast<Cardinal>(stream.Size()))) return true;
  Log("6066 konnte nicht gesendet werden.");
  return false;
}

// Answers whether there was a relay of this run to end. A relay that was already running is never
// touched, as no handle to it is held.
bool THostSimulator::KillRelay() {
  if (!relayProcess_) return false;
  TerminateProcess(relayProcess_, 9);
  WaitForSingleObject(relayProcess_, 5000);
  CloseHandle(relayProcess_);
  relayProcess_ = nullptr;
  return true;
}

// Asks each visible top-level window of the module to close. The windows are collected first and
// the requests only posted, so a module that does not answer cannot hold up the host.
void THostSimulator::CloseModule() {
  struct Search {
    DWORD pid;
    std::vector<HWND> windows;
  } search{moduleProcessId_, {}};
  EnumWindows(
      [](HWND wnd, LPARAM p) -> BOOL {
        auto* s = reinterpret_cast<Search*>(p);
        DWORD pid = 0;
        GetWindowThreadProcessId(wnd, &pid);
        if (pid == s->pid && IsWindowVisible(wnd)) s->windows.push_back(wnd);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  for (HWND wnd : search.windows) PostMessageW(wnd, WM_CLOSE, 0, 0);
}

// Takes the suite messages out of the pipe traffic; anything with another route or shape is
// dropped without a word.
void THostSimulator::PipeMessage(TStream* Stream) {
  TPipeMessageHeader header;
  Stream->SetPosition(0);
  try {
    ReadPipeHeader(Stream, header);
  } catch (const EReadError&) {
    return;
  }
  if (!IsPipeHeaderValid(header) || header.Route != PIPEMSG_SUITE || header.BodyKind != PIPE_BODY_MESSAGE)
    return;
  const TInternalMessage message = ReadInternalMessage(Stream);
  // The suite text is the fourth parameter, so at least four are needed.
  if (message.Params.size() <= 3) return;
  const std::vector<AnsiString> fields = SplitSuiteText(VarToStr(message.Params[3]));
  // Six fields are required; the seventh, the host window, may be missing and is then empty.
  if (fields.size() < 6) return;
  THostSuiteMessage m;
  m.Kind = StrToIntDef(fields[0], 0);
  m.Arg2 = fields[1];
  m.Arg3 = fields[2];
  m.Arg4 = fields[3];
  m.Data = fields[4];
  m.Address = fields[5];
  m.HostWnd = fields.size() > 6 ? fields[6] : AnsiString();
  m.Tag = header.Tag;
  m.Bytes.resize(static_cast<size_t>(Stream->Size()));
  // Back to the start, so that Bytes holds the whole message with its header and not just what is
  // left unread.
  Stream->SetPosition(0);
  if (!m.Bytes.empty()) Stream->ReadBuffer(m.Bytes.data(), static_cast<Integer>(m.Bytes.size()));
  if (OnSuiteMessage) OnSuiteMessage(m);
  // The callback may have ended the run; then the message must not start a handover any more.
  if (done_) return;
  if (m.Kind == SUITEMSG_FINISHED && options_.UseMap) {
    ++count6067_;
    // The data must be exactly the map's name and CR LF. One deviation is remembered and makes the
    // whole run a protocol error in ReadBackMap.
    if (m.Data != mapName_ + "\r\n") {
      bad6067_ = true;
      Log("6067 tr\xE4gt nicht den Namen der Karte und CR LF.");
    }
  }
  // Only the first "shown" counts, so a repeated one creates no second map.
  if (m.Kind == SUITEMSG_SHOWN && !shown_) {
    shown_ = true;
    shownTick_ = GetTickCount64();
    if (options_.UseMap) {
      // The map must exist before its name is sent, since the module may open it as soon as it has
      // the name.
      if (!CreateMap()) {
        Finish(hrSetupFailed);
        return;
      }
      SendHostData(mapName_, options_.DataHostWnd);
    } else if (options_.SendData) {
      SendHostData(options_.Data, options_.DataHostWnd);
    }
  } else if (m.Kind == SUITEMSG_CLOSING && !closing_) {
    // Only notes the time; Tick waits for the process and ends the run.
    closing_ = true;
    closingTick_ = GetTickCount64();
  }
}
