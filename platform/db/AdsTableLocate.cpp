// The table's searches: Locate, and the seeks on the current index (FindKey, FindNearest,
// the key buffer and Seek).
#include <sqlite3.h>

#include <algorithm>

#include "platform/db/AdsTable.h"
#include "platform/db/AdsTableInternal.h"

using namespace adstable;

int TAdsTable::InternalLocate(const std::vector<TField*>& fields, const std::vector<AnsiString>& values,
                              TLocateOptions options) {
  // The conditions twice: all of them, and those without the texts' match (the ranges of
  // the index alone, which also hold texts that differ by accents).
  std::vector<SqlValue> params, rangeParams;
  AnsiString where, range;
  if (filtered_ && filterTree_) where = FilterToSql(*filterTree_, *this, indexDefs_, params);
  range = where;
  rangeParams = params;
  auto add = [&](const AnsiString& cond, std::initializer_list<SqlValue> bound, bool matchOnly = false) {
    where += (where.empty() ? "" : " AND ") + cond;
    params.insert(params.end(), bound);
    if (matchOnly) return;
    range += (range.empty() ? "" : " AND ") + cond;
    rangeParams.insert(rangeParams.end(), bound);
  };
  // Whether the conditions decide every field (else fields are compared by text below).
  bool decided = true;
  for (size_t i = 0; i < fields.size(); ++i) {
    TField* f = fields[i];
    const AnsiString col = Quoted(f->FieldName());
    TFieldType t = f->DataType();
    if (IsTextColumn(t)) {
      add("glas_match(" + col + ", ?, ?)",
          {SqlValue::OfText(values[i]),
           SqlValue::OfInt((options.CaseInsensitive ? 1 : 0) | (options.PartialKey ? 2 : 0))},
          true);
      if (!values[i].empty()) {
        // In the collation of an index that begins with the field (the current one first),
        // so that SQLite seeks the range instead of reading every record.
        AnsiString coll = " COLLATE ANSI";
        const TIndexDef* current = indexName_.empty() ? nullptr : indexDefs_.Find(indexName_);
        for (int k = -1; k < indexDefs_.Count(); ++k) {
          const TIndexDef* def = k < 0 ? current : &indexDefs_.Items(k);
          if (!def || !SameText(def->Fields.substr(0, def->Fields.find(';')), f->FieldName())) continue;
          coll = def->Options.CaseInsensitive ? " COLLATE ANSI_NOCASE" : " COLLATE ANSI";
          break;
        }
        SqlValue low, high;
        PrefixRange(values[i], low, high);
        add(col + coll + " >= ? AND " + col + coll + " < ?", {low, high});
      }
    } else if ((IsIntegerColumn(t)) && !options.PartialKey) {
      TFieldValue v;
      try {
        v = f->ValueFromText(values[i]);
      } catch (const std::exception&) {
        return -1;  // no stored value reads as this text
      }
      if (v.Null)
        add(col + " IS NULL", {});
      else
        add(col + " = ?", {ValueToSql(t, v)});
    } else {
      decided = false;  // compared by its text form below
    }
  }
  const AnsiString table = " FROM " + Quoted(StoredTableName());
  const AnsiString from = table + (where.empty() ? "" : " WHERE " + where);
  TRecordBuffer record;
  auto matches = [&](int64_t rowId) {
    ReadRecord(rowId, record);
    for (size_t i = 0; i < fields.size(); ++i)
      if (!ValueMatches(fields[i], record[fields[i]->Index()], values[i], options)) return false;
    return true;
  };
  if (decided && indexName_.empty()) {
    // In stored order the first match is the one of the smallest row id, which SQLite takes
    // from the seeked range of the field's index without sorting it: first the range's own
    // first record (most often the match itself), else the first that matches, each read
    // in the statement that finds it. Each is still compared as below; one that the text
    // forms refuse takes the general way.
    int64_t rowId = 0;
    if (ReadFirstRecord(range, rangeParams, rowId) && matches(rowId)) return PositionOfRow(rowId);
    if (!ReadFirstRecord(where, params, rowId)) return -1;
    if (matches(rowId)) return PositionOfRow(rowId);
  }
  Statement& st = LocateStatement("SELECT rowid" + from + OrderClause());
  st.BindAll(params);
  try {
    while (st.Step()) {
      const int64_t rowId = sqlite3_column_int64(st.Get(), 0);
      if (matches(rowId)) {
        st.Reset();
        return PositionOfRow(rowId);
      }
    }
  } catch (...) {
    st.Reset();
    throw;
  }
  st.Reset();
  return -1;
}

TAdsTable::Statement& TAdsTable::LocateStatement(const AnsiString& sql) {
  // Typed search asks the same questions again and again with other values: the statements
  // of the last few are kept.
  std::unique_ptr<Statement>& kept = locateStmts_[sql];
  if (!kept) {
    if (locateStmts_.size() > 8) {
      locateStmts_.clear();
      return LocateStatement(sql);
    }
    kept = std::make_unique<Statement>(connection_->Handle(), sql);
  }
  kept->Reset();
  return *kept;
}

int TAdsTable::SeekPosition(const std::vector<AnsiString>& values, bool nearest, bool prefix) const {
  const TIndexDef* def = indexName_.empty() ? nullptr : const_cast<TIndexDefs&>(indexDefs_).Find(indexName_);
  if (!def) throw EDatabaseError("Tabelle '" + tableName_ + "': kein Index aktiv");
  std::vector<TField*> keyFields = KeyFields();
  size_t n = std::min(values.size(), keyFields.size());
  if (n == 0) throw EDatabaseError("Kein Schlüsselwert angegeben");
  const char* coll = def->Options.CaseInsensitive ? " COLLATE ANSI_NOCASE" : " COLLATE ANSI";
  std::vector<SqlValue> params;
  AnsiString where;
  if (filtered_ && filterTree_) where = FilterToSql(*filterTree_, *this, indexDefs_, params);
  // Column i as the index orders it, and the key value i for it.
  auto column = [&](size_t i) {
    AnsiString c = Quoted(keyFields[i]->FieldName());
    return IsTextColumn(keyFields[i]->DataType()) ? c + coll : c;
  };
  std::vector<SqlValue> keys;
  const bool textPrefix = prefix && IsTextColumn(keyFields[0]->DataType());
  if (!textPrefix) {
    try {
      for (size_t i = 0; i < n; ++i)
        keys.push_back(ValueToSql(keyFields[i]->DataType(), keyFields[i]->ValueFromText(values[i])));
    } catch (const EConvertError&) {
      if (prefix) return -1;  // a seek for a text that is no value of the field finds nothing
      throw;
    }
  }
  AnsiString cond;
  if (prefix) {
    // The first field begins with the key text, without regard to case.
    if (textPrefix) {
      cond = "glas_match(" + Quoted(keyFields[0]->FieldName()) + ", ?, 3)";
      params.push_back(SqlValue::OfText(values[0]));
      if (!values[0].empty()) {
        SqlValue low, high;
        PrefixRange(values[0], low, high);
        cond += " AND " + column(0) + " >= ? AND " + column(0) + " < ?";
        params.push_back(low);
        params.push_back(high);
      }
    } else {
      cond = column(0) + " IS ?";
      params.push_back(keys[0]);
    }
  } else if (!nearest) {
    for (size_t i = 0; i < n; ++i) {
      cond += (i ? " AND " : "") + column(i) + " IS ?";
      params.push_back(keys[i]);
    }
  } else {
    // Not below the key in the index's order: a lexicographic comparison field by field.
    const char* beyond = def->Options.Descending ? " < ?" : " > ?";
    for (size_t i = 0; i <= n; ++i) {
      AnsiString part;
      for (size_t k = 0; k < i && k < n; ++k) {
        part += (k ? " AND " : "") + column(k) + " IS ?";
        params.push_back(keys[k]);
      }
      if (i < n) {
        part += (part.empty() ? "" : " AND ") + column(i) + beyond;
        params.push_back(keys[i]);
      }
      cond += (i ? " OR " : "") + ("(" + part + ")");
    }
  }
  where += (where.empty() ? "" : " AND ") + ("(" + cond + ")");
  Statement st(connection_->Handle(), "SELECT rowid FROM " + Quoted(StoredTableName()) + " WHERE " + where +
                                          OrderClause() + " LIMIT 1");
  st.BindAll(params);
  if (!st.Step()) return -1;
  return PositionOfRow(sqlite3_column_int64(st.Get(), 0));
}

bool TAdsTable::FindKey(const std::vector<AnsiString>& values) {
  CheckBrowseMode();
  int p = SeekPosition(values, false, false);
  if (p < 0) return false;
  MoveTo(p);
  return true;
}

void TAdsTable::FindNearest(const std::vector<AnsiString>& values) {
  CheckBrowseMode();
  int p = SeekPosition(values, true, false);
  if (p < 0)
    Last();
  else
    MoveTo(p);
}

void TAdsTable::SetKey() {
  CheckBrowseMode();
  if (KeyFields().empty()) throw EDatabaseError("Tabelle '" + tableName_ + "': kein Index aktiv");
  savedBuffer_ = EditBuffer();
  EditBuffer().assign(static_cast<size_t>(FieldCount()), TFieldValue{});
  SetState(dsSetKey);
}

namespace {

// The key written since SetKey, as texts of the index fields up to the last one set.
std::vector<AnsiString> KeyTexts(const std::vector<TField*>& fields, const TRecordBuffer& buffer) {
  std::vector<AnsiString> out;
  size_t last = 0;
  for (size_t i = 0; i < fields.size(); ++i)
    if (!buffer[fields[i]->Index()].Null) last = i + 1;
  for (size_t i = 0; i < last; ++i) out.push_back(fields[i]->TextOf(buffer[fields[i]->Index()]));
  return out;
}

}  // namespace

bool TAdsTable::GotoKey() {
  if (State() != dsSetKey) throw EDatabaseError("GotoKey ohne SetKey");
  std::vector<AnsiString> key = KeyTexts(KeyFields(), EditBuffer());
  EditBuffer() = savedBuffer_;
  SetState(dsBrowse);
  if (key.empty()) return false;
  return FindKey(key);
}

void TAdsTable::GotoNearest() {
  if (State() != dsSetKey) throw EDatabaseError("GotoNearest ohne SetKey");
  std::vector<AnsiString> key = KeyTexts(KeyFields(), EditBuffer());
  EditBuffer() = savedBuffer_;
  SetState(dsBrowse);
  if (key.empty()) {
    First();
    return;
  }
  FindNearest(key);
}

bool TAdsTable::Seek(const AnsiString& key, TAdsSeekType type) {
  CheckBrowseMode();
  int p = SeekPosition({key}, false, true);
  if (p >= 0) {
    MoveTo(p);
    return true;
  }
  if (type == stSoft) {
    int q = SeekPosition({key}, true, false);
    if (q < 0)
      Last();
    else
      MoveTo(q);
  }
  return false;
}
