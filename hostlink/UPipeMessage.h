// The pipe message: a 24-byte header, then as a rule one TInternalMessage encoded as a
// tree of variants. The pipe delivers whole messages, so there is no framing here.
#pragma once

#include <vector>

#include "hostlink/UVariantStream.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/Variants.h"

constexpr Integer PIPE_HEADER_MAGIC = 130599;  // 0x0001FE27
constexpr Integer PIPEMSG_SUITE = 5000;
constexpr Integer PIPE_BODY_NONE = 0;
constexpr Integer PIPE_BODY_MESSAGE = 1;
constexpr int PIPE_HEADER_SIZE = 24;
// Number of Params of a fresh message.
constexpr int PIPE_PARAM_COUNT = 21;

struct TPipeMessageHeader {
  Integer Magic = 0;
  Integer Kind = 0;
  Integer Route = 0;
  Integer Tag = 0;
  Integer Reserved = 0;
  Integer BodyKind = 0;
};

void InitPipeHeader(Integer Kind, Integer Route, Integer Tag, Integer Reserved, Integer BodyKind,
                    TPipeMessageHeader& Header);
bool IsPipeHeaderValid(const TPipeMessageHeader& Header);
// The six fields little-endian; reading raises EReadError when fewer than 24 bytes are left.
void WritePipeHeader(TStream* Stream, const TPipeMessageHeader& Header);
void ReadPipeHeader(TStream* Stream, TPipeMessageHeader& Header);

struct TIdentity {
  AnsiString Identity1;
  AnsiString Identity2;
  AnsiString Identity3;
  AnsiString Identity4;  // never travels
  AnsiString Identity5;
};

// The identity of the process as the suite's shared library keeps it: the record and an
// object slot (not owned), both empty in this module.
struct TProcessIdentity {
  TIdentity Identity;
  TObject* Object = nullptr;
};
// Made at start-up, released at exit; nullptr outside.
TProcessIdentity* ProcessIdentity();

namespace UPipeMessage {
void Initialize();
void Finalize();
}  // namespace UPipeMessage

struct TInternalMessage {
  Integer Id = -1;
  std::vector<Variant> Params;
  AnsiString Text1;
  AnsiString Text2;
  TIdentity Identity;
  Integer Number = 0;
  AnsiString Text3;
  AnsiString Text4;
};

// What receivers get: copies of a received message's Params.
struct TClientBackData {
  std::vector<Variant> Params;
};

std::vector<Variant> NewParamArray();
TInternalMessage NewInternalMessage(const TIdentity& Identity);
TInternalMessage NewEmptyInternalMessage();
// Element Index, or Null when Index lies outside 0..High.
Variant GetParamDef(const std::vector<Variant>& Array, int High, int Index);
AnsiString IdentityToStr(const TIdentity& Identity);
TIdentity StrToIdentity(const AnsiString& Text);
// Appends the body; an encoding failure is swallowed, leaving what was written so far.
void WriteInternalMessage(const TInternalMessage& Message, TStream* Stream);
// Reads a body from the current position; never raises for bad data: an undecodable body
// gives Id 5000 with "Fehler(V2S)" in Params[19] and the reason in Params[20].
TInternalMessage ReadInternalMessage(TStream* Stream);
TClientBackData NewClientBackData(const std::vector<Variant>& Array, int High);

// Params[19] of a body that could not be decoded; Params[20] holds the reason.
constexpr const char* PIPE_DECODING_FAILURE = "Fehler(V2S)";

// One received pipe message as a connection hands it on.
struct TReceivedPipeMessage {
  TPipeMessageHeader Header;
  // A message body (BodyKind 1): Params (21 elements), Text20 and Text19 are set; else the
  // bytes behind the header are the message.
  bool HasParams = false;
  bool DecodingFailed = false;  // the body was not decoded (Params[19], Params[20])
  TClientBackData Params;
  AnsiString Text20;
  AnsiString Text19;
};
// Reads the whole message from the stream's start; the stream then stands behind the
// header or the body. False when there is nothing to deliver: a short or foreign header,
// or no body. Never raises for bad data; Params[3], [16], [19] and [20] of a decoded body
// are always texts.
bool ReadReceivedPipeMessage(TStream* Stream, TReceivedPipeMessage& Message);
