// The component stream reader on streams written byte by byte.
#include <gtest/gtest.h>

#include "platform/rtl/ComponentStream.h"
#include "support/StreamBytes.h"

namespace {

using Bytes = StreamBytes;

// Runs the reader from the start of the given bytes and lets its exceptions pass to the test.
TStreamComponent Read(const AnsiString& bytes) {
  TStringStream stream(bytes);
  return ReadComponentStream(&stream);
}

// A property is a length-prefixed name, a tag byte for the kind, and the value with its low byte
// first. The three integer widths all arrive as svInteger, and the four text kinds all as svString
// in single-byte characters.
TEST(ComponentStream, ScalarValuesOfEveryTakenKind) {
  Bytes b;
  b.Head("TAddInfoLinesWrapper", "Wrapper1");
  b.Short("A").B(vaInt8).B(0xFE);           // -2
  b.Short("B").B(vaInt16).B(0x34).B(0x82);  // 0x8234 = -32204
  b.Short("C").B(vaInt32).I32(-100000);
  b.Short("D").B(vaString).Short("kurz");
  b.Short("E").B(vaLString).I32(5).Raw("l\xE4nge");
  // The length counts 16-bit units, not bytes, so six bytes follow. The Cyrillic letter has no
  // place in the single-byte text and is read as a question mark.
  b.Short("F").B(vaWString).I32(3).B(0xFC).B(0).B(0xAC).B(0x20).B(0x3A).B(0x04);  // ü, €, a Cyrillic letter
  // Here the length counts bytes: four of them make two characters.
  b.Short("G").B(vaUTF8String).I32(4).Raw("\xC3\xB6\xC3\x9F");                    // öß
  b.Short("H").B(vaFalse).Short("I").B(vaTrue);
  b.Short("Alignment").B(vaIdent).Short("taRightJustify");  // how enumerations are written
  // The first null ends the properties, the second the list of child components.
  b.B(vaNull).B(vaNull);
  const TStreamComponent c = Read(b.s);
  EXPECT_EQ(c.ClassName, "TAddInfoLinesWrapper");
  EXPECT_EQ(c.Name, "Wrapper1");
  // Stops the test on a wrong count, because the checks below index up to 9.
  ASSERT_EQ(c.Properties.size(), 10u);
  const char* names[] = {"A", "B", "C", "D", "E", "F", "G", "H", "I"};
  for (size_t i = 0; i < 9; ++i) EXPECT_EQ(c.Properties[i].Name, names[i]);
  EXPECT_EQ(c.Properties[0].Value.IntValue, -2);
  EXPECT_EQ(c.Properties[1].Value.IntValue, -32204);
  EXPECT_EQ(c.Properties[2].Value.IntValue, -100000);
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(c.Properties[i].Value.Kind, TStreamValue::svInteger);
  EXPECT_EQ(c.Properties[3].Value.Text, "kurz");
  EXPECT_EQ(c.Properties[4].Value.Text, "l\xE4nge");
  EXPECT_EQ(c.Properties[5].Value.Text, "\xFC\x80?");
  EXPECT_EQ(c.Properties[6].Value.Text, "\xF6\xDF");
  for (size_t i = 3; i < 7; ++i) EXPECT_EQ(c.Properties[i].Value.Kind, TStreamValue::svString);
  EXPECT_EQ(c.Properties[7].Value.Kind, TStreamValue::svBoolean);
  EXPECT_FALSE(c.Properties[7].Value.BoolValue);
  EXPECT_TRUE(c.Properties[8].Value.BoolValue);
  EXPECT_EQ(c.Properties[9].Name, "Alignment");
  EXPECT_EQ(c.Properties[9].Value.Kind, TStreamValue::svIdent);
  EXPECT_EQ(c.Properties[9].Value.Text, "taRightJustify");
}

// A collection is a run of items closed by a null. An item is an optional integer index, vaList,
// and its properties up to a null of their own. HasIndex tells an item with an index from one
// without.
TEST(ComponentStream, CollectionsWithAndWithoutIndexAndNested) {
  Bytes b;
  b.Head().Short("Lines").B(vaCollection);
  b.B(vaList).Short("ORG_ID").B(vaInt8).B(7).B(vaNull);
  // The index comes before the vaList and may use any integer width tried here; 10 00 is 16.
  b.B(vaInt16).B(0x10).B(0x00).B(vaList).Short("_1").B(vaString).Short("x").B(vaNull);
  // The inner collection holds one item without properties. The three nulls close that item, the
  // inner collection and the outer item, in this order.
  b.B(vaList).Short("Sub").B(vaCollection).B(vaList).B(vaNull).B(vaNull).B(vaNull);
  b.B(vaNull);  // end of the collection
  // A property after the collection shows that the reader consumed exactly the collection's bytes
  // and found the next name.
  b.Short("After").B(vaTrue).B(vaNull).B(vaNull);
  const TStreamComponent c = Read(b.s);
  ASSERT_EQ(c.Properties.size(), 2u);
  const TStreamValue& lines = c.Properties[0].Value;
  ASSERT_EQ(lines.Kind, TStreamValue::svCollection);
  ASSERT_EQ(lines.Items.size(), 3u);
  EXPECT_FALSE(lines.Items[0].HasIndex);
  EXPECT_EQ(lines.Items[0].Properties.at(0).Value.IntValue, 7);
  EXPECT_TRUE(lines.Items[1].HasIndex);
  EXPECT_EQ(lines.Items[1].Index, 16);
  EXPECT_EQ(lines.Items[1].Properties.at(0).Value.Text, "x");
  const TStreamValue& sub = lines.Items[2].Properties.at(0).Value;
  ASSERT_EQ(sub.Kind, TStreamValue::svCollection);
  ASSERT_EQ(sub.Items.size(), 1u);
  EXPECT_TRUE(sub.Items[0].Properties.empty());
  EXPECT_EQ(c.Properties[1].Name, "After");
}

TEST(ComponentStream, Failures) {
  // Holds a string and an identifier, so cutting it at every length hits names, tags, length
  // bytes, texts and closing nulls.
  const AnsiString good = Bytes()
                              .Head()
                              .Short("A")
                              .B(vaString)
                              .Short("abc")
                              .Short("B")
                              .B(vaIdent)
                              .Short("taCenter")
                              .B(vaNull)
                              .B(vaNull)
                              .s;
  ASSERT_NO_THROW(Read(good));
  // Nested collections beyond the limit.
  Bytes deep;
  deep.Head();
  // The loop includes the limit itself, which makes one level more than allowed.
  for (int i = 0; i <= MaxComponentStreamDepth; ++i) deep.Short("C").B(vaCollection).B(vaList);
  for (int i = 0; i <= MaxComponentStreamDepth; ++i) deep.B(vaNull).B(vaNull).B(vaNull);
  deep.B(vaNull).B(vaNull);
  Bytes limit;
  limit.Head();
  // Exactly the allowed number of levels, which must still be read.
  for (int i = 0; i < MaxComponentStreamDepth; ++i) limit.Short("C").B(vaCollection).B(vaList);
  for (int i = 0; i < MaxComponentStreamDepth; ++i) limit.B(vaNull).B(vaNull).B(vaNull);
  limit.B(vaNull).B(vaNull);
  // Shows that this layout is readable, so the refusal of the deeper stream comes from its depth.
  ASSERT_NO_THROW(Read(limit.s));

  // The cases cover lengths that are negative or exceed the remaining bytes, value kinds the
  // reader does not take, missing end marks, and structures out of place. All must raise
  // EReadError. The wrong signature is followed by the rest of a good stream, so nothing but the
  // signature can cause that failure.
  struct Case {
    const char* name;
    AnsiString bytes;
  } cases[] = {
      {"empty", ""},
      {"signature only", "TPF0"},
      {"wrong signature", "TPF1" + good.substr(4)},
      {"every cut of a good stream", ""},  // expanded below
      {"short text longer than the rest", Bytes().Head().Short("A").B(vaString).B(10).Raw("abc").s},
      {"long text longer than the rest", Bytes().Head().Short("A").B(vaLString).I32(1000).Raw("abc").s},
      {"negative long text", Bytes().Head().Short("A").B(vaLString).I32(-1).s},
      {"wide text longer than the rest", Bytes().Head().Short("A").B(vaWString).I32(3).Raw("ab").s},
      {"UTF-8 text longer than the rest", Bytes().Head().Short("A").B(vaUTF8String).I32(0x7FFFFFFF).s},
      {"empty identifier", Bytes().Head().Short("A").B(vaIdent).B(0).B(vaNull).B(vaNull).s},
      {"identifier longer than the rest", Bytes().Head().Short("A").B(vaIdent).B(20).Raw("taLeft").s},
      {"binary value", Bytes().Head().Short("A").B(vaBinary).I32(0).B(vaNull).B(vaNull).s},
      {"nil reference", Bytes().Head().Short("A").B(vaNil).B(vaNull).B(vaNull).s},
      {"null value", Bytes().Head().Short("A").B(vaNull).B(vaNull).s},
      {"64-bit integer cut", Bytes().Head().Short("A").B(vaInt64).I32(1).Raw("\0\0").s},
      {"extended cut", Bytes().Head().Short("A").B(vaExtended).I32(0).I32(0).B(0).s},
      {"set without its end", Bytes().Head().Short("S").B(vaSet).Short("fsBold").s},
      {"list without its end", Bytes().Head().Short("L").B(vaList).B(vaInt8).B(1).s},
      {"binary inside a list",
       Bytes().Head().Short("L").B(vaList).B(vaBinary).I32(0).B(vaNull).B(vaNull).B(vaNull).s},
      {"tag beyond the known ones", Bytes().Head().Short("A").B(99).B(vaNull).B(vaNull).s},
      {"empty property name", Bytes().Head().B(0).B(vaTrue).B(vaNull).B(vaNull).s},
      {"child component",
       Bytes().Head().B(vaNull).Short("TChild").Short("C").B(vaNull).B(vaNull).B(vaNull).s},
      {"filer prefix", Bytes().Raw("TPF0").B(0xF1).Short("T").Short("N").B(vaNull).B(vaNull).s},
      {"collection item without list",
       Bytes().Head().Short("C").B(vaCollection).B(vaTrue).B(vaNull).B(vaNull).s},
      {"index not followed by a list",
       Bytes().Head().Short("C").B(vaCollection).B(vaInt8).B(1).B(vaNull).B(vaNull).B(vaNull).s},
      {"collections too deep", deep.s},
  };
  // Lists count like collections.
  Bytes deepList;
  deepList.Head().Short("L");
  // One list more than the limit, each closed by its own null below, so the depth is the reason
  // for the refusal.
  for (int i = 0; i <= MaxComponentStreamDepth; ++i) deepList.B(vaList);
  for (int i = 0; i <= MaxComponentStreamDepth; ++i) deepList.B(vaNull);
  deepList.B(vaNull).B(vaNull);
  EXPECT_THROW(Read(deepList.s), EReadError);
  for (const Case& c : cases) {
    // This entry's bytes are a placeholder; the name selects the loop over all proper prefixes
    // instead.
    if (std::string(c.name) == "every cut of a good stream") {
      // Stops one short of the full size. The longest prefix lacks just the last null, and even
      // that has to raise.
      for (size_t n = 0; n < good.size(); ++n)
        EXPECT_THROW(Read(good.substr(0, n)), EReadError) << "cut at " << n;
      continue;
    }
    EXPECT_THROW(Read(c.bytes), EReadError) << c.name;
  }
}

// Bytes of an 80-bit extended value: 64-bit mantissa with its explicit leading bit, then
// the sign and the exponent biased by 16383.
StreamBytes& Extended(StreamBytes& b, uint64_t mantissa, int signAndExponent) {
  // Mantissa first, lowest byte first; then the 16 bits of sign and exponent in the same order.
  // For 0xC000 the top bit is the sign and the exponent is 16384 - 16383 = 1. The mantissa
  // 0xC000000000000000 stands for 1.5, so the value is -1.5 * 2 = -3.
  for (int i = 0; i < 8; ++i) b.B(static_cast<int>((mantissa >> (8 * i)) & 0xFF));
  return b.B(signAndExponent & 0xFF).B(signAndExponent >> 8);
}

TEST(ComponentStream, SetsListsWideAndFloatingValues) {
  Bytes b;
  b.Head("TColumnsWrapper_", "");
  // A set is a run of names ended by an empty one, that is a zero length byte. An empty set is
  // that byte alone.
  b.Short("Style").B(vaSet).Short("fsBold").Short("fsItalic").B(0);
  b.Short("None").B(vaSet).B(0);
  // List values carry no names. The first null closes the inner list, the second the outer one.
  b.Short("Strings").B(vaList).B(vaString).Short("Ja").B(vaInt8).B(3).B(vaList).B(vaTrue).B(vaNull).B(vaNull);
  b.Short("Big").B(vaInt64).I32(1).I32(-2);  // 0xFFFFFFFE00000001
  // Currency is a 64-bit integer counting ten-thousandths. The reader keeps it as that integer, so
  // no rounding can creep in.
  b.Short("Money").B(vaCurrency).I32(12345).I32(0);
  Extended(b.Short("E").B(vaExtended), 0xC000000000000000ull, 0xC000);  // -3
  b.Short("D").B(vaDouble).I32(0).I32(0x3FF80000);                      // 1.5
  // The exponent bits are 125, and 125 - 127 = -2, which gives 2 to the power -2.
  b.Short("S").B(vaSingle).I32(0x3E800000);                             // 0.25
  b.Short("T").B(vaDate).I32(0).I32(0x40E00000);                        // 32768
  b.B(vaNull).B(vaNull);
  const TStreamComponent c = Read(b.s);
  ASSERT_EQ(c.Properties.size(), 9u);
  const TStreamValue& style = c.Properties[0].Value;
  EXPECT_EQ(style.Kind, TStreamValue::svSet);
  EXPECT_EQ(style.Names, (std::vector<AnsiString>{"fsBold", "fsItalic"}));
  EXPECT_EQ(c.Properties[1].Value.Kind, TStreamValue::svSet);
  EXPECT_TRUE(c.Properties[1].Value.Names.empty());
  const TStreamValue& list = c.Properties[2].Value;
  ASSERT_EQ(list.Kind, TStreamValue::svList);
  ASSERT_EQ(list.Values.size(), 3u);
  EXPECT_EQ(list.Values[0].Text, "Ja");
  EXPECT_EQ(list.Values[1].IntValue, 3);
  ASSERT_EQ(list.Values[2].Kind, TStreamValue::svList);
  EXPECT_TRUE(list.Values[2].Values.at(0).BoolValue);
  EXPECT_EQ(c.Properties[3].Value.Kind, TStreamValue::svInt64);
  EXPECT_EQ(c.Properties[3].Value.Int64Value, static_cast<Int64>(0xFFFFFFFE00000001ull));
  EXPECT_EQ(c.Properties[4].Value.Kind, TStreamValue::svCurrency);
  EXPECT_EQ(c.Properties[4].Value.Int64Value, 12345);
  const struct {
    long double value;
    TValueType type;
  } floats[] = {{-3, vaExtended}, {1.5, vaDouble}, {0.25, vaSingle}, {32768, vaDate}};
  // The floating properties start at index 5, behind the two sets, the list, Big and Money.
  for (size_t i = 0; i < 4; ++i) {
    const TStreamValue& v = c.Properties[5 + i].Value;
    EXPECT_EQ(v.Kind, TStreamValue::svFloat) << i;
    EXPECT_EQ(v.FloatValue, floats[i].value) << i;
    // The original kind is kept beside the value, because the writer needs it to choose between
    // the four formats.
    EXPECT_EQ(v.FloatType, floats[i].type) << i;
  }
  // Written back in the same kinds, byte for byte.
  EXPECT_EQ(WriteComponentBytes(c), b.s);
}

TEST(ComponentStream, WriterTakesTheSmallestIntegerAndTextKinds) {
  TStreamComponent c;
  c.ClassName = "T";
  // Values on both sides of each limit: 127 and -128 still fit one byte, 128 and -129 need two,
  // 32768 and -32769 need four.
  const Integer ints[] = {127, -128, 128, -129, 32767, -32768, 32768, -32769};
  for (Integer v : ints) {
    TStreamProperty p;
    p.Name = "I";
    // Kind is left at its default, which the expected bytes below require to be the integer kind.
    p.Value.IntValue = v;
    c.Properties.push_back(p);
  }
  TStreamProperty shortText, longText;
  shortText.Name = longText.Name = "S";
  shortText.Value.Kind = longText.Value.Kind = TStreamValue::svString;
  // 255 is the longest text whose length fits the single length byte of vaString; 256 needs
  // vaLString with its four-byte length.
  shortText.Value.Text = AnsiString(255, 'a');
  longText.Value.Text = AnsiString(256, 'b');
  c.Properties.push_back(shortText);
  c.Properties.push_back(longText);
  Bytes want;
  want.Head("T", "");
  want.Short("I").B(vaInt8).B(0x7F).Short("I").B(vaInt8).B(0x80);
  // Low byte first: 128 is 80 00, and -129 is 0xFF7F, written 7F FF.
  want.Short("I").B(vaInt16).B(0x80).B(0).Short("I").B(vaInt16).B(0x7F).B(0xFF);
  want.Short("I").B(vaInt16).B(0xFF).B(0x7F).Short("I").B(vaInt16).B(0).B(0x80);
  want.Short("I").B(vaInt32).I32(32768).Short("I").B(vaInt32).I32(-32769);
  want.Short("S").B(vaString).Short(shortText.Value.Text);
  want.Short("S").B(vaLString).I32(256).Raw(longText.Value.Text);
  want.B(vaNull).B(vaNull);
  EXPECT_EQ(WriteComponentBytes(c), want.s);

  // What the stream cannot hold is refused, and nothing reaches the stream.
  TStreamComponent bad = c;
  bad.Properties[0].Name = "";
  TStringStream stream("");
  EXPECT_THROW(WriteComponentStream(&stream, bad), EWriteError);
  // The bad name comes after the header, so an empty stream means the writer had not sent the
  // header ahead before finding the error.
  EXPECT_EQ(stream.Size(), 0);
  bad = c;
  bad.Properties[0].Value.Kind = TStreamValue::svIdent;  // empty identifier
  EXPECT_THROW(WriteComponentBytes(bad), EWriteError);
  bad = c;
  // A class name has a one-byte length, so 256 characters cannot be written.
  bad.ClassName = AnsiString(256, 'T');
  EXPECT_THROW(WriteComponentBytes(bad), EWriteError);
  bad = c;
  bad.Properties[0].Value.Kind = TStreamValue::svSet;
  // An empty name inside a set would be read back as the end of the set.
  bad.Properties[0].Value.Names = {"fsBold", ""};
  EXPECT_THROW(WriteComponentBytes(bad), EWriteError);
  bad = c;
  TStreamValue* v = &bad.Properties[0].Value;
  for (int i = 0; i <= MaxComponentStreamDepth; ++i) {
    v->Kind = TStreamValue::svList;
    v->Values.resize(1);
    // Steps into the element just created. The pointer stays valid because later rounds resize
    // vectors further inside, not the one holding this element. The loop builds one list more than
    // the limit.
    v = &v->Values[0];
  }
  EXPECT_THROW(WriteComponentBytes(bad), EWriteError);
}

TEST(ComponentStream, ReadsFromTheStreamsPosition) {
  // Bytes before the position must be skipped and those after the component's last null must not
  // disturb the result.
  TStringStream stream("xx" + Bytes().Head("T", "").B(vaNull).B(vaNull).s + "trailing");
  stream.SetPosition(2);
  const TStreamComponent c = ReadComponentStream(&stream);
  EXPECT_EQ(c.ClassName, "T");
  EXPECT_EQ(c.Name, "");
  EXPECT_TRUE(c.Properties.empty());
  EXPECT_TRUE(HasComponentSignature("TPF0", 4));
  // The second argument is the number of bytes available; three cannot hold the four-byte
  // signature.
  EXPECT_FALSE(HasComponentSignature("TPF", 3));
}

}  // namespace
