// INI engine behind every settings file: the file is held as its lines in file order, read
// on first access, searched through a hash of section names and written back only after a
// real change. Lines that no lookup has passed are written back exactly as they were read.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "platform/rtl/Classes.h"
#include "platform/rtl/IniFiles.h"

// Kind of a stored line.
enum TIniItemKind : Byte {
  ikEmpty,     // empty line
  ikComment,   // first character ';'
  ikSection,   // first character '[' and last character ']'
  ikUnparsed,  // any other line, kept as read until a lookup passes it
  ikKey,       // parsed line with '=': Text is the name, Value the value
  ikText,      // parsed line without '=': Text is the line without leading blanks
};

struct TIniItem {
  TIniItemKind Kind = ikUnparsed;
  Cardinal Hash = 0;  // name hash of a key line
  AnsiString Text;
  AnsiString Value;
};

// Name matching: equality and hash, both under the same case folding.
using TIniNameCompare = bool (*)(const AnsiString& a, const AnsiString& b);
using TIniNameHash = Cardinal (*)(const AnsiString& name);

// Hash of a name with the given fold table (nullptr: no folding).
Cardinal IniNameHash(const AnsiString& name, const uint8_t* fold);
// The two fold tables: 'a'..'z' only, and the Windows-1252 upper case of every code.
const uint8_t* IniAsciiFoldTable();
const uint8_t* IniAnsiFoldTable();

// Per-section buckets of key line indexes, in file order.
struct TIniKeyIndex {
  std::array<std::vector<int>, 256> Buckets;
};

struct TSectionItem {
  TSectionItem* Next = nullptr;
  std::unique_ptr<TIniKeyIndex> KeyIndex;
  int FirstLine = 0;  // index of the line after the header
  AnsiString Name;    // header text without the brackets
};

// 256 bucket chains of sections. A new entry goes to the front of its chain, so of two
// headers with the same name the later one in the file is found.
class TSectionItems {
 public:
  TSectionItems() = default;
  ~TSectionItems();
  TSectionItems(const TSectionItems&) = delete;
  TSectionItems& operator=(const TSectionItems&) = delete;

  void SetRoutines(TIniNameCompare compare, TIniNameHash hash);
  TSectionItem* Add(const AnsiString& name, int firstLine);
  TSectionItem* Find(const AnsiString& name) const;
  void Remove(TSectionItem* item);
  void Clear();
  // Lines were inserted (delta > 0) or removed (delta < 0) behind line index after:
  // every section starting behind it moves and loses its key index.
  void LinesMoved(int after, int delta);
  void DropKeyIndexes();

 private:
  std::array<TSectionItem*, 256> buckets_{};
  TIniNameCompare compare_ = nullptr;
  TIniNameHash hash_ = nullptr;
};

// Line counters by kind; key and text lines count as unparsed.
class TStatistics {
 public:
  Cardinal EmptyLines = 0;
  Cardinal CommentLines = 0;
  Cardinal UnparsedLines = 0;
  Cardinal SectionLines = 0;

  void Count(TIniItemKind kind, int delta);
  void Clear();
};

// The line store.
class TIniItems {
 public:
  TIniItems();
  virtual ~TIniItems();
  TIniItems(const TIniItems&) = delete;
  TIniItems& operator=(const TIniItems&) = delete;

  int Count() const { return static_cast<int>(items_.size()); }
  int Capacity() const { return capacity_; }
  // Range-checked: EStringListError "Der Index der Liste überschreitet das Maximum (%d)".
  const TIniItem& Items(int index) const;
  // The line as it is written back.
  AnsiString LineText(int index) const;

  // Replaces the stored text of a line without classifying it again.
  virtual void Put(int index, const AnsiString& text);
  virtual void LoadFromFile(const AnsiString& fileName);
  // Reads from the stream's position to its end; a NUL byte ends the text.
  virtual void LoadFromStream(TStream& stream);
  virtual void SaveToFile(const AnsiString& fileName);
  // Every line followed by CR LF, written in one piece.
  virtual void SaveToStream(TStream& stream);

  void Clear();
  // Appends a line, classified by its first (and for headers its last) character.
  int Add(const AnsiString& text);
  void Delete(int index, int count);

  // Changes the name matching; the hashes are computed again.
  void SetRoutines(TIniNameCompare compare, TIniNameHash hash);
  Cardinal Hash(const AnsiString& name) const { return hash_(name); }
  bool SameName(const AnsiString& a, const AnsiString& b) const { return compare_(a, b); }

  bool KeyIndexMode() const { return keyIndexMode_; }
  void SetKeyIndexMode(bool on) { keyIndexMode_ = on; }

  // Finds a section by name; creates it at the end when asked. The result becomes the
  // last-used section.
  TSectionItem* FindSection(const AnsiString& name, bool create);
  // Index of the key line, -1 when missing.
  int FindKey(TSectionItem* section, const AnsiString& name);
  // Index of the key line, inserted with an empty value behind the section's last key or
  // text line when missing.
  int FindOrCreateKey(TSectionItem* section, const AnsiString& name);
  // Index one past the section's last line (the next header or the end).
  int SectionEnd(const TSectionItem* section) const;
  // Parses the line when it is still unparsed.
  void ParseLine(int index);
  void SetValue(int index, const AnsiString& value);
  // Removes the section and its lines (blank lines behind its last key included).
  void EraseSection(TSectionItem* section);
  void DeleteLine(TSectionItem* section, int index);

  TSectionItems& Sections() { return *sections_; }
  TStatistics& Statistics() { return *statistics_; }

 private:
  void Grow();
  void Insert(int index, TIniItem item);
  void RebuildSections();
  void BuildKeyIndex(TSectionItem* section);

  std::vector<TIniItem> items_;
  int capacity_ = 0;
  TIniNameCompare compare_;
  bool moved_ = false;  // the line array was reallocated: key indexes are stale
  bool keyIndexMode_ = false;
  TIniNameHash hash_;
  TSectionItem* lastSection_ = nullptr;
  TSectionItem* lastAdded_ = nullptr;  // section of the header appended last
  std::unique_ptr<TSectionItems> sections_;
  std::unique_ptr<TStatistics> statistics_;
};

// File stream that retries opening while the file is held by someone else. Read and Write
// answer 0 instead of raising.
class TFileStreamEx : public TStream {
 public:
  // fmCreate creates or truncates the file exclusively; any other mode opens with it.
  // Retries every 10 ms until RetryTimeout ms have passed since the first failure, then
  // raises EFCreateError "Datei %s kann nicht erstellt werden" or "... geöffnet werden".
  TFileStreamEx(const AnsiString& fileName, Word mode);
  // Takes over a handle already open on fileName (closed on destruction).
  TFileStreamEx(const AnsiString& fileName, void* ownedHandle) : fileName_(fileName), handle_(ownedHandle) {}
  ~TFileStreamEx() override;

  Integer Read(void* buffer, Integer count) override;
  Integer Write(const void* buffer, Integer count) override;
  Int64 Seek(Int64 offset, int origin) override;
  void SetSize(Int64 newSize) override;

  const AnsiString& FileName() const { return fileName_; }
  void* Handle() const { return handle_; }

  // Time-out of the open retries in ms (10,000); tests shorten it.
  static Cardinal RetryTimeout;

 private:
  AnsiString fileName_;
  void* handle_ = nullptr;
};

class TFastIniFile : public TCustomIniFile {
 public:
  // Does not touch the disk; the file is read on first access.
  explicit TFastIniFile(const AnsiString& fileName);
  // Saves pending changes, then releases the store. A destructor cannot raise: a save that
  // fails here goes to the handler set with SetIniSaveFailureHandler. Callers that must
  // act on a failed save call UpdateFile first, which raises; when it did and nothing
  // changed since, the destructor neither tries again nor reports it a second time.
  ~TFastIniFile() override;
  AnsiString ClassName() const override;

  AnsiString ReadString(const AnsiString& section, const AnsiString& ident,
                        const AnsiString& defaultValue) override;
  // NUL, CR and LF in the section, the name or the value are written as blanks, so that a
  // value never ends the file or splits its line.
  void WriteString(const AnsiString& section, const AnsiString& ident, const AnsiString& value) override;
  void ReadSection(const AnsiString& section, TStrings* strings) override;
  void ReadSections(TStrings* strings) override;
  void ReadSectionValues(const AnsiString& section, TStrings* strings) override;
  void EraseSection(const AnsiString& section) override;
  void DeleteKey(const AnsiString& section, const AnsiString& ident) override;
  void UpdateFile() override;

  // Empties the store; unsaved changes are dropped and the next access reads the file.
  void Clear();
  // 1 when a has more lines, -1 when fewer, else the first case-sensitive difference.
  int CompareStrings(TStrings* a, TStrings* b);
  void SaveIfModified();
  void Load();
  // Case-insensitive matching with the Windows-1252 table (true) or ASCII only (false).
  void SetAnsiCompare(bool ansiFold);

  bool Loaded() const { return loaded_; }
  bool Modified() const { return modified_; }
  bool CaseSensitive() const { return caseSensitive_; }
  void SetCaseSensitive(bool value);
  bool StripInlineComments() const { return stripInlineComments_; }
  void SetStripInlineComments(bool value) { stripInlineComments_ = value; }
  bool AnsiFold() const { return ansiFold_; }
  bool UnquoteValues() const { return unquoteValues_; }
  void SetUnquoteValues(bool value) { unquoteValues_ = value; }
  TIniItems& Items() { return *items_; }

 private:
  void EnsureLoaded();
  void SelectRoutines();
  // Sets Modified after a real change.
  void MarkModified();

  bool loaded_ = false;
  bool caseSensitive_ = false;
  std::unique_ptr<TIniItems> items_;
  bool stripInlineComments_ = true;
  bool modified_ = false;
  bool ansiFold_ = true;
  bool unquoteValues_ = false;
  bool failureRaised_ = false;  // the last save failed and was raised to the caller
};

// Receives the saves that failed while an engine was being destroyed: the file's name and
// the failure's text. The program routes them to its error display; without a handler the
// failure is only counted (IniSaveFailureCount). Answers the handler it replaced.
using TIniSaveFailureHandler = std::function<void(const AnsiString& FileName, const AnsiString& Message)>;
TIniSaveFailureHandler SetIniSaveFailureHandler(TIniSaveFailureHandler handler);
// Number of failed saves during destruction since the process started.
Cardinal IniSaveFailureCount();

// 0-based position of the first ';' outside double quotes, npos when none.
size_t IniInlineCommentPos(const AnsiString& value);
