/*
 * Checks the binary form of pipe messages by setting what the writers produce against bytes put
 * together by hand, and by reading such bytes back. The helpers split the work: Bytes builds the
 * expected string, Encode and Decode handle one Variant, and DecodeMessage and WithParam deal with
 * whole message bodies without a header. Single values raise when they cannot be coded, while
 * whole messages turn a decoding error into a message with a marker in Params[19] and the reason
 * in Params[20]. Numbers travel as texts, so results depend on the global DecimalSeparator, and
 * tests that change it hold a SettingsGuard. The last tests cover nesting, stream growth and
 * randomly damaged bodies.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <utility>

#include "hostlink/UPipeMessage.h"
#include "hostlink/UVariantStream.h"
#include "platform/rtl/SysUtils.h"

namespace {

// Expected bytes written down from the format: little-endian 32-bit integers and
// length-prefixed texts.
class Bytes {
 public:
  // Works on the unsigned value so that negative numbers shift predictably: -1 becomes FF FF FF
  // FF, and 5000 (0x1388) becomes 88 13 00 00. The bytes come out in this order whatever the
  // machine's own byte order is.
  Bytes& I(int32_t v) {
    uint32_t u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i) s_.push_back(static_cast<char>((u >> (8 * i)) & 0xFF));
    return *this;
  }
  // The prefix counts bytes, not characters, so a text with umlauts in a multi-byte encoding has a
  // larger length than it has letters.
  Bytes& S(const std::string& text) {
    I(static_cast<int32_t>(text.size()));
    s_ += text;
    return *this;
  }
  // Adds no length, which is what byte array contents and elements that are already encoded need.
  Bytes& Raw(const std::string& raw) {
    s_ += raw;
    return *this;
  }
  // A typed element: its type code and its text.
  Bytes& T(int32_t code, const std::string& text) { return I(code).S(text); }
  const std::string& str() const { return s_; }

 private:
  std::string s_;
};

// Takes the whole stream from its start, whatever the current position is, so it can be called
// straight after writing.
std::string StreamBytes(TMemoryStream& m) {
  return std::string(static_cast<const char*>(m.Memory()), static_cast<size_t>(m.Size()));
}

// Lets the writer's EVariantError through, unlike WriteInternalMessage, which swallows it. The
// tests for values that cannot be written rely on this.
std::string Encode(const Variant& v) {
  TMemoryStream m;
  TVariant2StreamConverter(&m).WriteVariant(v);
  return StreamBytes(m);
}

Variant Decode(const std::string& bytes) {
  TStringStream s(bytes);
  return TVariant2StreamConverter(&s).ReadVariant();
}

// Expects the body alone; a pipe header in front would be read as array bounds.
TInternalMessage DecodeMessage(const std::string& bytes) {
  TStringStream s(bytes);
  return ReadInternalMessage(&s);
}

// A message body of 21 empty text Params, one of them replaced by the element given.
std::string WithParam(int index, const std::string& element) {
  // The upper bound 27 covers 28 elements: seven leading fields and then 21 Params, so Params[3]
  // is element 10 of the array. The element given must bring its own type code, because it is
  // inserted raw.
  Bytes body;
  body.I(1).I(0).I(27).T(3, "5000").T(256, ";;;").T(256, "").T(256, "").T(3, "0").T(256, "").T(256, "");
  for (int i = 0; i <= 20; ++i) {
    if (i == index)
      body.Raw(element);
    else
      body.T(256, "");
  }
  return body.str();
}

class SettingsGuard {
 public:
  // The separator is global to the process. Restoring it in the destructor also covers an ASSERT
  // that leaves the test early, which would otherwise change the number texts of later tests.
  SettingsGuard() : decimal_(DecimalSeparator) {}
  ~SettingsGuard() { DecimalSeparator = decimal_; }

 private:
  char decimal_;
};

}  // namespace

TEST(VariantCodec, EveryTypeCodeEncodesAsItsText) {
  SettingsGuard guard;
  DecimalSeparator = ',';
  TDateTime when = EncodeDate(2026, 12, 16) + EncodeTime(13, 45, 30, 0);
  // Each value is paired with its exact bytes. VarCurrency counts ten-thousandths, so 123456 is
  // written as "12,3456". Empty and Null consist of their type code alone, whereas an empty string
  // still has its length 0.
  struct Case {
    Variant value;
    std::string bytes;
    // Kept apart from the type written because reading does not restore each type: codes 4, 5 and
    // 6 all come back as varDouble.
    TVarType readType;  // what comes back
    std::string readText;
  } cases[] = {
      {Variant(), Bytes().I(0).str(), varEmpty, ""},
      {Null(), Bytes().I(1).str(), varNull, ""},
      {Variant(int16_t(-7)), Bytes().T(2, "-7").str(), varSmallint, "-7"},
      {Variant(int32_t(5000)), Bytes().T(3, "5000").str(), varInteger, "5000"},
      {Variant(2.5f), Bytes().T(4, "2,5").str(), varDouble, "2,5"},
      {Variant(1.0 / 3), Bytes().T(5, "0,333333333333333").str(), varDouble, "0,333333333333333"},
      {Variant(VarCurrency{123456}), Bytes().T(6, "12,3456").str(), varDouble, "12,3456"},
      {Variant(VarDateTime{when}), Bytes().T(7, "16.12.2026 13:45:30").str(), varDate, "16.12.2026 13:45:30"},
      {Variant(WideString(u"Gr\u00FC\u00DFe")), Bytes().T(8, "Grüße").str(), varOleStr, "Grüße"},
      {Variant(true), Bytes().T(11, "True").str(), varBoolean, "True"},
      {Variant(int8_t(-128)), Bytes().T(16, "-128").str(), varShortInt, "-128"},
      {Variant(uint8_t(255)), Bytes().T(17, "255").str(), varByte, "255"},
      {Variant(uint16_t(65535)), Bytes().T(18, "65535").str(), varWord, "65535"},
      {Variant(uint32_t(4000000000u)), Bytes().T(19, "4000000000").str(), varLongWord, "4000000000"},
      {Variant(int64_t(-9000000000)), Bytes().T(20, "-9000000000").str(), varInt64, "-9000000000"},
      {Variant(AnsiString()), Bytes().I(256).I(0).str(), varString, ""},
      {Variant("Straße <> 8"), Bytes().T(256, "Straße <> 8").str(), varString, "Straße <> 8"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(VarTypeAsText(VarType(c.value)));
    EXPECT_EQ(Encode(c.value), c.bytes);
    // Decodes the bytes written by hand, not the encoder's output, so that the same mistake in
    // writer and reader cannot cancel out.
    Variant back = Decode(c.bytes);
    EXPECT_EQ(VarType(back), c.readType);
    EXPECT_EQ(VarToStr(back), c.readText);
  }
}

TEST(VariantCodec, ArraysCarryBoundsAndNest) {
  Variant inner = VarArrayOf({Variant(int32_t(1)), Variant("a")});
  // The bounds 2..4 do not start at 0, which shows that the low bound itself is carried and not
  // just a count of elements.
  Variant bytes = VarArrayCreate({2, 4}, varByte);
  bytes.PutElement({2}, Variant(uint8_t(0)));
  bytes.PutElement({3}, Variant(uint8_t(0xFF)));
  bytes.PutElement({4}, Variant(uint8_t(0x41)));
  Variant outer = VarArrayCreate({-1, 1}, varVariant);
  outer.PutElement({-1}, inner);
  outer.PutElement({0}, bytes);
  outer.PutElement({1}, Null());

  // An array is its type code, the number of dimensions, the low and high bound and then the
  // elements. 0x200C holds typed elements, while 0x2011 holds plain bytes without codes. The byte
  // text needs its explicit length 3, since its first byte is zero and would end a C string.
  std::string expected = Bytes()
                             .I(0x200C).I(1).I(-1).I(1)
                             .I(0x200C).I(1).I(0).I(1).T(3, "1").T(256, "a")
                             .I(0x2011).I(1).I(2).I(4).Raw(std::string("\x00\xFF\x41", 3))
                             .I(1)
                             .str();
  EXPECT_EQ(Encode(outer), expected);

  Variant back = Decode(expected);
  ASSERT_EQ(VarType(back), varArray | varVariant);
  EXPECT_EQ(VarArrayLowBound(back, 1), -1);
  // Indexes follow the array's own bounds: -1 picks the first element of the outer array, and 1
  // the second element of the inner one.
  EXPECT_EQ(VarToStr(back[-1][1]), "a");
  EXPECT_EQ(VarType(back[0]), varArray | varByte);
  EXPECT_EQ(back[0].ArrayData().bytes, (std::vector<uint8_t>{0x00, 0xFF, 0x41}));
  EXPECT_EQ(VarArrayLowBound(back[0], 1), 2);
  EXPECT_TRUE(VarIsNull(back[1]));
  // Decoding and encoding again gives the same bytes.
  EXPECT_EQ(Encode(back), expected);
}

TEST(VariantCodec, OnlyOneDimensionIsWritten) {
  TMemoryStream m;
  TVariant2StreamConverter w(&m);
  try {
    // The bounds come in pairs, so this is an array of two dimensions, each 0..1.
    w.WriteVariantArray(VarArrayCreate({0, 1, 0, 1}, varVariant));
    // Reached only if the writer accepts the array. FAIL leaves the test by returning, not by
    // throwing, so the catch below does not hide it.
    FAIL();
  } catch (const EVariantError& e) {
    EXPECT_EQ(e.Message(), "WriteVariantArray writes arrays of one dimension only.");
  }
  try {
    w.WriteVariantByteArray(VarArrayCreate({0, 1, 0, 1}, varByte));
    FAIL();
  } catch (const EVariantError& e) {
    EXPECT_EQ(e.Message(), "WriteVariantByteArray writes arrays of one dimension only.");
  }
}

TEST(PipeMessage, HeartbeatBodyIsByteExact) {
  TInternalMessage m = NewEmptyInternalMessage();
  m.Id = PIPEMSG_SUITE;
  m.Params[3] = Variant("6068<><><><><>C:\\MOD\\<>1234");
  m.Params[16] = Variant("PC1<>anna");
  TMemoryStream stream;
  TPipeMessageHeader header;
  // The arguments are kind, route, tag, a fourth number and the body kind, and they are written in
  // that order after the magic.
  InitPipeHeader(PIPEMSG_SUITE, PIPEMSG_SUITE, 0, 0, PIPE_BODY_MESSAGE, header);
  WritePipeHeader(&stream, header);
  WriteInternalMessage(m, &stream);

  Bytes expected;
  expected.I(130599).I(5000).I(5000).I(0).I(0).I(1);  // header
  expected.I(1).I(0).I(27);                           // the root array, no type code
  expected.T(3, "5000").T(256, ";;;").T(256, "").T(256, "").T(3, "0").T(256, "").T(256, "");
  for (int i = 0; i < 21; ++i) {
    if (i == 3) {
      expected.T(256, "6068<><><><><>C:\\MOD\\<>1234");
    } else if (i == 16) {
      expected.T(256, "PC1<>anna");
    } else {
      expected.T(256, "");
    }
  }
  EXPECT_EQ(StreamBytes(stream), expected.str());

  // Writing leaves the position at the end, so the stream has to be rewound before it is read.
  stream.SetPosition(0);
  TPipeMessageHeader read;
  ReadPipeHeader(&stream, read);
  EXPECT_TRUE(IsPipeHeaderValid(read));
  EXPECT_EQ(read.BodyKind, PIPE_BODY_MESSAGE);
  // Depends on ReadPipeHeader having stopped exactly behind the 24 header bytes, where the body
  // begins.
  TInternalMessage back = ReadInternalMessage(&stream);
  EXPECT_EQ(back.Id, 5000);
  EXPECT_EQ(back.Number, 0);
  ASSERT_EQ(back.Params.size(), 21u);
  EXPECT_EQ(VarToStr(back.Params[3]), VarToStr(m.Params[3]));
  EXPECT_EQ(VarToStr(back.Params[16]), "PC1<>anna");
  // An empty Params[19] is what tells a decoded message from a failed one.
  EXPECT_EQ(VarToStr(back.Params[19]), "");
}

TEST(PipeMessage, HeaderOnlyMessageAndMagic) {
  TMemoryStream stream;
  TPipeMessageHeader h;
  InitPipeHeader(7, 4999, 12, 0, PIPE_BODY_NONE, h);
  WritePipeHeader(&stream, h);
  // 0x0001FE27 is 130599, the magic that the heartbeat test writes in decimal. With PIPE_BODY_NONE
  // the six header numbers are the entire message.
  EXPECT_EQ(StreamBytes(stream), Bytes().I(0x0001FE27).I(7).I(4999).I(12).I(0).I(0).str());
  h.Magic = 130598;
  EXPECT_FALSE(IsPipeHeaderValid(h));
  // One byte short of the 24 that six 32-bit numbers need. A short header raises here, whereas a
  // wrong magic is only reported by IsPipeHeaderValid.
  TStringStream shortStream(std::string(23, '\0'));
  EXPECT_THROW(ReadPipeHeader(&shortStream, h), EReadError);
}

TEST(PipeMessage, IdentityTravelsAsFourParts) {
  TIdentity id;
  id.Identity1 = "a;b";
  id.Identity2 = "c";
  id.Identity4 = "never";
  id.Identity5 = "e";
  // Only parts 1, 2, 3 and 5 travel; Identity4 is left out and comes back empty. A semicolon
  // inside a part is sent as a tab because the semicolon separates the parts.
  EXPECT_EQ(IdentityToStr(id), "a\tb;c;;e");
  EXPECT_EQ(IdentityToStr(TIdentity()), ";;;");
  // Whatever follows the fourth part is ignored, and the tab turns back into a semicolon. Parts
  // that are absent read as empty, as "x" shows below.
  TIdentity back = StrToIdentity("a\tb;c;;e;dropped");
  EXPECT_EQ(back.Identity1, "a;b");
  EXPECT_EQ(back.Identity2, "c");
  EXPECT_EQ(back.Identity3, "");
  EXPECT_EQ(back.Identity4, "");
  EXPECT_EQ(back.Identity5, "e");
  EXPECT_EQ(StrToIdentity("x").Identity1, "x");
  EXPECT_EQ(StrToIdentity("x").Identity5, "");
}

TEST(PipeMessage, ProcessIdentityLivesFromStartUpToExit) {
  // Holds only if nothing earlier in the process has called Initialize without a matching
  // Finalize.
  EXPECT_EQ(ProcessIdentity(), nullptr);
  UPipeMessage::Initialize();
  TProcessIdentity* identity = ProcessIdentity();
  ASSERT_NE(identity, nullptr);
  EXPECT_EQ(IdentityToStr(identity->Identity), ";;;");
  EXPECT_EQ(identity->Object, nullptr);
  // A second Initialize keeps the existing object, so pointers already handed out stay valid. The
  // calls are not counted: one Finalize ends the object after two starts.
  UPipeMessage::Initialize();
  EXPECT_EQ(ProcessIdentity(), identity);
  UPipeMessage::Finalize();
  EXPECT_EQ(ProcessIdentity(), nullptr);
}

TEST(PipeMessage, UndecodableBodiesArriveAsFailures) {
  SettingsGuard guard;
  DecimalSeparator = ',';
  Bytes body;
  // The bounds 0..7 make eight elements, the seven leading fields and a single Param holding the
  // double "1,5".
  body.I(1).I(0).I(7).T(3, "5000").T(256, ";;;").T(256, "").T(256, "").T(3, "0").T(256, "").T(256, "")
      .T(5, "1,5");
  std::string good = body.str();
  // Proves that the undamaged body decodes, so that the failures below come from the damage alone.
  ASSERT_EQ(DecodeMessage(good).Params.size(), 1u);
  ASSERT_EQ(VarToStr(DecodeMessage(good).Params[0]), "1,5");

  struct Case {
    const char* what;
    // The last element of the good body is 11 bytes long: code 4, length 4, text 3. Cutting 1 byte
    // leaves 2 of the 3 text bytes, and cutting 9 leaves 2 bytes of the type code. The bound
    // 0x7FFFFFFF with low bound 0 means 2147483648 elements, one more than a signed 32-bit integer
    // can count.
    std::string bytes;
    // The same bytes can be good or broken depending on this: "1,5" is no number once a point is
    // expected.
    char separator;
    const char* reason;  // part of Params[20]
  } cases[] = {
      {"truncated in a text", good.substr(0, good.size() - 1), ',', "exceeds the 2 bytes left"},
      {"truncated in a type code", good.substr(0, good.size() - 9), ',', "Stream-Lesefehler"},
      {"empty body", "", ',', "Stream-Lesefehler"},
      {"two dimensions", Bytes().I(2).I(0).I(0).I(0).I(0).str(), ',',
       "ReadVariantArray only supports one dimension."},
      {"huge bound", Bytes().I(1).I(0).I(0x7FFFFFFF).I(0).str(), ',',
       "2147483648 elements exceed the 4 bytes left"},
      {"bounds reversed", Bytes().I(1).I(5).I(2).str(), ',', "bounds 5..2 are invalid"},
      {"negative length", Bytes().I(1).I(0).I(0).I(256).I(-1).str(), ',', "negative length -1"},
      {"byte array beyond the bytes", Bytes().I(1).I(0).I(0).I(0x2011).I(1).I(0).I(99).Raw("ab").str(), ',',
       "100 elements exceed the 2 bytes left"},
      {"point where a comma is expected", good, '.', "1,5"},
      {"unknown type code", Bytes().I(1).I(0).I(0).T(9, "x").str(), ',', "(Dispatch)"},
      // a currency text beyond a double would decode to infinity, which no reader takes back
      {"infinite currency", Bytes().I(1).I(0).I(0).T(6, "1,E455").str(), ',',
       "'1,E455' is not a finite number"},
      {"infinite double", Bytes().I(1).I(0).I(0).T(5, "-1E400").str(), ',', "is not a finite number"},
      {"array as the failure text", WithParam(20, Bytes().I(0x200C).I(1).I(0).I(0).T(256, "x").str()), ',',
       "Params[20] is not a text."},
      {"array as the suite text", WithParam(3, Bytes().I(0x200C).I(1).I(0).I(-1).str()), ',',
       "Params[3] is not a text."},
      {"array as the sender stamp", WithParam(16, Bytes().I(0x2011).I(1).I(0).I(0).Raw("z").str()), ',',
       "Params[16] is not a text."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    DecimalSeparator = c.separator;
    TInternalMessage m = DecodeMessage(c.bytes);
    // A failure has this Id even when the body was empty, so it reaches the receiver as a suite
    // message.
    EXPECT_EQ(m.Id, 5000);
    ASSERT_EQ(m.Params.size(), 21u);
    EXPECT_EQ(VarToStr(m.Params[19]), "Fehler(V2S)");
    // Looks for a part of the text only, as the reason may carry more words around it. The full
    // text is printed if the part is not found.
    EXPECT_NE(VarToStr(m.Params[20]).find(c.reason), std::string::npos) << VarToStr(m.Params[20]);
  }
}

TEST(PipeMessage, AReceivedMessageIsHandedOnWithTextsWhereReceiversReadTexts) {
  auto received = [](const std::string& body, Integer bodyKind = PIPE_BODY_MESSAGE) {
    TPipeMessageHeader header;
    InitPipeHeader(PIPEMSG_SUITE, PIPEMSG_SUITE, 7, 0, bodyKind, header);
    TMemoryStream m;
    WritePipeHeader(&m, header);
    if (!body.empty()) m.WriteBuffer(body.data(), static_cast<Integer>(body.size()));
    TReceivedPipeMessage message;
    // The stream still stands at its end after the writing, so ReadReceivedPipeMessage has to go
    // back to the start by itself.
    const bool delivered = ReadReceivedPipeMessage(&m, message);
    return std::make_pair(delivered, message);
  };
  // A well-formed body: its Params, always 21.
  auto [ok, good] = received(WithParam(3, Bytes().T(256, "6066<>0<>0<>0<>x<>C:\\<>0").str()));
  EXPECT_TRUE(ok);
  EXPECT_TRUE(good.HasParams);
  EXPECT_FALSE(good.DecodingFailed);
  ASSERT_EQ(good.Params.Params.size(), 21u);
  EXPECT_EQ(VarToStr(good.Params.Params[3]), "6066<>0<>0<>0<>x<>C:\\<>0");
  // An array where a text is expected: a decoding failure, delivered as such, never raised.
  auto [failedOk, failed] = received(WithParam(20, Bytes().I(0x200C).I(1).I(0).I(0).T(256, "x").str()));
  EXPECT_TRUE(failedOk);
  EXPECT_TRUE(failed.DecodingFailed);
  EXPECT_EQ(failed.Text19, "Fehler(V2S)");
  EXPECT_EQ(failed.Text20, "Params[20] is not a text.");
  EXPECT_EQ(VarToStr(failed.Params.Params[3]), "");
  // No body, a short header: nothing to deliver; any other body kind: the raw bytes.
  EXPECT_FALSE(received("", PIPE_BODY_NONE).first);
  TMemoryStream shortHeader;
  // These four bytes are just the magic. The length is given because the last byte is zero.
  shortHeader.WriteBuffer("\x27\xFE\x01\x00", 4);
  TReceivedPipeMessage none;
  EXPECT_FALSE(ReadReceivedPipeMessage(&shortHeader, none));
  // Body kind 2 is delivered without Params, and its bytes are not run through the message
  // decoder.
  auto [rawOk, raw] = received("raw", 2);
  EXPECT_TRUE(rawOk);
  EXPECT_FALSE(raw.HasParams);
}

TEST(VariantCodec, NumbersThatAreNotFiniteAreNeverWritten) {
  for (double v : {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                   std::numeric_limits<double>::quiet_NaN()}) {
    EXPECT_THROW(Encode(Variant(v)), EVariantError);
    TMemoryStream m;
    EXPECT_THROW(TVariant2StreamConverter(&m).WriteFloat(v), EVariantError);
    // In a message the failure is swallowed: what was written before it goes out, and the
    // receiver reports the broken body instead of reading "INF".
    TInternalMessage message = NewEmptyInternalMessage();
    message.Params[5] = Variant(v);
    TMemoryStream body;
    // The array bounds announce 28 elements, but writing stops at Params[5]. The reader therefore
    // runs out of bytes and reports a failure.
    WriteInternalMessage(message, &body);
    body.SetPosition(0);
    EXPECT_EQ(VarToStr(ReadInternalMessage(&body).Params[19]), "Fehler(V2S)");
  }
  EXPECT_EQ(Decode(Encode(Variant(1.5))).AsDouble(), 1.5);
}

TEST(PipeMessage, NestingIsBounded) {
  // Each round writes an array of one element whose type code opens the next array. The innermost
  // has the bounds 0..-1 and is empty. The root has no type code, so depth 1 is just the three
  // numbers after the loop.
  auto nested = [](int depth) {
    Bytes b;
    for (int i = 0; i < depth - 1; ++i) b.I(1).I(0).I(0).I(0x200C);
    b.I(1).I(0).I(-1);
    return b.str();
  };
  // The deepest nesting still accepted; one level more must fail with its own reason.
  TInternalMessage ok = DecodeMessage(nested(TVariant2StreamConverter::MaxDepth));
  EXPECT_NE(VarToStr(ok.Params.size() > 19 ? ok.Params[19] : Variant()), "Fehler(V2S)");
  TInternalMessage deep = DecodeMessage(nested(TVariant2StreamConverter::MaxDepth + 1));
  ASSERT_EQ(deep.Params.size(), 21u);
  EXPECT_EQ(VarToStr(deep.Params[19]), "Fehler(V2S)");
  EXPECT_NE(VarToStr(deep.Params[20]).find("nested deeper"), std::string::npos);
}

TEST(PipeMessage, ShortRootKeepsWhatWasRead) {
  // The bounds 0..2 end the root after id, identity and Text1. Fields that were not sent keep
  // their defaults, among them the 21 Params, and this is no failure. The fourth identity part,
  // "w", lands in Identity5.
  TInternalMessage m = DecodeMessage(Bytes().I(1).I(0).I(2).T(3, "6066").T(256, "x;y;z;w").T(256, "t1").str());
  EXPECT_EQ(m.Id, 6066);
  EXPECT_EQ(m.Identity.Identity5, "w");
  EXPECT_EQ(m.Text1, "t1");
  EXPECT_EQ(m.Params.size(), 21u);
  EXPECT_EQ(VarToStr(m.Params[19]), "");
}

TEST(PipeMessage, EncodingFailureKeepsWhatWasWritten) {
  TInternalMessage m = NewEmptyInternalMessage();
  // Two dimensions of one element each, which the writer refuses.
  m.Params[0] = VarArrayCreate({0, 0, 0, 0}, varVariant);
  TMemoryStream stream;
  EXPECT_NO_THROW(WriteInternalMessage(m, &stream));
  Bytes expected;
  // The array's type code was written before the refusal and is not taken back, and nothing
  // follows it. The "-1" is the Id that a new empty message starts with.
  expected.I(1).I(0).I(27).T(3, "-1").T(256, ";;;").T(256, "").T(256, "").T(3, "0").T(256, "").T(256, "")
      .I(0x200C);
  EXPECT_EQ(StreamBytes(stream), expected.str());
}

TEST(PipeMessage, ParamHelpers) {
  std::vector<Variant> params = NewParamArray();
  params[2] = Variant(int32_t(9));
  // The second argument is the highest index allowed, not a count. An index above it or below 0
  // gives Null, as does 2 when the limit is 1.
  EXPECT_EQ(GetParamDef(params, 20, 2).AsInteger(), 9);
  EXPECT_TRUE(VarIsNull(GetParamDef(params, 20, 21)));
  EXPECT_TRUE(VarIsNull(GetParamDef(params, 1, 2)));
  EXPECT_TRUE(VarIsNull(GetParamDef(params, 20, -1)));
  // The 2 is again the highest index, so three Params are copied.
  TClientBackData back = NewClientBackData(params, 2);
  ASSERT_EQ(back.Params.size(), 3u);
  EXPECT_EQ(back.Params[2].AsInteger(), 9);
}

TEST(FastMemoryStream, GrowsByHalfItsCapacityAtMostOneMegabyte) {
  TFastMemoryStream s;
  std::string chunk(8193, 'x');
  s.WriteBuffer(chunk.data(), 1);
  EXPECT_EQ(s.Capacity(), 8192);  // 1 + 0, rounded to 8 KB blocks
  s.WriteBuffer(chunk.data(), 8192);
  EXPECT_EQ(s.Capacity(), 16384);  // 8193 + 4096 = 12289, rounded
  std::string big(3 * 1048576, 'y');
  s.WriteBuffer(big.data(), static_cast<Integer>(big.size()));
  // 8193 + 3 MB needed, plus half of 16384.
  EXPECT_EQ(s.Capacity(), ((8193 + 3 * 1048576 + 8192) + 8191) / 8192 * 8192);
  // Half of this capacity is more than 1 MB, so the next growth adds only 1048576.
  Int64 c = s.Capacity();
  // Fills the stream to its capacity plus one byte, the smallest write that forces it to grow.
  s.WriteBuffer(big.data(), static_cast<Integer>(c - s.Size() + 1));
  EXPECT_EQ(s.Capacity(), ((c + 1 + 1048576) + 8191) / 8192 * 8192);
  EXPECT_EQ(s.Size(), c + 1);
}

TEST(PipeMessage, MutatedBodiesNeverEscapeTheDecoder) {
  TInternalMessage m = NewEmptyInternalMessage();
  m.Id = PIPEMSG_SUITE;
  m.Params[3] = Variant("6068<><><><><>C:\\MOD\\<>1234");
  m.Params[5] = VarArrayOf({Variant(int32_t(1)), VarArrayOf({Variant("x"), Null()})});
  TMemoryStream stream;
  WriteInternalMessage(m, &stream);
  const std::string body = StreamBytes(stream);

  // A fixed seed makes each run damage the same bytes, so a round number from a failure can be
  // reproduced.
  uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    // The low bits of such a generator repeat after few steps, so they are dropped. Unsigned
    // arithmetic wraps round without harm.
    return seed >> 8;
  };
  for (int round = 0; round < 3000; ++round) {
    std::string bytes = body;
    int edits = 1 + static_cast<int>(next() % 4);
    for (int e = 0; e < edits; ++e) {
      size_t at = next() % bytes.size();
      switch (next() % 3) {
        case 0: bytes[at] = static_cast<char>(next()); break;  // any byte
        case 1: bytes[at] = static_cast<char>(0xFF); break;    // large or negative
        // At least one byte is kept, since the next edit takes a remainder by the size and would
        // otherwise divide by zero.
        default: bytes.resize(std::max<size_t>(at, 1)); break; // truncation
      }
    }
    TInternalMessage back;
    ASSERT_NO_THROW(back = DecodeMessage(bytes)) << "round " << round;
    // Many edits, such as a changed letter, leave a body that decodes, so only marked failures are
    // checked further. Size and type are tested first because damaged bodies can put other types
    // into the Params.
    if (back.Params.size() == 21 && VarType(back.Params[19]) == varString &&
        VarToStr(back.Params[19]) == "Fehler(V2S)") {
      EXPECT_EQ(back.Id, 5000);
      EXPECT_FALSE(VarToStr(back.Params[20]).empty());
    }
  }
}
