/*
 * Implements the record cursor that data-aware controls work on. Definitions give typed fields,
 * which convert between stored values, text and typed values; a data set loads one record at a
 * time into a buffer through its Internal* methods and runs the states browse, insert, edit and
 * key entry. Field setters end in StoreValue, which writes to the edit buffer and marks the record
 * modified, and navigation first passes CheckBrowseMode, which posts or cancels what is pending.
 * Changes travel as events from data set to data source to data link. The data set keeps one
 * window of visible rows, in which each link holds its own first row.
 */
#include "platform/db/DB.h"

#include <algorithm>
#include <cstring>

namespace {

// Indexed by the TFieldType value and searched in the other direction by FieldTypeFromName, so the
// order must follow the enum exactly. Moving one entry would misname a type in both directions.
const char* const kTypeNames[FieldTypeCount] = {
    "Unknown", "String", "SmallInt", "Integer", "Word", "Boolean", "Float", "Currency",
    "BCD", "Date", "Time", "DateTime", "Bytes", "VarBytes", "AutoInc", "Blob", "Memo",
    "Graphic", "FmtMemo", "ParadoxOle", "dBaseOle", "TypedBinary", "Cursor", "FixedChar",
    "WideString", "LargeInt", "ADT", "Array", "Reference", "DataSet"};

// The position is the TFieldKind value. FieldKindName indexes without a check, and
// FieldKindFromName walks exactly these four, so a new kind needs an entry here and a longer loop
// there.
const char* const kKindNames[] = {"Data", "Calculated", "Lookup", "InternalCalc"};

// Splits at semicolons, trims each piece and drops empty ones: "A; B;;C" gives A, B and C. The
// loop runs while start equals the length so that a trailing semicolon ends on an empty piece;
// after the last piece start is the length plus one, which stops it.
std::vector<AnsiString> SplitNames(const AnsiString& names) {
  std::vector<AnsiString> out;
  size_t start = 0;
  while (start <= names.size()) {
    size_t end = names.find(';', start);
    if (end == AnsiString::npos) end = names.size();
    AnsiString name = Trim(names.substr(start, end - start));
    if (!name.empty()) out.push_back(name);
    start = end + 1;
  }
  return out;
}

}  // namespace

bool IsTextFieldType(TFieldType t) {
  return t == ftString || t == ftMemo || t == ftFmtMemo || t == ftFixedChar || t == ftWideString;
}

bool IsBlobFieldType(TFieldType t) {
  switch (t) {
    case ftBytes: case ftVarBytes: case ftBlob: case ftMemo: case ftGraphic: case ftFmtMemo:
    case ftParadoxOle: case ftDBaseOle: case ftTypedBinary:
      return true;
    default:
      return false;
  }
}

AnsiString FieldTypeName(TFieldType t) {
  return t >= 0 && t < FieldTypeCount ? kTypeNames[t] : kTypeNames[0];
}

// On failure t keeps the value the caller had in it, so the result must be checked before t is
// used.
bool FieldTypeFromName(const AnsiString& name, TFieldType& t) {
  for (int i = 0; i < FieldTypeCount; ++i)
    if (SameText(name, kTypeNames[i])) {
      t = static_cast<TFieldType>(i);
      return true;
    }
  return false;
}

AnsiString FieldKindName(TFieldKind k) { return kKindNames[k]; }

bool FieldKindFromName(const AnsiString& name, TFieldKind& k) {
  for (int i = 0; i < 4; ++i)
    if (SameText(name, kKindNames[i])) {
      k = static_cast<TFieldKind>(i);
      return true;
    }
  return false;
}

// ---- Definitions ----------------------------------------------------------------------------

TFieldDef& TFieldDefs::Add(const AnsiString& name, TFieldType type, int size, bool required) {
  // IndexOf compares without regard to case, so two names that differ in case alone count as
  // duplicates. The check comes before the list is touched, which leaves the definitions unchanged
  // when it throws.
  if (IndexOf(name) >= 0) throw EDatabaseError("Doppelter Name '" + name + "' in TFieldDefs");
  items_.emplace_back(name, type, size, required);
  return items_.back();
}

int TFieldDefs::IndexOf(const AnsiString& name) const {
  for (size_t i = 0; i < items_.size(); ++i)
    if (AnsiSameText(items_[i].Name, name)) return static_cast<int>(i);
  return -1;
}

TFieldDef* TFieldDefs::Find(const AnsiString& name) {
  int i = IndexOf(name);
  return i < 0 ? nullptr : &items_[i];
}

TIndexDef& TIndexDefs::Add(const AnsiString& name, const AnsiString& fields, TIndexOptions options) {
  if (IndexOf(name) >= 0) throw EDatabaseError("Doppelter Name '" + name + "' in TIndexDefs");
  items_.push_back(TIndexDef{name, fields, AnsiString(), options});
  return items_.back();
}

int TIndexDefs::IndexOf(const AnsiString& name) const {
  for (size_t i = 0; i < items_.size(); ++i)
    if (AnsiSameText(items_[i].Name, name)) return static_cast<int>(i);
  return -1;
}

TIndexDef* TIndexDefs::Find(const AnsiString& name) {
  int i = IndexOf(name);
  return i < 0 ? nullptr : &items_[i];
}

// ---- TField ---------------------------------------------------------------------------------

TField::TField(TComponent* owner) : TComponent(owner) {}

// The reference points into the data set's record buffer, so it must not be held across a move, a
// post or a close. While a link paints another row, the buffer read here is that row's.
const TFieldValue& TField::Value() const {
  if (!dataSet_) throw EDatabaseError("Feld '" + fieldName_ + "' hat keine Datenmenge");
  dataSet_->CheckActive();
  return dataSet_->ActiveBuffer().at(index_);
}

// The typed setters, Clear and the blob stream end here, so the checks for read-only fields and
// for the state hold for them too. FieldChanged comes after the value is in the buffer, because
// its handlers and the links read the field again.
void TField::StoreValue(TFieldValue v) {
  if (!dataSet_) throw EDatabaseError("Feld '" + fieldName_ + "' hat keine Datenmenge");
  if (readOnly_) throw EDatabaseError("Feld '" + DisplayName() + "' kann nicht verändert werden");
  // dsSetKey: a table with a key buffer takes the key's values through its fields.
  if (dataSet_->State() != dsEdit && dataSet_->State() != dsInsert && dataSet_->State() != dsSetKey)
    throw EDatabaseError("Datenmenge nicht im Bearbeitungs- oder Einfügemodus");
  dataSet_->EditBuffer().at(index_) = std::move(v);
  dataSet_->FieldChanged(this);
}

// This does not return, so the base conversions below need no result of their own. A field class
// overrides the conversions it supports, and the rest raise with the name of the requested type.
void TField::ConversionError(const AnsiString& typeName) const {
  throw EDatabaseError("Feld '" + DisplayName() + "' kann nicht als " + typeName +
                       " gelesen oder geschrieben werden");
}

bool TField::IsNull() const { return Value().Null; }

void TField::Clear() { StoreValue(TFieldValue{}); }

AnsiString TField::TextOf(const TFieldValue& v) const { return v.Null ? AnsiString() : v.Text; }
TFieldValue TField::ValueFromText(const AnsiString&) const { ConversionError("String"); }
int32_t TField::AsInteger() const { ConversionError("Integer"); }
void TField::SetAsInteger(int32_t) { ConversionError("Integer"); }
int64_t TField::AsLargeInt() const { return AsInteger(); }
void TField::SetAsLargeInt(int64_t v) {
  // Checked before the narrowing cast, so 2147483648 raises an error and does not wrap to a
  // negative number. Classes that hold 64 bits override this method.
  if (v < INT32_MIN || v > INT32_MAX) ConversionError("LargeInt");
  SetAsInteger(static_cast<int32_t>(v));
}
long double TField::AsFloat() const { ConversionError("Float"); }
void TField::SetAsFloat(long double) { ConversionError("Float"); }
bool TField::AsBoolean() const { ConversionError("Boolean"); }
void TField::SetAsBoolean(bool) { ConversionError("Boolean"); }
TDateTime TField::AsDateTime() const { ConversionError("DateTime"); }
void TField::SetAsDateTime(TDateTime) { ConversionError("DateTime"); }

AnsiString TField::GetText(bool) const { return AsString(); }

// The handler receives the text already formed and may replace it. The flag tells it whether the
// text is for display (true) or for editing (false, in Text), which also decides the format
// GetText applies.
AnsiString TField::DisplayText() const {
  AnsiString text = GetText(true);
  if (OnGetText) OnGetText(const_cast<TField*>(this), text, true);
  return text;
}

AnsiString TField::Text() const {
  AnsiString text = GetText(false);
  if (OnGetText) OnGetText(const_cast<TField*>(this), text, false);
  return text;
}

// An assigned OnSetText replaces the storing altogether: the handler must set the value itself, or
// the field stays as it was.
void TField::SetText(const AnsiString& v) {
  if (OnSetText) OnSetText(this, v);
  else SetAsString(v);
}

// The field pointer travels as the event's integer and is cast back in TDataLink::DataEvent, so
// the two casts must stay in step.
void TField::FocusControl() {
  if (dataSet_) dataSet_->DataEvent(deFocusControl, reinterpret_cast<intptr_t>(this));
}

// ---- Field classes ------------------------------------------------------------------------

TStringField::TStringField(TComponent* owner) : TField(owner) {
  dataType_ = ftString;
  size_ = 20;
}

AnsiString TStringField::TextOf(const TFieldValue& v) const {
  if (v.Null) return AnsiString();
  // A loaded value keeps all its bytes, so that a record written back unchanged is whole;
  // read, it is the text a fixed-size column holds.
  size_t end = v.Text.find('\0');
  if (end == AnsiString::npos) end = v.Text.size();
  // A size of 0 sets no limit. With size 3, the stored "Meyer" reads as "Mey", while the stored
  // bytes stay whole.
  if (size_ > 0) end = std::min(end, static_cast<size_t>(size_));
  return end == v.Text.size() ? v.Text : v.Text.substr(0, end);
}

// Cuts by the same rules as TextOf, at the first zero byte and then at the size, so a value
// written this way reads back as the same text. An empty text gives an empty value that is not
// null, unlike the numeric, date and blob fields, where it gives null.
TFieldValue TStringField::ValueFromText(const AnsiString& v) const {
  TFieldValue fv;
  fv.Null = false;
  fv.Text = v;
  size_t zero = fv.Text.find('\0');
  if (zero != AnsiString::npos) fv.Text.resize(zero);
  if (size_ > 0 && fv.Text.size() > static_cast<size_t>(size_)) fv.Text.resize(size_);
  return fv;
}

int32_t TStringField::AsInteger() const {
  AnsiString s = AsString();
  return s.empty() ? 0 : StrToInt(Trim(s));
}

int64_t TStringField::AsLargeInt() const {
  AnsiString s = AsString();
  return s.empty() ? 0 : StrToInt64(Trim(s));
}

long double TStringField::AsFloat() const {
  AnsiString s = AsString();
  return s.empty() ? 0 : StrToFloat(s);
}

void TStringField::SetAsFloat(long double v) { SetAsString(FloatToStr(v)); }

// Only the first character counts: "true", "Yes", "Ja" and "1" are true, other texts and the empty
// one false. The cast to unsigned char is needed because toupper is undefined for negative values,
// which accented letters have where char is signed.
bool TStringField::AsBoolean() const {
  AnsiString s = AsString();
  if (s.empty()) return false;
  char c = static_cast<char>(std::toupper(static_cast<unsigned char>(s[0])));
  return c == 'T' || c == 'Y' || c == 'J' || c == '1';
}

AnsiString TNumericField::GetText(bool displayText) const {
  const AnsiString& picture = FormatFor(displayText);
  // Null is handled before the picture, since AsFloat reads null as 0 and a missing value would
  // then appear as a formatted zero.
  if (picture.empty() || IsNull()) return AsString();
  return FormatFloat(picture, AsFloat());
}

TIntegerField::TIntegerField(TComponent* owner) : TNumericField(owner) { dataType_ = ftInteger; }

AnsiString TIntegerField::TextOf(const TFieldValue& v) const {
  return v.Null ? AnsiString() : IntToStr(static_cast<int64_t>(v.Number));
}

// Blank text is null, not an error. A text that is no integer raises EConvertError, a number
// outside the field's limits EDatabaseError; the table's InternalLocate takes either as proof that
// no record can match.
TFieldValue TIntegerField::ValueFromText(const AnsiString& v) const {
  TFieldValue fv;
  if (Trim(v).empty()) return fv;
  int64_t n;
  if (!TryStrToInt64(Trim(v), n)) throw EConvertError("'" + v + "' ist kein gültiger Integerwert");
  CheckRange(n);
  fv.Null = false;
  fv.Number = static_cast<long double>(n);
  return fv;
}

// Both limits are inclusive and come from CreateField for the narrower and wider types, for
// example -32768 to 32767 for a SmallInt. Setters call this before storing, so a refused value
// leaves the buffer as it was.
void TIntegerField::CheckRange(int64_t v) const {
  if (v < minValue_ || v > maxValue_)
    throw EDatabaseError(IntToStr(v) + " ist kein gültiger Wert für Feld '" + DisplayName() +
                         "'. Der erlaubte Bereich ist " + IntToStr(minValue_) + " bis " +
                         IntToStr(maxValue_));
}

int64_t TIntegerField::AsLargeInt() const {
  const TFieldValue& v = Value();
  return v.Null ? 0 : static_cast<int64_t>(v.Number);
}

void TIntegerField::SetAsLargeInt(int64_t v) {
  CheckRange(v);
  TFieldValue fv;
  fv.Null = false;
  fv.Number = static_cast<long double>(v);
  StoreValue(std::move(fv));
}

void TIntegerField::SetAsFloat(long double v) {
  // Written as a negated "inside" test so that NaN, for which each comparison is false, is refused
  // too. The cast to int64_t below is undefined for values outside the range.
  if (!(v > -9223372036854775808.0L && v < 9223372036854775808.0L))
    throw EConvertError("'" + FloatToStr(v) + "' ist kein gültiger Integerwert");
  // Rounded as the platform's Round: half to even.
  long double r = v - static_cast<long double>(static_cast<int64_t>(v));
  int64_t n = static_cast<int64_t>(v);
  // r is the signed remainder after truncation, so at most one of the two corrections applies. 2.5
  // gives n = 2, which is even and stays; 3.5 gives n = 3, which is odd and becomes 4; -3.5
  // becomes -4 in the same way.
  if (r > 0.5L || (r == 0.5L && (n & 1))) ++n;
  if (r < -0.5L || (r == -0.5L && (n & 1))) --n;
  SetAsLargeInt(n);
}

TFloatField::TFloatField(TComponent* owner) : TNumericField(owner) { dataType_ = ftFloat; }

AnsiString TFloatField::TextOf(const TFieldValue& v) const {
  return v.Null ? AnsiString() : FloatToStrF(v.Number, ffGeneral, precision_, 0);
}

TFieldValue TFloatField::ValueFromText(const AnsiString& v) const {
  TFieldValue fv;
  if (Trim(v).empty()) return fv;
  fv.Null = false;
  fv.Number = StrToFloat(v);
  return fv;
}

namespace {

// A float rounded half away from zero to an integer of [low, high]; beyond (or NaN) the
// conversion error, never a wrapped value.
int64_t RoundedInRange(long double v, long double low, long double high) {
  // Adding a half and then truncating moves ties outwards: 2.5 becomes 3 and -2.5 becomes -3. This
  // differs from TIntegerField::SetAsFloat, where 2.5 becomes 2.
  const long double r = v < 0 ? v - 0.5L : v + 0.5L;
  // r still has its fraction here, so the limits are one wider, and exclusive. For 32 bits,
  // 2147483647.4 gives r = 2147483647.9, which passes and truncates to 2147483647, while
  // 2147483647.5 gives 2147483648 and is refused.
  if (!(r > low - 1 && r < high + 1))
    throw EConvertError("'" + FloatToStr(v) + "' ist kein gültiger Integerwert");
  return static_cast<int64_t>(r);
}

}  // namespace

int32_t TFloatField::AsInteger() const {
  return static_cast<int32_t>(RoundedInRange(AsFloat(), INT32_MIN, INT32_MAX));
}

int64_t TFloatField::AsLargeInt() const {
  return RoundedInRange(AsFloat(), -9223372036854775808.0L, 9223372036854775807.0L);
}

long double TFloatField::AsFloat() const {
  const TFieldValue& v = Value();
  return v.Null ? 0 : v.Number;
}

void TFloatField::SetAsFloat(long double v) {
  TFieldValue fv;
  fv.Null = false;
  fv.Number = v;
  StoreValue(std::move(fv));
}

// A picture wins over the currency form. Without one, display uses the currency style with its
// symbol, and editing plain fixed decimals, so that the edited text can be read as a number again.
AnsiString TFloatField::GetText(bool displayText) const {
  if (!currency_ || !FormatFor(displayText).empty() || IsNull()) return TNumericField::GetText(displayText);
  return FloatToStrF(AsFloat(), displayText ? ffCurrency : ffFixed, precision_, CurrencyDecimals);
}

TCurrencyField::TCurrencyField(TComponent* owner) : TFloatField(owner) {
  dataType_ = ftCurrency;
  currency_ = true;
}

TBooleanField::TBooleanField(TComponent* owner) : TField(owner) { dataType_ = ftBoolean; }

AnsiString TBooleanField::TextOf(const TFieldValue& v) const {
  return v.Null ? AnsiString() : (v.Number != 0 ? "True" : "False");
}

// Stricter than TStringField::AsBoolean: the whole trimmed text must be one of the listed words,
// and anything else raises. Blank text is null. The false branch returns fv with its default
// Number, so that default must remain 0.
TFieldValue TBooleanField::ValueFromText(const AnsiString& v) const {
  AnsiString t = UpperCase(Trim(v));
  TFieldValue fv;
  if (t.empty()) return fv;
  fv.Null = false;
  if (t == "TRUE" || t == "T" || t == "Y" || t == "1") {
    fv.Number = 1;
    return fv;
  }
  if (t == "FALSE" || t == "F" || t == "N" || t == "0") return fv;
  throw EDatabaseError("'" + v + "' ist kein gültiger Boolescher Wert für Feld '" + DisplayName() + "'");
}

bool TBooleanField::AsBoolean() const {
  const TFieldValue& v = Value();
  return !v.Null && v.Number != 0;
}

void TBooleanField::SetAsBoolean(bool b) {
  TFieldValue fv;
  fv.Null = false;
  fv.Number = b ? 1 : 0;
  StoreValue(std::move(fv));
}

TDateTimeField::TDateTimeField(TComponent* owner, TFieldType type) : TField(owner) { dataType_ = type; }

AnsiString TDateTimeField::TextOf(const TFieldValue& v) const {
  if (v.Null) return AnsiString();
  TDateTime d = static_cast<TDateTime>(v.Number);
  if (dataType_ == ftDate) return DateToStr(d);
  if (dataType_ == ftTime) return TimeToStr(d);
  return DateTimeToStr(d);
}

TFieldValue TDateTimeField::ValueFromText(const AnsiString& v) const {
  TFieldValue fv;
  if (Trim(v).empty()) return fv;
  fv.Null = false;
  fv.Number = dataType_ == ftDate ? StrToDate(v) : dataType_ == ftTime ? StrToTime(v) : StrToDateTime(v);
  return fv;
}

// Only the display text uses displayFormat_. The edit text stays in the standard form, which
// ValueFromText can parse back, whatever the format looks like.
AnsiString TDateTimeField::GetText(bool displayText) const {
  if (!displayText || displayFormat_.empty() || IsNull()) return AsString();
  return FormatDateTime(displayFormat_, AsDateTime());
}

TDateTime TDateTimeField::AsDateTime() const {
  const TFieldValue& v = Value();
  return v.Null ? 0 : static_cast<TDateTime>(v.Number);
}

void TDateTimeField::SetAsDateTime(TDateTime d) {
  TFieldValue fv;
  fv.Null = false;
  // A TDateTime counts days, with the time of day as the fraction: 45000.75 is stored as 45000 in
  // a date field and as 0.75 in a time field. Without the cut, two equal dates could differ in an
  // unseen time.
  if (dataType_ == ftDate) fv.Number = static_cast<long double>(static_cast<int64_t>(d));
  else if (dataType_ == ftTime) fv.Number = d - static_cast<double>(static_cast<int64_t>(d));
  else fv.Number = d;
  StoreValue(std::move(fv));
}

TBlobField::TBlobField(TComponent* owner, TFieldType type) : TField(owner) { dataType_ = type; }

AnsiString TBlobField::TextOf(const TFieldValue& v) const { return v.Null ? AnsiString() : v.Text; }

TFieldValue TBlobField::ValueFromText(const AnsiString& v) const {
  TFieldValue fv;
  // A blob has no empty value apart from null; TBlobFieldStream::Store keeps the same rule.
  fv.Null = v.empty();
  fv.Text = v;
  return fv;
}

void TBlobField::LoadFromStream(TStream& stream) {
  // The whole stream is taken, wherever its position stood. SaveToStream by contrast writes at the
  // target's current position, and writes nothing for a null field.
  stream.SetPosition(0);
  AnsiString data(static_cast<size_t>(stream.Size()), '\0');
  if (!data.empty()) stream.ReadBuffer(data.data(), static_cast<Integer>(data.size()));
  SetAsString(data);
}

void TBlobField::SaveToStream(TStream& stream) const {
  AnsiString data = AsString();
  if (!data.empty()) stream.WriteBuffer(data.data(), static_cast<Integer>(data.size()));
}

// ---- Blob stream ----------------------------------------------------------------------------

// Reads the field's bytes as they were when the stream was made; writes reach the record
// at once, so a control reading the field sees them.
class TBlobFieldStream : public TStream {
 public:
  // State and read-only flag are checked here, so a stream for writing fails when it is made and
  // not at its first write. Key entry is refused, although StoreValue would take it.
  TBlobFieldStream(TField* field, TBlobStreamMode mode) : field_(field), mode_(mode) {
    if (mode != bmRead) {
      TDataSetState s = field->DataSet()->State();
      if (s != dsEdit && s != dsInsert)
        throw EDatabaseError("Datenmenge nicht im Bearbeitungs- oder Einfügemodus");
      if (field->ReadOnly())
        throw EDatabaseError("Feld '" + field->DisplayName() + "' kann nicht verändert werden");
    }
    if (mode == bmWrite) {
      // data_ is still empty, so opening for writing alone makes the field null at once, even if
      // nothing is written afterwards. The other modes start from the field's present bytes.
      Store();
    } else {
      data_ = field->AsString();
    }
  }
  AnsiString ClassName() const override { return "TBlobStream"; }

  // Returns what is left when less than count remains, and 0 at or past the end. With 10 bytes and
  // the position at 8, a request for 5 yields 2.
  Integer Read(void* buffer, Integer count) override {
    if (count <= 0 || pos_ >= static_cast<Int64>(data_.size())) return 0;
    Int64 n = std::min<Int64>(count, static_cast<Int64>(data_.size()) - pos_);
    std::memcpy(buffer, data_.data() + pos_, static_cast<size_t>(n));
    pos_ += n;
    return static_cast<Integer>(n);
  }

  Integer Write(const void* buffer, Integer count) override {
    if (mode_ == bmRead) throw EDatabaseError("Blob-Stream ist nur zum Lesen geöffnet");
    if (count <= 0) return 0;
    // Writing after a seek past the end grows the data, and the gap is filled with zero bytes.
    // Writing inside the data overwrites in place and keeps the tail.
    if (pos_ + count > static_cast<Int64>(data_.size())) data_.resize(static_cast<size_t>(pos_ + count));
    std::memcpy(data_.data() + pos_, buffer, static_cast<size_t>(count));
    pos_ += count;
    // Each write hands a full copy of the data to the field and raises its change events, so many
    // small writes to a large blob cost far more than one big one.
    Store();
    return count;
  }

  Int64 Seek(Int64 offset, int origin) override {
    Int64 base = origin == soFromBeginning ? 0 : origin == soFromCurrent ? pos_ : static_cast<Int64>(data_.size());
    // The position is held at 0 from below but may pass the end: Read then returns 0, and Write
    // extends the data.
    pos_ = std::max<Int64>(0, base + offset);
    return pos_;
  }

  Int64 Size() override { return static_cast<Int64>(data_.size()); }

  void SetSize(Int64 newSize) override {
    if (mode_ == bmRead) throw EDatabaseError("Blob-Stream ist nur zum Lesen geöffnet");
    data_.resize(static_cast<size_t>(std::max<Int64>(0, newSize)));
    if (pos_ > newSize) pos_ = newSize;
    Store();
  }

 private:
  void Store() {
    TFieldValue v;
    v.Null = data_.empty();
    v.Text = data_;
    field_->StoreValue(std::move(v));
  }
  TField* field_;
  TBlobStreamMode mode_;
  AnsiString data_;
  Int64 pos_ = 0;
};

// ---- TDataSet -------------------------------------------------------------------------------

TDataSet::TDataSet(TComponent* owner) : TComponent(owner) {}

TDataSet::~TDataSet() {
  for (TDataSource* ds : dataSources_) ds->DataSetGone();
}

TField* TDataSet::FindField(const AnsiString& name) const {
  for (const auto& f : fields_)
    if (AnsiSameText(f->FieldName(), name)) return f.get();
  return nullptr;
}

TField* TDataSet::FieldByName(const AnsiString& name) const {
  TField* f = FindField(name);
  if (!f) throw EDatabaseError("Feld '" + name + "' nicht gefunden");
  return f;
}

// Raises for the first name that is no field, so the result holds no null pointers; an empty list
// of names gives an empty result, which Locate and Lookup refuse.
std::vector<TField*> TDataSet::GetFieldList(const AnsiString& names) const {
  std::vector<TField*> out;
  for (const AnsiString& n : SplitNames(names)) out.push_back(FieldByName(n));
  return out;
}

// The concrete class is chosen first, then the common properties are copied from the definition.
// fields_ takes ownership at the end, and index_ is the field's place there, which is also its
// slot in every record buffer, so fields must not be reordered afterwards.
TField* TDataSet::CreateField(const TFieldDef& def) {
  TField* f = nullptr;
  switch (def.DataType) {
    case ftString: case ftFixedChar: case ftWideString: {
      f = new TStringField(nullptr);
      f->size_ = def.Size;
      break;
    }
    case ftSmallint: case ftInteger: case ftWord: case ftAutoInc: case ftLargeint: {
      auto* i = new TIntegerField(nullptr);
      if (def.DataType == ftSmallint) i->minValue_ = INT16_MIN, i->maxValue_ = INT16_MAX;
      if (def.DataType == ftWord) i->minValue_ = 0, i->maxValue_ = UINT16_MAX;
      if (def.DataType == ftLargeint) i->minValue_ = INT64_MIN, i->maxValue_ = INT64_MAX;
      f = i;
      break;
    }
    case ftFloat: case ftBCD: f = new TFloatField(nullptr); break;
    case ftCurrency: f = new TCurrencyField(nullptr); break;
    case ftBoolean: f = new TBooleanField(nullptr); break;
    case ftDate: f = new TDateField(nullptr); break;
    case ftTime: f = new TTimeField(nullptr); break;
    case ftDateTime: f = new TDateTimeField(nullptr); break;
    case ftMemo: case ftFmtMemo: f = new TMemoField(nullptr, def.DataType); break;
    case ftBytes: case ftVarBytes: case ftBlob: case ftGraphic: case ftParadoxOle:
    case ftDBaseOle: case ftTypedBinary:
      f = new TBlobField(nullptr, def.DataType);
      f->size_ = def.Size;
      break;
    default:
      throw EDatabaseError("Feld '" + def.Name + "' hat den nicht unterstützten Typ " +
                           FieldTypeName(def.DataType));
  }
  // Several types share a class whose constructor sets one general type, such as TStringField for
  // String, FixedChar and WideString. This line puts the exact type back.
  f->dataType_ = def.DataType;
  f->fieldName_ = def.Name;
  f->required_ = def.Required;
  f->displayLabel_ = def.DisplayLabel;
  f->editMask_ = def.EditMask;
  f->displayWidth_ = def.DisplayWidth;
  f->readOnly_ = def.ReadOnly;
  f->visible_ = def.Visible;
  f->fieldKind_ = def.FieldKind;
  f->defaultExpression_ = def.DefaultExpression;
  f->dataSet_ = this;
  f->index_ = static_cast<int>(fields_.size());
  fields_.emplace_back(f);
  return f;
}

void TDataSet::CheckActive() const {
  if (state_ == dsInactive)
    throw EDatabaseError("Operation bei einer geschlossenen Datenmenge nicht ausführbar");
}

void TDataSet::ClearBuffer(TRecordBuffer& b) const {
  b.assign(fields_.size(), TFieldValue{});
}

// Fields are built before InternalOpen, and the state changes after it, so an exception from
// InternalOpen leaves the set inactive. The first record must be loaded and the window size known
// before the state event, because links that become active then read both.
void TDataSet::Open() {
  if (Active()) return;
  if (BeforeOpen) BeforeOpen(this);
  InternalInitFieldDefs();
  fields_.clear();
  for (int i = 0; i < fieldDefs_.Count(); ++i) CreateField(fieldDefs_.Items(i));
  InternalOpen();
  state_ = dsBrowse;
  modified_ = false;
  int n = InternalRecordCount();
  pos_ = n > 0 ? 0 : -1;
  bof_ = true;
  eof_ = n == 0;
  Resync();
  UpdateBufferCount();
  PlaceWindow(TWindowMove::Top);
  DataEvent(deUpdateState);
  if (AfterOpen) AfterOpen(this);
}

void TDataSet::Close() {
  if (!Active()) return;
  if (BeforeClose) BeforeClose(this);
  // An edit in progress is dropped here without Post or Cancel and without their events. Whoever
  // wants to keep it must post before closing, at the latest in BeforeClose.
  state_ = dsBrowse;
  displayBuffer_ = nullptr;
  displayPos_ = -1;
  InternalClose();
  state_ = dsInactive;
  // Destroys the field objects, so pointers from FieldByName or a blob stream's field end here.
  // Opening again builds new ones.
  fields_.clear();
  buffer_.clear();
  pos_ = -1;
  windowFirst_ = 0;
  bof_ = eof_ = true;
  DataEvent(deUpdateState);
  if (AfterClose) AfterClose(this);
}

// Entering a state starts it unmodified, and setting the same state again does nothing, so
// modified_ survives a repeated call.
void TDataSet::SetState(TDataSetState s) {
  if (state_ == s) return;
  state_ = s;
  modified_ = false;
  DataEvent(deUpdateState);
}

// Throws away what stands in the buffer and loads the record at pos_ again, after pulling pos_
// back if the set has shrunk. With no records pos_ ends at -1 and the buffer is all null.
void TDataSet::Resync() {
  displayBuffer_ = nullptr;
  displayPos_ = -1;
  int n = InternalRecordCount();
  if (pos_ >= n) pos_ = n - 1;
  if (pos_ >= 0) InternalLoadRecord(pos_, buffer_);
  else ClearBuffer(buffer_);
}

// Chooses the first visible row so that the current record stays in view. With 100 rows, a window
// of 10 and the cursor at 50, Center gives 46, Bottom 41, Top 50 and KeepRow with row 3 gives 47,
// while Scroll keeps the old first row if it can.
void TDataSet::PlaceWindow(TWindowMove how, int row) {
  const int n = ViewCount(), cur = ViewPosition(), size = windowCount_;
  if (cur < 0) {
    windowFirst_ = 0;
    return;
  }
  int first = windowFirst_;
  switch (how) {
    case TWindowMove::Scroll:
      break;
    case TWindowMove::KeepRow:
      first = cur - std::clamp(row, 0, size - 1);
      break;
    case TWindowMove::Center:
      first = cur - (size - 1) / 2;
      break;
    case TWindowMove::Top:
      first = cur;
      break;
    case TWindowMove::Bottom:
      first = cur - size + 1;
      break;
  }
  // This clamp alone guarantees that the cursor is visible: at 50 with 10 rows, first must lie in
  // 41 to 50. The next step can lower it near the end: Center at 98 of 100 gives 94, which becomes
  // 90, and 98 is still inside.
  first = std::clamp(first, cur - size + 1, cur);
  // No gap at the end while records before the window could fill it.
  windowFirst_ = std::max(0, std::min(first, n - size));
}

// The shared window is as large as the widest link needs, and at least one row, which PlaceWindow
// relies on when it clamps to size - 1. It must run whenever a link comes, goes or changes its
// size.
void TDataSet::UpdateBufferCount() {
  int widest = 1;
  for (TDataSource* ds : dataSources_)
    for (TDataLink* l : ds->links_) widest = std::max(widest, l->bufferCount_);
  if (widest == windowCount_) return;
  windowCount_ = widest;
  if (Active()) PlaceWindow(TWindowMove::Scroll);
}

bool TDataSet::IsEmpty() const {
  CheckActive();
  return InternalRecordCount() == 0 && state_ != dsInsert;
}

int TDataSet::RecordCount() const {
  CheckActive();
  return InternalRecordCount();
}

int TDataSet::RecNo() const {
  CheckActive();
  // Numbers count from 1 and leave out the record being inserted. With insertPos_ 2, view row 1 is
  // record 2, but view row 3 is storage position 2 and so record 3, which equals displayPos_
  // itself.
  if (displayPos_ >= 0) return state_ == dsInsert && displayPos_ > insertPos_ ? displayPos_ : displayPos_ + 1;
  if (state_ == dsInsert || pos_ < 0) return 0;
  return pos_ + 1;
}

void TDataSet::SetRecNo(int v) {
  CheckBrowseMode();
  MoveTo(v - 1);
}

// Clears both end flags, so First and Last set theirs after the call. The events are raised even
// when the position does not change, and an empty set gets flags but no events.
void TDataSet::Jump(int position, TWindowMove how) {
  int n = InternalRecordCount();
  if (n == 0) {
    bof_ = eof_ = true;
    return;
  }
  position = std::clamp(position, 0, n - 1);
  if (BeforeScroll) BeforeScroll(this);
  pos_ = position;
  bof_ = eof_ = false;
  Resync();
  PlaceWindow(how);
  DataEvent(deDataSetChange);
  if (AfterScroll) AfterScroll(this);
}

void TDataSet::MoveTo(int position) { Jump(position, TWindowMove::Center); }

void TDataSet::First() {
  CheckBrowseMode();
  Jump(0, TWindowMove::Top);
  bof_ = true;
  eof_ = InternalRecordCount() == 0;
}

void TDataSet::Last() {
  CheckBrowseMode();
  Jump(InternalRecordCount() - 1, TWindowMove::Bottom);
  eof_ = true;
  bof_ = InternalRecordCount() == 0;
}

// Returns how far the cursor really moved. From position 3 of 5 records, a distance of 4 is cut to
// 1 and sets eof_. On the last record a distance of 1 moves nothing and raises no scroll event but
// still sets eof_, which is what ends a loop that runs until Eof.
int TDataSet::MoveBy(int distance) {
  CheckBrowseMode();
  int n = InternalRecordCount();
  if (n == 0) {
    bof_ = eof_ = true;
    return 0;
  }
  if (distance == 0) return 0;
  int target = pos_ + distance;
  bool hitEnd = target >= n, hitStart = target < 0;
  target = std::clamp(target, 0, n - 1);
  int moved = target - pos_;
  if (moved != 0) {
    if (BeforeScroll) BeforeScroll(this);
    pos_ = target;
    bof_ = eof_ = false;
    Resync();
    // The shift of the window goes out with the scroll event. Each link works out its own shift in
    // AdjustWindow, since its first row may differ from the data set's.
    const int before = windowFirst_;
    PlaceWindow(TWindowMove::Scroll);
    DataEvent(deDataSetScroll, windowFirst_ - before);
    if (AfterScroll) AfterScroll(this);
  }
  // Only the end moved towards changes; a record left behind clears the other flag.
  if (distance > 0) eof_ = hitEnd;
  else bof_ = hitStart;
  return moved;
}

void TDataSet::CheckBrowse() const { CheckActive(); }

// Called before moves and searches so that no unsaved record is left behind. The controls must
// write their text first, since that is what sets modified_; then a changed record is posted and
// an untouched one cancelled. If Post throws, the caller's move does not happen.
void TDataSet::CheckBrowseMode() {
  CheckActive();
  DataEvent(deCheckBrowseMode);
  if (state_ == dsEdit || state_ == dsInsert) {
    DataEvent(deUpdateRecord);
    if (modified_) Post();
    else Cancel();
  }
}

void TDataSet::CheckCanModify() const {
  if (!CanModify()) throw EDatabaseError("Eine schreibgeschützte Datenmenge kann nicht geändert werden");
}

// pos_ stays on the old record while insertPos_ marks the new one, which lets Cancel return to
// where the cursor was. The state is set before OnNewRecord, because field setters refuse to write
// in browse state.
void TDataSet::BeginInsert(int position) {
  CheckBrowseMode();
  CheckCanModify();
  if (BeforeInsert) BeforeInsert(this);
  if (BeforeScroll) BeforeScroll(this);
  const bool appending = position >= InternalRecordCount();
  ClearBuffer(buffer_);
  displayBuffer_ = nullptr;
  displayPos_ = -1;
  insertPos_ = position;
  SetState(dsInsert);
  // A new record at the end stands at the end of the set; one inserted before another
  // leaves the ends as they were.
  if (appending) {
    bof_ = false;
    eof_ = true;
  }
  // Inserted in the current record's row, or as the last row of the window.
  PlaceWindow(appending ? TWindowMove::Bottom : TWindowMove::Scroll);
  if (OnNewRecord) OnNewRecord(this);
  // Values that OnNewRecord filled in are defaults, not user input. Without this reset, moving
  // away from an untouched new record would post it; so CheckBrowseMode cancels it.
  modified_ = false;
  DataEvent(deDataSetChange);
  if (AfterInsert) AfterInsert(this);
  if (AfterScroll) AfterScroll(this);
}

void TDataSet::Insert() {
  CheckActive();
  BeginInsert(pos_ < 0 ? 0 : pos_);
}

void TDataSet::Append() {
  CheckActive();
  BeginInsert(InternalRecordCount());
}

// With no records there is nothing to edit, so a new one is begun instead. Calling it during an
// edit or insert does nothing.
void TDataSet::Edit() {
  CheckActive();
  if (state_ == dsEdit || state_ == dsInsert) return;
  if (InternalRecordCount() == 0) {
    Insert();
    return;
  }
  CheckBrowseMode();
  CheckCanModify();
  if (BeforeEdit) BeforeEdit(this);
  // The edit starts from the record as storage holds it now, not from a buffer that may have been
  // loaded long before.
  Resync();
  SetState(dsEdit);
  DataEvent(deRecordChange);
  if (AfterEdit) AfterEdit(this);
}

// An exception before InternalPost returns leaves state and buffer as they were, so the user can
// correct the record and post again. Required fields are checked after BeforePost, which may still
// fill them, and only those that hold stored data count.
void TDataSet::Post() {
  CheckActive();
  if (state_ != dsEdit && state_ != dsInsert) return;
  DataEvent(deUpdateRecord);
  DataEvent(deCheckBrowseMode);
  if (BeforePost) BeforePost(this);
  for (const auto& f : fields_)
    if (f->Required() && f->FieldKind() == fkData && buffer_[f->Index()].Null)
      throw EDatabaseError("Feld '" + f->DisplayName() + "' muss einen Wert haben");
  const bool inserting = state_ == dsInsert;
  const int row = WindowRow();
  // The storage decides where the record ends up, for instance elsewhere in an index order, so
  // pos_ takes the returned position. The window row was read before, so that the record stays on
  // the same screen line where possible.
  pos_ = InternalPost(buffer_, inserting ? insertPos_ : pos_, inserting);
  state_ = dsBrowse;
  modified_ = false;
  bof_ = eof_ = false;
  Resync();
  PlaceWindow(TWindowMove::KeepRow, row);
  DataEvent(deUpdateState);
  DataEvent(deDataSetChange);
  if (AfterPost) AfterPost(this);
}

void TDataSet::UpdateRecord() {
  if (state_ != dsEdit && state_ != dsInsert)
    throw EDatabaseError("Datenmenge nicht im Bearbeitungs- oder Einfügemodus");
  DataEvent(deUpdateRecord);
}

void TDataSet::Cancel() {
  if (state_ != dsEdit && state_ != dsInsert) return;
  DataEvent(deCheckBrowseMode);
  if (BeforeCancel) BeforeCancel(this);
  const bool wasInsert = state_ == dsInsert;
  const int n = InternalRecordCount();
  // A record given up at the end leaves the cursor on the last record.
  const bool wasAppend = wasInsert && insertPos_ >= n;
  const int row = WindowRow();
  state_ = dsBrowse;
  modified_ = false;
  // With 5 records, an appended one has insertPos_ 5, and giving it up puts the cursor on position
  // 4 with eof_ set. After an insert before another record, or an edit, pos_ already names the
  // right record.
  if (wasAppend) pos_ = n - 1;
  Resync();
  if (wasInsert) {
    bof_ = n == 0;
    eof_ = n == 0 || wasAppend;
  }
  PlaceWindow(TWindowMove::KeepRow, row);
  DataEvent(deUpdateState);
  DataEvent(deDataSetChange);
  if (AfterCancel) AfterCancel(this);
}

// During an insert the new record is not stored yet, so deleting it means cancelling. Otherwise
// pos_ keeps its number and thereby names the following record; after deleting position 4 of 5 it
// drops to 3.
void TDataSet::Delete() {
  CheckActive();
  if (state_ == dsInsert) {
    Cancel();
    return;
  }
  CheckCanModify();
  if (InternalRecordCount() == 0)
    throw EDatabaseError("Operation bei einer leeren Datenmenge nicht ausführbar");
  if (BeforeDelete) BeforeDelete(this);
  const int row = WindowRow();
  state_ = dsBrowse;
  InternalDelete(pos_);
  int n = InternalRecordCount();
  if (pos_ >= n) pos_ = n - 1;
  bof_ = pos_ <= 0;
  eof_ = n == 0;
  Resync();
  PlaceWindow(TWindowMove::KeepRow, row);
  DataEvent(deUpdateState);
  DataEvent(deDataSetChange);
  if (AfterDelete) AfterDelete(this);
}

void TDataSet::Refresh() {
  CheckBrowseMode();
  const int row = WindowRow();
  InternalRefresh();
  Resync();
  PlaceWindow(TWindowMove::KeepRow, row);
  DataEvent(deDataSetChange);
}

// For changes made to the storage beneath the cursor. A negative position keeps the present one,
// and toTop wins over both. A pending edit is abandoned without its events, and the scroll
// handlers are not called.
void TDataSet::StorageChanged(int position, bool toTop) {
  if (!Active()) return;
  const int row = WindowRow();
  state_ = dsBrowse;
  int n = InternalRecordCount();
  if (position >= 0) pos_ = position;
  if (toTop) pos_ = 0;
  pos_ = n == 0 ? -1 : std::clamp(pos_, 0, n - 1);
  bof_ = pos_ <= 0;
  eof_ = n == 0;
  Resync();
  PlaceWindow(toTop ? TWindowMove::Top : TWindowMove::KeepRow, row);
  DataEvent(deDataSetChange);
}

// Compares text forms, so a number or date matches when it reads the same as the value. With
// PartialKey the value need only begin the text: "Mey" finds "Meyer", and an empty value matches
// everything. Case is ignored by upper-casing both sides.
bool TDataSet::ValueMatches(const TField* field, const TFieldValue& stored, const AnsiString& value,
                            TLocateOptions options) {
  AnsiString text = field->TextOf(stored);
  if (options.CaseInsensitive) {
    text = AnsiUpperCase(text);
  }
  AnsiString key = options.CaseInsensitive ? AnsiUpperCase(value) : value;
  if (options.PartialKey) return text.compare(0, key.size(), key) == 0;
  return text == key;
}

// Reads the records in order into a buffer of its own, so neither the cursor nor the record buffer
// moves during the search. TAdsTable answers the same question with SQL instead.
int TDataSet::InternalLocate(const std::vector<TField*>& fields, const std::vector<AnsiString>& values,
                             TLocateOptions options) {
  TRecordBuffer b;
  int n = InternalRecordCount();
  for (int p = 0; p < n; ++p) {
    InternalLoadRecord(p, b);
    bool all = true;
    for (size_t i = 0; i < fields.size() && all; ++i)
      all = ValueMatches(fields[i], b[fields[i]->Index()], values[i], options);
    if (all) return p;
  }
  return -1;
}

bool TDataSet::Locate(const AnsiString& keyFields, const std::vector<AnsiString>& keyValues,
                      TLocateOptions options) {
  // A pending edit is posted or cancelled even if the search then finds nothing; the cursor moves
  // on success alone. The counts are compared below because InternalLocate reads one value for
  // each field by index.
  CheckBrowseMode();
  std::vector<TField*> fields = GetFieldList(keyFields);
  if (fields.empty() || fields.size() != keyValues.size())
    throw EDatabaseError("Locate: " + IntToStr(static_cast<int64_t>(fields.size())) + " Felder, aber " +
                         IntToStr(static_cast<int64_t>(keyValues.size())) + " Werte");
  int p = InternalLocate(fields, keyValues, options);
  if (p < 0) return false;
  MoveTo(p);
  return true;
}

// Finds an exact match and reads its result fields without moving the cursor or raising scroll
// events. An empty result means that no record was found.
std::vector<AnsiString> TDataSet::Lookup(const AnsiString& keyFields,
                                         const std::vector<AnsiString>& keyValues,
                                         const AnsiString& resultFields) {
  CheckBrowseMode();
  std::vector<TField*> fields = GetFieldList(keyFields);
  std::vector<TField*> results = GetFieldList(resultFields);
  if (fields.empty() || fields.size() != keyValues.size())
    throw EDatabaseError("Lookup: Felder und Werte passen nicht zusammen");
  int p = InternalLocate(fields, keyValues, loNone);
  std::vector<AnsiString> out;
  if (p < 0) return out;
  TRecordBuffer b;
  InternalLoadRecord(p, b);
  for (TField* f : results) out.push_back(f->TextOf(b[f->Index()]));
  return out;
}

TBookmark TDataSet::GetBookmark() const {
  CheckActive();
  if (displayPos_ >= 0) {
    // A position below the inserted record stands one further down in the storage.
    int storage = state_ == dsInsert && displayPos_ > insertPos_ ? displayPos_ - 1 : displayPos_;
    return InternalBookmark(storage);
  }
  if (pos_ < 0 || state_ == dsInsert) return 0;
  return InternalBookmark(pos_);
}

bool TDataSet::BookmarkValid(TBookmark b) const {
  return Active() && b != 0 && InternalBookmarkPosition(b) >= 0;
}

void TDataSet::GotoBookmark(TBookmark b) {
  CheckBrowseMode();
  int p = b == 0 ? -1 : InternalBookmarkPosition(b);
  if (p < 0) throw EDatabaseError("Datensatz nicht gefunden");
  MoveTo(p);
}

// A missing bookmark (0) sorts before the others. Two different bookmarks with the same position,
// as when neither is found, are ordered by their own values, so the result is 0 for identical
// bookmarks only.
int TDataSet::CompareBookmarks(TBookmark a, TBookmark b) const {
  if (a == b) return 0;
  if (a == 0) return -1;
  if (b == 0) return 1;
  int pa = InternalBookmarkPosition(a), pb = InternalBookmarkPosition(b);
  if (pa == pb) return a < b ? -1 : 1;
  return pa < pb ? -1 : 1;
}

// Calls nest, and the outermost one remembers the state so that EnableControls can tell what the
// links missed. Each call needs its matching EnableControls, or the controls stay silent.
void TDataSet::DisableControls() {
  if (disableCount_ == 0) {
    disableState_ = state_;
    enableEvent_ = deDataSetChange;
  }
  ++disableCount_;
}

void TDataSet::EnableControls() {
  if (disableCount_ == 0) return;
  if (--disableCount_ > 0) return;
  // The events held back are made up for by at most two: one for the state if it differs, then one
  // refresh. That refresh is a layout change if the set was closed or its layout changed
  // meanwhile, since the fields may then be new objects.
  if (disableState_ != state_) DataEvent(deUpdateState);
  if (disableState_ != dsInactive && state_ != dsInactive) DataEvent(enableEvent_);
}

void TDataSet::DataEvent(TDataEvent event, intptr_t info) {
  // Pending edits of the controls are still written while they are disabled, so that
  // nothing typed is lost by a post in a disabled run.
  if (disableCount_ > 0 && event != deUpdateRecord && event != deCheckBrowseMode) {
    if ((event == deUpdateState && state_ == dsInactive) || event == deLayoutChange)
      enableEvent_ = deLayoutChange;
    return;
  }
  // A copy, since a handler may attach or detach data sources while the loop runs.
  std::vector<TDataSource*> sources = dataSources_;
  for (TDataSource* ds : sources) ds->NotifyDataLinks(event, info);
}

void TDataSet::FieldChanged(TField* field) {
  modified_ = true;
  if (field->OnChange) field->OnChange(field);
  DataEvent(deFieldChange, reinterpret_cast<intptr_t>(field));
}

std::unique_ptr<TStream> TDataSet::CreateBlobStream(TField* field, TBlobStreamMode mode) {
  CheckActive();
  if (!field || field->DataSet() != this) throw EDatabaseError("Feld gehört nicht zu dieser Datenmenge");
  if (!field->IsBlob()) throw EDatabaseError("Feld '" + field->DisplayName() + "' ist kein Blob-Feld");
  return std::make_unique<TBlobFieldStream>(field, mode);
}

// Positions here count the view, where a record being inserted takes a row of its own: with
// insertPos_ 2, view row 3 is storage position 2. The current row goes back to the live buffer so
// that unsaved edits show. Other rows load into a separate buffer, so painting them does not
// overwrite the edit.
void TDataSet::SetDisplayRecord(int position) {
  int current = ViewPosition();
  if (position == current || position < 0) {
    RestoreActiveRecord();
    return;
  }
  int storage = position;
  if (state_ == dsInsert && position > insertPos_) --storage;
  if (storage >= InternalRecordCount()) {
    RestoreActiveRecord();
    return;
  }
  if (!displayStore_) displayStore_ = std::make_unique<TRecordBuffer>();
  InternalLoadRecord(storage, *displayStore_);
  displayBuffer_ = displayStore_.get();
  displayPos_ = position;
}

void TDataSet::RestoreActiveRecord() {
  displayBuffer_ = nullptr;
  displayPos_ = -1;
}

// ---- TDataSource ------------------------------------------------------------------------------

TDataSource::~TDataSource() {
  // SetDataSource takes the link out of links_, so the loop must run over a copy.
  for (TDataLink* l : std::vector<TDataLink*>(links_)) l->SetDataSource(nullptr);
  SetDataSet(nullptr);
}

void TDataSource::SetDataSet(TDataSet* ds) {
  if (ds == dataSet_) return;
  if (dataSet_) {
    auto& v = dataSet_->dataSources_;
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
    // The departed source may have held the widest link, so the window can shrink now.
    dataSet_->UpdateBufferCount();
  }
  dataSet_ = ds;
  if (ds) ds->dataSources_.push_back(this);
  NotifyDataLinks(deUpdateState, 0);
}

void TDataSource::SetEnabled(bool v) {
  if (enabled_ == v) return;
  enabled_ = v;
  NotifyDataLinks(deUpdateState, 0);
}

void TDataSource::Edit() {
  if (autoEdit_ && dataSet_ && dataSet_->State() == dsBrowse) dataSet_->Edit();
}

void TDataSource::NotifyDataLinks(TDataEvent event, intptr_t info) {
  // Compared with the last state seen, so OnStateChange fires for real changes alone, even though
  // enabling and attaching also send this event. OnUpdateData runs before the links write their
  // data, OnDataChange after they have taken over the new data.
  if (event == deUpdateState && State() != lastState_) {
    lastState_ = State();
    if (OnStateChange) OnStateChange(this);
  } else if (event == deUpdateRecord) {
    if (OnUpdateData) OnUpdateData(this);
  }
  for (TDataLink* l : std::vector<TDataLink*>(links_)) l->DataEvent(event, info);
  if (enabled_ && dataSet_ && dataSet_->Active() && OnDataChange &&
      (event == deFieldChange || event == deRecordChange || event == deDataSetChange ||
       event == deDataSetScroll || event == deLayoutChange))
    OnDataChange(this, event == deFieldChange ? reinterpret_cast<TField*>(info) : nullptr);
}

// ---- TDataLink --------------------------------------------------------------------------------

TDataLink::~TDataLink() {
  if (dataSource_) {
    auto& v = dataSource_->links_;
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
    if (dataSource_->DataSet()) dataSource_->DataSet()->UpdateBufferCount();
  }
}

void TDataLink::SetDataSource(TDataSource* ds) {
  if (ds == dataSource_) return;
  if (dataSource_) {
    auto& v = dataSource_->links_;
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
    if (dataSource_->DataSet()) dataSource_->DataSet()->UpdateBufferCount();
  }
  dataSource_ = ds;
  if (ds) ds->links_.push_back(this);
  UpdateState();
}

void TDataLink::SetBufferCount(int v) {
  v = std::max(1, v);
  if (v == bufferCount_) return;
  bufferCount_ = v;
  if (TDataSet* ds = DataSet()) ds->UpdateBufferCount();
  if (active_) AdjustWindow();
}

// Returns by how many rows the link's view shifted. With 5 rows, first_ 0, the cursor at 12 and
// the data set's window covering 5 to 14, the first clamp gives 8, which lies within 5 to 10, so
// first_ becomes 8 and the result is 8, given 20 rows.
int TDataLink::AdjustWindow() {
  TDataSet* ds = DataSet();
  if (!active_ || !ds) return 0;
  const int old = first_;
  const int n = ds->ViewCount(), cur = ds->ViewPosition();
  if (cur < 0) {
    first_ = 0;
    return first_ - old;
  }
  // As little movement as keeps the current record in view, inside the data set's window
  // (the same window when this link is the widest).
  int first = std::clamp(first_, cur - bufferCount_ + 1, cur);
  const int low = ds->windowFirst_, high = ds->windowFirst_ + ds->windowCount_ - bufferCount_;
  if (low <= high) first = std::clamp(first, low, high);
  first_ = std::max(0, std::min(first, n - bufferCount_));
  return first_ - old;
}

int TDataLink::RecordCount() const {
  TDataSet* ds = DataSet();
  if (!active_ || !ds) return 0;
  // During key entry there is one row, the key buffer, whatever the table holds; ActiveRecord is 0
  // then to match.
  if (ds->State() == dsSetKey) return 1;
  return std::max(0, std::min(bufferCount_, ds->ViewCount() - first_));
}

int TDataLink::ActiveRecord() const {
  TDataSet* ds = DataSet();
  if (!active_ || !ds || ds->State() == dsSetKey) return 0;
  return std::max(0, ds->DisplayPosition() - first_);
}

// Lets a control paint row by row: after the call, fields read row i of this link. An index out of
// range restores the current record, and a paint loop must end by going back to the active row, or
// later reads come from the wrong record.
void TDataLink::SetActiveRecord(int i) {
  TDataSet* ds = DataSet();
  if (!active_ || !ds || ds->State() == dsSetKey) return;
  if (i < 0 || i >= RecordCount())
    ds->RestoreActiveRecord();
  else ds->SetDisplayRecord(first_ + i);
}

bool TDataLink::Bof() const {
  TDataSet* ds = DataSet();
  return !active_ || !ds || ds->Bof();
}

bool TDataLink::Eof() const {
  TDataSet* ds = DataSet();
  return !active_ || !ds || ds->Eof();
}

int TDataLink::MoveBy(int distance) {
  TDataSet* ds = DataSet();
  return active_ && ds ? ds->MoveBy(distance) : 0;
}

bool TDataLink::Edit() {
  if (!readOnly_ && dataSource_) dataSource_->Edit();
  // Starting the edit raises a state event, which sets editing_ through UpdateState before control
  // returns here, so the result says whether the edit really began.
  return editing_;
}

// Works in two steps: the first call discards text typed in the control by reading the field
// again, and a further call with nothing pending cancels the record's edit.
void TDataLink::Reset() {
  if (modified_) {
    RecordChanged(nullptr);
    modified_ = false;
  } else if (TDataSet* ds = DataSet()) {
    ds->Cancel();
  }
}

void TDataLink::UpdateRecord() {
  // Writing the field sends a change event back to this link. The flag makes DataEvent skip it, so
  // the control does not reload while it is still writing. If UpdateData throws, modified_ stays
  // set and the text remains pending.
  updating_ = true;
  try {
    UpdateData();
  } catch (...) {
    updating_ = false;
    throw;
  }
  updating_ = false;
  modified_ = false;
}

// Activity is settled before editing, as a link can edit only while active. On activation the data
// set's window is widened first, then the link starts at that window's top and adjusts to the
// cursor. The hooks run only when a flag really changes.
void TDataLink::UpdateState() {
  TDataSet* ds = DataSet();
  bool active = dataSource_ && dataSource_->Enabled() && ds && ds->Active();
  if (active != active_) {
    active_ = active;
    first_ = 0;
    modified_ = false;
    if (active) {
      ds->UpdateBufferCount();
      first_ = ds->windowFirst_;
      AdjustWindow();
    }
    ActiveChanged();
  }
  const TDataSetState state = active ? ds->State() : dsInactive;
  bool editing = active && !readOnly_ && (state == dsEdit || state == dsInsert || state == dsSetKey);
  if (editing != editing_) {
    editing_ = editing;
    EditingChanged();
  }
}

void TDataLink::DataEvent(TDataEvent event, intptr_t info) {
  // Handled before the active_ test, because this is the event that makes an inactive link active.
  if (event == deUpdateState) {
    UpdateState();
    return;
  }
  if (!active_) return;
  switch (event) {
    case deFieldChange:
    case deRecordChange:
      if (!updating_) {
        RecordChanged(reinterpret_cast<TField*>(info));
        modified_ = false;
      }
      break;
    case deDataSetChange:
      AdjustWindow();
      DataSetChanged();
      modified_ = false;
      break;
    case deLayoutChange:
      AdjustWindow();
      LayoutChanged();
      modified_ = false;
      break;
    case deDataSetScroll:
      DataSetScrolled(AdjustWindow());
      break;
    case deUpdateRecord:
      UpdateRecord();
      break;
    case deCheckBrowseMode:
      CheckBrowseMode();
      break;
    case deFocusControl:
      FocusControl(reinterpret_cast<TField*>(info));
      break;
    default:
      break;
  }
}
