#include "grids/DataGridText.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "core/UCSVReader.h"
#include "platform/rtl/SysUtils.h"

namespace DataGrid {

namespace {

const char kStartMarker[] = "@@DATADEF START@@";
const char kEndMarker[] = "@@DATADEF END@@";
const char kSecondField[] = "SecondField";
// Mapping of the "SecondField" entry; names that no column has map to -1.
constexpr int kSecondLineTarget = -100;
constexpr int kBlockSize = 8192;
// The writer hands the stream its bytes in pieces of about this size.
constexpr size_t kWriteChunk = 65536;

bool IsLineEnd(char c) { return c == '\r' || c == '\n' || c == '\0'; }

// Lines of a stream read in blocks: a line ends at its first CR, LF or NUL, and runs of
// these are skipped wherever the blocks cut them, so no empty line is ever answered.
class TLineReader {
 public:
  explicit TLineReader(TStream& Stream) : stream_(Stream) {}

  // Whether the stream held any byte, line ends included.
  bool AnyByte() const { return anyByte_; }

  // False once the stream is used up; a last line without line end counts.
  bool Next(AnsiString& Line) {
    Line.clear();
    for (;;) {
      if (pos_ == len_ && !Fill()) return false;
      while (pos_ < len_ && IsLineEnd(block_[pos_])) ++pos_;
      if (pos_ < len_) break;
    }
    for (;;) {
      size_t start = pos_;
      while (pos_ < len_ && !IsLineEnd(block_[pos_])) ++pos_;
      Line.append(block_ + start, pos_ - start);
      if (pos_ < len_) return true;
      if (!Fill()) return true;
    }
  }

 private:
  bool Fill() {
    if (atEnd_) return false;
    Integer got = stream_.Read(block_, kBlockSize);
    if (got <= 0) {
      atEnd_ = true;
      return false;
    }
    pos_ = 0;
    len_ = static_cast<size_t>(got);
    anyByte_ = true;
    return true;
  }

  TStream& stream_;
  char block_[kBlockSize];
  size_t pos_ = 0;
  size_t len_ = 0;
  bool atEnd_ = false;
  bool anyByte_ = false;
};

// Reads the field at Pos of Line (Pos < Line.size()) into Field: text outside quotes is
// passed over, so an unquoted value reads as an empty field; a comma ends an empty field; a
// quoted field takes its closing quote and the character after it (normally the comma). A
// field whose closing quote is missing keeps what came before its last doubled quote and
// ends the line.
void ReadField(std::string_view Line, size_t& Pos, AnsiString& Field) {
  Field.clear();
  while (Pos < Line.size() && Line[Pos] != '"' && Line[Pos] != ',') ++Pos;
  if (Pos == Line.size()) return;
  if (Line[Pos] == ',') {
    ++Pos;
    return;
  }
  size_t start = Pos + 1;
  for (;;) {
    size_t quote = Line.find('"', start);
    if (quote == std::string_view::npos) {
      Pos = Line.size();
      return;
    }
    Field.append(Line.data() + start, quote - start);
    if (quote + 1 < Line.size() && Line[quote + 1] == '"') {
      Field += '"';
      start = quote + 2;
      continue;
    }
    Pos = std::min(quote + 2, Line.size());
    return;
  }
}

AnsiString FirstField(const AnsiString& Line) {
  size_t pos = 0;
  AnsiString field;
  ReadField(Line, pos, field);
  return field;
}

bool NeedsEscape(const AnsiString& Text) {
  for (char c : Text)
    if (c == '%' || IsLineEnd(c)) return true;
  return false;
}

// The sender's decimal comma (or point) becomes this system's separator; the point only
// when the comma changed something, so "12.50" stays as it is with the separator ','.
void RewriteDecimalSeparator(AnsiString& Text, char DecimalSeparator) {
  bool changed = false;
  for (char& c : Text) {
    if (c == ',' && c != DecimalSeparator) {
      c = DecimalSeparator;
      changed = true;
    }
  }
  if (!changed) return;
  for (char& c : Text)
    if (c == '.') c = DecimalSeparator;
}

class TChunkWriter {
 public:
  explicit TChunkWriter(TStream& Stream) : stream_(Stream) { text_.reserve(kWriteChunk + 4096); }

  void Field(const AnsiString& Text) {
    text_ += QuoteCSVField(Text, '"');
    text_ += ',';
  }
  void Cell(const AnsiString& Text) {
    if (NeedsEscape(Text))
      Field(EscapeDataDefText(Text));
    else
      Field(Text);
  }
  void EndLine() {
    text_ += "\r\n";
    if (text_.size() >= kWriteChunk) Flush();
  }
  void Line(const AnsiString& Text) {
    text_ += QuoteCSVField(Text, '"');
    EndLine();
  }
  void Flush() {
    if (!text_.empty()) stream_.WriteBuffer(text_.data(), static_cast<Integer>(text_.size()));
    text_.clear();
  }

 private:
  TStream& stream_;
  AnsiString text_;
};

}  // namespace

AnsiString EscapeDataDefText(const AnsiString& Text) { return EncodePercentEscapes(Text); }

AnsiString UnescapeDataDefText(const AnsiString& Text) { return DecodePercentEscapes(Text); }

void WriteDataDefText(const IDataDefRows& Rows, TStream& Stream) {
  const int columns = Rows.ColumnCount();
  TChunkWriter out(Stream);
  out.Line(kStartMarker);
  std::vector<int> source(static_cast<size_t>(columns > 0 ? columns : 0));
  for (int col = 0; col < columns; ++col) {
    const AnsiString name = Rows.FieldName(col);
    out.Line(name);
    // With two columns of one name the first one's cell is written for both.
    const int found = Rows.ColumnIndexByFieldName(name);
    source[static_cast<size_t>(col)] = found >= 0 ? found : col;
  }
  out.Line(kSecondField);
  out.Line(kEndMarker);
  for (int col = 0; col < columns; ++col) {
    const AnsiString name = Trim(Rows.FieldName(col));
    out.Field(name.empty() ? AnsiString("TColumn") : name);
  }
  out.Field(kSecondField);
  out.EndLine();
  const int rowCount = Rows.RowCount();
  for (int row = Rows.FixedRows(); row < rowCount; ++row) {
    for (int col = 0; col < columns; ++col) out.Cell(Rows.Cell(source[static_cast<size_t>(col)], row));
    out.Cell(Rows.Cell(kSecondLineCol, row));
    out.EndLine();
  }
  out.Flush();
}

TDataDefReadResult ReadDataDefText(IDataDefRows& Rows, TStream& Stream, char DecimalSeparator) {
  TDataDefReadResult result;
  int row = Rows.FixedRows();
  result.NextRow = row;
  try {
    TLineReader lines(Stream);
    AnsiString line;
    AnsiString field;
    // The marker part: the first field of each line inside the blocks names a column.
    // The first line outside a block (the header) ends it and is not used.
    std::vector<AnsiString> names;
    bool anyBlock = false;
    bool inBlock = false;
    while (lines.Next(line)) {
      const AnsiString first = FirstField(line);
      if (inBlock) {
        if (first == kEndMarker)
          inBlock = false;
        else
          names.push_back(first);
        continue;
      }
      if (first != kStartMarker) break;
      inBlock = anyBlock = true;
    }
    // Bytes without a marker block are no position-row text (nor line ends or NULs alone, as a
    // zeroed area gives): loading them would only empty rows. An empty stream is no rows.
    if (!anyBlock) {
      result.Ok = !lines.AnyByte();
      return result;
    }

    struct TTarget {
      int Col;
      bool Numeric;
    };
    std::vector<TTarget> targets;
    targets.reserve(names.size());
    for (const AnsiString& name : names) {
      TTarget target{name == kSecondField ? kSecondLineTarget : Rows.ColumnIndexByFieldName(name), false};
      if (target.Col >= 0) {
        const TEditDataType_ kind = Rows.NumericKind(target.Col);
        target.Numeric = kind == UEditTools::deFloat || kind == UEditTools::deCurrency;
      }
      targets.push_back(target);
    }

    Rows.EnsureRow(row);
    while (lines.Next(line)) {
      Rows.EnsureRow(row);
      size_t pos = 0;
      // Every field to the line's end, each to the column its marker entry names; the
      // second line is the field at the "SecondField" entry's place, wherever that is.
      for (size_t i = 0; pos < line.size(); ++i) {
        ReadField(line, pos, field);
        if (i >= targets.size()) continue;
        const TTarget& target = targets[i];
        if (target.Col < 0 && target.Col != kSecondLineTarget) continue;
        if (field.find('%') != AnsiString::npos) field = UnescapeDataDefText(field);
        if (target.Col == kSecondLineTarget) {
          Rows.SetCell(kSecondLineCol, row, field);
        } else {
          if (target.Numeric) RewriteDecimalSeparator(field, DecimalSeparator);
          Rows.SetCell(target.Col, row, field);
        }
      }
      result.NextRow = ++row;
    }
  } catch (const Exception& e) {
    result.Ok = false;
    result.Error = e.Message();
  }
  return result;
}

}  // namespace DataGrid
