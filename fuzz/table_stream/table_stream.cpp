// The table stream load into the in-memory table, with the format's settings from the
// input. What loads saves, and what is saved loads again into the same table and saves to
// the same bytes.
#include "fuzz/FuzzTarget.h"
#include "platform/db/MemTable.h"

namespace {

void AddFields(TkbmMemTable& t) {
  t.FieldDefs().Add("S", ftString, 20);
  t.FieldDefs().Add("I", ftInteger);
  t.FieldDefs().Add("F", ftFloat);
  t.FieldDefs().Add("C", ftCurrency);
  t.FieldDefs().Add("D", ftDate);
  t.FieldDefs().Add("B", ftBoolean);
  t.FieldDefs().Add("M", ftMemo);
  t.FieldDefs().Add("X", ftBlob);
}

void Settings(uint8_t flags, TkbmCSVStreamFormat& f) {
  f.WriteDefinition = f.ReadDefinition = flags & 1;
  f.LocalFormats = !(flags & 2);
  f.QuoteOnlyStrings = flags & 4;
  f.ReadFieldKinds = flags & 8;
  f.WriteIndexDefinitions = f.ReadIndexDefinitions = !(flags & 16);
  if (flags & 32) f.FieldDelimiter = ';';
  if (flags & 64) f.RecordDelimiter = '|';
  if (flags & 128) f.CommentChar = '#';
}

AnsiString Save(TkbmMemTable& t, const TkbmCSVStreamFormat& f) {
  TMemoryStream out;
  t.SaveToStreamViaFormat(out, f);
  return AnsiString(static_cast<const char*>(out.Memory()), static_cast<size_t>(out.Size()));
}

void Load(TkbmMemTable& t, const TkbmCSVStreamFormat& f, const AnsiString& bytes) {
  TMemoryStream in;
  if (!bytes.empty()) in.WriteBuffer(bytes.data(), static_cast<Integer>(bytes.size()));
  in.SetPosition(0);
  t.LoadFromStreamViaFormat(in, f);
}

// An open table with fixed fields; a stream with a definition block replaces them.
std::unique_ptr<TkbmMemTable> NewTable() {
  auto t = std::make_unique<TkbmMemTable>(nullptr);
  AddFields(*t);
  t->Open();
  return t;
}

}  // namespace

GLAS_FUZZ_TARGET(table_stream) {
  TFuzzInput in(data, size);
  TkbmCSVStreamFormat format(nullptr);
  Settings(in.Byte(), format);
  const AnsiString bytes = in.Rest();
  auto table = NewTable();
  try {
    Load(*table, format, bytes);
  } catch (const Exception&) {
    return 0;
  }
  const AnsiString saved = Save(*table, format);
  auto again = NewTable();
  try {
    Load(*again, format, saved);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "saved but not loadable: %s\n", e.what());
    FUZZ_CHECK(false);
  }
  FUZZ_CHECK(again->RecordCount() == table->RecordCount());
  FUZZ_CHECK(Save(*again, format) == saved);
  return 0;
}
