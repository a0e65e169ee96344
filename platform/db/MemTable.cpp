#include "platform/db/MemTable.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// ---- Records --------------------------------------------------------------------------------

// A record's values lie in one block of bytes: a slot per field (offset and length in the
// block, or Null), then the bytes of its texts and blobs and its numbers.
struct TkbmMemTable::Record {
  TBookmark id = 0;
  int pos = 0;         // place in the stored order
  uint32_t bytes = 0;  // size of the value block
  char* data = nullptr;
};

namespace {

struct Slot {
  uint32_t off;
  uint32_t len;
};
constexpr uint32_t kNullLen = 0xFFFFFFFFu;
constexpr size_t kNumberSize = sizeof(long double);

size_t Align8(size_t n) { return (n + 7) & ~static_cast<size_t>(7); }

Slot* SlotsOf(char* data) { return reinterpret_cast<Slot*>(data); }

// One value as the indexes and the writer see it, without copying it.
struct FieldRef {
  bool null = true;
  std::string_view text;
  long double number = 0;
};

}  // namespace

// Record headers in arrays that never move (deleted ones are reused), value blocks in large
// arenas: loading a table costs far fewer allocations than it has records. Blocks given up by
// edits and deletions are counted and the arenas compacted once they outweigh the live ones.
class TkbmMemTable::Store {
 public:
  Store() = default;
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;
  ~Store() {
    for (Chunk& c : chunks_) ::operator delete(c.p);
  }

  Record* NewRecord() {
    Record* r;
    if (!free_.empty()) {
      r = free_.back();
      free_.pop_back();
    } else {
      if (headersLeft_ == 0) {
        headers_.push_back(std::make_unique<Record[]>(kHeaders));
        headersLeft_ = kHeaders;
      }
      r = &headers_.back()[kHeaders - headersLeft_--];
    }
    *r = Record{};
    return r;
  }

  void FreeRecord(Record* r) {
    Release(r->bytes);
    r->data = nullptr;
    r->bytes = 0;
    free_.push_back(r);
  }

  // An 8-byte aligned block of n bytes.
  char* Allocate(size_t n) {
    n = Align8(std::max<size_t>(n, 8));
    live_ += n;
    if (n > kChunk / 4) {
      // Large blocks (the blob of a full order map) get memory of their own.
      char* p = Malloc(n);
      chunks_.push_back({p, n});
      last_ = p;
      lastOwn_ = true;
      return p;
    }
    if (n > left_) {
      cur_ = Malloc(kChunk);
      chunks_.push_back({cur_, kChunk});
      left_ = kChunk;
    }
    char* p = cur_;
    cur_ += n;
    left_ -= n;
    last_ = p;
    lastOwn_ = false;
    return p;
  }

  // The block last allocated in an arena keeps only its first n bytes (a block with memory
  // of its own keeps its size: shrinking it would copy it).
  void ShrinkLast(char* p, size_t oldN, size_t n) {
    oldN = Align8(std::max<size_t>(oldN, 8));
    n = Align8(std::max<size_t>(n, 8));
    if (p != last_ || lastOwn_ || n >= oldN) return;
    live_ -= oldN - n;
    cur_ -= oldN - n;
    left_ += oldN - n;
  }

  void Release(size_t n) {
    if (!n) return;
    n = Align8(std::max<size_t>(n, 8));
    live_ -= n;
    garbage_ += n;
  }

  bool WantsCompaction() const { return garbage_ > (size_t{1} << 20) && garbage_ > live_; }

  // Moves every live block into fresh arenas and frees the old ones.
  void Compact(const std::vector<Record*>& rows) {
    std::vector<Chunk> old;
    old.swap(chunks_);
    cur_ = nullptr;
    left_ = 0;
    live_ = garbage_ = 0;
    last_ = nullptr;
    for (Record* r : rows) {
      if (!r->data) continue;
      char* p = Allocate(r->bytes);
      std::memcpy(p, r->data, r->bytes);
      r->data = p;
    }
    for (Chunk& c : old) ::operator delete(c.p);
  }

 private:
  struct Chunk {
    char* p;
    size_t size;
  };
  // Small enough for the heap to keep and hand out again when a table is freed and the next
  // one loaded, instead of new memory from the system each time.
  static constexpr size_t kChunk = size_t{256} << 10;
  static constexpr size_t kHeaders = 4096;

  static char* Malloc(size_t n) { return static_cast<char*>(::operator new(n)); }

  std::vector<std::unique_ptr<Record[]>> headers_;
  size_t headersLeft_ = 0;
  std::vector<Record*> free_;
  std::vector<Chunk> chunks_;
  char* cur_ = nullptr;
  size_t left_ = 0;
  char* last_ = nullptr;
  bool lastOwn_ = false;
  size_t live_ = 0, garbage_ = 0;
};

namespace {

const AnsiString kEmpty;

FieldRef RefOf(const TkbmMemTable::Record* r, int field, bool numeric);

FieldRef RefOf(const TRecordBuffer& b, int field, bool) {
  const TFieldValue& v = b[field];
  FieldRef x;
  x.null = v.Null;
  x.text = v.Text;
  x.number = v.Number;
  return x;
}

int CompareBytes(std::string_view a, std::string_view b) {
  int c = a.compare(b);
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

int CompareFolded(std::string_view a, std::string_view b) {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    uint8_t x = AnsiUpperChar(static_cast<uint8_t>(a[i])), y = AnsiUpperChar(static_cast<uint8_t>(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

bool StartsWithFolded(std::string_view s, const AnsiString& prefix, bool folded) {
  if (s.size() < prefix.size()) return false;
  if (!folded) return s.compare(0, prefix.size(), prefix) == 0;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (AnsiUpperChar(static_cast<uint8_t>(s[i])) != AnsiUpperChar(static_cast<uint8_t>(prefix[i])))
      return false;
  return true;
}

bool ComparesAsBytes(TFieldType t) { return IsTextFieldType(t) || IsBlobFieldType(t); }

// Texts compare with Null as the empty text, so that a Locate for "" finds both.
int CompareValues(const FieldRef& a, const FieldRef& b, bool bytes, bool folded) {
  if (bytes) return folded ? CompareFolded(a.text, b.text) : CompareBytes(a.text, b.text);
  if (a.null || b.null) return a.null == b.null ? 0 : a.null ? -1 : 1;
  return a.number < b.number ? -1 : a.number > b.number ? 1 : 0;
}

constexpr size_t kBlock = 512;

}  // namespace

namespace {

FieldRef RefOf(const TkbmMemTable::Record* r, int field, bool numeric) {
  FieldRef x;
  const Slot& s = SlotsOf(r->data)[field];
  if (s.len == kNullLen) return x;
  x.null = false;
  if (numeric)
    std::memcpy(&x.number, r->data + s.off, kNumberSize);
  else
    x.text = std::string_view(r->data + s.off, s.len);
  return x;
}

}  // namespace

// A sorted order of the records by key, then by record id, kept in blocks so that inserting
// and ranking stay cheap on large tables.
class TkbmMemTable::Index {
 public:
  TIndexDef def;
  std::vector<int> fields;
  std::vector<bool> bytes;
  bool dirty = true;

  // Key order of two records or value rows over the first k index fields (all when k < 0).
  template <class A, class B>
  int CompareKeys(const A& a, const B& b, int k = -1) const {
    size_t n = k < 0 ? fields.size() : std::min(fields.size(), static_cast<size_t>(k));
    for (size_t i = 0; i < n; ++i) {
      int c = CompareValues(RefOf(a, fields[i], !bytes[i]), RefOf(b, fields[i], !bytes[i]), bytes[i],
                            def.Options.CaseInsensitive);
      if (c) return def.Options.Descending ? -c : c;
    }
    return 0;
  }

  bool Less(const Record* a, const Record* b) const {
    int c = CompareKeys(a, b);
    return c ? c < 0 : a->id < b->id;
  }

  // Records that already stand in key order (a file saved through this index) are checked
  // in one pass and not sorted again.
  void Build(const std::vector<Record*>& rows) {
    auto less = [this](const Record* a, const Record* b) { return Less(a, b); };
    std::vector<Record*> sorted;
    if (!std::is_sorted(rows.begin(), rows.end(), less)) {
      sorted = rows;
      std::stable_sort(sorted.begin(), sorted.end(), less);
    }
    const std::vector<Record*>& all = sorted.empty() ? rows : sorted;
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
    auto below = [this, k, &probe](const Record* x) { return CompareKeys(x, probe, k) < 0; };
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

void TkbmMemTable::ForgetIds() {
  byId_.clear();
  byId_.shrink_to_fit();
  idsInStoredOrder_ = true;
}

void TkbmMemTable::InternalOpen() {
  rows_.clear();
  ForgetIds();
  store_ = std::make_unique<Store>();
  numeric_.assign(static_cast<size_t>(FieldCount()), false);
  for (int i = 0; i < FieldCount(); ++i) numeric_[i] = !ComparesAsBytes(Fields(i)->DataType());
  if (!indexName_.empty() && indexDefs_.IndexOf(indexName_) < 0) indexName_.clear();
  BuildIndexes();
}

void TkbmMemTable::InternalClose() {
  indexes_.clear();
  current_ = nullptr;
  rows_.clear();
  ForgetIds();
  store_.reset();
}

TkbmMemTable::Record* TkbmMemTable::NewRecord() {
  Record* r = store_->NewRecord();
  r->id = nextId_++;
  return r;
}

void TkbmMemTable::StoreValues(Record* r, const TRecordBuffer& values) {
  const size_t n = numeric_.size();
  size_t bytes = n * sizeof(Slot);
  for (size_t i = 0; i < n; ++i)
    if (!values[i].Null) bytes += numeric_[i] ? kNumberSize : values[i].Text.size();
  char* data = store_->Allocate(bytes);
  Slot* slots = SlotsOf(data);
  size_t at = n * sizeof(Slot);
  for (size_t i = 0; i < n; ++i) {
    const TFieldValue& v = values[i];
    if (v.Null) {
      slots[i] = {0, kNullLen};
    } else if (numeric_[i]) {
      std::memcpy(data + at, &v.Number, kNumberSize);
      slots[i] = {static_cast<uint32_t>(at), static_cast<uint32_t>(kNumberSize)};
      at += kNumberSize;
    } else {
      if (!v.Text.empty()) std::memcpy(data + at, v.Text.data(), v.Text.size());
      slots[i] = {static_cast<uint32_t>(at), static_cast<uint32_t>(v.Text.size())};
      at += v.Text.size();
    }
  }
  if (r->data) store_->Release(r->bytes);
  r->data = data;
  r->bytes = static_cast<uint32_t>(bytes);
}

void TkbmMemTable::LoadValues(const Record* r, TRecordBuffer& values) const {
  const size_t n = numeric_.size();
  values.resize(n);
  for (size_t i = 0; i < n; ++i) {
    FieldRef x = RefOf(r, static_cast<int>(i), numeric_[i]);
    TFieldValue& v = values[i];
    v.Null = x.null;
    v.Text.assign(x.text.data(), x.text.size());
    v.Number = x.number;
  }
}

void TkbmMemTable::ReleaseRecord(Record* r) {
  store_->FreeRecord(r);
  if (store_->WantsCompaction()) store_->Compact(rows_);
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
  // The current record stays current, in its row of the controls' window.
  StorageChanged(r ? PositionOf(r) : -1, false);
}

AnsiString TkbmMemTable::IndexFieldNames() const { return current_ ? current_->def.Fields : AnsiString(); }

int TkbmMemTable::CurrentPositionOrNone() const { return State() == dsInsert ? -1 : ViewPosition(); }

TkbmMemTable::Record* TkbmMemTable::RecordAt(int position) const {
  if (position < 0) return nullptr;
  if (current_) {
    if (current_->dirty) current_->Build(rows_);
    return current_->At(position);
  }
  return position < static_cast<int>(rows_.size()) ? rows_[position] : nullptr;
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
  LoadValues(r, buffer);
}

void TkbmMemTable::CheckUnique(const TRecordBuffer& values, const Record* self) const {
  for (const auto& idx : indexes_) {
    if (!idx->def.Options.Unique && !idx->def.Options.Primary) continue;
    if (idx->dirty) idx->Build(rows_);
    int p = idx->LowerBound(values, -1);
    for (; p < idx->Count(); ++p) {
      Record* other = idx->At(p);
      if (idx->CompareKeys(other, values) != 0) break;
      if (other != self)
        throw EMemTableError("Schlüsselverletzung im eindeutigen Index '" + idx->def.Name + "'");
    }
  }
}

int TkbmMemTable::InternalPost(const TRecordBuffer& buffer, int position, bool inserting) {
  if (inserting) {
    CheckUnique(buffer, nullptr);
    Record* r = NewRecord();
    try {
      StoreValues(r, buffer);
    } catch (...) {
      store_->FreeRecord(r);
      throw;
    }
    int at =
        current_ ? static_cast<int>(rows_.size()) : std::clamp(position, 0, static_cast<int>(rows_.size()));
    if (idsInStoredOrder_ && at < static_cast<int>(rows_.size())) {
      byId_ = rows_;
      idsInStoredOrder_ = false;
    }
    rows_.insert(rows_.begin() + at, r);
    for (size_t i = at; i < rows_.size(); ++i) rows_[i]->pos = static_cast<int>(i);
    if (!idsInStoredOrder_) byId_.push_back(r);
    for (auto& idx : indexes_) idx->Insert(r);
    return PositionOf(r);
  }
  Record* r = RecordAt(position);
  if (!r) throw EMemTableError("Datensatz " + IntToStr(position + 1) + " existiert nicht");
  CheckUnique(buffer, r);
  for (auto& idx : indexes_) idx->Remove(r);
  StoreValues(r, buffer);
  for (auto& idx : indexes_) idx->Insert(r);
  if (store_->WantsCompaction()) store_->Compact(rows_);
  return PositionOf(r);
}

void TkbmMemTable::InternalDelete(int position) {
  Record* r = RecordAt(position);
  if (!r) return;
  for (auto& idx : indexes_) idx->Remove(r);
  if (!idsInStoredOrder_) {
    auto id = std::lower_bound(byId_.begin(), byId_.end(), r->id,
                               [](const Record* x, TBookmark b) { return x->id < b; });
    if (id != byId_.end() && *id == r) byId_.erase(id);
  }
  int at = r->pos;
  rows_.erase(rows_.begin() + at);
  for (size_t i = at; i < rows_.size(); ++i) rows_[i]->pos = static_cast<int>(i);
  ReleaseRecord(r);
}

TBookmark TkbmMemTable::InternalBookmark(int position) const {
  Record* r = RecordAt(position);
  return r ? r->id : 0;
}

int TkbmMemTable::InternalBookmarkPosition(TBookmark b) const {
  const std::vector<Record*>& ids = ById();
  auto it =
      std::lower_bound(ids.begin(), ids.end(), b, [](const Record* x, TBookmark v) { return x->id < v; });
  return it == ids.end() || (*it)->id != b ? -1 : PositionOf(*it);
}

int TkbmMemTable::InternalLocate(const std::vector<TField*>& fields, const std::vector<AnsiString>& values,
                                 TLocateOptions options) {
  // An index that starts with the first text field searched answers without a scan; the
  // current index is preferred, as its first match is the first in the order seen.
  Index* use = nullptr;
  TField* key = fields[0];
  if (ComparesAsBytes(key->DataType())) {
    auto fits = [&](Index* idx) {
      return idx && !idx->def.Options.Descending && !idx->fields.empty() && idx->fields[0] == key->Index() &&
             idx->def.Options.CaseInsensitive == options.CaseInsensitive;
    };
    if (fits(current_)) use = current_;
    for (size_t i = 0; !use && i < indexes_.size(); ++i)
      if (fits(indexes_[i].get())) use = indexes_[i].get();
  }
  TFieldValue v;
  auto matches = [&](const Record* r, size_t from) {
    for (size_t i = from; i < fields.size(); ++i) {
      int f = fields[i]->Index();
      FieldRef x = RefOf(r, f, numeric_[f]);
      v.Null = x.null;
      v.Text.assign(x.text.data(), x.text.size());
      v.Number = x.number;
      if (!ValueMatches(fields[i], v, values[i], options)) return false;
    }
    return true;
  };
  if (!use) {
    int n = InternalRecordCount();
    for (int p = 0; p < n; ++p)
      if (matches(RecordAt(p), 0)) return p;
    return -1;
  }
  if (use->dirty) use->Build(rows_);
  TRecordBuffer probe(FieldCount());
  probe[key->Index()].Null = false;
  probe[key->Index()].Text = values[0];
  int best = -1;
  for (int p = use->LowerBound(probe, 1); p < use->Count(); ++p) {
    const Record* r = use->At(p);
    std::string_view text = RefOf(r, key->Index(), false).text;
    if (options.PartialKey ? !StartsWithFolded(text, values[0], options.CaseInsensitive)
                           : use->CompareKeys(r, probe, 1) != 0)
      break;
    if (!matches(r, 1)) continue;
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
  if (p >= current_->Count() || current_->CompareKeys(current_->At(p), probe, k) != 0) return false;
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
  ForgetIds();
  store_ = std::make_unique<Store>();
  for (auto& idx : indexes_) idx->Build(rows_);
  StorageChanged(-1, false);
}

void TkbmMemTable::BulkExpect(size_t n) {
  rows_.reserve(rows_.size() + n);
  if (!idsInStoredOrder_) byId_.reserve(byId_.size() + n);
}

void TkbmMemTable::BulkAppend(Record* r) {
  r->pos = static_cast<int>(rows_.size());
  if (!idsInStoredOrder_) byId_.push_back(r);
  for (auto& idx : indexes_) idx->dirty = true;
  rows_.push_back(r);
}

void TkbmMemTable::EndBulk() {
  for (auto& idx : indexes_)
    if (idx->dirty) idx->Build(rows_);
  StorageChanged(-1, false);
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

namespace {

// How often byte c stands in [p, end): sixteen bytes at a time where SSE2 is there.
size_t CountByte(const char* p, const char* end, char c) {
  size_t n = 0;
#if defined(__SSE2__)
  const __m128i m = _mm_set1_epi8(c);
  for (; end - p >= 16; p += 16)
    n += static_cast<size_t>(__builtin_popcount(static_cast<unsigned>(
        _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), m)))));
#endif
  for (; p < end; ++p) n += *p == c;
  return n;
}

// The first c in [p, end), or end: sixteen bytes at a time where SSE2 is there (the C
// library's memchr may go byte by byte).
const char* FindByte(const char* p, const char* end, char c) {
#if defined(__SSE2__)
  const __m128i m = _mm_set1_epi8(c);
  for (; end - p >= 16; p += 16)
    if (auto hits = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), m))))
      return p + __builtin_ctz(hits);
#endif
  while (p < end && *p != c) ++p;
  return p;
}
char* FindByte(char* p, char* end, char c) {
  return const_cast<char*>(FindByte(static_cast<const char*>(p), static_cast<const char*>(end), c));
}

// Searching sixteen (SSE2) or eight bytes at a time for any of a few byte values.
class ByteSet {
 public:
  ByteSet(std::initializer_list<char> bytes) {
    for (char c : bytes) {
      auto u = static_cast<unsigned char>(c);
      if (member_[u]) continue;
      member_[u] = true;
      masks_[count_++] = 0x0101010101010101ull * u;
    }
  }
  bool Has(char c) const { return member_[static_cast<unsigned char>(c)]; }

  // The first byte of [p, end) in the set, or end.
  const char* Find(const char* p, const char* end) const {
#if defined(__SSE2__)
    __m128i wanted[8];
    for (int i = 0; i < count_; ++i) wanted[i] = _mm_set1_epi8(static_cast<char>(masks_[i] & 0xFF));
    for (; end - p >= 16; p += 16) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      __m128i hit = _mm_setzero_si128();
      for (int i = 0; i < count_; ++i) hit = _mm_or_si128(hit, _mm_cmpeq_epi8(v, wanted[i]));
      if (auto bits = static_cast<unsigned>(_mm_movemask_epi8(hit))) return p + __builtin_ctz(bits);
    }
#endif
    while (end - p >= 8) {
      uint64_t w;
      std::memcpy(&w, p, 8);
      uint64_t hit = 0;
      for (int i = 0; i < count_; ++i) hit |= ZeroBytes(w ^ masks_[i]);
      if (hit) break;
      p += 8;
    }
    while (p < end && !Has(*p)) ++p;
    return p;
  }

  // The first byte of [p, end) not in the set, or end; long runs of zero bytes go by words.
  const char* Skip(const char* p, const char* end) const {
    while (p < end && Has(*p)) {
      if (*p == '\0' && member_[0]) {
        uint64_t w;
        while (end - p >= 8 && (std::memcpy(&w, p, 8), w == 0)) p += 8;
        if (p >= end || !Has(*p)) break;
      }
      ++p;
    }
    return p;
  }

 private:
  static uint64_t ZeroBytes(uint64_t v) { return (v - 0x0101010101010101ull) & ~v & 0x8080808080808080ull; }
  bool member_[256] = {};
  uint64_t masks_[8] = {};
  int count_ = 0;
};

// Six-bit blob text: the bytes as one bit string, least significant bit first, in groups of
// six written as 32 + group. Three bytes make four characters, done as one step.
size_t EncodeSixBit(const unsigned char* in, size_t n, char* out) {
  char* w = out;
  size_t i = 0;
  for (; i + 3 <= n; i += 3) {
    uint32_t v = in[i] | static_cast<uint32_t>(in[i + 1]) << 8 | static_cast<uint32_t>(in[i + 2]) << 16;
    w[0] = static_cast<char>(32 + (v & 63));
    w[1] = static_cast<char>(32 + ((v >> 6) & 63));
    w[2] = static_cast<char>(32 + ((v >> 12) & 63));
    w[3] = static_cast<char>(32 + (v >> 18));
    w += 4;
  }
  if (i + 1 == n) {
    uint32_t v = in[i];
    *w++ = static_cast<char>(32 + (v & 63));
    *w++ = static_cast<char>(32 + (v >> 6));
  } else if (i + 2 == n) {
    uint32_t v = in[i] | static_cast<uint32_t>(in[i + 1]) << 8;
    *w++ = static_cast<char>(32 + (v & 63));
    *w++ = static_cast<char>(32 + ((v >> 6) & 63));
    *w++ = static_cast<char>(32 + (v >> 12));
  }
  return static_cast<size_t>(w - out);
}

// Four characters back into three bytes; out may be in, as the bytes never overtake the text.
size_t DecodeSixBit(const char* in, size_t n, unsigned char* out) {
  auto g = [in](size_t k) { return static_cast<uint32_t>((static_cast<unsigned char>(in[k]) - 32) & 63); };
  unsigned char* w = out;
  size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    uint32_t v = g(i) | g(i + 1) << 6 | g(i + 2) << 12 | g(i + 3) << 18;
    w[0] = static_cast<unsigned char>(v);
    w[1] = static_cast<unsigned char>(v >> 8);
    w[2] = static_cast<unsigned char>(v >> 16);
    w += 3;
  }
  size_t rest = n - i;
  if (rest >= 2) {
    uint32_t v = g(i) | g(i + 1) << 6 | (rest == 3 ? g(i + 2) << 12 : 0);
    *w++ = static_cast<unsigned char>(v);
    if (rest == 3) *w++ = static_cast<unsigned char>(v >> 8);
  }
  return static_cast<size_t>(w - out);
}

// The four escape pairs undone where the text stands; answers the new length. A lone escape
// character at the end is dropped; a pair never written by us is kept as it stands.
size_t UnescapeInPlace(char* text, size_t n, char escape) {
  char* end = text + n;
  char* r = FindByte(text, end, escape);
  if (r == end) return n;
  char* w = r;
  while (r < end) {
    // r is at an escape character.
    if (r + 1 >= end) break;
    char code = r[1];
    if (code == '0')
      *w++ = '\0';
    else if (code == 'n')
      *w++ = '\n';
    else if (code == 'c')
      *w++ = '\r';
    else if (code == escape)
      *w++ = escape;
    else {
      *w++ = escape;
      *w++ = code;
    }
    r += 2;
    char* next = FindByte(r, end, escape);
    std::memmove(w, r, static_cast<size_t>(next - r));
    w += next - r;
    r = next;
  }
  return static_cast<size_t>(w - text);
}

}  // namespace

AnsiString EncodeBlobText(const AnsiString& bytes) {
  AnsiString out((4 * bytes.size() + 2) / 3, '\0');
  out.resize(EncodeSixBit(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), out.data()));
  return out;
}

AnsiString DecodeBlobText(const AnsiString& text) {
  AnsiString out(text);
  out.resize(DecodeSixBit(out.data(), out.size(), reinterpret_cast<unsigned char*>(out.data())));
  return out;
}

AnsiString EscapeTableText(const AnsiString& text, char escape) {
  AnsiString out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '\0':
        out += escape;
        out += '0';
        break;
      case '\n':
        out += escape;
        out += 'n';
        break;
      case '\r':
        out += escape;
        out += 'c';
        break;
      default:
        if (c == escape) out += escape;
        out += c;
    }
  }
  return out;
}

AnsiString UnescapeTableText(const AnsiString& text, char escape) {
  AnsiString out(text);
  out.resize(UnescapeInPlace(out.data(), out.size(), escape));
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

// The text of a save, handed to the stream in pieces of about 128 KB.
class OutBuffer {
 public:
  explicit OutBuffer(TStream& stream) : stream_(stream), buf_(new char[kPiece * 2]), size_(kPiece * 2) {}
  // Room for n more bytes at the returned place; Commit says how far it was used.
  char* Room(size_t n) {
    if (used_ + n > size_) {
      size_t size = std::max(used_ + n, 2 * size_);
      std::unique_ptr<char[]> grown(new char[size]);
      std::memcpy(grown.get(), buf_.get(), used_);
      buf_ = std::move(grown);
      size_ = size;
    }
    return buf_.get() + used_;
  }
  void Commit(const char* end) { used_ = static_cast<size_t>(end - buf_.get()); }
  void Put(char c) { *Room(1) = c, ++used_; }
  void Put(std::string_view s) {
    std::memcpy(Room(s.size()), s.data(), s.size());
    used_ += s.size();
  }
  void PutQuoted(std::string_view text, char quote) {
    if (!quote) return Put(text);
    Put(quote);
    PutDoubled(text, quote);
    Put(quote);
  }
  // The text with every quote doubled.
  void PutDoubled(std::string_view text, char quote) {
    char* w = Room(2 * text.size());
    const char* p = text.data();
    const char* end = p + text.size();
    while (p < end) {
      const char* q = FindByte(p, end, quote);
      std::memcpy(w, p, static_cast<size_t>(q - p));
      w += q - p;
      if (q == end) break;
      *w++ = quote;
      *w++ = quote;
      p = q + 1;
    }
    Commit(w);
  }
  void FlushWhenFull() {
    if (used_ >= kPiece) Flush();
  }
  void Flush() {
    if (used_) stream_.WriteBuffer(buf_.get(), static_cast<Integer>(used_));
    used_ = 0;
  }

 private:
  static constexpr size_t kPiece = size_t{128} << 10;
  TStream& stream_;
  std::unique_ptr<char[]> buf_;
  size_t size_;
  size_t used_ = 0;
};

// A blob value as quoted six-bit text, encoded piece by piece straight into the buffer.
void PutBlobValue(OutBuffer& out, std::string_view bytes, char quote) {
  constexpr size_t kBytes = 3 * 8192;  // a whole number of three-byte groups
  char text[4 * kBytes / 3 + 4];
  if (quote) out.Put(quote);
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  for (size_t left = bytes.size(); left > 0;) {
    size_t n = std::min(left, kBytes);
    size_t len = EncodeSixBit(p, n, text);
    if (quote)
      out.PutDoubled(std::string_view(text, len), quote);
    else
      out.Put(std::string_view(text, len));
    p += n;
    left -= n;
    out.FlushWhenFull();
  }
  if (quote) out.Put(quote);
}

// A text value: the escape pairs and the doubled quotes written in one pass, runs of
// ordinary bytes copied whole.
void PutTextValue(OutBuffer& out, std::string_view text, char quote, char escape, const ByteSet& special) {
  char* w = out.Room(2 * text.size() + 2);
  if (quote) *w++ = quote;
  const char* p = text.data();
  const char* end = p + text.size();
  while (p < end) {
    const char* q = special.Find(p, end);
    std::memcpy(w, p, static_cast<size_t>(q - p));
    w += q - p;
    if (q == end) break;
    char c = *q;
    p = q + 1;
    if (c == '\0')
      *w++ = escape, *w++ = '0';
    else if (c == '\n')
      *w++ = escape, *w++ = 'n';
    else if (c == '\r')
      *w++ = escape, *w++ = 'c';
    else if (c == escape)
      *w++ = escape, *w++ = escape;
    else
      *w++ = quote, *w++ = quote;
  }
  if (quote) *w++ = quote;
  out.Commit(w);
}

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

AnsiString Quoted(const AnsiString& text, char quote) {
  AnsiString out;
  AppendQuoted(out, text, quote);
  return out;
}

// One field of a line from position i: a quoted field runs to the next single quote (a
// doubled quote stands for one) and the character after it is skipped; a field that starts
// with the delimiter is Null; any other runs to the next delimiter. A quote that is never
// closed takes the rest of the line. Answers false at the end of the line, or where the record
// delimiter stop ('\0' for none) stands in place of a field or its end.
bool NextField(std::string_view line, size_t& i, char quote, char delimiter, AnsiString& value, bool& isNull,
               char stop = '\0') {
  const size_t n = line.size();
  if (i >= n || (stop && line[i] == stop)) return false;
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
    if (i < n && !(stop && line[i] == stop)) ++i;
    return true;
  }
  if (line[i] == delimiter) {
    ++i;
    isNull = true;
    return true;
  }
  size_t end = line.find(delimiter, i);
  if (end == std::string_view::npos) end = n;
  if (stop) end = std::min(end, line.substr(0, end).find(stop, i));
  value.assign(line.data() + i, end - i);
  i = end < n && !(stop && line[end] == stop) ? end + 1 : end;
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

// The record delimiter where it differs from the field delimiter: it then ends a record's
// fields, and the rest of the line up to its break is ignored like fields beyond the header.
// The same character for both ends nothing; the line break ends the record.
char RecordEnd(const TkbmCSVStreamFormat& f) {
  return f.RecordDelimiter != f.FieldDelimiter ? f.RecordDelimiter : '\0';
}

// A header label that equals a marker would be read as the marker: it is written in lower
// case, which header labels are matched without regard to, and markers are not.
AnsiString HeaderLabel(const AnsiString& label) { return IsMarker(label) ? LowerCase(label) : label; }

bool NeedsQuotes(const AnsiString& text, const TkbmCSVStreamFormat& f) {
  for (char c : text)
    if (c == f.FieldDelimiter || c == f.RecordDelimiter || (f.Quote && c == f.Quote) || c == '\r' ||
        c == '\n' || c == '\0')
      return true;
  // A line that starts with the comment character would be skipped on loading.
  return text.empty() || (f.CommentChar && text[0] == f.CommentChar);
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
void TkbmCSVStreamFormat::CheckDefinition(TkbmMemTable& table, std::string_view data) const {
  std::vector<AnsiString> names;
  bool blockSeen = false;
  for (int f = 0; f < table.FieldDefs().Count(); ++f) names.push_back(table.FieldDefs().Items(f).Name);
  std::vector<IndexLine> indexes;
  bool inDefinition = false, inIndexes = false;
  AnsiString value;
  bool isNull;
  size_t at = 0;
  while (at < data.size()) {
    size_t end = data.find_first_of(std::string_view("\r\n\0", 3), at);
    if (end == std::string_view::npos) end = data.size();
    const AnsiString line(data.substr(at, end - at));
    at = end + 1;
    if (line.empty() || (CommentChar && line[0] == CommentChar)) continue;
    size_t i = 0;
    NextField(line, i, Quote, FieldDelimiter, value, isNull);
    if (value == kFileVersion) continue;
    if (value == kTableDefStart) {
      // Each start replaces the table's fields and indexes, as the loading does.
      inDefinition = true;
      names.clear();
      indexes.clear();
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
      AnsiString def = f->FieldName() + "=" + FieldTypeName(f->DataType()) + "," + IntToStr(f->Size()) + "," +
                       Quoted(f->DisplayName(), '"') + "," + Quoted(f->EditMask(), '"') + "," +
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

  OutBuffer buffer(stream);
  buffer.Put(out);
  const ByteSet special{'\0', '\n', '\r', EscapeChar, Quote ? Quote : '\0'};
  TFieldValue value;
  const int count = table.InternalRecordCount();
  for (int p = 0; p < count; ++p) {
    const TkbmMemTable::Record* r = table.RecordAt(p);
    for (size_t i = 0; i < fields.size(); ++i) {
      if (i) buffer.Put(FieldDelimiter);
      TField* f = fields[i];
      TFieldType t = f->DataType();
      const bool numeric = table.numeric_[f->Index()];
      FieldRef v = RefOf(r, f->Index(), numeric);
      if (v.null) continue;
      if (IsTextFieldType(t)) {
        PutTextValue(buffer, v.text, Quote, EscapeChar, special);
      } else if (IsBlobFieldType(t)) {
        PutBlobValue(buffer, v.text, Quote);
      } else {
        value.Null = false;
        value.Number = v.number;
        AnsiString text = t == ftBoolean ? (v.number != 0 ? TrueString : FalseString) : f->TextOf(value);
        // Unquoted only when nothing in it would split or open a field on loading, as the
        // decimal comma of "0,5" would.
        if (QuoteOnlyStrings && !NeedsQuotes(text, *this))
          buffer.Put(text);
        else
          buffer.PutQuoted(text, Quote);
      }
    }
    buffer.Put(RecordDelimiter);
    buffer.Put(crlf);
    buffer.FlushWhenFull();
  }
  buffer.Flush();
}

// Reads the lines of a table stream into a table: the definition block, the header, then one
// record per line, each parsed straight into its value block.
class TkbmCSVStreamFormat::Loader {
 public:
  Loader(const TkbmCSVStreamFormat& format, TkbmMemTable& table)
      : f_(format), table_(table), breaks_{'\r', '\n', '\0'}, recordEnd_(RecordEnd(format)) {}

  // Reads every whole line of [p, end); with last, the rest is a line too. Answers where the
  // first line not read starts; no line break stands between there and end. Bytes before
  // unbroken are known to hold none.
  const char* Lines(const char* p, const char* end, bool last, const char* unbroken = nullptr) {
    for (;;) {
      p = breaks_.Skip(p, end);
      if (p >= end) return p;
      const char* e = breaks_.Find(std::max(p, unbroken ? unbroken : p), end);
      if (e == end && !last) return p;
      Line(std::string_view(p, static_cast<size_t>(e - p)));
      p = e;
    }
  }

  void Finish() {
    if (appended_ || table_.Active()) table_.EndBulk();
  }
  void Abort() {
    if (appended_) table_.EndBulk();
  }

 private:
  enum Kind { kSkip, kString, kMemo, kBlob, kBool, kOther };
  struct Column {
    Kind kind = kSkip;
    int field = -1;
    size_t number = 0;  // offset of the number in the block
  };

  void Line(std::string_view line) {
    if (f_.CommentChar && line[0] == f_.CommentChar) return;
    if (!headerDone_) return Preamble(line);
    DataLine(line);
  }

  void Preamble(std::string_view line) {
    size_t i = 0;
    AnsiString value;
    bool isNull;
    NextField(line, i, f_.Quote, f_.FieldDelimiter, value, isNull);
    if (value == kFileVersion) return;
    if (value == kTableDefStart) {
      inDefinition_ = true;
      if (f_.ReadDefinition) {
        table_.Close();
        table_.FieldDefs().Clear();
        table_.IndexDefs().Clear();
      }
      return;
    }
    if (value == kIndexDefStart) {
      inIndexes_ = true;
      return;
    }
    if (value == kIndexDefEnd) {
      inIndexes_ = false;
      return;
    }
    if (value == kTableDefEnd) {
      inDefinition_ = inIndexes_ = false;
      if (f_.ReadDefinition) table_.Open();
      return;
    }
    if (inIndexes_) {
      if (f_.ReadDefinition && f_.ReadIndexDefinitions) f_.ReadIndexLine(table_, AnsiString(line));
      return;
    }
    if (inDefinition_) {
      if (f_.ReadDefinition) f_.ReadFieldLine(table_, value);
      return;
    }
    // The first other line is the header.
    if (!table_.Active()) table_.Open();
    headerDone_ = true;
    std::vector<int> mapped;
    if (f_.ReadHeader) {
      i = 0;
      while (NextField(line, i, f_.Quote, f_.FieldDelimiter, value, isNull, recordEnd_)) {
        int found = -1;
        for (int f = 0; f < table_.FieldCount() && found < 0; ++f)
          if (AnsiSameText(table_.Fields(f)->DisplayName(), value)) found = f;
        mapped.push_back(found);
      }
      if (std::none_of(mapped.begin(), mapped.end(), [](int c) { return c >= 0; }))
        throw EMemTableError("Couldnt determine field count for load.");
    } else {
      for (int f = 0; f < table_.FieldCount(); ++f) mapped.push_back(f);
    }
    Columns(mapped);
    if (!f_.ReadHeader) DataLine(line);
  }

  void Columns(const std::vector<int>& mapped) {
    fieldCount_ = static_cast<size_t>(table_.FieldCount());
    head_ = fieldCount_ * sizeof(Slot);
    for (size_t f = 0; f < fieldCount_; ++f)
      if (table_.numeric_[f]) head_ += kNumberSize;
    size_t number = fieldCount_ * sizeof(Slot);
    std::vector<size_t> numberAt(fieldCount_, 0);
    for (size_t f = 0; f < fieldCount_; ++f)
      if (table_.numeric_[f]) numberAt[f] = number, number += kNumberSize;
    for (int field : mapped) {
      Column c;
      c.field = field;
      if (field >= 0) {
        TField* fd = table_.Fields(field);
        TFieldType t = fd->DataType();
        c.number = numberAt[field];
        if (IsTextFieldType(t)) {
          c.kind = dynamic_cast<const TStringField*>(fd) ? kString : kMemo;
        } else if (IsBlobFieldType(t)) {
          c.kind = kBlob;
        } else if (t == ftBoolean) {
          c.kind = kBool;
        } else {
          c.kind = kOther;
        }
      }
      columns_.push_back(c);
    }
  }

  // One data line: a record whose block holds at most the line's bytes besides its slots
  // and numbers, as unquoting, unescaping and decoding never lengthen a value.
  void DataLine(std::string_view line) {
    TkbmMemTable::Store& store = *table_.store_;
    TkbmMemTable::Record* r = table_.NewRecord();
    const size_t cap = head_ + line.size();
    char* data = store.Allocate(cap);
    r->data = data;
    r->bytes = static_cast<uint32_t>(cap);
    try {
      Slot* slots = SlotsOf(data);
      for (size_t f = 0; f < fieldCount_; ++f) slots[f] = {0, kNullLen};
      char* w = data + head_;
      const char* p = line.data();
      const char* end = p + line.size();
      for (const Column& c : columns_) {
        if (p >= end || (recordEnd_ && *p == recordEnd_)) break;  // the other fields stay Null
        size_t len;
        if (f_.Quote && *p == f_.Quote) {
          len = Unquote(p, end, w);
        } else if (*p == f_.FieldDelimiter) {
          ++p;
          continue;  // Null
        } else {
          const char* e = FindByte(p, end, f_.FieldDelimiter);
          if (recordEnd_) e = FindByte(p, e, recordEnd_);
          len = static_cast<size_t>(e - p);
          std::memcpy(w, p, len);
          // The field delimiter is passed; a record delimiter is left for the next turn.
          p = e < end && *e == f_.FieldDelimiter ? e + 1 : e;
        }
        if (c.kind == kSkip) continue;
        Slot& s = slots[c.field];
        const uint32_t off = static_cast<uint32_t>(w - data);
        switch (c.kind) {
          case kString:
          case kMemo: {
            len = UnescapeInPlace(w, len, f_.EscapeChar);
            // A string keeps every byte (its field cuts it when read), so that rows written
            // back unchanged are whole.
            if (c.kind != kString && len == 0) {
              s = {0, kNullLen};
              break;
            }
            s = {off, static_cast<uint32_t>(len)};
            w += len;
            break;
          }
          case kBlob:
            len = DecodeSixBit(w, len, reinterpret_cast<unsigned char*>(w));
            if (len == 0) {
              s = {0, kNullLen};
              break;
            }
            s = {off, static_cast<uint32_t>(len)};
            w += len;
            break;
          case kBool: {
            long double n = std::string_view(w, len) == f_.TrueString ? 1 : 0;
            std::memcpy(data + c.number, &n, kNumberSize);
            s = {static_cast<uint32_t>(c.number), static_cast<uint32_t>(kNumberSize)};
            break;
          }
          default: {
            TFieldValue v = table_.Fields(c.field)->ValueFromText(AnsiString(w, len));
            if (v.Null) {
              s = {0, kNullLen};
            } else {
              std::memcpy(data + c.number, &v.Number, kNumberSize);
              s = {static_cast<uint32_t>(c.number), static_cast<uint32_t>(kNumberSize)};
            }
            break;
          }
        }
      }
      const size_t used = static_cast<size_t>(w - data);
      store.ShrinkLast(data, cap, used);
      r->bytes = static_cast<uint32_t>(used);
    } catch (...) {
      store.FreeRecord(r);
      throw;
    }
    table_.BulkAppend(r);
    appended_ = true;
  }

  // A quoted field from its opening quote at p, unquoted into w: it runs to the next single
  // quote (a doubled quote stands for one) and the character after it is skipped unless it
  // is a record delimiter that ends the record; a quote never closed takes the rest of the
  // line.
  size_t Unquote(const char*& p, const char* end, char* w) const {
    const char q = f_.Quote;
    char* start = w;
    ++p;
    while (p < end) {
      const char* e = FindByte(p, end, q);
      if (e == end) {
        std::memcpy(w, p, static_cast<size_t>(end - p));
        w += end - p;
        p = end;
        break;
      }
      std::memcpy(w, p, static_cast<size_t>(e - p));
      w += e - p;
      if (e + 1 < end && e[1] == q) {
        *w++ = q;
        p = e + 2;
        continue;
      }
      p = e + 1;
      if (p < end && !(recordEnd_ && *p == recordEnd_)) ++p;
      break;
    }
    return static_cast<size_t>(w - start);
  }

  const TkbmCSVStreamFormat& f_;
  TkbmMemTable& table_;
  const ByteSet breaks_;
  const char recordEnd_;
  bool inDefinition_ = false, inIndexes_ = false, headerDone_ = false, appended_ = false;
  std::vector<Column> columns_;
  size_t fieldCount_ = 0, head_ = 0;
};

void TkbmCSVStreamFormat::LoadFromStream(TkbmMemTable& table, TStream& stream) const {
  NeutralFormats neutral(!LocalFormats);
  Loader loader(*this, table);
  try {
    Int64 count = 0;
    const char* bytes = stream.DirectMemory(count);
    AnsiString whole;
    if (!bytes && ReadDefinition) {
      // The definition block is checked whole before the table changes: read everything first.
      char block[65536];
      for (Integer n; (n = stream.Read(block, sizeof block)) > 0;)
        whole.append(block, static_cast<size_t>(n));
      bytes = whole.data();
      count = static_cast<Int64>(whole.size());
    }
    if (bytes) {
      if (ReadDefinition) CheckDefinition(table, std::string_view(bytes, static_cast<size_t>(count)));
      // Room for a record a line, made once: growing the order step by step would touch
      // about twice its memory.
      table.BulkExpect(CountByte(bytes, bytes + count, '\n') + 1);
      // Bytes that already lie in memory (a memory stream, the mapped view) are read in place.
      loader.Lines(bytes, bytes + count, true);
      if (whole.empty()) stream.Seek(count, soFromCurrent);
    } else {
      // Otherwise in blocks; a line cut by a block's end waits for the rest.
      AnsiString pending;
      size_t done = 0, scanned = 0;
      char block[65536];
      for (;;) {
        Integer n = stream.Read(block, sizeof block);
        if (n <= 0) break;
        pending.append(block, static_cast<size_t>(n));
        const char* rest = loader.Lines(pending.data() + done, pending.data() + pending.size(), false,
                                        pending.data() + scanned);
        done = static_cast<size_t>(rest - pending.data());
        scanned = pending.size();
        if (done > pending.size() / 2) {
          pending.erase(0, done);
          scanned -= done;
          done = 0;
        }
      }
      loader.Lines(pending.data() + done, pending.data() + pending.size(), true, pending.data() + scanned);
    }
  } catch (...) {
    loader.Abort();
    throw;
  }
  loader.Finish();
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
    if (items[k] == "REQ")
      def.Required = true;
    else if (items[k] == "RO")
      def.ReadOnly = true;
    else if (items[k] == "INV")
      def.Visible = false;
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
