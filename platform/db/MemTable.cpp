#include "platform/db/MemTable.h"

#include <algorithm>
#include <cstring>
#include <string_view>

// ---- Records and indexes ----------------------------------------------------------------------

struct TkbmMemTable::Record {
  TRecordBuffer values;
  TBookmark id = 0;
  int pos = 0;  // place in the stored order
};

namespace {

const AnsiString kEmpty;

int CompareBytes(const AnsiString& a, const AnsiString& b) {
  int c = a.compare(b);
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

int CompareFolded(const AnsiString& a, const AnsiString& b) {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    uint8_t x = AnsiUpperChar(static_cast<uint8_t>(a[i])), y = AnsiUpperChar(static_cast<uint8_t>(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

bool StartsWithFolded(const AnsiString& s, const AnsiString& prefix, bool folded) {
  if (s.size() < prefix.size()) return false;
  if (!folded) return s.compare(0, prefix.size(), prefix) == 0;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (AnsiUpperChar(static_cast<uint8_t>(s[i])) != AnsiUpperChar(static_cast<uint8_t>(prefix[i])))
      return false;
  return true;
}

bool ComparesAsBytes(TFieldType t) { return IsTextFieldType(t) || IsBlobFieldType(t); }

// Texts compare with Null as the empty text, so that a Locate for "" finds both.
int CompareValues(const TFieldValue& a, const TFieldValue& b, bool bytes, bool folded) {
  if (bytes) {
    const AnsiString& x = a.Null ? kEmpty : a.Text;
    const AnsiString& y = b.Null ? kEmpty : b.Text;
    return folded ? CompareFolded(x, y) : CompareBytes(x, y);
  }
  if (a.Null || b.Null) return a.Null == b.Null ? 0 : a.Null ? -1 : 1;
  return a.Number < b.Number ? -1 : a.Number > b.Number ? 1 : 0;
}

constexpr size_t kBlock = 512;

}  // namespace

// A sorted order of the records by key, then by record id, kept in blocks so that inserting
// and ranking stay cheap on large tables.
class TkbmMemTable::Index {
 public:
  TIndexDef def;
  std::vector<int> fields;
  std::vector<bool> bytes;
  bool dirty = true;

  // Key order of two value rows over the first k index fields (all when k < 0).
  int CompareKeys(const TRecordBuffer& a, const TRecordBuffer& b, int k = -1) const {
    size_t n = k < 0 ? fields.size() : std::min(fields.size(), static_cast<size_t>(k));
    for (size_t i = 0; i < n; ++i) {
      int c = CompareValues(a[fields[i]], b[fields[i]], bytes[i], def.Options.CaseInsensitive);
      if (c) return def.Options.Descending ? -c : c;
    }
    return 0;
  }

  bool Less(const Record* a, const Record* b) const {
    int c = CompareKeys(a->values, b->values);
    return c ? c < 0 : a->id < b->id;
  }

  void Build(const std::vector<std::unique_ptr<Record>>& rows) {
    std::vector<Record*> all;
    all.reserve(rows.size());
    for (const auto& r : rows) all.push_back(r.get());
    std::sort(all.begin(), all.end(), [this](const Record* a, const Record* b) { return Less(a, b); });
    blocks.clear();
    for (size_t i = 0; i < all.size(); i += kBlock)
      blocks.emplace_back(all.begin() + i, all.begin() + std::min(all.size(), i + kBlock));
    count = static_cast<int>(all.size());
    dirty = false;
    cacheBlock = 0;
    cacheStart = 0;
  }

  void Insert(Record* r) {
    if (dirty) return;
    if (blocks.empty()) {
      blocks.push_back({r});
      count = 1;
      return;
    }
    size_t b = FindBlock(r);
    auto& blk = blocks[b];
    blk.insert(std::lower_bound(blk.begin(), blk.end(), r,
                                [this](const Record* x, const Record* y) { return Less(x, y); }),
               r);
    if (blk.size() > 2 * kBlock) {
      std::vector<Record*> tail(blk.begin() + kBlock, blk.end());
      blk.resize(kBlock);
      blocks.insert(blocks.begin() + b + 1, std::move(tail));
    }
    ++count;
    cacheBlock = 0;
    cacheStart = 0;
  }

  void Remove(Record* r) {
    if (dirty) return;
    size_t b = FindBlock(r);
    if (b >= blocks.size()) return;
    auto& blk = blocks[b];
    auto it = std::lower_bound(blk.begin(), blk.end(), r,
                               [this](const Record* x, const Record* y) { return Less(x, y); });
    if (it == blk.end() || *it != r) return;
    blk.erase(it);
    if (blk.empty()) blocks.erase(blocks.begin() + b);
    --count;
    cacheBlock = 0;
    cacheStart = 0;
  }

  Record* At(int pos) const {
    if (pos < 0 || pos >= count) return nullptr;
    // Moving record by record stays near the cached block.
    if (cacheBlock >= blocks.size() || pos < cacheStart) {
      cacheBlock = 0;
      cacheStart = 0;
    }
    while (pos >= cacheStart + static_cast<int>(blocks[cacheBlock].size())) {
      cacheStart += static_cast<int>(blocks[cacheBlock].size());
      ++cacheBlock;
    }
    return blocks[cacheBlock][pos - cacheStart];
  }

  int PositionOf(const Record* r) const {
    if (blocks.empty()) return -1;
    size_t b = FindBlock(r);
    const auto& blk = blocks[b];
    auto it = std::lower_bound(blk.begin(), blk.end(), r,
                               [this](const Record* x, const Record* y) { return Less(x, y); });
    return it != blk.end() && *it == r ? StartOf(b) + static_cast<int>(it - blk.begin()) : -1;
  }

  // First position whose key over the first k fields is not below probe.
  int LowerBound(const TRecordBuffer& probe, int k) const {
    auto below = [this, k, &probe](const Record* x) { return CompareKeys(x->values, probe, k) < 0; };
    auto bit = std::partition_point(blocks.begin(), blocks.end(),
                                    [&](const std::vector<Record*>& b) { return below(b.back()); });
    if (bit == blocks.end()) return count;
    auto it = std::partition_point(bit->begin(), bit->end(), below);
    size_t b = static_cast<size_t>(bit - blocks.begin());
    return StartOf(b) + static_cast<int>(it - bit->begin());
  }

  int Count() const { return count; }

 private:
  // The block where r belongs: the first whose last record is not below r.
  size_t FindBlock(const Record* r) const {
    auto it = std::partition_point(blocks.begin(), blocks.end(),
                                   [&](const std::vector<Record*>& b) { return Less(b.back(), r); });
    size_t b = static_cast<size_t>(it - blocks.begin());
    return b < blocks.size() ? b : blocks.empty() ? 0 : blocks.size() - 1;
  }

  int StartOf(size_t block) const {
    int start = 0;
    for (size_t b = 0; b < block; ++b) start += static_cast<int>(blocks[b].size());
    return start;
  }

  std::vector<std::vector<Record*>> blocks;
  int count = 0;
  mutable size_t cacheBlock = 0;
  mutable int cacheStart = 0;
};

// ---- TkbmMemTable ---------------------------------------------------------------------------

TkbmMemTable::TkbmMemTable(TComponent* owner) : TDataSet(owner) {}

TkbmMemTable::~TkbmMemTable() {
  if (defaultFormat_) defaultFormat_->RemoveFreeNotification(this);
  Close();
}

void TkbmMemTable::Notification(TComponent* component, TOperation operation) {
  TDataSet::Notification(component, operation);
  if (operation == opRemove && component == defaultFormat_) defaultFormat_ = nullptr;
}

void TkbmMemTable::SetDefaultFormat(TkbmCSVStreamFormat* f) {
  if (defaultFormat_) defaultFormat_->RemoveFreeNotification(this);
  defaultFormat_ = f;
  if (f) f->FreeNotification(this);
}

void TkbmMemTable::BuildIndexes() {
  indexes_.clear();
  current_ = nullptr;
  for (int i = 0; i < indexDefs_.Count(); ++i) {
    auto idx = std::make_unique<Index>();
    idx->def = indexDefs_.Items(i);
    for (TField* f : GetFieldList(idx->def.Fields)) {
      idx->fields.push_back(f->Index());
      idx->bytes.push_back(ComparesAsBytes(f->DataType()));
    }
    idx->Build(rows_);
    indexes_.push_back(std::move(idx));
  }
  current_ = FindIndex(indexName_);
}

TkbmMemTable::Index* TkbmMemTable::FindIndex(const AnsiString& name) const {
  if (name.empty()) return nullptr;
  for (const auto& idx : indexes_)
    if (AnsiSameText(idx->def.Name, name)) return idx.get();
  return nullptr;
}

void TkbmMemTable::InternalOpen() {
  rows_.clear();
  byId_.clear();
  if (!indexName_.empty() && indexDefs_.IndexOf(indexName_) < 0) indexName_.clear();
  BuildIndexes();
}

void TkbmMemTable::InternalClose() {
  indexes_.clear();
  current_ = nullptr;
  rows_.clear();
  byId_.clear();
}

void TkbmMemTable::AddIndex(const AnsiString& name, const AnsiString& fields, TIndexOptions options) {
  if (Active()) GetFieldList(fields);  // unknown field names raise before anything changes
  indexDefs_.Add(name, fields, options);
  if (Active()) {
    CheckBrowseMode();
    BuildIndexes();
  }
}

void TkbmMemTable::DeleteIndex(const AnsiString& name) {
  int i = indexDefs_.IndexOf(name);
  if (i < 0) throw EMemTableError("Index '" + name + "' nicht gefunden");
  if (AnsiSameText(indexName_, name)) SetIndexName("");
  indexDefs_.Delete(i);
  if (Active()) BuildIndexes();
}

void TkbmMemTable::SetIndexName(const AnsiString& name) {
  if (!name.empty() && indexDefs_.IndexOf(name) < 0)
    throw EMemTableError("Index '" + name + "' nicht gefunden");
  if (!Active()) {
    indexName_ = name;
    return;
  }
  CheckBrowseMode();
  Record* r = RecordAt(CurrentPositionOrNone());
  indexName_ = name;
  current_ = FindIndex(name);
  if (current_ && current_->dirty) current_->Build(rows_);
  if (r) MoveTo(PositionOf(r));
  DataSetChangedExternally();
}

AnsiString TkbmMemTable::IndexFieldNames() const { return current_ ? current_->def.Fields : AnsiString(); }

int TkbmMemTable::CurrentPositionOrNone() const { return State() == dsInsert ? -1 : ViewPosition(); }

TkbmMemTable::Record* TkbmMemTable::RecordAt(int position) const {
  if (position < 0) return nullptr;
  if (current_) {
    if (current_->dirty) current_->Build(rows_);
    return current_->At(position);
  }
  return position < static_cast<int>(rows_.size()) ? rows_[position].get() : nullptr;
}

int TkbmMemTable::PositionOf(const Record* r) const {
  if (!current_) return r->pos;
  if (current_->dirty) current_->Build(rows_);
  return current_->PositionOf(r);
}

int TkbmMemTable::InternalRecordCount() const { return static_cast<int>(rows_.size()); }

void TkbmMemTable::InternalLoadRecord(int position, TRecordBuffer& buffer) const {
  Record* r = RecordAt(position);
  if (!r) throw EMemTableError("Datensatz " + IntToStr(position + 1) + " existiert nicht");
  buffer = r->values;
}

void TkbmMemTable::CheckUnique(const TRecordBuffer& values, const Record* self) const {
  for (const auto& idx : indexes_) {
    if (!idx->def.Options.Unique && !idx->def.Options.Primary) continue;
    if (idx->dirty) idx->Build(rows_);
    int p = idx->LowerBound(values, -1);
    for (; p < idx->Count(); ++p) {
      Record* other = idx->At(p);
      if (idx->CompareKeys(other->values, values) != 0) break;
      if (other != self)
        throw EMemTableError("Schlüsselverletzung im eindeutigen Index '" + idx->def.Name + "'");
    }
  }
}

int TkbmMemTable::InternalPost(const TRecordBuffer& buffer, int position, bool inserting) {
  if (inserting) {
    CheckUnique(buffer, nullptr);
    auto rec = std::make_unique<Record>();
    rec->values = buffer;
    rec->id = nextId_++;
    Record* r = rec.get();
    int at = current_ ? static_cast<int>(rows_.size())
                      : std::clamp(position, 0, static_cast<int>(rows_.size()));
    rows_.insert(rows_.begin() + at, std::move(rec));
    for (size_t i = at; i < rows_.size(); ++i) rows_[i]->pos = static_cast<int>(i);
    byId_[r->id] = r;
    for (auto& idx : indexes_) idx->Insert(r);
    return PositionOf(r);
  }
  Record* r = RecordAt(position);
  if (!r) throw EMemTableError("Datensatz " + IntToStr(position + 1) + " existiert nicht");
  CheckUnique(buffer, r);
  for (auto& idx : indexes_) idx->Remove(r);
  r->values = buffer;
  for (auto& idx : indexes_) idx->Insert(r);
  return PositionOf(r);
}

void TkbmMemTable::InternalDelete(int position) {
  Record* r = RecordAt(position);
  if (!r) return;
  for (auto& idx : indexes_) idx->Remove(r);
  byId_.erase(r->id);
  int at = r->pos;
  rows_.erase(rows_.begin() + at);
  for (size_t i = at; i < rows_.size(); ++i) rows_[i]->pos = static_cast<int>(i);
}

TBookmark TkbmMemTable::InternalBookmark(int position) const {
  Record* r = RecordAt(position);
  return r ? r->id : 0;
}

int TkbmMemTable::InternalBookmarkPosition(TBookmark b) const {
  auto it = byId_.find(b);
  return it == byId_.end() ? -1 : PositionOf(it->second);
}

int TkbmMemTable::InternalLocate(const std::vector<TField*>& fields, const std::vector<AnsiString>& values,
                                 TLocateOptions options) {
  // An index that starts with the first text field searched answers without a scan; the
  // current index is preferred, as its first match is the first in the order seen.
  Index* use = nullptr;
  TField* key = fields[0];
  if (ComparesAsBytes(key->DataType())) {
    auto fits = [&](Index* idx) {
      return idx && !idx->def.Options.Descending && !idx->fields.empty() &&
             idx->fields[0] == key->Index() && idx->def.Options.CaseInsensitive == options.CaseInsensitive;
    };
    if (fits(current_)) use = current_;
    for (size_t i = 0; !use && i < indexes_.size(); ++i)
      if (fits(indexes_[i].get())) use = indexes_[i].get();
  }
  if (!use) {
    int n = InternalRecordCount();
    for (int p = 0; p < n; ++p) {
      const Record* r = RecordAt(p);
      bool all = true;
      for (size_t i = 0; i < fields.size() && all; ++i)
        all = ValueMatches(fields[i], r->values[fields[i]->Index()], values[i], options);
      if (all) return p;
    }
    return -1;
  }
  if (use->dirty) use->Build(rows_);
  TRecordBuffer probe(FieldCount());
  probe[key->Index()].Null = false;
  probe[key->Index()].Text = values[0];
  int best = -1;
  for (int p = use->LowerBound(probe, 1); p < use->Count(); ++p) {
    const Record* r = use->At(p);
    const TFieldValue& v = r->values[key->Index()];
    const AnsiString& text = v.Null ? kEmpty : v.Text;
    if (options.PartialKey ? !StartsWithFolded(text, values[0], options.CaseInsensitive)
                           : use->CompareKeys(r->values, probe, 1) != 0)
      break;
    bool all = true;
    for (size_t i = 1; i < fields.size() && all; ++i)
      all = ValueMatches(fields[i], r->values[fields[i]->Index()], values[i], options);
    if (!all) continue;
    if (use == current_) return p;
    int pos = PositionOf(r);
    if (best < 0 || pos < best) best = pos;
  }
  return best;
}

bool TkbmMemTable::FindKey(const std::vector<AnsiString>& values) {
  CheckBrowseMode();
  if (!current_) throw EMemTableError("Kein Index aktiv");
  if (values.empty() || values.size() > current_->fields.size())
    throw EMemTableError("FindKey: falsche Zahl von Schlüsselwerten");
  if (current_->dirty) current_->Build(rows_);
  TRecordBuffer probe(FieldCount());
  for (size_t i = 0; i < values.size(); ++i) {
    TField* f = Fields(current_->fields[i]);
    if (ComparesAsBytes(f->DataType())) {
      probe[f->Index()].Null = false;
      probe[f->Index()].Text = values[i];
    } else {
      probe[f->Index()] = f->ValueFromText(values[i]);
    }
  }
  int k = static_cast<int>(values.size());
  int p = current_->LowerBound(probe, k);
  if (p >= current_->Count() || current_->CompareKeys(current_->At(p)->values, probe, k) != 0) return false;
  MoveTo(p);
  return true;
}

void TkbmMemTable::FindNearest(const std::vector<AnsiString>& values) {
  CheckBrowseMode();
  if (!current_) throw EMemTableError("Kein Index aktiv");
  if (current_->dirty) current_->Build(rows_);
  TRecordBuffer probe(FieldCount());
  size_t k = std::min(values.size(), current_->fields.size());
  for (size_t i = 0; i < k; ++i) {
    TField* f = Fields(current_->fields[i]);
    if (ComparesAsBytes(f->DataType())) {
      probe[f->Index()].Null = false;
      probe[f->Index()].Text = values[i];
    } else {
      probe[f->Index()] = f->ValueFromText(values[i]);
    }
  }
  MoveTo(std::min(current_->LowerBound(probe, static_cast<int>(k)), current_->Count() - 1));
}

void TkbmMemTable::EmptyTable() {
  CheckActive();
  Cancel();
  rows_.clear();
  byId_.clear();
  for (auto& idx : indexes_) idx->Build(rows_);
  DataSetChangedExternally();
}

void TkbmMemTable::BulkAppend(TRecordBuffer&& values) {
  auto rec = std::make_unique<Record>();
  rec->values = std::move(values);
  rec->id = nextId_++;
  rec->pos = static_cast<int>(rows_.size());
  byId_[rec->id] = rec.get();
  for (auto& idx : indexes_) idx->dirty = true;
  rows_.push_back(std::move(rec));
}

void TkbmMemTable::EndBulk() {
  for (auto& idx : indexes_)
    if (idx->dirty) idx->Build(rows_);
  DataSetChangedExternally();
}

void TkbmMemTable::LoadFromStream(TStream& stream) {
  if (defaultFormat_) return LoadFromStreamViaFormat(stream, *defaultFormat_);
  TkbmCSVStreamFormat standard(nullptr);
  LoadFromStreamViaFormat(stream, standard);
}

void TkbmMemTable::SaveToStream(TStream& stream) {
  if (defaultFormat_) return SaveToStreamViaFormat(stream, *defaultFormat_);
  TkbmCSVStreamFormat standard(nullptr);
  SaveToStreamViaFormat(stream, standard);
}

void TkbmMemTable::LoadFromStreamViaFormat(TStream& stream, const TkbmCSVStreamFormat& format) {
  format.LoadFromStream(*this, stream);
}

void TkbmMemTable::SaveToStreamViaFormat(TStream& stream, const TkbmCSVStreamFormat& format) {
  format.SaveToStream(*this, stream);
}

void TkbmMemTable::LoadFromFile(const AnsiString& fileName) {
  TStringStream s(ClassesLoadFile(fileName));
  LoadFromStream(s);
}

void TkbmMemTable::SaveToFile(const AnsiString& fileName) {
  TStringStream s;
  SaveToStream(s);
  ClassesSaveFile(fileName, s.DataString());
}

// ---- Stream format --------------------------------------------------------------------------

AnsiString EncodeBlobText(const AnsiString& bytes) {
  AnsiString out;
  out.reserve((4 * bytes.size() + 2) / 3);
  uint32_t acc = 0;
  int bits = 0;
  for (unsigned char b : bytes) {
    acc |= static_cast<uint32_t>(b) << bits;
    bits += 8;
    while (bits >= 6) {
      out += static_cast<char>(32 + (acc & 63));
      acc >>= 6;
      bits -= 6;
    }
  }
  if (bits > 0) out += static_cast<char>(32 + (acc & 63));
  return out;
}

AnsiString DecodeBlobText(const AnsiString& text) {
  AnsiString out;
  out.reserve(3 * text.size() / 4);
  uint32_t acc = 0;
  int bits = 0;
  for (unsigned char c : text) {
    acc |= static_cast<uint32_t>((c - 32) & 63) << bits;
    bits += 6;
    if (bits >= 8) {
      out += static_cast<char>(acc & 255);
      acc >>= 8;
      bits -= 8;
    }
  }
  return out;
}

AnsiString EscapeTableText(const AnsiString& text, char escape) {
  AnsiString out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '\0': out += escape; out += '0'; break;
      case '\n': out += escape; out += 'n'; break;
      case '\r': out += escape; out += 'c'; break;
      default:
        if (c == escape) out += escape;
        out += c;
    }
  }
  return out;
}

AnsiString UnescapeTableText(const AnsiString& text, char escape) {
  if (text.find(escape) == AnsiString::npos) return text;
  AnsiString out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c != escape) {
      out += c;
      continue;
    }
    if (i + 1 >= text.size()) break;  // a lone escape character at the end is dropped
    char code = text[++i];
    if (code == '0') out += '\0';
    else if (code == 'n') out += '\n';
    else if (code == 'c') out += '\r';
    else if (code == escape) out += escape;
    else {
      // Never written by us: kept as it stands, so nothing of the value is lost.
      out += escape;
      out += code;
    }
  }
  return out;
}

namespace {

// Switches the process to neutral number and date formats for one save or load.
class NeutralFormats {
 public:
  explicit NeutralFormats(bool on) : on_(on) {
    if (!on_) return;
    decimal_ = DecimalSeparator;
    thousand_ = ThousandSeparator;
    date_ = DateSeparator;
    time_ = TimeSeparator;
    shortDate_ = ShortDateFormat;
    currency_ = CurrencyString;
    DecimalSeparator = '.';
    ThousandSeparator = ',';
    DateSeparator = '/';
    TimeSeparator = ':';
    ShortDateFormat = "dd/mm/yyyy";
    CurrencyString.clear();
  }
  ~NeutralFormats() {
    if (!on_) return;
    DecimalSeparator = decimal_;
    ThousandSeparator = thousand_;
    DateSeparator = date_;
    TimeSeparator = time_;
    ShortDateFormat = shortDate_;
    CurrencyString = currency_;
  }
  NeutralFormats(const NeutralFormats&) = delete;
  NeutralFormats& operator=(const NeutralFormats&) = delete;

 private:
  bool on_;
  char decimal_ = 0, thousand_ = 0, date_ = 0, time_ = 0;
  AnsiString shortDate_, currency_;
};

void AppendQuoted(AnsiString& out, const AnsiString& text, char quote) {
  if (!quote) {
    out += text;
    return;
  }
  out += quote;
  for (char c : text) {
    if (c == quote) out += quote;
    out += c;
  }
  out += quote;
}

// A text value: the escape pairs and the doubled quotes written in one pass, runs of
// ordinary bytes appended whole.
void AppendTextValue(AnsiString& out, const AnsiString& text, char quote, char escape) {
  if (quote) out += quote;
  size_t start = 0;
  const size_t n = text.size();
  for (size_t i = 0; i < n; ++i) {
    char c = text[i];
    if (c != '\0' && c != '\n' && c != '\r' && c != escape && (c != quote || !quote)) continue;
    out.append(text, start, i - start);
    start = i + 1;
    if (c == '\0') {
      out += escape;
      out += '0';
    } else if (c == '\n') {
      out += escape;
      out += 'n';
    } else if (c == '\r') {
      out += escape;
      out += 'c';
    } else if (c == escape) {
      out += escape;
      out += escape;
    } else {
      out += quote;
      out += quote;
    }
  }
  out.append(text, start, n - start);
  if (quote) out += quote;
}

AnsiString Quoted(const AnsiString& text, char quote) {
  AnsiString out;
  AppendQuoted(out, text, quote);
  return out;
}

// One field of a line from position i: a quoted field runs to the next single quote (a
// doubled quote stands for one) and the character after it is skipped; a field that starts
// with the delimiter is Null; any other runs to the next delimiter. A quote that is never
// closed takes the rest of the line. Answers false at the end of the line.
bool NextField(std::string_view line, size_t& i, char quote, char delimiter, AnsiString& value,
               bool& isNull) {
  const size_t n = line.size();
  if (i >= n) return false;
  value.clear();
  isNull = false;
  if (quote && line[i] == quote) {
    ++i;
    while (i < n) {
      if (line[i] == quote) {
        if (i + 1 < n && line[i + 1] == quote) {
          value += quote;
          i += 2;
          continue;
        }
        ++i;
        break;
      }
      size_t next = line.find(quote, i);
      if (next == std::string_view::npos) next = n;
      value.append(line.data() + i, next - i);
      i = next;
    }
    if (i < n) ++i;
    return true;
  }
  if (line[i] == delimiter) {
    ++i;
    isNull = true;
    return true;
  }
  size_t end = line.find(delimiter, i);
  if (end == std::string_view::npos) end = n;
  value.assign(line.data() + i, end - i);
  i = end < n ? end + 1 : n;
  return true;
}

// Items of a definition line's rest: comma-separated, double quotes enclose items.
std::vector<AnsiString> DefinitionItems(const AnsiString& text) {
  std::vector<AnsiString> items;
  size_t i = 0;
  AnsiString value;
  bool isNull;
  while (NextField(text, i, '"', ',', value, isNull)) items.push_back(value);
  if (!text.empty() && text.back() == ',') items.emplace_back();
  return items;
}

const char kFileVersion[] = "@@FILE VERSION@@";
const char kTableDefStart[] = "@@TABLEDEF START@@";
const char kTableDefEnd[] = "@@TABLEDEF END@@";
const char kIndexDefStart[] = "@@INDEXDEF START@@";
const char kIndexDefEnd[] = "@@INDEXDEF END@@";

bool IsMarker(const AnsiString& text) {
  for (const char* marker : {kFileVersion, kTableDefStart, kTableDefEnd, kIndexDefStart, kIndexDefEnd})
    if (text == marker) return true;
  return false;
}

// A header label that equals a marker would be read as the marker: it is written in lower
// case, which header labels are matched without regard to, and markers are not.
AnsiString HeaderLabel(const AnsiString& label) { return IsMarker(label) ? LowerCase(label) : label; }

bool NeedsQuotes(const AnsiString& text, const TkbmCSVStreamFormat& f) {
  for (char c : text)
    if (c == f.FieldDelimiter || c == f.RecordDelimiter || (f.Quote && c == f.Quote) || c == '\r' ||
        c == '\n' || c == '\0')
      return true;
  return text.empty();
}

// The parts of an index line: "NAME"="FIELD;FIELD","DISPLAY NAME" and its flags.
struct IndexLine {
  AnsiString name, fields, display;
  TIndexOptions options;
};

bool ParseIndexLine(const AnsiString& line, IndexLine& out) {
  size_t i = 0;
  bool isNull;
  if (!line.empty() && line[0] == '"') {
    NextField(line, i, '"', '=', out.name, isNull);
  } else {
    size_t eq = line.find('=');
    if (eq == AnsiString::npos) return false;
    out.name = line.substr(0, eq);
    i = eq + 1;
  }
  NextField(line, i, '"', ',', out.fields, isNull);
  NextField(line, i, '"', ',', out.display, isNull);
  AnsiString flag;
  while (NextField(line, i, '"', ',', flag, isNull)) {
    if (flag == "DESC")
      out.options.Descending = true;
    else if (flag == "CASE")
      out.options.CaseInsensitive = true;
    else if (flag == "NONMT")
      out.options.NonMaintained = true;
    else if (flag == "UNIQ")
      out.options.Unique = true;
  }
  return !Trim(out.name).empty();
}

}  // namespace

// A definition block is checked whole before the table is touched: a field of an unknown
// type, or an index that names a field the table will not have, would leave a table that no
// later load accepts; the load fails instead and the table stays as it was.
void TkbmCSVStreamFormat::CheckDefinition(TkbmMemTable& table, const AnsiString& data) const {
  std::vector<AnsiString> names;
  bool blockSeen = false;
  for (int f = 0; f < table.FieldDefs().Count(); ++f) names.push_back(table.FieldDefs().Items(f).Name);
  std::vector<IndexLine> indexes;
  bool inDefinition = false, inIndexes = false;
  AnsiString value;
  bool isNull;
  size_t at = 0;
  while (at < data.size()) {
    size_t end = data.find_first_of(AnsiString("\r\n\0", 3), at);
    if (end == AnsiString::npos) end = data.size();
    const AnsiString line = data.substr(at, end - at);
    at = end + 1;
    if (line.empty() || (CommentChar && line[0] == CommentChar)) continue;
    size_t i = 0;
    NextField(line, i, Quote, FieldDelimiter, value, isNull);
    if (value == kFileVersion) continue;
    if (value == kTableDefStart) {
      inDefinition = true;
      if (!blockSeen) names.clear();  // the block replaces the table's fields
      blockSeen = true;
    } else if (value == kIndexDefStart) {
      inIndexes = true;
    } else if (value == kIndexDefEnd) {
      inIndexes = false;
    } else if (value == kTableDefEnd) {
      inDefinition = inIndexes = false;
    } else if (inIndexes) {
      IndexLine index;
      if (ReadIndexDefinitions && ParseIndexLine(line, index)) indexes.push_back(index);
    } else if (inDefinition) {
      const size_t eq = value.find('=');
      if (eq == AnsiString::npos) continue;
      const std::vector<AnsiString> items = DefinitionItems(value.substr(eq + 1));
      TFieldType type;
      if (items.empty() || !FieldTypeFromName(items[0], type))
        throw EMemTableError("Unknown field type (" + (items.empty() ? AnsiString() : items[0]) +
                             ") in CSV file. (" + value + ")");
      names.push_back(value.substr(0, eq));
    } else {
      break;  // the header: the definition is over
    }
  }
  // Without its end the block would take every later line for a field and leave the table
  // closed.
  if (inDefinition)
    throw EMemTableError("The definition block has no end (" + AnsiString(kTableDefEnd) + ").");
  // A table without fields takes no record and saves what no load takes.
  if (blockSeen && names.empty()) throw EMemTableError("The definition block defines no field.");
  for (const IndexLine& index : indexes) {
    size_t start = 0;
    for (;;) {
      const size_t semi = index.fields.find(';', start);
      const AnsiString field =
          Trim(index.fields.substr(start, semi == AnsiString::npos ? AnsiString::npos : semi - start));
      if (std::none_of(names.begin(), names.end(),
                       [&](const AnsiString& n) { return AnsiSameText(n, field); }))
        throw EMemTableError("Index '" + index.name + "' names the field '" + field +
                             "', which the table does not have.");
      if (semi == AnsiString::npos) break;
      start = semi + 1;
    }
  }
}

void TkbmCSVStreamFormat::SaveToStream(TkbmMemTable& table, TStream& stream) const {
  table.CheckActive();
  table.CheckBrowseMode();
  NeutralFormats neutral(!LocalFormats);
  std::vector<TField*> fields;
  for (int i = 0; i < table.FieldCount(); ++i)
    if (table.Fields(i)->FieldKind() == fkData) fields.push_back(table.Fields(i));

  AnsiString out;
  const char* crlf = "\r\n";
  if (WriteDefinition) {
    AppendQuoted(out, kFileVersion, Quote);
    out += FieldDelimiter;
    AppendQuoted(out, "251", Quote);
    out += crlf;
    AppendQuoted(out, kTableDefStart, Quote);
    out += crlf;
    for (TField* f : fields) {
      AnsiString def = f->FieldName() + "=" + FieldTypeName(f->DataType()) + "," + IntToStr(f->Size()) +
                       "," + Quoted(f->DisplayName(), '"') + "," + Quoted(f->EditMask(), '"') + "," +
                       IntToStr(f->DisplayWidth());
      if (f->Required()) def += ",REQ";
      if (f->ReadOnly()) def += ",RO";
      if (!f->Visible()) def += ",INV";
      def += "," + FieldKindName(f->FieldKind()) + "," + Quoted(f->DefaultExpression(), '"');
      AppendQuoted(out, def, Quote);
      out += crlf;
    }
    if (WriteIndexDefinitions) {
      AppendQuoted(out, kIndexDefStart, Quote);
      out += crlf;
      for (int i = 0; i < table.IndexDefs().Count(); ++i) {
        const TIndexDef& d = table.IndexDefs().Items(i);
        AppendQuoted(out, d.Name, '"');
        out += '=';
        AppendQuoted(out, d.Fields, '"');
        out += ',';
        AppendQuoted(out, d.DisplayName.empty() ? d.Name : d.DisplayName, '"');
        if (d.Options.Descending) out += ",DESC";
        if (d.Options.CaseInsensitive) out += ",CASE";
        if (d.Options.NonMaintained) out += ",NONMT";
        if (d.Options.Unique) out += ",UNIQ";
        out += crlf;
      }
      AppendQuoted(out, kIndexDefEnd, Quote);
      out += crlf;
    }
    AppendQuoted(out, kTableDefEnd, Quote);
    out += crlf;
  }
  if (WriteHeader) {
    for (size_t i = 0; i < fields.size(); ++i) {
      if (i) out += FieldDelimiter;
      AppendQuoted(out, HeaderLabel(fields[i]->DisplayName()), Quote);
    }
    out += RecordDelimiter;
    out += crlf;
  }
  const int count = table.InternalRecordCount();
  for (int p = 0; p < count; ++p) {
    const TRecordBuffer& values = table.RecordAt(p)->values;
    for (size_t i = 0; i < fields.size(); ++i) {
      if (i) out += FieldDelimiter;
      TField* f = fields[i];
      const TFieldValue& v = values[f->Index()];
      if (v.Null) continue;
      TFieldType t = f->DataType();
      if (IsTextFieldType(t)) {
        AppendTextValue(out, v.Text, Quote, EscapeChar);
      } else if (IsBlobFieldType(t)) {
        AppendQuoted(out, EncodeBlobText(v.Text), Quote);
      } else {
        AnsiString text = t == ftBoolean ? (v.Number != 0 ? TrueString : FalseString) : f->TextOf(v);
        // Unquoted only when nothing in it would split or open a field on loading, as the
        // decimal comma of "0,5" would.
        if (QuoteOnlyStrings && !NeedsQuotes(text, *this))
          out += text;
        else AppendQuoted(out, text, Quote);
      }
    }
    out += RecordDelimiter;
    out += crlf;
    // Handed on in pieces, so a large table never needs one buffer of its whole text.
    if (out.size() >= (1u << 20)) {
      stream.WriteBuffer(out.data(), static_cast<Integer>(out.size()));
      out.clear();
    }
  }
  if (!out.empty()) stream.WriteBuffer(out.data(), static_cast<Integer>(out.size()));
}

void TkbmCSVStreamFormat::LoadFromStream(TkbmMemTable& table, TStream& stream) const {
  NeutralFormats neutral(!LocalFormats);
  AnsiString data;
  char block[8192];
  for (;;) {
    Integer n = stream.Read(block, sizeof block);
    if (n <= 0) break;
    data.append(block, static_cast<size_t>(n));
  }

  if (ReadDefinition) CheckDefinition(table, data);

  bool inDefinition = false, inIndexes = false, headerDone = false, appended = false;
  std::vector<int> columns;  // header column -> field index, -1 skipped
  AnsiString value;
  bool isNull;
  auto isBreak = [](char c) { return c == '\r' || c == '\n' || c == '\0'; };
  size_t at = 0;
  const size_t size = data.size();
  try {
    while (at < size) {
      while (at < size && isBreak(data[at])) ++at;
      if (at >= size) break;
      size_t end = at;
      while (end < size && !isBreak(data[end])) ++end;
      const std::string_view line(data.data() + at, end - at);
      at = end;
      if (CommentChar && line[0] == CommentChar) continue;

      if (!headerDone) {
        size_t i = 0;
        NextField(line, i, Quote, FieldDelimiter, value, isNull);
        if (value == kFileVersion) continue;
        if (value == kTableDefStart) {
          inDefinition = true;
          if (ReadDefinition) {
            table.Close();
            table.FieldDefs().Clear();
            table.IndexDefs().Clear();
          }
          continue;
        }
        if (value == kIndexDefStart) {
          inIndexes = true;
          continue;
        }
        if (value == kIndexDefEnd) {
          inIndexes = false;
          continue;
        }
        if (value == kTableDefEnd) {
          inDefinition = inIndexes = false;
          if (ReadDefinition) table.Open();
          continue;
        }
        if (inIndexes) {
          if (ReadDefinition && ReadIndexDefinitions) ReadIndexLine(table, AnsiString(line));
          continue;
        }
        if (inDefinition) {
          if (ReadDefinition) ReadFieldLine(table, value);
          continue;
        }
        // The first other line is the header.
        if (!table.Active()) table.Open();
        headerDone = true;
        if (ReadHeader) {
          i = 0;
          while (NextField(line, i, Quote, FieldDelimiter, value, isNull)) {
            int found = -1;
            for (int f = 0; f < table.FieldCount() && found < 0; ++f)
              if (AnsiSameText(table.Fields(f)->DisplayName(), value)) found = f;
            columns.push_back(found);
          }
          if (std::none_of(columns.begin(), columns.end(), [](int c) { return c >= 0; }))
            throw EMemTableError("Couldnt determine field count for load.");
          continue;
        }
        for (int f = 0; f < table.FieldCount(); ++f) columns.push_back(f);
      }

      TRecordBuffer record(table.FieldCount());
      size_t i = 0;
      for (size_t c = 0; c < columns.size(); ++c) {
        if (!NextField(line, i, Quote, FieldDelimiter, value, isNull)) break;
        if (columns[c] < 0 || isNull) continue;
        TField* f = table.Fields(columns[c]);
        TFieldType t = f->DataType();
        TFieldValue& v = record[columns[c]];
        if (IsTextFieldType(t)) {
          v = f->ValueFromText(UnescapeTableText(value, EscapeChar));
        } else if (IsBlobFieldType(t)) {
          v.Text = DecodeBlobText(value);
          v.Null = v.Text.empty();
        } else if (t == ftBoolean) {
          v.Null = false;
          v.Number = value == TrueString ? 1 : 0;
        } else {
          v = f->ValueFromText(value);
        }
      }
      table.BulkAppend(std::move(record));
      appended = true;
    }
  } catch (...) {
    if (appended) table.EndBulk();
    throw;
  }
  if (appended || table.Active()) table.EndBulk();
}

void TkbmCSVStreamFormat::ReadFieldLine(TkbmMemTable& table, const AnsiString& text) const {
  size_t eq = text.find('=');
  if (eq == AnsiString::npos) return;
  AnsiString name = text.substr(0, eq);
  std::vector<AnsiString> items = DefinitionItems(text.substr(eq + 1));
  TFieldType type;
  if (items.empty() || !FieldTypeFromName(items[0], type))
    throw EMemTableError("Unknown field type (" + (items.empty() ? AnsiString() : items[0]) +
                         ") in CSV file. (" + text + ")");
  const size_t n = items.size();
  TFieldDef& def = table.FieldDefs().Add(name, type, n > 1 ? StrToIntDef(Trim(items[1]), 0) : 0);
  if (n > 2 && items[2] != name) def.DisplayLabel = items[2];
  if (n > 3) def.EditMask = items[3];
  if (n > 4) def.DisplayWidth = StrToIntDef(Trim(items[4]), 0);
  for (size_t k = 5; k + 2 < n; ++k) {
    if (items[k] == "REQ") def.Required = true;
    else if (items[k] == "RO") def.ReadOnly = true;
    else if (items[k] == "INV") def.Visible = false;
  }
  TFieldKind kind = fkData;
  if (ReadFieldKinds && n >= 6) FieldKindFromName(items[n >= 7 ? n - 2 : 5], kind);
  def.FieldKind = kind;
  if (n >= 7) def.DefaultExpression = items[n - 1];
}

void TkbmCSVStreamFormat::ReadIndexLine(TkbmMemTable& table, const AnsiString& line) const {
  IndexLine index;
  if (!ParseIndexLine(line, index) || table.IndexDefs().IndexOf(index.name) >= 0) return;
  TIndexDef& def = table.IndexDefs().Add(index.name, index.fields, index.options);
  if (index.display != index.name) def.DisplayName = index.display;
}
