// The in-memory table with named indexes, and its CSV stream format: the format of the
// shared order map that the host reads and writes, and of the calculation files.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "platform/db/DB.h"

GLAS_DECLARE_EXCEPTION(EMemTableError, EDatabaseError);

class TkbmMemTable;

// The settings of one table stream. The defaults are those of the shared order map: every
// value quoted, "," between fields and at the line end, "%" escapes, a header line, no
// definition block, local number and date formats.
//
// Points the format leaves open, settled so:
// - Null is written as nothing; an empty text that is not Null as two quotes (and read back
//   as an empty text); an empty blob is Null and so written as nothing.
// - Marker lines of the definition block are quoted like "@@TABLEDEF START@@"; an index line
//   is "NAME"="FIELD;FIELD","DISPLAY NAME" followed by ,DESC ,CASE ,NONMT ,UNIQ as they
//   apply, with quotes inside doubled. A field line's display label is its display name.
// - A quoted value whose closing quote is missing takes the rest of its line.
// - A record delimiter other than the field delimiter ends the record outside quotes: the
//   fields not reached are Null, and the rest of the line is ignored like fields beyond the
//   header's.
// - An escape pair other than the four written ones is kept as it stands; a lone escape
//   character at the end of a value is dropped.
class TkbmCSVStreamFormat : public TComponent {
 public:
  explicit TkbmCSVStreamFormat(TComponent* owner) : TComponent(owner) {}
  AnsiString ClassName() const override { return "TkbmCSVStreamFormat"; }

  char FieldDelimiter = ',';
  char RecordDelimiter = ',';
  char Quote = '"';
  char EscapeChar = '%';
  char CommentChar = '\0';  // none
  AnsiString TrueString = "True";
  AnsiString FalseString = "False";
  AnsiString Version = "3.10";
  bool WriteHeader = true;
  bool ReadHeader = true;
  bool WriteDefinition = false;
  bool ReadDefinition = false;
  // Index lines only ever stand inside the definition block.
  bool WriteIndexDefinitions = true;
  bool ReadIndexDefinitions = true;
  // Field kinds are written into the definition block; read back only when this is set
  // (otherwise every field is made as a data field).
  bool ReadFieldKinds = false;
  // False: numbers and dates go through neutral formats while saving and loading.
  bool LocalFormats = true;
  // True: only text and blob values are quoted.
  bool QuoteOnlyStrings = false;

  void SaveToStream(TkbmMemTable& table, TStream& stream) const;
  void LoadFromStream(TkbmMemTable& table, TStream& stream) const;

 private:
  class Loader;
  void ReadFieldLine(TkbmMemTable& table, const AnsiString& text) const;
  void ReadIndexLine(TkbmMemTable& table, const AnsiString& line) const;
  void CheckDefinition(TkbmMemTable& table, std::string_view data) const;
};

// Texts of the six-bit blob encoding: L bytes give (4L + 2) div 3 characters between the
// blank and the underscore; N characters give (3N) div 4 bytes back.
AnsiString EncodeBlobText(const AnsiString& bytes);
AnsiString DecodeBlobText(const AnsiString& text);
// The four escape pairs of text values (byte 0, LF, CR and the escape character itself).
AnsiString EscapeTableText(const AnsiString& text, char escape);
AnsiString UnescapeTableText(const AnsiString& text, char escape);

class TkbmMemTable : public TDataSet {
 public:
  explicit TkbmMemTable(TComponent* owner);
  ~TkbmMemTable() override;
  AnsiString ClassName() const override { return "TkbmMemTable"; }

  TIndexDefs& IndexDefs() { return indexDefs_; }
  TIndexDefs* PublishedIndexDefs() override { return &indexDefs_; }
  bool HasIndexName() const override { return true; }
  AnsiString GetIndexName() const override { return indexName_; }
  void PutIndexName(const AnsiString& name) override { SetIndexName(name); }
  // Adds an index (built at once when the table is open).
  void AddIndex(const AnsiString& name, const AnsiString& fields, TIndexOptions options = {});
  void DeleteIndex(const AnsiString& name);
  // The current index: records are seen in its order; empty means the stored order.
  const AnsiString& IndexName() const { return indexName_; }
  void SetIndexName(const AnsiString& name);
  // Field list of the current index, empty without one.
  AnsiString IndexFieldNames() const;

  // Searches the current index for a record whose first index fields equal values (their
  // text forms) and makes it current.
  bool FindKey(const std::vector<AnsiString>& values);
  // Makes current the first record whose key is not below values.
  void FindNearest(const std::vector<AnsiString>& values);

  // Removes every record; the table stays open.
  void EmptyTable();

  TkbmCSVStreamFormat* DefaultFormat() const { return defaultFormat_; }
  void SetDefaultFormat(TkbmCSVStreamFormat* f);
  // With the default format (or the standard settings when none is set). Loading adds the
  // stream's records to those already in the table.
  void LoadFromStream(TStream& stream);
  void SaveToStream(TStream& stream);
  void LoadFromStreamViaFormat(TStream& stream, const TkbmCSVStreamFormat& format);
  void SaveToStreamViaFormat(TStream& stream, const TkbmCSVStreamFormat& format);
  void LoadFromFile(const AnsiString& fileName);
  void SaveToFile(const AnsiString& fileName);

  void Notification(TComponent* component, TOperation operation) override;

  struct Record;  // of the table's storage

 protected:
  void InternalOpen() override;
  void InternalClose() override;
  int InternalRecordCount() const override;
  void InternalLoadRecord(int position, TRecordBuffer& buffer) const override;
  int InternalPost(const TRecordBuffer& buffer, int position, bool inserting) override;
  void InternalDelete(int position) override;
  TBookmark InternalBookmark(int position) const override;
  int InternalBookmarkPosition(TBookmark b) const override;
  int InternalLocate(const std::vector<TField*>& fields, const std::vector<AnsiString>& values,
                     TLocateOptions options) override;

 private:
  friend class TkbmCSVStreamFormat;
  class Index;

  class Store;

  // Bulk loading: records go in without notifications; EndBulk rebuilds the indexes.
  // Expecting makes room for at most n more records at once.
  void BulkExpect(size_t n);
  void BulkAppend(Record* r);
  void EndBulk();
  Record* NewRecord();
  // The values of a record: its fields in one block (see Store).
  void StoreValues(Record* r, const TRecordBuffer& values);
  void LoadValues(const Record* r, TRecordBuffer& values) const;
  void ReleaseRecord(Record* r);
  Record* RecordAt(int position) const;
  int CurrentPositionOrNone() const;
  int PositionOf(const Record* r) const;
  Index* FindIndex(const AnsiString& name) const;
  const std::vector<Record*>& ById() const { return idsInStoredOrder_ ? rows_ : byId_; }
  void ForgetIds();
  void BuildIndexes();
  void CheckUnique(const TRecordBuffer& values, const Record* self) const;

  std::unique_ptr<Store> store_;
  std::vector<Record*> rows_;  // stored order
  // Ascending ids, as records are made; kept only once a record was put anywhere but at the
  // end (until then the stored order is the order of ids, and rows_ answers for it).
  std::vector<Record*> byId_;
  bool idsInStoredOrder_ = true;
  std::vector<bool> numeric_;  // per field: a number, not bytes
  std::vector<std::unique_ptr<Index>> indexes_;
  TIndexDefs indexDefs_;
  AnsiString indexName_;
  Index* current_ = nullptr;
  TBookmark nextId_ = 1;
  TkbmCSVStreamFormat* defaultFormat_ = nullptr;
};
