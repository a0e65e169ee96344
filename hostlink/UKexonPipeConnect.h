// The suite connection: one per process, and the suite messages it carries. A suite text
// is seven fields joined by "<>": kind, three integer arguments, data, the receiver's
// address and the host's main-window handle.
#pragma once

#include <functional>
#include <vector>

#include "hostlink/UClientPipeConnect.h"

constexpr Integer SUITEMSG_SHOWN = 6065;
constexpr Integer SUITEMSG_HOSTDATA = 6066;
constexpr Integer SUITEMSG_FINISHED = 6067;
constexpr Integer SUITEMSG_ALIVE = 6068;
constexpr Integer SUITEMSG_DATA = 6069;
constexpr Integer SUITEMSG_CLOSING = 6070;

using TSuiteMessageEvent = std::function<void(Integer Kind, Integer Arg2, Integer Arg3, Integer Arg4,
                                              const AnsiString& Data, Integer HostWnd, Integer Tag)>;
using TSuiteMessageTextEvent = std::function<void(Integer Kind, const AnsiString& Arg2, Integer Arg3, Integer Arg4,
                                                  const AnsiString& Data, Integer HostWnd, Integer Tag)>;
using TSuiteTextSeenEvent = std::function<void(Integer Kind, const AnsiString& Data, const AnsiString& Address)>;

// Data with every "<>" replaced by the character 8, and back.
AnsiString EscapeSuiteData(const AnsiString& Data);
AnsiString UnescapeSuiteData(const AnsiString& Data);
AnsiString BuildSuiteText(Integer Kind, Integer Arg2, Integer Arg3, Integer Arg4, const AnsiString& Data,
                          const AnsiString& Address, Integer HostWnd);
std::vector<AnsiString> SplitSuiteText(const AnsiString& Text);

class TKexonPipeClientConnect : public TPipeClientConnect {
 public:
  // OnMessage is called after the suite handlers for every message received.
  TKexonPipeClientConnect(TComponent* AOwner, TClientReceiveEvent OnMessage, const TIdentity& Identity);
  ~TKexonPipeClientConnect() override;
  AnsiString ClassName() const override { return "TKexonPipeClientConnect"; }

  bool SendText(Integer Kind, Integer Arg2, Integer Arg3, Integer Arg4, const AnsiString& Data, Integer HostWnd,
                Integer Tag);
  // Routes one received message: other routes to OnOtherMessage; suite texts from this
  // computer and user (or unstamped) for OwnAddress to the suite handlers.
  void Received(const TPipeMessageHeader& Header, TClientBackData* Params, Integer Extra, const AnsiString& Text20,
                const AnsiString& Text19, TStream* Stream);

  TClientReceiveEvent OnMessage;
  TSuiteMessageEvent OnSuiteMessage;
  TSuiteMessageTextEvent OnSuiteMessageText;
  TSuiteTextSeenEvent OnSuiteTextSeen;
  TClientReceiveEvent OnOtherMessage;
  AnsiString OwnAddress;

 private:
  AnsiString stamp_;
};

extern TKexonPipeClientConnect* KexonPipeClient;
bool KexonPipeAssigned();
// Makes and connects the process's suite connection once; false when it cannot be had.
bool KexonPipeConnect(TComponent* Owner, TSuiteMessageEvent OnSuite, TClientReceiveEvent OnOther);
// False when there is no connection (the message is dropped).
bool SendSuiteMessage(Integer Kind, Integer Arg2, Integer Arg3, Integer Arg4, const AnsiString& Data, Integer HostWnd,
                      Integer Tag);
// Upper case with a trailing backslash; nothing without a connection.
void SetOwnAddress(const AnsiString& Text);
