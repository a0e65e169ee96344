/*
 * Ties a form to a host program from creation to close. Creation reads four command line
 * parameters and opens the suite connection, a timer then repeats a heartbeat every second, and
 * closing stops that timer and waits a limited time for the queue to drain. Incoming host data is
 * parsed into HostDataList, which lives from FormCreate to FormDestroy, and goes on to
 * ProcessHostData. Derived forms adapt this by overriding the virtual methods that the events
 * call.
 */
#include "hostlink/UCustomCalc.h"

#include "core/UColorSchemes.h"
#include "core/UFormHooks.h"
#include "core/UMonitors.h"
#include "hostlink/UWindowPlacement.h"
#include "platform/win/Files.h"
#include "platform/win/Thread.h"

const char* const HostMainWindowClass = "T_KEXON_Mainform";

TCustomCalc::TCustomCalc(TComponent* AOwner) : TForm(AOwner) {
  SetFormStyle(fsStayOnTop);
  SetKeyPreview(true);
  SetPosition(poScreenCenter);
  Font()->SetName("Tahoma");
  Font()->SetHeight(-11);
  SetColor(clBtnFace);
  TimerPipe = new TTimer(this);
  TimerPipe->SetInterval(1000);
  TimerPipe->OnTimer = [this](TObject* s) { TimerPipeTimer(s); };
  OnCreate = [this](TObject* s) { FormCreate(s); };
  OnShow = [this](TObject* s) { FormShow(s); };
  OnCloseQuery = [this](TObject* s, bool& c) { FormCloseQuery(s, c); };
  OnDestroy = [this](TObject* s) { FormDestroy(s); };
}

// Called here while this class's members still exist; they are gone before the TForm destructor
// runs.
TCustomCalc::~TCustomCalc() { BeforeDestruction(); }

void TCustomCalc::FormCreate(TObject*) {
  if (IsInstallMode() && ParamStr(1) == "INSTALL") InstallColorScheme(AnsiString(), AnsiString());
  HostDataList = new TStringList();
  // Text that is no number, such as "INSTALL", gives 0 and so leads to the search by window class.
  // If that finds nothing either, HostWnd stays 0.
  HostWnd = StrToIntDef(ParamStr(1), 0);
  if (HostWnd == 0) {
    const WideString cls = AnsiToWide(HostMainWindowClass);
    const std::wstring name(cls.begin(), cls.end());
    HostWnd = static_cast<Integer>(reinterpret_cast<intptr_t>(FindWindowW(name.c_str(), nullptr)));
  }
  HostMode = StrToIntDef(ParamStr(2), 2);
  AddressParam = ParamStr(3);
  // The handler is registered only when this call makes the connection; one that already exists
  // keeps its own. A failure is tolerated: later sends are dropped.
  KexonPipeConnect(
      this,
      [this](Integer k, Integer a2, Integer a3, Integer a4, const AnsiString& d, Integer w, Integer t) {
        HostMessage(k, a2, a3, a4, d, w, t);
      },
      nullptr);
  // Must follow the connect, because the address is stored in the connection object.
  SetOwnAddress(AddressParam);
  CallFormHook(this, 1);
  MonitorIndex = StrToIntDef(ParamStr(4), -1);
  SetPreferredMonitor(MonitorIndex);
  PlaceFormOnMonitor(this, false);
  const AnsiString section = GetPlacementSection();
  if (!section.empty()) RestoreFormPlacement(this, AnsiString(), section, -1, 0);
}

void TCustomCalc::SendToHost(Integer Kind, const AnsiString& Data) { SendSuiteMessage(Kind, 0, 0, 0, Data, HostWnd, 0); }

void TCustomCalc::FormShow(TObject*) { SendToHost(SUITEMSG_SHOWN, AnsiString()); }

void TCustomCalc::TimerPipeTimer(TObject*) {
  // While the relay is away the heartbeat is skipped rather than waiting for it; a relay
  // that has come back is picked up by one quick attempt.
  if (!KexonPipeAssigned()) return;
  if (!KexonPipeClient->Client()->Connected() && !KexonPipeClient->TryConnect()) return;
  SendToHost(SUITEMSG_ALIVE, AnsiString());
}

bool TCustomCalc::CloseWaitPending() const {
  return KexonPipeAssigned() && KexonPipeClient->Client()->Connected() && KexonPipeClient->Client()->WriteCount() > 0;
}

void TCustomCalc::FormCloseQuery(TObject*, bool&) {
  // No heartbeat after the closing message, and none queued while waiting for the queue.
  TimerPipe->SetEnabled(false);
  SendToHost(SUITEMSG_CLOSING, AnsiString());
  // Bounded: ends when the queue is empty, the pipe is lost or CloseWaitMs have passed.
  // The worker takes each buffer through the main thread's synchronisation, which is
  // served here too.
  const ULONGLONG start = GetTickCount64();
  while (CloseWaitPending() && GetTickCount64() - start < CloseWaitMs) {
    SetCaption("ShutDown..");
    Application->ProcessMessages();
    CheckSynchronize();
    HANDLE sync = SyncEvent();
    // The worker's synchronisation request ends this wait early. The 10 ms limit lets the loop
    // test its conditions again when nothing arrives.
    MsgWaitForMultipleObjects(sync ? 1 : 0, sync ? &sync : nullptr, FALSE, 10, QS_ALLINPUT);
  }
  const AnsiString section = GetPlacementSection();
  if (!section.empty()) SaveFormPlacement(this, AnsiString(), section, -1, false);
}

void TCustomCalc::FormDestroy(TObject*) {
  delete HostDataList;
  // HostMessage tests for null, so host data arriving after this point is ignored.
  HostDataList = nullptr;
}

AnsiString TCustomCalc::GetPlacementSection() { return AnsiString(); }

void TCustomCalc::HostMessage(Integer Kind, Integer, Integer, Integer, const AnsiString& Data, Integer HostWnd,
                              Integer) {
  // The parameter HostWnd hides the field of the same name, hence this->.
  if (Kind != SUITEMSG_HOSTDATA || HostWnd != this->HostWnd || !HostDataList) return;
  HostDataList->SetText(UnescapeSuiteData(Data));
  ProcessHostData(HostMode);
}

void TCustomCalc::ProcessHostData(Integer) {
  // A missing or non-numeric Screen reads as 0 and is ignored. With two monitors and MonitorIndex
  // -1, Screen=1 moves the form, while Screen=2 fails the count test below.
  const Integer screen = StrToIntDef(HostDataList->Values("Screen"), 0);
  if (screen <= 0 || screen == MonitorIndex) return;
  try {
    // An index beyond the monitors changes nothing.
    if (screen < Screen->MonitorCount()) MoveFormToMonitor(this, Screen->Monitors(screen));
  } catch (const std::exception&) {
  }
}

// Needs HostDataList, so call it only between FormCreate and FormDestroy.
void TCustomCalc::SendData6069() { SendToHost(SUITEMSG_DATA, HostDataList->Text()); }

void TCustomCalc::SendDone6067() { SendToHost(SUITEMSG_FINISHED, HostDataList->Text()); }

bool TCustomCalc::IsInstallMode() { return false; }
