// Base form of the calculation modules: reads the host's command line, opens the suite
// connection, announces itself, keeps a heartbeat, takes the host's data message and
// tells the host when it closes.
#pragma once

#include "hostlink/UKexonPipeConnect.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"

// The class of the host's main window, looked up when the command line names none.
extern const char* const HostMainWindowClass;  // "T_KEXON_Mainform"

class TCustomCalc : public TForm {
 public:
  // The close waits at most this long for queued messages to leave.
  static constexpr Cardinal CloseWaitMs = 5000;

  explicit TCustomCalc(TComponent* AOwner);
  ~TCustomCalc() override;
  AnsiString ClassName() const override { return "TCustomCalc"; }

  virtual void FormCreate(TObject* Sender);
  virtual void FormCloseQuery(TObject* Sender, bool& CanClose);
  virtual void FormShow(TObject* Sender);
  virtual void TimerPipeTimer(TObject* Sender);
  virtual void FormDestroy(TObject* Sender);
  // Prefix of the stored window placement; empty keeps none.
  virtual AnsiString GetPlacementSection();
  virtual void ProcessHostData(Integer Mode);
  virtual void SendData6069();
  virtual void SendDone6067();
  virtual bool IsInstallMode();

  // The suite-message handler registered with the suite connection.
  void HostMessage(Integer Kind, Integer Arg2, Integer Arg3, Integer Arg4, const AnsiString& Data, Integer HostWnd,
                   Integer Tag);

  TTimer* TimerPipe = nullptr;
  Integer MonitorIndex = -1;
  TStringList* HostDataList = nullptr;
  AnsiString AddressParam;
  Integer HostWnd = 0;
  Integer HostMode = 2;

 protected:
  // The close still waits for queued messages to leave.
  bool CloseWaitPending() const;
  // Sends Kind with the form's host window and the given data; dropped without a connection.
  void SendToHost(Integer Kind, const AnsiString& Data);
};
