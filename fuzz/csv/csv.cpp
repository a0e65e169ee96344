// The CSV reader on arbitrary bytes with any separator, and the percent codec: decoding
// anything, and encoding then decoding gives the text back.
#include "core/UCSVReader.h"
#include "fuzz/FuzzTarget.h"

GLAS_FUZZ_TARGET(csv) {
  TFuzzInput in(data, size);
  const uint8_t mode = in.Byte();
  const char separator = static_cast<char>(in.Byte());
  const AnsiString text = in.Rest();
  if (mode & 1) {
    FUZZ_CHECK(DecodePercentEscapes(EncodePercentEscapes(text)) == text);
    DecodePercentEscapes(text);
    AnsiString quoted = QuoteCSVField(text, '"');
    TMemoryStream stream;
    if (!quoted.empty()) stream.WriteBuffer(quoted.data(), static_cast<Integer>(quoted.size()));
    stream.SetPosition(0);
    TCSVReader reader(&stream, ',');
    // A quoted field without line breaks reads back as it was.
    if (text.find_first_of("\r\n") == AnsiString::npos && text.find('\0') == AnsiString::npos) {
      FUZZ_CHECK(reader.ReadRow());
      FUZZ_CHECK(reader.FieldCount() == 1 && reader.Fields(0) == text);
    }
    return 0;
  }
  TMemoryStream stream;
  if (!text.empty()) stream.WriteBuffer(text.data(), static_cast<Integer>(text.size()));
  stream.SetPosition(0);
  TCSVReader reader(&stream, separator);
  int rows = 0;
  while (reader.ReadRow()) {
    FUZZ_CHECK(++rows <= static_cast<int>(text.size()) + 1);
    for (int i = -1; i <= reader.FieldCount(); ++i) reader.Fields(i);
  }
  reader.First();
  while (!reader.Eof()) reader.Next();
  return 0;
}
