// The component stream reader on streams written byte by byte.
#include <gtest/gtest.h>

#include "platform/rtl/ComponentStream.h"
#include "support/StreamBytes.h"

namespace {

using Bytes = StreamBytes;

TStreamComponent Read(const AnsiString& bytes) {
  TStringStream stream(bytes);
  return ReadComponentStream(&stream);
}

TEST(ComponentStream, ScalarValuesOfEveryTakenKind) {
  Bytes b;
  b.Head("TAddInfoLinesWrapper", "Wrapper1");
  b.Short("A").B(vaInt8).B(0xFE);           // -2
  b.Short("B").B(vaInt16).B(0x34).B(0x82);  // 0x8234 = -32204
  b.Short("C").B(vaInt32).I32(-100000);
  b.Short("D").B(vaString).Short("kurz");
  b.Short("E").B(vaLString).I32(5).Raw("l\xE4nge");
  b.Short("F").B(vaWString).I32(3).B(0xFC).B(0).B(0xAC).B(0x20).B(0x3A).B(0x04);  // ü, €, a Cyrillic letter
  b.Short("G").B(vaUTF8String).I32(4).Raw("\xC3\xB6\xC3\x9F");                    // öß
  b.Short("H").B(vaFalse).Short("I").B(vaTrue);
  b.Short("Alignment").B(vaIdent).Short("taRightJustify");  // how enumerations are written
  b.B(vaNull).B(vaNull);
  const TStreamComponent c = Read(b.s);
  EXPECT_EQ(c.ClassName, "TAddInfoLinesWrapper");
  EXPECT_EQ(c.Name, "Wrapper1");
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

TEST(ComponentStream, CollectionsWithAndWithoutIndexAndNested) {
  Bytes b;
  b.Head().Short("Lines").B(vaCollection);
  b.B(vaList).Short("ORG_ID").B(vaInt8).B(7).B(vaNull);
  b.B(vaInt16).B(0x10).B(0x00).B(vaList).Short("_1").B(vaString).Short("x").B(vaNull);
  b.B(vaList).Short("Sub").B(vaCollection).B(vaList).B(vaNull).B(vaNull).B(vaNull);
  b.B(vaNull);  // end of the collection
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
  for (int i = 0; i <= MaxComponentStreamDepth; ++i) deep.Short("C").B(vaCollection).B(vaList);
  for (int i = 0; i <= MaxComponentStreamDepth; ++i) deep.B(vaNull).B(vaNull).B(vaNull);
  deep.B(vaNull).B(vaNull);
  Bytes limit;
  limit.Head();
  for (int i = 0; i < MaxComponentStreamDepth; ++i) limit.Short("C").B(vaCollection).B(vaList);
  for (int i = 0; i < MaxComponentStreamDepth; ++i) limit.B(vaNull).B(vaNull).B(vaNull);
  limit.B(vaNull).B(vaNull);
  ASSERT_NO_THROW(Read(limit.s));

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
      {"64-bit integer", Bytes().Head().Short("A").B(vaInt64).I32(1).I32(0).B(vaNull).B(vaNull).s},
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
  for (const Case& c : cases) {
    if (std::string(c.name) == "every cut of a good stream") {
      for (size_t n = 0; n < good.size(); ++n)
        EXPECT_THROW(Read(good.substr(0, n)), EReadError) << "cut at " << n;
      continue;
    }
    EXPECT_THROW(Read(c.bytes), EReadError) << c.name;
  }
}

TEST(ComponentStream, ReadsFromTheStreamsPosition) {
  TStringStream stream("xx" + Bytes().Head("T", "").B(vaNull).B(vaNull).s + "trailing");
  stream.SetPosition(2);
  const TStreamComponent c = ReadComponentStream(&stream);
  EXPECT_EQ(c.ClassName, "T");
  EXPECT_EQ(c.Name, "");
  EXPECT_TRUE(c.Properties.empty());
  EXPECT_TRUE(HasComponentSignature("TPF0", 4));
  EXPECT_FALSE(HasComponentSignature("TPF", 3));
}

}  // namespace
