/*
 * Reads, searches, edits and rewrites INI text as a list of classified lines. TFastIniFile loads
 * on first access and passes the work to TIniItems, where FindSection yields a section entry,
 * FindKey or FindOrCreateKey a line index inside it, and Items or SetValue then uses that index.
 * Section entries and key indexes hold plain line numbers, so an insertion or removal has to shift
 * or drop them. Compare and hash routines are installed as a pair and must fold alike. A change
 * only marks the store; SaveIfModified writes the file, and the destructor calls it too unless the
 * last failure was already raised.
 */
#include "core/FastIniFile.h"

#include <algorithm>
#include <atomic>
#include <functional>

#include "platform/rtl/SysUtils.h"

// The file access of TIniItems and TFastIniFile (opening, existence, folder creation) lives
// in the platform-specific part of this unit; everything here is text work.
namespace fastini {
bool FileExistsForLoad(const AnsiString& fileName);
void ForceFileFolder(const AnsiString& fileName);
// A TFileStreamEx for reading that keeps writers out.
std::unique_ptr<TStream> OpenForLoad(const AnsiString& fileName);
// Lets write fill a new file beside fileName and then puts it in the place of fileName,
// retrying while others hold the file; a failure leaves the old file untouched.
void SaveReplacing(const AnsiString& fileName, const std::function<void(TStream&)>& write);
}  // namespace fastini

namespace {

bool IsBlankChar(char c) {
  auto u = static_cast<unsigned char>(c);
  return u >= 1 && u <= 32;
}

// Trims the characters 1..32 (not NUL) at the left.
size_t SkipBlanks(const AnsiString& s, size_t from) {
  while (from < s.size() && IsBlankChar(s[from])) ++from;
  return from;
}

AnsiString TrimBlanks(const AnsiString& s) {
  size_t b = SkipBlanks(s, 0);
  size_t e = s.size();
  while (e > b && IsBlankChar(s[e - 1])) --e;
  return s.substr(b, e - b);
}

// Folding a name costs one table lookup per byte. The ascii table lowers only 'a'..'z' by 32 (97
// becomes 65) and keeps every other code; the ansi table takes whatever AnsiUpperChar answers.
struct FoldTables {
  uint8_t ascii[256];
  uint8_t ansi[256];
  FoldTables() {
    for (int c = 0; c < 256; ++c) {
      ascii[c] = static_cast<uint8_t>((c >= 'a' && c <= 'z') ? c - 32 : c);
      ansi[c] = AnsiUpperChar(static_cast<uint8_t>(c));
    }
  }
};

// The tables are built on the first call, so static objects elsewhere can compare names whatever
// the order of static initialization.
const FoldTables& Tables() {
  static const FoldTables tables;
  return tables;
}

// Lengths can be compared first because folding maps one byte to one byte. An empty name matches
// nothing here, not even another empty one, whereas SameExact accepts two empty names.
bool SameFolded(const AnsiString& a, const AnsiString& b, const uint8_t* fold) {
  if (a.empty() || a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (fold[static_cast<uint8_t>(a[i])] != fold[static_cast<uint8_t>(b[i])]) return false;
  return true;
}

bool SameExact(const AnsiString& a, const AnsiString& b) { return a == b; }
bool SameAnsi(const AnsiString& a, const AnsiString& b) { return SameFolded(a, b, Tables().ansi); }
bool SameAscii(const AnsiString& a, const AnsiString& b) { return SameFolded(a, b, Tables().ascii); }
// Each hash belongs to the compare function with the same folding. Names that compare equal must
// hash equal, or a lookup would search the wrong bucket.
Cardinal HashExact(const AnsiString& s) { return IniNameHash(s, nullptr); }
Cardinal HashAnsi(const AnsiString& s) { return IniNameHash(s, Tables().ansi); }
Cardinal HashAscii(const AnsiString& s) { return IniNameHash(s, Tables().ascii); }

[[noreturn]] void RaiseIndexError(int index) {
  throw EStringListError("Der Index der Liste überschreitet das Maximum (" + IntToStr(index) + ")");
}

}  // namespace

const uint8_t* IniAsciiFoldTable() { return Tables().ascii; }
const uint8_t* IniAnsiFoldTable() { return Tables().ansi; }

// Rotates the hash left by two bits and mixes in the next folded byte, so the order of the letters
// counts. With the ASCII table "ab" gives 65, then 260 ^ 66 = 326, which lands in bucket 326 &
// 0xFF = 70; "AB" gives the same.
Cardinal IniNameHash(const AnsiString& name, const uint8_t* fold) {
  Cardinal h = 0;
  for (char ch : name) {
    auto c = static_cast<uint8_t>(ch);
    h = ((h << 2) | (h >> 30)) ^ (fold ? fold[c] : c);
  }
  return h;
}

// Every double quote toggles the state, so in "a;b" ;c (quotes included) the semicolon at 2 is
// passed over and 6 is returned. After a quote that is never closed no semicolon counts. Single
// quotes have no effect.
size_t IniInlineCommentPos(const AnsiString& value) {
  bool quoted = false;
  for (size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '"')
      quoted = !quoted;
    else if (value[i] == ';' && !quoted)
      return i;
  }
  return AnsiString::npos;
}

// ---- TSectionItems ----------------------------------------------------------------------

TSectionItems::~TSectionItems() { Clear(); }

// Has to run before the first Add or Find, as both pointers start out null. Entries already stored
// stay in the buckets the old hash chose, so a change of routines must be followed by a refill, as
// in TIniItems::RebuildSections.
void TSectionItems::SetRoutines(TIniNameCompare compare, TIniNameHash hash) {
  compare_ = compare;
  hash_ = hash;
}

// The table owns the entry. Entries are separate heap nodes, so the returned pointer stays valid
// while lines or other sections are added, until Remove or Clear deletes it.
TSectionItem* TSectionItems::Add(const AnsiString& name, int firstLine) {
  auto* item = new TSectionItem;
  item->Name = name;
  item->FirstLine = firstLine;
  TSectionItem*& head = buckets_[hash_(name) & 0xFF];
  item->Next = head;
  head = item;
  return item;
}

TSectionItem* TSectionItems::Find(const AnsiString& name) const {
  for (TSectionItem* item = buckets_[hash_(name) & 0xFF]; item; item = item->Next)
    if (compare_(item->Name, name)) return item;
  return nullptr;
}

// Searches all chains by address, since several sections can share a name. link is the pointer
// that leads to the item, so a chain's head and its middle entries are unlinked the same way. An
// item not in the table is left alone.
void TSectionItems::Remove(TSectionItem* item) {
  for (TSectionItem*& head : buckets_) {
    for (TSectionItem** link = &head; *link; link = &(*link)->Next) {
      if (*link == item) {
        *link = item->Next;
        delete item;
        return;
      }
    }
  }
}

void TSectionItems::Clear() {
  for (TSectionItem*& head : buckets_) {
    while (head) {
      TSectionItem* next = head->Next;
      delete head;
      head = next;
    }
  }
}

void TSectionItems::LinesMoved(int after, int delta) {
  for (TSectionItem* head : buckets_) {
    for (TSectionItem* item = head; item; item = item->Next) {
      if (item->FirstLine > after) {
        item->FirstLine += delta;
        item->KeyIndex.reset();
      }
    }
  }
}

void TSectionItems::DropKeyIndexes() {
  for (TSectionItem* head : buckets_)
    for (TSectionItem* item = head; item; item = item->Next) item->KeyIndex.reset();
}

// ---- TStatistics ------------------------------------------------------------------------

void TStatistics::Count(TIniItemKind kind, int delta) {
  // Removal passes a delta of -1; the counters are unsigned, and the wrapping addition then lowers
  // them by one.
  switch (kind) {
    case ikEmpty:
      EmptyLines += delta;
      break;
    case ikComment:
      CommentLines += delta;
      break;
    case ikSection:
      SectionLines += delta;
      break;
    default:
      // Keys and text lines share this counter with unparsed ones, so ParseLine can change a
      // line's kind without touching the statistics.
      UnparsedLines += delta;
      break;
  }
}

void TStatistics::Clear() { EmptyLines = CommentLines = UnparsedLines = SectionLines = 0; }

// ---- TIniItems --------------------------------------------------------------------------

TIniItems::TIniItems()
    : compare_(SameAnsi),
      hash_(HashAnsi),
      sections_(std::make_unique<TSectionItems>()),
      statistics_(std::make_unique<TStatistics>()) {
  sections_->SetRoutines(compare_, hash_);
}

TIniItems::~TIniItems() = default;

const TIniItem& TIniItems::Items(int index) const {
  if (index < 0 || index >= Count()) RaiseIndexError(index);
  return items_[index];
}

// A parsed key is joined without blanks around the '=', so "Name = 5" goes back as "Name=5" once a
// lookup has parsed it.
AnsiString TIniItems::LineText(int index) const {
  const TIniItem& item = Items(index);
  switch (item.Kind) {
    case ikEmpty:
      return AnsiString();
    case ikKey:
      return item.Text + "=" + item.Value;
    default:
      return item.Text;
  }
}

void TIniItems::Put(int index, const AnsiString& text) {
  if (index < 0 || index >= Count()) RaiseIndexError(index);
  items_[index].Text = text;
}

void TIniItems::LoadFromStream(TStream& stream) {
  Clear();
  Int64 size = stream.Size() - stream.Position();
  AnsiString text;
  if (size > 0) {
    text.resize(static_cast<size_t>(size));
    Integer got = stream.Read(text.data(), static_cast<Integer>(size));
    // A short read is a failure: taken as the whole text, the next save would cut the file.
    if (got != static_cast<Integer>(size)) throw EReadError("Stream-Lesefehler");
  }
  size_t nul = text.find('\0');
  if (nul != AnsiString::npos) text.resize(nul);

  // Reserves on the guess of 16 bytes per line, so 1600 bytes make room for 100 lines; if there
  // are more, Add calls Grow.
  capacity_ = static_cast<int>(text.size() / 16);
  items_.reserve(capacity_);
  size_t start = 0;
  // CR LF ends one line, and so does a lone CR or a lone LF. A line end at the very end of the
  // text adds no empty line after it.
  while (start < text.size()) {
    size_t end = text.find_first_of("\r\n", start);
    if (end == AnsiString::npos) {
      Add(text.substr(start));
      break;
    }
    Add(text.substr(start, end - start));
    start = end + 1;
    if (text[end] == '\r' && start < text.size() && text[start] == '\n') ++start;
  }
  // With the capacity equal to the line count, the next added line calls Grow, which also marks
  // the key indexes for rebuilding.
  capacity_ = Count();
  items_.shrink_to_fit();

  const TStatistics& st = *statistics_;
  // Integer division: 500 such lines in 2 sections give 250 and turn the index on, 499 give 249
  // and do not. Loading a smaller file later does not turn it off again.
  if (st.SectionLines > 0 && st.UnparsedLines / st.SectionLines >= 250) keyIndexMode_ = true;
}

void TIniItems::SaveToStream(TStream& stream) {
  AnsiString text;
  for (int i = 0; i < Count(); ++i) {
    text += LineText(i);
    text += "\r\n";
  }
  // WriteBuffer raises on a short write: a full disk must not pass as a saved file.
  if (!text.empty()) stream.WriteBuffer(text.data(), static_cast<Integer>(text.size()));
}

void TIniItems::LoadFromFile(const AnsiString& fileName) {
  std::unique_ptr<TStream> stream = fastini::OpenForLoad(fileName);
  LoadFromStream(*stream);
}

void TIniItems::SaveToFile(const AnsiString& fileName) {
  // The folder has to exist before SaveReplacing creates its new file there.
  fastini::ForceFileFolder(fileName);
  fastini::SaveReplacing(fileName, [this](TStream& stream) { SaveToStream(stream); });
}

void TIniItems::Clear() {
  items_.clear();
  items_.shrink_to_fit();
  capacity_ = 0;
  lastSection_ = nullptr;
  lastAdded_ = nullptr;
  sections_->Clear();
  statistics_->Clear();
}

// From zero the capacity runs 128, 256, 384, 896, 1408, 1760: fixed steps at first, then a quarter
// more each time, which keeps reallocations rare in large files.
void TIniItems::Grow() {
  if (capacity_ <= 256)
    capacity_ += 128;
  else if (capacity_ <= 1024)
    capacity_ += 512;
  else
    capacity_ += capacity_ / 4;
  items_.reserve(capacity_);
  moved_ = true;
}

// Leading blanks are not skipped, so an indented header or comment is stored as unparsed, and such
// a header opens no section. For a real header the brackets are cut off and index + 1 becomes the
// section's FirstLine.
int TIniItems::Add(const AnsiString& text) {
  TIniItem item;
  item.Text = text;
  if (text.empty())
    item.Kind = ikEmpty;
  else if (text[0] == ';')
    item.Kind = ikComment;
  else if (text[0] == '[' && text.back() == ']' && text.size() >= 2)
    item.Kind = ikSection;
  else
    item.Kind = ikUnparsed;
  if (Count() >= capacity_) Grow();
  items_.push_back(std::move(item));
  int index = Count() - 1;
  const TIniItem& added = items_[index];
  statistics_->Count(added.Kind, 1);
  if (added.Kind == ikSection)
    lastAdded_ = sections_->Add(added.Text.substr(1, added.Text.size() - 2), index + 1);
  return index;
}

// An index equal to Count() appends. No section entry is created, so this serves lines other than
// headers.
void TIniItems::Insert(int index, TIniItem item) {
  if (index < 0 || index > Count()) RaiseIndexError(index);
  if (Count() >= capacity_) Grow();
  statistics_->Count(item.Kind, 1);
  items_.insert(items_.begin() + index, std::move(item));
  sections_->LinesMoved(index, 1);
}

// Section entries are not removed here. When the range contains a header, its entry has to be
// taken out first, as EraseSection does. A count of zero or less does nothing.
void TIniItems::Delete(int index, int count) {
  if (count <= 0) return;
  if (index < 0 || index + count > Count()) RaiseIndexError(index + count - 1);
  for (int i = index; i < index + count; ++i) statistics_->Count(items_[i].Kind, -1);
  items_.erase(items_.begin() + index, items_.begin() + index + count);
  sections_->LinesMoved(index + count - 1, -count);
}

// Only parsed keys carry a hash; unparsed lines get theirs in ParseLine from the routine in force
// by then. Rebuilding the sections also discards every key index, whose buckets were chosen by the
// old hash.
void TIniItems::SetRoutines(TIniNameCompare compare, TIniNameHash hash) {
  compare_ = compare;
  hash_ = hash;
  sections_->SetRoutines(compare, hash);
  for (TIniItem& item : items_)
    if (item.Kind == ikKey) item.Hash = hash_(item.Text);
  RebuildSections();
}

// The lines are walked forwards so that the later of two equal headers again ends up at the front
// of its chain. Section pointers obtained earlier are invalid afterwards, hence the two resets.
void TIniItems::RebuildSections() {
  lastSection_ = nullptr;
  lastAdded_ = nullptr;
  sections_->Clear();
  for (int i = 0; i < Count(); ++i)
    if (items_[i].Kind == ikSection)
      sections_->Add(items_[i].Text.substr(1, items_[i].Text.size() - 2), i + 1);
}

TSectionItem* TIniItems::FindSection(const AnsiString& name, bool create) {
  // Repeated access to the same section is answered here without hashing the name.
  if (lastSection_ && compare_(lastSection_->Name, name)) return lastSection_;
  TSectionItem* section = sections_->Find(name);
  if (!section && create) {
    // One empty line sets the new header apart from the text above; an empty store or an empty
    // last line needs none.
    if (Count() > 0 && items_.back().Kind != ikEmpty) Add(AnsiString());
    // With both brackets in place Add always classifies the line as a header, and so leaves the
    // new entry in lastAdded_.
    Add("[" + name + "]");
    section = lastAdded_;
  }
  if (section) lastSection_ = section;
  return section;
}

int TIniItems::SectionEnd(const TSectionItem* section) const {
  int i = section->FirstLine;
  while (i < Count() && items_[i].Kind != ikSection) ++i;
  return i;
}

// Works once per line, as the changed Kind stops later calls. The first '=' splits, so "a=b=c"
// becomes name "a" and value "b=c".
void TIniItems::ParseLine(int index) {
  TIniItem& item = items_[index];
  if (item.Kind != ikUnparsed) return;
  const AnsiString& line = item.Text;
  size_t start = SkipBlanks(line, 0);
  size_t eq = line.find('=', start);
  if (eq == AnsiString::npos) {
    item.Kind = ikText;
    item.Text = line.substr(start);
    return;
  }
  AnsiString name = TrimBlanks(line.substr(start, eq - start));
  size_t vb = SkipBlanks(line, eq + 1);
  size_t ve = line.size();
  while (ve > vb && static_cast<unsigned char>(line[ve - 1]) <= 32) --ve;
  item.Value = line.substr(vb, ve - vb);
  // line refers to item.Text, so the value must be cut out before the name overwrites it.
  item.Text = std::move(name);
  item.Kind = ikKey;
  item.Hash = hash_(item.Text);
}

// Parses the whole section. Indexes enter each bucket in ascending order, which the backward
// search in FindKey relies on.
void TIniItems::BuildKeyIndex(TSectionItem* section) {
  auto index = std::make_unique<TIniKeyIndex>();
  int end = SectionEnd(section);
  for (int i = section->FirstLine; i < end; ++i) {
    ParseLine(i);
    if (items_[i].Kind == ikKey) index->Buckets[items_[i].Hash & 0xFF].push_back(i);
  }
  section->KeyIndex = std::move(index);
}

// Compares the stored hash first and the text only when it agrees. With equal names in one section
// the indexed search answers the last line and the plain scan the first, so the mode decides which
// one is used.
int TIniItems::FindKey(TSectionItem* section, const AnsiString& name) {
  Cardinal h = hash_(name);
  if (keyIndexMode_) {
    if (moved_) {
      sections_->DropKeyIndexes();
      moved_ = false;
    }
    if (!section->KeyIndex) BuildKeyIndex(section);
    const std::vector<int>& bucket = section->KeyIndex->Buckets[h & 0xFF];
    for (auto it = bucket.rbegin(); it != bucket.rend(); ++it) {
      const TIniItem& item = items_[*it];
      if (item.Hash == h && compare_(item.Text, name)) return *it;
    }
    return -1;
  }
  for (int i = section->FirstLine; i < Count() && items_[i].Kind != ikSection; ++i) {
    ParseLine(i);
    const TIniItem& item = items_[i];
    if (item.Kind == ikKey && item.Hash == h && compare_(item.Text, name)) return i;
  }
  return -1;
}

int TIniItems::FindOrCreateKey(TSectionItem* section, const AnsiString& name) {
  int found = FindKey(section, name);
  if (found >= 0) return found;
  int end = SectionEnd(section);
  int at = section->FirstLine;
  for (int i = section->FirstLine; i < end; ++i) {
    TIniItemKind kind = items_[i].Kind;
    if (kind == ikKey || kind == ikText || kind == ikUnparsed) at = i + 1;
  }
  TIniItem item;
  item.Kind = ikKey;
  item.Text = Trim(name);
  item.Hash = hash_(item.Text);
  Cardinal h = item.Hash;
  Insert(at, std::move(item));
  // Insert leaves this section's own index in place. The new line lies behind all its other keys,
  // so appending keeps the bucket in ascending order.
  if (keyIndexMode_ && section->KeyIndex) section->KeyIndex->Buckets[h & 0xFF].push_back(at);
  return at;
}

void TIniItems::SetValue(int index, const AnsiString& value) {
  if (index < 0 || index >= Count()) RaiseIndexError(index);
  items_[index].Value = value;
}

void TIniItems::EraseSection(TSectionItem* section) {
  int header = section->FirstLine - 1;
  int last = header;
  int blanks = 0;
  int end = SectionEnd(section);
  for (int i = section->FirstLine; i < end; ++i) {
    switch (items_[i].Kind) {
      case ikComment:
        // Starting at -1 keeps a single empty line after the comment from extending the range; a
        // second one raises the counter to 1 and does extend it.
        blanks = -1;
        break;
      case ikEmpty:
        if (++blanks > 0) last = i;
        break;
      default:
        blanks = 0;
        last = i;
        break;
    }
  }
  // Remove deletes the entry, so the cached pointers are cleared first, and the line range was
  // computed while section could still be read.
  if (lastSection_ == section) lastSection_ = nullptr;
  if (lastAdded_ == section) lastAdded_ = nullptr;
  sections_->Remove(section);
  Delete(header, last - header + 1);
}

void TIniItems::DeleteLine(TSectionItem* section, int index) {
  Delete(index, 1);
  // Delete shifts only the sections behind the line; this section's index would still hold the old
  // numbers.
  section->KeyIndex.reset();
}

// ---- TFastIniFile -----------------------------------------------------------------------

TFastIniFile::TFastIniFile(const AnsiString& fileName)
    : TCustomIniFile(fileName), items_(std::make_unique<TIniItems>()) {
  SetAnsiCompare(true);
}

namespace {
TIniSaveFailureHandler& SaveFailureHandler() {
  static TIniSaveFailureHandler handler;
  return handler;
}
std::atomic<Cardinal> saveFailures{0};

// The counter goes up before the handler is called, so a failure counts even when no handler is
// set or the handler throws.
void ReportSaveFailure(const AnsiString& fileName, const AnsiString& message) noexcept {
  ++saveFailures;
  try {
    if (const TIniSaveFailureHandler& handler = SaveFailureHandler()) handler(fileName, message);
  } catch (...) {
    // A failing report must not end the process from inside a destructor.
  }
}
}  // namespace

TIniSaveFailureHandler SetIniSaveFailureHandler(TIniSaveFailureHandler handler) {
  TIniSaveFailureHandler previous = std::move(SaveFailureHandler());
  SaveFailureHandler() = std::move(handler);
  return previous;
}

Cardinal IniSaveFailureCount() { return saveFailures.load(); }

TFastIniFile::~TFastIniFile() {
  try {
    // A failure the caller has already been given (and no change since) is neither tried
    // nor reported a second time.
    if (!failureRaised_) SaveIfModified();
  } catch (const std::exception& e) {
    ReportSaveFailure(FileName(), e.what());
  } catch (...) {
    ReportSaveFailure(FileName(), "Datei " + FileName() + " kann nicht erstellt werden");
  }
  Clear();
}

AnsiString TFastIniFile::ClassName() const { return "TFastIniFile"; }

void TFastIniFile::SetAnsiCompare(bool ansiFold) {
  ansiFold_ = ansiFold;
  SelectRoutines();
}

void TFastIniFile::SetCaseSensitive(bool value) {
  caseSensitive_ = value;
  SelectRoutines();
}

// Case sensitivity takes precedence; the ansiFold_ setting is kept and applies again once it is
// switched off. SetRoutines renews all hashes, so this also works with a file already loaded.
void TFastIniFile::SelectRoutines() {
  if (caseSensitive_)
    items_->SetRoutines(SameExact, HashExact);
  else if (ansiFold_)
    items_->SetRoutines(SameAnsi, HashAnsi);
  else
    items_->SetRoutines(SameAscii, HashAscii);
}

void TFastIniFile::EnsureLoaded() {
  if (!loaded_) Load();
}

void TFastIniFile::Load() {
  if (!FileName().empty() && fastini::FileExistsForLoad(FileName()))
    items_->LoadFromFile(FileName());
  else
    Clear();
  // Set last because Clear resets it. If reading throws on first access, it stays false and the
  // next access tries again.
  loaded_ = true;
}

void TFastIniFile::Clear() {
  items_->Clear();
  loaded_ = false;
  modified_ = false;
  failureRaised_ = false;
}

void TFastIniFile::MarkModified() {
  modified_ = true;
  // The failure raised earlier did not cover this change, so the destructor must be free to save
  // again.
  failureRaised_ = false;
}

void TFastIniFile::SaveIfModified() {
  if (!modified_) return;
  // On failure Modified stays set, so a later UpdateFile tries again.
  try {
    items_->SaveToFile(FileName());
  } catch (...) {
    failureRaised_ = true;
    throw;
  }
  modified_ = false;
  failureRaised_ = false;
}

void TFastIniFile::UpdateFile() { SaveIfModified(); }

// The default is returned only when the section or the key is missing; a key with an empty value
// yields an empty string.
AnsiString TFastIniFile::ReadString(const AnsiString& section, const AnsiString& ident,
                                    const AnsiString& defaultValue) {
  EnsureLoaded();
  TSectionItem* sec = items_->FindSection(section, false);
  if (!sec) return defaultValue;
  int k = items_->FindKey(sec, ident);
  if (k < 0) return defaultValue;
  AnsiString value = items_->Items(k).Value;
  // The comment is cut off before unquoting, which needs the closing quote as last character:
  // "a;b" ;note first becomes "a;b" with its quotes, then a;b without them.
  if (stripInlineComments_) {
    size_t p = IniInlineCommentPos(value);
    if (p != AnsiString::npos) value = Trim(value.substr(0, p));
  }
  if (unquoteValues_ && value.size() >= 2 && (value[0] == '"' || value[0] == '\'') &&
      value.back() == value[0])
    value = value.substr(1, value.size() - 2);
  return value;
}

namespace {

// NUL ends the text of a file when it is read and CR or LF end a line: written inside a
// name or a value, they would cut off or split the line and lose every later key, so they
// are written as blanks.
AnsiString LineSafe(const AnsiString& text) {
  // The length 3 is given explicitly because the leading NUL would otherwise end the literal at
  // once.
  if (text.find_first_of(AnsiString("\0\r\n", 3)) == AnsiString::npos) return text;
  AnsiString out = text;
  for (char& c : out)
    if (c == '\0' || c == '\r' || c == '\n') c = ' ';
  return out;
}

}  // namespace

void TFastIniFile::WriteString(const AnsiString& rawSection, const AnsiString& rawIdent,
                               const AnsiString& rawValue) {
  const AnsiString section = LineSafe(rawSection), ident = LineSafe(rawIdent), value = LineSafe(rawValue);
  EnsureLoaded();
  // Without an ident the call is a command: an empty value erases the section, or saves pending
  // changes if the section is empty too. With a value the call is ignored.
  if (ident.empty()) {
    if (!value.empty()) return;
    if (!section.empty())
      EraseSection(section);
    else
      SaveIfModified();
    return;
  }
  TSectionItem* sec = items_->FindSection(section, true);
  int k = items_->FindOrCreateKey(sec, ident);
  // This refers into the line store and holds only because no line is inserted before SetValue.
  const AnsiString& stored = items_->Items(k).Value;
  AnsiString oldValue = stored;
  AnsiString comment;
  size_t p = AnsiString::npos;
  if (stripInlineComments_) {
    p = IniInlineCommentPos(stored);
    if (p != AnsiString::npos) {
      // The whole comment is kept: cutting it would lose what the user wrote.
      comment = stored.substr(p);
      oldValue = Trim(stored.substr(0, p));
    }
  }
  // The stored comment takes no part in the comparison, so writing the same value again leaves the
  // line as it is and sets no modified flag.
  if (oldValue == value) return;
  AnsiString newValue = value;
  // With "5    ;note" stored, p is 5: the new value "42" is padded to "42   ;note", while "123456"
  // leaves no room and becomes "123456 ;note".
  if (p != AnsiString::npos) {
    // The comment keeps its column when the new value leaves room for it.
    if (newValue.size() < p)
      newValue.append(p - newValue.size(), ' ');
    else
      newValue += ' ';
    newValue += comment;
  }
  items_->SetValue(k, newValue);
  MarkModified();
}

void TFastIniFile::ReadSection(const AnsiString& section, TStrings* strings) {
  EnsureLoaded();
  strings->BeginUpdate();
  // BeginUpdate needs its EndUpdate even when parsing or adding throws, so both paths call it.
  try {
    strings->Clear();
    if (TSectionItem* sec = items_->FindSection(section, false)) {
      int end = items_->SectionEnd(sec);
      for (int i = sec->FirstLine; i < end; ++i) {
        items_->ParseLine(i);
        if (items_->Items(i).Kind == ikKey) strings->Add(items_->Items(i).Text);
      }
    }
  } catch (...) {
    strings->EndUpdate();
    throw;
  }
  strings->EndUpdate();
}

void TFastIniFile::ReadSections(TStrings* strings) {
  EnsureLoaded();
  strings->BeginUpdate();
  try {
    strings->Clear();
    // Walking the lines instead of the hash table gives the names in file order; a header that
    // occurs twice is listed twice.
    for (int i = 0; i < items_->Count(); ++i) {
      const TIniItem& item = items_->Items(i);
      if (item.Kind == ikSection) strings->Add(item.Text.substr(1, item.Text.size() - 2));
    }
  } catch (...) {
    strings->EndUpdate();
    throw;
  }
  strings->EndUpdate();
}

void TFastIniFile::ReadSectionValues(const AnsiString& section, TStrings* strings) {
  EnsureLoaded();
  strings->BeginUpdate();
  try {
    strings->Clear();
    if (TSectionItem* sec = items_->FindSection(section, false)) {
      std::vector<AnsiString> names;
      int end = items_->SectionEnd(sec);
      for (int i = sec->FirstLine; i < end; ++i) {
        items_->ParseLine(i);
        if (items_->Items(i).Kind == ikKey) names.push_back(items_->Items(i).Text);
      }
      // Going through ReadString applies comment stripping and unquoting as for a single read. A
      // name that occurs twice is therefore listed twice with the same value.
      for (const AnsiString& name : names) strings->Add(name + "=" + ReadString(section, name, AnsiString()));
    }
  } catch (...) {
    strings->EndUpdate();
    throw;
  }
  strings->EndUpdate();
}

void TFastIniFile::EraseSection(const AnsiString& section) {
  EnsureLoaded();
  if (TSectionItem* sec = items_->FindSection(section, false)) items_->EraseSection(sec);
  MarkModified();
}

// A missing section or key returns early, so the file is not marked for writing.
void TFastIniFile::DeleteKey(const AnsiString& section, const AnsiString& ident) {
  EnsureLoaded();
  TSectionItem* sec = items_->FindSection(section, false);
  if (!sec) return;
  int k = items_->FindKey(sec, ident);
  if (k < 0) return;
  items_->DeleteLine(sec, k);
  MarkModified();
}

// The line count decides first, so texts are compared only between lists of equal length; two
// empty lists give 0.
int TFastIniFile::CompareStrings(TStrings* a, TStrings* b) {
  if (a->Count() > b->Count()) return 1;
  if (a->Count() < b->Count()) return -1;
  for (int i = 0; i < a->Count(); ++i) {
    int c = CompareStr(a->Strings(i), b->Strings(i));
    if (c != 0) return c;
  }
  return 0;
}
