/*
 * Splits separated text into rows and fields and holds the matching escape and quoting helpers.
 * The constructor copies the rest of the stream into a buffer, so Reset and First start over
 * without touching the stream. Next only records where the fields of a row begin and how long they
 * are; Fields cuts out the text and undoes the quoting on request. ReadRow wraps Next for loops
 * and stops before Next would raise.
 */
#include "core/UCSVReader.h"

#include "platform/rtl/SysUtils.h"

TCSVReader::TCSVReader(TStream* Stream, char Separator)
    : source_(Stream), separator_(Separator != '\0' ? Separator : ListSeparator) {
  Int64 rest = 0;
  if (source_ != nullptr) rest = source_->Size() - source_->Position();
  if (rest < 0) rest = 0;
  buffer_.resize(static_cast<size_t>(rest) + 2);
  if (rest > 0) source_->ReadBuffer(buffer_.data(), static_cast<int32_t>(rest));
  bufferEnd_ = static_cast<size_t>(rest) + 1;
  // The added CR ends a last row that has none: "a,b" fills positions 0 to 2, the CR stands at 3
  // and the NUL at 4, which is bufferEnd_.
  buffer_[bufferEnd_ - 1] = '\r';
  buffer_[bufferEnd_] = '\0';
  fields_.reserve(100);
  Reset();
}

TCSVReader::~TCSVReader() = default;

void TCSVReader::Reset() {
  rowStart_ = 0;
  atEnd_ = false;
  eof_ = false;
  fieldCount_ = 0;
  rowIndex_ = -1;
}

void TCSVReader::First() {
  Reset();
  Next();
}

void TCSVReader::StoreField(size_t start, size_t end) {
  // Slots of earlier rows are reused, so fieldCount_ and not fields_.size() tells how many are
  // valid.
  if (fieldCount_ == fields_.size())
    fields_.push_back(TFieldPos{start, end - start});
  else
    fields_[fieldCount_] = TFieldPos{start, end - start};
  ++fieldCount_;
}

bool TCSVReader::SkipQuoted(size_t& pos) const {
  ++pos;
  while (pos < bufferEnd_) {
    if (buffer_[pos] == quoteChar_) {
      // A doubled quote is part of the text; the buffer's closing NUL keeps pos + 1 valid.
      if (buffer_[pos + 1] == quoteChar_) {
        pos += 2;
        continue;
      }
      ++pos;
      return true;
    }
    ++pos;
  }
  return false;
}

void TCSVReader::Next() {
  fieldCount_ = 0;
  if (atEnd_) {
    if (eof_) throw Exception("Try to read past eof");
    eof_ = true;
    return;
  }
  size_t pos = rowStart_;
  size_t fieldStart = pos;
  if (buffer_[pos] == quoteChar_ && !SkipQuoted(pos)) {
    eof_ = true;
    return;
  }
  // The end is the buffer's end, not the first NUL: a NUL inside the text is a
  // character of its field and does not cut off the rows after it.
  while (pos < bufferEnd_) {
    char c = buffer_[pos];
    if (c == '\r') {
      // An empty line stores no field, but "a," gives two, the second one empty.
      if (pos > rowStart_) StoreField(fieldStart, pos);
      if (pos + 1 == bufferEnd_) {
        atEnd_ = true;
        eof_ = true;
        rowStart_ = pos;
      } else {
        rowStart_ = pos + 2;  // the character after a CR belongs to the row end
      }
      ++rowIndex_;
      return;
    }
    if (c == separator_) {
      StoreField(fieldStart, pos);
      ++pos;
      fieldStart = pos;
      // Stepping over the quoted part hides separators and CRs in it from the loop. If the closing
      // quote is missing, reading ends here without storing that field.
      if (pos < bufferEnd_ && buffer_[pos] == quoteChar_ && !SkipQuoted(pos)) break;
      continue;
    }
    ++pos;
  }
  eof_ = true;
}

bool TCSVReader::ReadRow() {
  if (eof_) return false;
  Next();
  // After a final line end Next finds only the added CR: Eof is set with no field, which is not a
  // row. A last row without a line end also sets Eof but has fields, so it counts.
  return !(eof_ && fieldCount_ == 0);
}

AnsiString TCSVReader::Fields(int Index) const {
  if (Index < 0 || static_cast<size_t>(Index) >= fieldCount_) return AnsiString();
  const TFieldPos& field = fields_[static_cast<size_t>(Index)];
  if (field.Length == 0) return AnsiString();
  const char* raw = buffer_.data() + field.Start;
  if (raw[0] != quoteChar_) return AnsiString(raw, field.Length);
  AnsiString text;
  if (field.Length < 2) return text;
  size_t end = field.Length - 1;  // without the first and the last character
  text.reserve(end);
  for (size_t i = 1; i < end; ++i) {
    text += raw[i];
    // The stored "a""b" has length 6, so end is 5: the quote at 2 is kept and the one at 3
    // skipped, which leaves a"b.
    if (raw[i] == quoteChar_ && i + 1 < end && raw[i + 1] == quoteChar_) ++i;
  }
  return text;
}

AnsiString EncodePercentEscapes(const AnsiString& Text) {
  size_t count = 0;
  for (char c : Text)
    if (c == '\0' || c == '\n' || c == '\r' || c == '%') ++count;
  if (count == 0) return Text;
  AnsiString result;
  result.reserve(Text.size() + count);
  for (char c : Text) {
    switch (c) {
      case '\0':
        result += "%0";
        break;
      case '\n':
        result += "%n";
        break;
      case '\r':
        result += "%c";
        break;
      case '%':
        result += "%%";
        break;
      default:
        result += c;
    }
  }
  return result;
}

AnsiString DecodePercentEscapes(const AnsiString& Text) {
  AnsiString result;
  result.reserve(Text.size());
  for (size_t i = 0; i < Text.size(); ++i) {
    char c = Text[i];
    if (c != '%') {
      result += c;
      continue;
    }
    // Both characters of a pair are consumed together, so "%%n" gives "%n" and not '%' with a line
    // feed.
    if (++i == Text.size()) break;  // a '%' at the very end is dropped
    switch (Text[i]) {
      case '0':
        result += '\0';
        break;
      case 'c':
        result += '\r';
        break;
      case 'n':
        result += '\n';
        break;
      // '%%' and pairs the encoder never writes: the character after the '%'.
      default:
        result += Text[i];
    }
  }
  return result;
}

AnsiString QuoteCSVField(const AnsiString& Text, char QuoteChar) {
  if (QuoteChar == '\0') return Text;
  AnsiString result;
  result.reserve(Text.size() + 2);
  result += '"';
  size_t start = 0;
  // Each piece is copied up to and including its quote, then a second quote is added: a"b becomes
  // "a""b".
  for (size_t quote; (quote = Text.find('"', start)) != AnsiString::npos; start = quote + 1) {
    result.append(Text, start, quote + 1 - start);
    result += '"';
  }
  result.append(Text, start, AnsiString::npos);
  result += '"';
  return result;
}
