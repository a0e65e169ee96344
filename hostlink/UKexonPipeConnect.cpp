/*
 * Packs suite messages into separator-joined text for the pipe and unpacks what arrives. Outgoing
 * calls pass through SendSuiteMessage and SendText to BuildSuiteText; incoming ones reach
 * Received, which filters by route, stamp and address before calling the handlers. All share the
 * connection in KexonPipeClient, which is null unless KexonPipeConnect succeeded and the object
 * still lives.
 */
#include "hostlink/UKexonPipeConnect.h"

#include "core/UProcessTools.h"
#include "platform/rtl/Variants.h"

TKexonPipeClientConnect* KexonPipeClient = nullptr;

namespace {
const AnsiString kSeparator = "<>";
const AnsiString kEscape(1, '\x08');
}  // namespace

AnsiString EscapeSuiteData(const AnsiString& Data) { return StringReplace(Data, kSeparator, kEscape, rfReplaceAll); }

AnsiString UnescapeSuiteData(const AnsiString& Data) { return StringReplace(Data, kEscape, kSeparator, rfReplaceAll); }

// Only Data is escaped, so callers pass it raw. Kind 6068 with zero arguments, empty data, address
// "C:\X\" and window 77 gives "6068<>0<>0<>0<><>C:\X\<>77".
AnsiString BuildSuiteText(Integer Kind, Integer Arg2, Integer Arg3, Integer Arg4, const AnsiString& Data,
                          const AnsiString& Address, Integer HostWnd) {
  return IntToStr(Kind) + kSeparator + IntToStr(Arg2) + kSeparator + IntToStr(Arg3) + kSeparator + IntToStr(Arg4) +
         kSeparator + EscapeSuiteData(Data) + kSeparator + Address + kSeparator + IntToStr(HostWnd);
}

// Keeps empty fields, so positions stay fixed: "a<><>b" gives "a", "" and "b", and an empty text
// gives one empty field. The data field is still escaped in the result.
std::vector<AnsiString> SplitSuiteText(const AnsiString& Text) {
  std::vector<AnsiString> fields;
  size_t start = 0;
  for (;;) {
    const size_t at = Text.find(kSeparator, start);
    if (at == AnsiString::npos) {
      fields.push_back(Text.substr(start));
      return fields;
    }
    fields.push_back(Text.substr(start, at - start));
    start = at + kSeparator.size();
  }
}

TKexonPipeClientConnect::TKexonPipeClientConnect(TComponent* AOwner, TClientReceiveEvent OnMessage,
                                                 const TIdentity& Identity)
    : TPipeClientConnect(AOwner, nullptr, Identity), OnMessage(std::move(OnMessage)), stamp_(SenderStamp()) {
  OnReceive = [this](const TPipeMessageHeader& h, TClientBackData* p, Integer e, const AnsiString& t20,
                     const AnsiString& t19, TStream* s) { Received(h, p, e, t20, t19, s); };
}

TKexonPipeClientConnect::~TKexonPipeClientConnect() {
  // Nothing may reach this object once its owner has started freeing it: no sends through
  // the process-wide reference, no received message while the base drains its queue.
  if (KexonPipeClient == this) KexonPipeClient = nullptr;
  destroying_ = true;
}

bool TKexonPipeClientConnect::SendText(Integer Kind, Integer Arg2, Integer Arg3, Integer Arg4, const AnsiString& Data,
                                       Integer HostWnd, Integer Tag) {
  return Send(PIPEMSG_SUITE, BuildSuiteText(Kind, Arg2, Arg3, Arg4, Data, OwnAddress, HostWnd), PIPEMSG_SUITE, Tag);
}

void TKexonPipeClientConnect::Received(const TPipeMessageHeader& Header, TClientBackData* Params, Integer Extra,
                                       const AnsiString& Text20, const AnsiString& Text19, TStream* Stream) {
  auto finish = [&]() {
    if (OnMessage) OnMessage(Header, Params, Extra, Text20, Text19, Stream);
  };
  if (Header.Route < PIPEMSG_SUITE) {
    if (OnOtherMessage) OnOtherMessage(Header, Params, Extra, Text20, Text19, Stream);
    finish();
    return;
  }
  // Without parameters there is no suite text to route, so only OnMessage hears of it.
  if (!Params) {
    finish();
    return;
  }
  // A param that is no text (an array) counts as empty: it never makes the routing raise.
  auto param = [&](size_t i) {
    return i < Params->Params.size() && !Params->Params[i].IsArray() ? VarToStr(Params->Params[i])
                                                                     : AnsiString();
  };
  // A list too short to hold a stamp yields an empty one, which passes the test below.
  const AnsiString stamp = param(16);
  // Routing data of the relay's other clients, compared as it is.
  if (!stamp.empty() && stamp != stamp_) return;
  const std::vector<AnsiString> fields = SplitSuiteText(param(3));
  // Runs before the address test, so this observer also sees texts meant for other addresses.
  if (OnSuiteTextSeen && fields.size() > 5) OnSuiteTextSeen(StrToIntDef(fields[0], 0), fields[4], fields[5]);
  // The comparison is exact, including case and the trailing backslash. A text for another address
  // ends here, without a call to OnMessage.
  if (fields.size() < 6 || fields[5] != OwnAddress) return;
  // The window field is optional: a text of six fields gives 0.
  const Integer hostWnd = fields.size() > 6 ? StrToIntDef(fields[6], 0) : 0;
  const Integer kind = StrToIntDef(fields[0], 0);
  const Integer arg3 = StrToIntDef(fields[2], 0);
  const Integer arg4 = StrToIntDef(fields[3], 0);
  // Both handlers run when set. They differ in the second argument: "abc" arrives as 0 here and
  // unchanged in the text variant.
  if (OnSuiteMessage) OnSuiteMessage(kind, StrToIntDef(fields[1], 0), arg3, arg4, fields[4], hostWnd, Header.Tag);
  if (OnSuiteMessageText) OnSuiteMessageText(kind, fields[1], arg3, arg4, fields[4], hostWnd, Header.Tag);
  finish();
}

bool KexonPipeAssigned() { return KexonPipeClient != nullptr; }

bool KexonPipeConnect(TComponent* Owner, TSuiteMessageEvent OnSuite, TClientReceiveEvent OnOther) {
  // A second call keeps the first connection and ignores its own Owner and handlers.
  if (KexonPipeClient) return true;
  auto* connection = new TKexonPipeClientConnect(Owner, nullptr, TIdentity());
  KexonPipeClient = connection;
  connection->OnSuiteMessage = std::move(OnSuite);
  connection->OnOtherMessage = std::move(OnOther);
  if (!connection->Client()->Connect()) {
    // Cleared before the delete, so a failed attempt leaves no dangling pointer and a later call
    // can try again.
    KexonPipeClient = nullptr;
    delete connection;
  }
  return KexonPipeClient != nullptr;
}

bool SendSuiteMessage(Integer Kind, Integer Arg2, Integer Arg3, Integer Arg4, const AnsiString& Data, Integer HostWnd,
                      Integer Tag) {
  if (!KexonPipeClient) return false;
  return KexonPipeClient->SendText(Kind, Arg2, Arg3, Arg4, Data, HostWnd, Tag);
}

void SetOwnAddress(const AnsiString& Text) {
  // Brings the address into the form that Received compares: "c:\data" becomes "C:\DATA\".
  if (KexonPipeClient) KexonPipeClient->OwnAddress = UpperCase(AddTrailingBackslash(Text));
}
