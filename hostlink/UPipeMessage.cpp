/*
 * Converts the suite's pipe messages to bytes and back: a header of six integers, then usually a
 * body encoded as one flat variant array. On receipt, ReadReceivedPipeMessage reads and checks the
 * header, decodes the body and brings its Params to a fixed count. A body that cannot be decoded
 * becomes an ordinary message carrying a failure marker, so receivers handle data instead of an
 * exception. The only shared state is the process identity, which exists between Initialize and
 * Finalize and has no lock.
 */
#include "hostlink/UPipeMessage.h"

namespace {

// Each part of the identity, its ';' turned into TAB so the joined text splits cleanly.
AnsiString EscapeIdentityPart(AnsiString s) {
  for (char& c : s) {
    if (c == ';') c = '\t';
  }
  return s;
}

AnsiString UnescapeIdentityPart(AnsiString s) {
  for (char& c : s) {
    if (c == '\t') c = ';';
  }
  return s;
}

// Owned here. ProcessIdentity lends the pointer out, so no caller may delete it or use it after
// Finalize.
TProcessIdentity* processIdentity = nullptr;

}  // namespace

TProcessIdentity* ProcessIdentity() { return processIdentity; }

namespace UPipeMessage {

void Initialize() {
  // A repeated call keeps the existing object, so pointers already handed out stay valid.
  if (processIdentity == nullptr) processIdentity = new TProcessIdentity();
}

void Finalize() {
  delete processIdentity;
  // The reset makes ProcessIdentity return nullptr again rather than a dangling pointer, and lets
  // Initialize make a new object.
  processIdentity = nullptr;
}

}  // namespace UPipeMessage

void InitPipeHeader(Integer Kind, Integer Route, Integer Tag, Integer Reserved, Integer BodyKind,
                    TPipeMessageHeader& Header) {
  Header.Magic = PIPE_HEADER_MAGIC;
  Header.Kind = Kind;
  Header.Route = Route;
  Header.Tag = Tag;
  Header.Reserved = Reserved;
  Header.BodyKind = BodyKind;
}

// Only the magic number is tested; Kind, Route and the other fields are not range-checked here.
bool IsPipeHeaderValid(const TPipeMessageHeader& Header) { return Header.Magic == PIPE_HEADER_MAGIC; }

void WritePipeHeader(TStream* Stream, const TPipeMessageHeader& Header) {
  TVariant2StreamConverter w(Stream);
  // The order of this list is the wire format and must match ReadPipeHeader. Six integers of 4
  // bytes give the 24 of PIPE_HEADER_SIZE.
  for (Integer v : {Header.Magic, Header.Kind, Header.Route, Header.Tag, Header.Reserved, Header.BodyKind}) {
    w.WriteInt(v);
  }
}

void ReadPipeHeader(TStream* Stream, TPipeMessageHeader& Header) {
  TVariant2StreamConverter r(Stream);
  // Fields are filled as they are read, so a short stream leaves a partly filled header: with 10
  // bytes left, Magic and Kind are set before Route raises.
  Header.Magic = r.ReadInt();
  Header.Kind = r.ReadInt();
  Header.Route = r.ReadInt();
  Header.Tag = r.ReadInt();
  Header.Reserved = r.ReadInt();
  Header.BodyKind = r.ReadInt();
}

std::vector<Variant> NewParamArray() { return std::vector<Variant>(PIPE_PARAM_COUNT, Variant(AnsiString())); }

TInternalMessage NewInternalMessage(const TIdentity& Identity) {
  TInternalMessage m;
  m.Identity = Identity;
  m.Id = -1;
  m.Params = NewParamArray();
  return m;
}

TInternalMessage NewEmptyInternalMessage() { return NewInternalMessage(TIdentity()); }

Variant GetParamDef(const std::vector<Variant>& Array, int High, int Index) {
  // High comes from the caller and may exceed the array, hence the separate size test: with High
  // 20 and 5 elements, Index 7 gives Null.
  if (Index < 0 || Index > High || static_cast<size_t>(Index) >= Array.size()) return Null();
  return Array[static_cast<size_t>(Index)];
}

AnsiString IdentityToStr(const TIdentity& Identity) {
  // Escaping the parts leaves exactly three ';' in the text. Identity5 takes the fourth place, as
  // Identity4 is not sent.
  return EscapeIdentityPart(Identity.Identity1) + ";" + EscapeIdentityPart(Identity.Identity2) + ";" +
         EscapeIdentityPart(Identity.Identity3) + ";" + EscapeIdentityPart(Identity.Identity5);
}

TIdentity StrToIdentity(const AnsiString& Text) {
  AnsiString parts[4];
  size_t part = 0;
  size_t start = 0;
  // For "a;b" the first pass yields "a" and moves start to 2, the second yields "b" and ends the
  // loop, and the last two parts stay empty. Text behind a fourth ';' is ignored.
  while (part < 4) {
    size_t end = Text.find(';', start);
    parts[part++] = UnescapeIdentityPart(Text.substr(start, end == AnsiString::npos ? AnsiString::npos : end - start));
    if (end == AnsiString::npos) break;
    start = end + 1;
  }
  TIdentity id;
  id.Identity1 = parts[0];
  id.Identity2 = parts[1];
  id.Identity3 = parts[2];
  id.Identity5 = parts[3];
  return id;
}

void WriteInternalMessage(const TInternalMessage& Message, TStream* Stream) {
  try {
    // The bounds are inclusive: seven fixed elements, then the Params. With 21 Params the array
    // runs 0..27, and Params[i] sits at element 7 + i.
    Variant root = VarArrayCreate({0, 6 + static_cast<int32_t>(Message.Params.size())}, varVariant);
    VarArrayData& items = root.ArrayData();
    items.items[0] = Variant(Message.Id);
    items.items[1] = Variant(IdentityToStr(Message.Identity));
    items.items[2] = Variant(Message.Text1);
    items.items[3] = Variant(Message.Text2);
    items.items[4] = Variant(Message.Number);
    items.items[5] = Variant(Message.Text3);
    items.items[6] = Variant(Message.Text4);
    for (size_t i = 0; i < Message.Params.size(); ++i) items.items[7 + i] = Message.Params[i];
    TVariant2StreamConverter(Stream).WriteVariantArray(root);
  } catch (const std::exception&) {
    // The caller sends what was written; the receiver reports the broken body.
  }
}

namespace {

// Needs the 21 elements of NewParamArray, since the marker and the reason go to indexes 19 and 20,
// where ReadReceivedPipeMessage looks for them.
TInternalMessage DecodingFailure(const AnsiString& reason) {
  TInternalMessage m = NewEmptyInternalMessage();
  m.Id = PIPEMSG_SUITE;
  m.Number = 0;
  m.Params = NewParamArray();
  m.Params[19] = Variant(AnsiString(PIPE_DECODING_FAILURE));
  m.Params[20] = Variant(reason);
  return m;
}

}  // namespace

TInternalMessage ReadInternalMessage(TStream* Stream) {
  TInternalMessage m = NewEmptyInternalMessage();
  Variant root;
  try {
    // The root is read without a type code in front, because WriteInternalMessage writes it
    // through WriteVariantArray and not WriteVariant.
    root = TVariant2StreamConverter(Stream).ReadVariantArray();
  } catch (const std::exception& e) {
    return DecodingFailure(e.what());
  }
  // The receivers read these Params as texts: a body with anything else there (an array)
  // is not decoded rather than making them raise.
  if (VarArrayDimCount(root) == 1) {
    const int32_t low = VarArrayLowBound(root, 1), high = VarArrayHighBound(root, 1);
    for (int index : {3, 16, 19, 20}) {
      const int32_t at = 7 + index;
      // Params[3], for example, is root element 10. An index outside the bounds is skipped, so a
      // short body passes this check.
      if (at >= low && at <= high && root[at].IsArray())
        return DecodingFailure("Params[" + IntToStr(index) + "] is not a text.");
    }
  }
  // The order matters on a fault: fields before the faulty element keep their decoded values,
  // later ones keep the defaults of the empty message.
  try {
    m.Id = root[0].AsInteger();
    m.Identity = StrToIdentity(VarToStr(root[1]));
    m.Text1 = VarToStr(root[2]);
    m.Text2 = VarToStr(root[3]);
    m.Number = root[4].AsInteger();
    m.Text3 = VarToStr(root[5]);
    m.Text4 = VarToStr(root[6]);
    int32_t high = VarArrayHighBound(root, 1);
    // Collected apart and moved in at the end, so a fault halfway leaves the 21 empty texts and
    // not a partial list.
    std::vector<Variant> params;
    for (int32_t i = 7; i <= high; ++i) params.push_back(root[i]);
    m.Params = std::move(params);
  } catch (const std::exception&) {
    // A short or odd root keeps what was read up to the fault.
  }
  return m;
}

TClientBackData NewClientBackData(const std::vector<Variant>& Array, int High) {
  TClientBackData data;
  // Stops at High or at the end of the array, whichever comes first; a negative High gives no
  // Params.
  for (int i = 0; i <= High && static_cast<size_t>(i) < Array.size(); ++i) data.Params.push_back(Array[i]);
  return data;
}

bool ReadReceivedPipeMessage(TStream* Stream, TReceivedPipeMessage& Message) {
  Message = TReceivedPipeMessage();
  Stream->SetPosition(0);
  try {
    ReadPipeHeader(Stream, Message.Header);
  } catch (const EReadError&) {
    return false;
  }
  if (!IsPipeHeaderValid(Message.Header) || Message.Header.BodyKind == PIPE_BODY_NONE) return false;
  // For other body kinds the stream is left right behind the header, so that the caller can read
  // the bytes there itself; HasParams stays false.
  if (Message.Header.BodyKind != PIPE_BODY_MESSAGE) return true;
  TInternalMessage body = ReadInternalMessage(Stream);
  // Always 21 elements: missing ones are empty texts, further ones are dropped.
  Message.HasParams = true;
  Message.Params.Params = NewParamArray();
  for (size_t i = 0; i < Message.Params.Params.size() && i < body.Params.size(); ++i)
    Message.Params.Params[i] = body.Params[i];
  Message.Text20 = VarToStr(Message.Params.Params[20]);
  Message.Text19 = VarToStr(Message.Params.Params[19]);
  // The marker text is how a failed body is recognised, so this must compare with the same
  // constant that DecodingFailure stores.
  Message.DecodingFailed = Message.Text19 == PIPE_DECODING_FAILURE;
  return true;
}
