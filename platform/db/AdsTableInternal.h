// What the parts of the database table's unit (AdsTable.cpp and AdsTable<Concern>.cpp) share:
// the statements and the SQL made for a table's questions. Callers include AdsTable.h only.
#pragma once

#include <sqlite3.h>

#include <string>
#include <vector>

#include "platform/db/AdsTable.h"

namespace adstable {

// An identifier in double quotes, inner quotes doubled.
AnsiString Quoted(const AnsiString& identifier);
bool IsTextColumn(TFieldType t);
bool IsIntegerColumn(TFieldType t);

// A value bound into a statement.
struct SqlValue {
  enum Kind { Null, Int, Real, Text, Bytes } kind = Null;
  int64_t i = 0;
  double r = 0;
  std::string s;  // UTF-8 for Text, raw for Bytes
  static SqlValue OfInt(int64_t v) {
    SqlValue x;
    x.kind = Int;
    x.i = v;
    return x;
  }
  static SqlValue OfReal(double v) {
    SqlValue x;
    x.kind = Real;
    x.r = v;
    return x;
  }
  static SqlValue OfText(const AnsiString& v) {
    SqlValue x;
    x.kind = Text;
    x.s = AnsiToUtf8(v);
    return x;
  }
  static SqlValue OfUtf8(const std::string& v) {
    SqlValue x;
    x.kind = Text;
    x.s = v;
    return x;
  }
};

// The lowest text of those whose first level starts like prefix, and the text above all of
// them: a range that an index on the column can seek.
void PrefixRange(const AnsiString& prefix, SqlValue& low, SqlValue& high);
// Raises the error of the database's last call as an EDatabaseError.
[[noreturn]] void RaiseSql(sqlite3* db, const AnsiString& what);
// A field's value as the column stores it.
SqlValue ValueToSql(TFieldType t, const TFieldValue& v);
// The SQL of a filter tree against the table's columns, its parameters appended to params.
AnsiString FilterToSql(const TAdsFilterNode& n, const TDataSet& table, const TIndexDefs& indexes,
                       std::vector<SqlValue>& params);

}  // namespace adstable

// A prepared statement of the table's connection; Reset makes it ready for new values.
class TAdsTable::Statement {
 public:
  Statement(sqlite3* db, const AnsiString& sql) : db_(db) {
    if (sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &stmt_, nullptr) != SQLITE_OK)
      adstable::RaiseSql(db, "Abfrage nicht ausführbar");
  }
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  void Reset() {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
    next_ = 1;
  }
  void Bind(const adstable::SqlValue& v) {
    int i = next_++;
    switch (v.kind) {
      case adstable::SqlValue::Null:
        sqlite3_bind_null(stmt_, i);
        break;
      case adstable::SqlValue::Int:
        sqlite3_bind_int64(stmt_, i, v.i);
        break;
      case adstable::SqlValue::Real:
        sqlite3_bind_double(stmt_, i, v.r);
        break;
      case adstable::SqlValue::Text:
        sqlite3_bind_text(stmt_, i, v.s.data(), static_cast<int>(v.s.size()), SQLITE_TRANSIENT);
        break;
      case adstable::SqlValue::Bytes:
        sqlite3_bind_blob(stmt_, i, v.s.data(), static_cast<int>(v.s.size()), SQLITE_TRANSIENT);
        break;
    }
  }
  void BindAll(const std::vector<adstable::SqlValue>& values) {
    for (const adstable::SqlValue& v : values) Bind(v);
  }
  // True while rows come.
  bool Step() {
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    adstable::RaiseSql(db_, "Datenbankzugriff fehlgeschlagen");
  }
  sqlite3_stmt* Get() const { return stmt_; }

 private:
  sqlite3* db_;
  sqlite3_stmt* stmt_ = nullptr;
  int next_ = 1;
};
