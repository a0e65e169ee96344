// The suite's database tables: one SQLite database file in the database folder
// ("ConnectPath"), each table of the suite a table in it under its name, each index an
// SQLite index. The table is a data set of the platform's model; it holds only the row ids
// of the records it shows, in the order of its current index and within its filter, and
// reads each record when it is shown (the records a move brings into view with one
// statement). Every value and every key reaches SQLite as a bound parameter; identifiers
// are checked against the table's columns and quoted.
//
// Texts are Windows-1252 in memory and UTF-8 in the file, so that any SQLite tool reads the
// texts as they are. Text columns carry the collation "ANSI", registered on every connection
// (a tool that compares or sorts them registers it with RegisterAdsSqlFunctions):
// letters compare first without case and accents (Ä beside A, ß beside S), then by their
// upper-case form, then byte by byte, so the order is total and stable. Indexes made
// case-insensitive use "ANSI_NOCASE", which stops after the second level.
// Currency values are stored as integers of ten-thousandths, exactly as the platform's
// Currency type holds them; floats and dates as SQLite reals (doubles), the precision of the
// file.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/db/DB.h"

struct sqlite3;
struct sqlite3_stmt;
struct TAdsFilterNode;

// A filter text that does not parse or names no column of the table.
GLAS_DECLARE_EXCEPTION(EFilterError, EDatabaseError);

// Bounds of a filter text: nesting of '(' and NOT, and comparisons in all. Beyond them the
// text is refused when it is set, rather than overflowing the stack or being refused by the
// database when it runs.
constexpr int MaxFilterDepth = 64;
constexpr int MaxFilterTerms = 256;

// A typed value of a built filter condition.
class TFilterValue {
 public:
  static TFilterValue Integer(int64_t v);
  // Taken to 18 significant digits, as the platform writes an Extended; EFilterError for
  // an infinite value or none.
  static TFilterValue Number(long double v);
  static TFilterValue Text(const AnsiString& v);
  static TFilterValue Boolean(bool v);
  // The day of v (a time of day is dropped); EFilterError outside the years 1 to 9999.
  static TFilterValue Date(TDateTime v);

 private:
  friend class TFilterCondition;
  TFilterValue(int kind, AnsiString literal) : kind_(kind), literal_(std::move(literal)) {}
  int kind_;
  AnsiString literal_;  // as the filter text's reader takes it
};

enum TFilterOperator { foEqual, foLess, foGreater, foBeginsWith };

// A filter condition built in code beside the filter text: comparisons of a field with a
// typed value, joined by and and or. The table takes it as it is built, so no value is
// ever read as filter text: a quote in a text stays a quote, and the '*' and '?' of a
// "begins with" text are characters like any other (in an equal text they match as in the
// filter text). Conditions are compared as the filter text compares: texts without regard
// to letter case. A condition beyond the bounds of a filter text (MaxFilterTerms
// comparisons, MaxFilterDepth levels of parentheses in its text) raises EFilterError when it
// is built.
class TFilterCondition {
 public:
  // field op value; foBeginsWith takes a text value and a text field only.
  static TFilterCondition Compare(const AnsiString& field, TFilterOperator op, const TFilterValue& value);
  static TFilterCondition BeginsWith(const AnsiString& field, const AnsiString& prefix) {
    return Compare(field, foBeginsWith, TFilterValue::Text(prefix));
  }
  // The field equals one of the values (at least one: EFilterError for none).
  static TFilterCondition OneOf(const AnsiString& field, const std::vector<TFilterValue>& values);
  static TFilterCondition And(const TFilterCondition& a, const TFilterCondition& b);
  static TFilterCondition Or(const TFilterCondition& a, const TFilterCondition& b);

  // The filter text of the condition: field names bare (in brackets when they could not be
  // read so), texts in double quotes with inner quotes doubled, numbers with '.' and no
  // exponent, days as d.m.yyyy, TRUE and FALSE, "and" and "or" with parentheses where an
  // "or" stands inside an "and". It reads back as the same condition, except that a
  // "begins with" text has each '*' and '?' written as '?' (the text cannot say a plain
  // '*'), so that text keeps at least the records of the condition.
  AnsiString Text() const;

 private:
  friend class TAdsTable;
  TFilterCondition() = default;
  static TFilterCondition Join(int kind, const TFilterCondition& a, const TFilterCondition& b);
  std::shared_ptr<TAdsFilterNode> node_;
  int terms_ = 0;   // comparisons
  int parens_ = 0;  // deepest nesting of parentheses in the text
};

// Server types of a connection; only the local server exists here.
using TAdsServerTypes = uint32_t;
constexpr TAdsServerTypes stADS_LOCAL = 1;

class TAdsConnection : public TComponent {
 public:
  explicit TAdsConnection(TComponent* owner);
  ~TAdsConnection() override;
  AnsiString ClassName() const override { return "TAdsConnection"; }

  // The database folder; the database file "Datenbank.sqlite" lies in it.
  const AnsiString& ConnectPath() const { return connectPath_; }
  void SetConnectPath(const AnsiString& v);
  TAdsServerTypes AdsServerTypes() const { return serverTypes_; }
  void SetAdsServerTypes(TAdsServerTypes v) { serverTypes_ = v; }

  // Opens the suite's database file of ConnectPath; AfterConnect runs before Connect
  // returns. Never creates a file or a folder: EDatabaseError when the folder or the
  // database file is missing, or the file is no database.
  void Connect();
  // Makes a new, empty database file in the existing folder ConnectPath (never the folder
  // itself); the connection stays closed. EDatabaseError when the folder is missing, a
  // database file is there already or the file cannot be made.
  void CreateDatabase();
  // Closes every table opened through the connection first.
  void Disconnect();
  bool IsConnected() const { return db_ != nullptr; }
  void SetIsConnected(bool v) { v ? Connect() : Disconnect(); }
  // Full name of the database file.
  AnsiString DatabaseFile() const;

  // Groups writes into one transaction (much faster for many records).
  void BeginTransaction();
  void Commit();
  void Rollback();
  bool InTransaction() const { return inTransaction_; }

  std::function<void(TObject*)> BeforeConnect, AfterConnect, BeforeDisconnect, AfterDisconnect;

  // The open database, nullptr when not connected.
  sqlite3* Handle() const { return db_; }
  void CheckConnected() const;
  // Runs a statement without result rows (no outside text may be part of it).
  void Execute(const char* sql);

 private:
  friend class TAdsTable;
  // Rolls back without touching the tables (a failed write inside a table).
  void Abort();
  void Attach(class TAdsTable* t);
  void Detach(class TAdsTable* t);
  AnsiString connectPath_;
  TAdsServerTypes serverTypes_ = stADS_LOCAL;
  sqlite3* db_ = nullptr;
  bool inTransaction_ = false;
  std::vector<class TAdsTable*> tables_;
};

// The name of the database file in the database folder.
extern const char* const AdsDatabaseFileName;

// Registers the collations "ANSI" and "ANSI_NOCASE" and the functions the tables' queries
// use on a database opened elsewhere (tools and benchmarks that query the file directly).
void RegisterAdsSqlFunctions(sqlite3* db);
// The kinds of seek on the current index.
enum TAdsSeekType { stHard, stSoft };

namespace adstable {
struct SqlValue;
}

class TAdsTable : public TDataSet {
 public:
  explicit TAdsTable(TComponent* owner);
  ~TAdsTable() override;
  AnsiString ClassName() const override { return "TAdsTable"; }

  TAdsConnection* AdsConnection() const { return connection_; }
  void SetAdsConnection(TAdsConnection* c);
  // The table's name; a file extension (".ADT") is not part of the SQLite table's name.
  const AnsiString& TableName() const { return tableName_; }
  void SetTableName(const AnsiString& v);
  // The SQLite table that TableName names.
  AnsiString StoredTableName() const;

  // Whether the table exists in the database.
  bool Exists() const;
  // Makes the table from FieldDefs and IndexDefs (closed, connected). Text fields take
  // their size, blob and memo fields none. EDatabaseError when it exists already.
  void CreateTable();
  void DeleteTable();
  // Removes every record; the table stays open.
  void EmptyTable();
  // Makes an index on the stored table and adds it to IndexDefs.
  void AddIndex(const AnsiString& name, const AnsiString& fields, TIndexOptions options = {});

  TIndexDefs& IndexDefs() { return indexDefs_; }
  TIndexDefs* PublishedIndexDefs() override { return &indexDefs_; }
  bool HasIndexName() const override { return true; }
  AnsiString GetIndexName() const override { return indexName_; }
  void PutIndexName(const AnsiString& name) override { SetIndexName(name); }
  // The current index: records are seen in its order; empty means the stored order. The
  // current record stays current.
  const AnsiString& IndexName() const { return indexName_; }
  void SetIndexName(const AnsiString& name);
  AnsiString IndexFieldNames() const;

  // Filter expressions: comparisons FIELD op value with op one of = <> # != < <= > >=,
  // joined by AND and OR (any letter case), NOT and parentheses. Values are numbers (with
  // '.' or ',' as decimal point), texts in double or single quotes (a quote doubled inside),
  // TRUE and FALSE, and dates as d.m.yyyy. Texts compare without regard to letter case;
  // '*' in a text compared with '=' or '<>' stands for any run of characters and '?' for
  // one. A text that does not parse, or a field that is not a column of the table, raises
  // EFilterError and leaves the filter as it was.
  const AnsiString& Filter() const { return filter_; }
  void SetFilter(const AnsiString& v);
  // A condition built in code instead of a text; Filter then reads its text. Field names
  // are checked as for a text.
  void SetFilterCondition(const TFilterCondition& condition);
  bool Filtered() const { return filtered_; }
  void SetFiltered(bool v);

  // Seeks a record whose first index fields equal values (text forms, compared as the
  // index compares them) and makes it current; false and no move when none is found.
  bool FindKey(const std::vector<AnsiString>& values);
  // Makes current the first record whose key is not below values (the last when none).
  void FindNearest(const std::vector<AnsiString>& values);
  // Key buffer: SetKey clears it and lets the index fields be written, GotoKey and
  // GotoNearest search for what was written.
  void SetKey();
  bool GotoKey();
  void GotoNearest();
  // Seeks the key as text on the first field of the current index: a text key matches
  // the beginning of the field without regard to case. A hard seek that finds nothing
  // leaves the cursor where it was; a soft one goes to the next higher key (the end when
  // there is none). Answers whether a match was found.
  bool Seek(const AnsiString& key, TAdsSeekType type);

  bool CanModify() const override;

  // Reads the fields named in Fields (';'-separated; text and integer fields only, else
  // EDatabaseError) of every stored record, in the order of the current index and without
  // the filter, with one statement, and hands each record's texts to Visit in that order
  // until it answers false. For long reads that need no cursor, such as a search through
  // every record: each record read on its own would lock and check the database file once
  // more. The cursor and the records the table holds stay as they are.
  void ScanRecords(const AnsiString& Fields,
                   const std::function<bool(const std::vector<AnsiString>& Texts)>& Visit) const;

 protected:
  void InternalOpen() override;
  void InternalClose() override;
  void InternalInitFieldDefs() override;
  int InternalRecordCount() const override;
  void InternalLoadRecord(int position, TRecordBuffer& buffer) const override;
  int InternalPost(const TRecordBuffer& buffer, int position, bool inserting) override;
  void InternalDelete(int position) override;
  TBookmark InternalBookmark(int position) const override;
  int InternalBookmarkPosition(TBookmark b) const override;
  void InternalRefresh() override;
  int InternalLocate(const std::vector<TField*>& fields, const std::vector<AnsiString>& values,
                     TLocateOptions options) override;

 private:
  friend class TAdsConnection;
  struct Column;
  class Statement;
  struct Cache;

  void CheckClosed(const char* what) const;
  void ApplyFilter(const AnsiString& text, std::shared_ptr<TAdsFilterNode> tree);
  void ReadSchema();
  void ReadIndexDefs();
  // Reads the row ids of the records seen: within the filter, in the current order.
  void BuildKeys();
  void ReloadKeys(int64_t keepRowId, bool toFirst);
  int PositionOfRow(int64_t rowId) const;
  // The statement of a search, prepared once while the same text is asked again; reset.
  Statement& LocateStatement(const AnsiString& sql);
  AnsiString OrderClause() const;
  int SeekPosition(const std::vector<AnsiString>& values, bool nearest, bool prefix) const;
  std::vector<TField*> KeyFields() const;
  void ReadRecord(int64_t rowId, TRecordBuffer& buffer) const;
  // Reads the record of the smallest row id that the condition (SQL after WHERE, empty for
  // all) selects, with that search in the same statement, and keeps it for ReadRecord;
  // false when there is none.
  bool ReadFirstRecord(const AnsiString& condition, const std::vector<adstable::SqlValue>& params,
                       int64_t& rowId);
  // The values of a record from the statement's columns from first on.
  void DecodeRecord(sqlite3_stmt* st, int first, TRecordBuffer& buffer) const;
  // A move made position current: the records it brings into the controls' window that
  // are not held yet are read with one statement (see Cache).
  void ReadAhead(int position) const;
  // Inserts or updates the stored record; answers its row id.
  int64_t WriteRecord(const TRecordBuffer& values, int position, bool inserting);
  void InvalidateCache() const;

  TAdsConnection* connection_ = nullptr;
  AnsiString tableName_;
  TIndexDefs indexDefs_;
  AnsiString indexName_;
  AnsiString filter_;
  bool filtered_ = false;
  std::shared_ptr<TAdsFilterNode> filterTree_;
  std::vector<Column> columns_;
  // Row ids of the records seen, in the current order. A table seen whole in stored order
  // whose row ids run without gaps is held as its first row id and count only, so that
  // opening it reads no row id at all.
  class RowKeys {
   public:
    void SetRange(int64_t first, int count);
    void SetList(std::vector<int64_t>&& list);
    int Count() const { return dense_ ? count_ : static_cast<int>(list_.size()); }
    int64_t At(int position) const;       // std::out_of_range outside
    int PositionOf(int64_t rowId) const;  // -1 when not seen
    void Append(int64_t rowId);
    void Erase(int position);
    void Clear() { SetRange(1, 0); }

   private:
    void Expand();
    bool dense_ = true;
    int64_t first_ = 1;
    int count_ = 0;
    std::vector<int64_t> list_;
    // Position of each row id of list_, made when first asked for (bookmarks are looked up
    // often: marks of a grid on every row it draws); whole while it is as long as list_.
    mutable std::unordered_map<int64_t, int> positions_;
  };
  RowKeys keys_;
  std::unique_ptr<Statement> readStmt_, insertStmt_, updateStmt_;
  // The statements that read up to 2^i records at once, at index i, made when first needed.
  AnsiString aheadSql_;
  // The row id and the columns of the records, up to FROM and the table.
  AnsiString recordSql_;
  mutable std::vector<std::unique_ptr<Statement>> aheadStmts_;
  std::map<AnsiString, std::unique_ptr<Statement>> locateStmts_;
  std::unique_ptr<Cache> cache_;
  TRecordBuffer keyBuffer_;
  TRecordBuffer savedBuffer_;
};
