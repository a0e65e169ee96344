// The data-set model of the platform: fields and their definitions, the data set with its
// states, navigation, editing, locating and bookmarks, blob streams, and the data source and
// data link through which controls follow a data set. Storage is left to descendants (the
// in-memory table, the database tables), which implement the Internal... operations.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/rtl/Classes.h"
#include "platform/rtl/SysUtils.h"

GLAS_DECLARE_EXCEPTION(EDatabaseError, Exception);

// In the platform's order; the numbers are part of file formats.
enum TFieldType {
  ftUnknown, ftString, ftSmallint, ftInteger, ftWord, ftBoolean, ftFloat, ftCurrency, ftBCD,
  ftDate, ftTime, ftDateTime, ftBytes, ftVarBytes, ftAutoInc, ftBlob, ftMemo, ftGraphic,
  ftFmtMemo, ftParadoxOle, ftDBaseOle, ftTypedBinary, ftCursor, ftFixedChar, ftWideString,
  ftLargeint, ftADT, ftArray, ftReference, ftDataSet
};
constexpr int FieldTypeCount = ftDataSet + 1;

enum TFieldKind { fkData, fkCalculated, fkLookup, fkInternalCalc };

enum TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert, dsSetKey, dsCalcFields };

enum TDataEvent {
  deFieldChange, deRecordChange, deDataSetChange, deDataSetScroll, deLayoutChange,
  deUpdateRecord, deUpdateState, deCheckBrowseMode, dePropertyChange, deFieldListChange,
  deFocusControl
};

enum TBlobStreamMode { bmRead, bmWrite, bmReadWrite };

// Locate options as a small set.
struct TLocateOptions {
  bool CaseInsensitive = false;
  bool PartialKey = false;
};
constexpr TLocateOptions loNone{};
constexpr TLocateOptions loCaseInsensitive{true, false};
constexpr TLocateOptions loPartialKey{false, true};
constexpr TLocateOptions loCaseInsensitivePartial{true, true};

// Index options as the platform's set.
struct TIndexOptions {
  bool Primary = false;
  bool Unique = false;
  bool Descending = false;
  bool CaseInsensitive = false;
  bool NonMaintained = false;
};

bool IsTextFieldType(TFieldType t);
bool IsBlobFieldType(TFieldType t);
// "String", "Integer" ... by type number; the inverse answers false for an unknown name.
AnsiString FieldTypeName(TFieldType t);
bool FieldTypeFromName(const AnsiString& name, TFieldType& t);
AnsiString FieldKindName(TFieldKind k);
bool FieldKindFromName(const AnsiString& name, TFieldKind& k);

// One stored value: texts and blob bytes in Text, numbers, dates and booleans in Number
// (an 80-bit long double holds every 64-bit integer exactly).
struct TFieldValue {
  bool Null = true;
  AnsiString Text;
  long double Number = 0;
};
using TRecordBuffer = std::vector<TFieldValue>;

// A bookmark names a record for as long as it exists (0 never names one).
using TBookmark = int64_t;

class TDataSet;
class TDataSource;

// ---- Field definitions ------------------------------------------------------------------

class TFieldDef {
 public:
  TFieldDef() = default;
  TFieldDef(AnsiString name, TFieldType type, int size, bool required)
      : Name(std::move(name)), DataType(type), Size(size), Required(required) {}
  AnsiString Name;
  TFieldType DataType = ftUnknown;
  int Size = 0;
  bool Required = false;
  // Carried into the field made from the definition.
  AnsiString DisplayLabel;
  AnsiString EditMask;
  int DisplayWidth = 0;
  bool ReadOnly = false;
  bool Visible = true;
  TFieldKind FieldKind = fkData;
  AnsiString DefaultExpression;
};

class TFieldDefs {
 public:
  TFieldDef& Add(const AnsiString& name, TFieldType type, int size = 0, bool required = false);
  void Clear() { items_.clear(); }
  int Count() const { return static_cast<int>(items_.size()); }
  TFieldDef& Items(int i) { return items_.at(i); }
  const TFieldDef& Items(int i) const { return items_.at(i); }
  int IndexOf(const AnsiString& name) const;  // case-insensitive, -1 when absent
  TFieldDef* Find(const AnsiString& name);

 private:
  std::vector<TFieldDef> items_;
};

class TIndexDef {
 public:
  AnsiString Name;
  AnsiString Fields;  // field names separated by ';'
  AnsiString DisplayName;
  TIndexOptions Options;
};

class TIndexDefs {
 public:
  TIndexDef& Add(const AnsiString& name, const AnsiString& fields, TIndexOptions options = {});
  void Clear() { items_.clear(); }
  void Delete(int i) { items_.erase(items_.begin() + i); }
  int Count() const { return static_cast<int>(items_.size()); }
  TIndexDef& Items(int i) { return items_.at(i); }
  const TIndexDef& Items(int i) const { return items_.at(i); }
  int IndexOf(const AnsiString& name) const;  // case-insensitive
  TIndexDef* Find(const AnsiString& name);

 private:
  std::vector<TIndexDef> items_;
};

// ---- Fields -----------------------------------------------------------------------------

class TField : public TComponent {
 public:
  explicit TField(TComponent* owner);
  AnsiString ClassName() const override { return "TField"; }

  TDataSet* DataSet() const { return dataSet_; }
  const AnsiString& FieldName() const { return fieldName_; }
  void SetFieldName(const AnsiString& v) { fieldName_ = v; }
  TFieldType DataType() const { return dataType_; }
  TFieldKind FieldKind() const { return fieldKind_; }
  void SetFieldKind(TFieldKind k) { fieldKind_ = k; }
  int Size() const { return size_; }
  void SetSize(int v) { size_ = v; }
  int Index() const { return index_; }
  // The label, or the field name when none is set.
  AnsiString DisplayName() const { return displayLabel_.empty() ? fieldName_ : displayLabel_; }
  const AnsiString& DisplayLabel() const { return displayLabel_; }
  void SetDisplayLabel(const AnsiString& v) { displayLabel_ = v; }
  const AnsiString& EditMask() const { return editMask_; }
  void SetEditMask(const AnsiString& v) { editMask_ = v; }
  int DisplayWidth() const { return displayWidth_ ? displayWidth_ : DefaultDisplayWidth(); }
  void SetDisplayWidth(int v) { displayWidth_ = v; }
  bool Required() const { return required_; }
  void SetRequired(bool v) { required_ = v; }
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool v) { readOnly_ = v; }
  bool Visible() const { return visible_; }
  void SetVisible(bool v) { visible_ = v; }
  const AnsiString& DefaultExpression() const { return defaultExpression_; }
  void SetDefaultExpression(const AnsiString& v) { defaultExpression_ = v; }

  bool IsNull() const;
  bool IsBlob() const { return IsBlobFieldType(dataType_); }
  void Clear();

  // The text form of a stored value of this field, as AsString gives it.
  virtual AnsiString TextOf(const TFieldValue& v) const;
  // The stored value for a text in the field's standard form (EConvertError or
  // EDatabaseError when the text does not fit the type).
  virtual TFieldValue ValueFromText(const AnsiString& v) const;
  AnsiString AsString() const { return TextOf(Value()); }
  void SetAsString(const AnsiString& v) { StoreValue(ValueFromText(v)); }
  virtual int32_t AsInteger() const;
  virtual void SetAsInteger(int32_t v);
  virtual int64_t AsLargeInt() const;
  virtual void SetAsLargeInt(int64_t v);
  virtual long double AsFloat() const;
  virtual void SetAsFloat(long double v);
  virtual long double AsCurrency() const { return AsFloat(); }
  virtual void SetAsCurrency(long double v) { SetAsFloat(v); }
  virtual bool AsBoolean() const;
  virtual void SetAsBoolean(bool v);
  virtual TDateTime AsDateTime() const;
  virtual void SetAsDateTime(TDateTime v);
  // The text a control shows; the field's OnGetText can replace it.
  AnsiString DisplayText() const;
  // The text a control edits, and its way back (through OnSetText when set).
  AnsiString Text() const;
  // The text of the current value for showing (displayText) or editing, without the
  // field's OnGetText: AsString unless the field's formats say otherwise.
  virtual AnsiString GetText(bool displayText) const;
  void SetText(const AnsiString& v);
  std::function<void(TField* sender, AnsiString& text, bool displayText)> OnGetText;
  std::function<void(TField* sender, const AnsiString& text)> OnSetText;
  std::function<void(TField* sender)> OnChange;

  void FocusControl();

 protected:
  friend class TDataSet;
  friend class TBlobFieldStream;
  virtual int DefaultDisplayWidth() const { return size_ > 0 ? size_ : 10; }
  // The value of the record the field currently shows, and its replacement.
  const TFieldValue& Value() const;
  void StoreValue(TFieldValue v);
  [[noreturn]] void ConversionError(const AnsiString& typeName) const;

  TDataSet* dataSet_ = nullptr;
  AnsiString fieldName_;
  TFieldType dataType_ = ftUnknown;
  TFieldKind fieldKind_ = fkData;
  int size_ = 0;
  int index_ = -1;
  AnsiString displayLabel_, editMask_, defaultExpression_;
  int displayWidth_ = 0;
  bool required_ = false, readOnly_ = false, visible_ = true;
};

class TStringField : public TField {
 public:
  explicit TStringField(TComponent* owner);
  AnsiString ClassName() const override { return "TStringField"; }
  AnsiString TextOf(const TFieldValue& v) const override;
  // Cut to the field's size and at the first byte 0, as a fixed-size text column does.
  TFieldValue ValueFromText(const AnsiString& v) const override;
  int32_t AsInteger() const override;
  void SetAsInteger(int32_t v) override { SetAsString(IntToStr(v)); }
  int64_t AsLargeInt() const override;
  long double AsFloat() const override;
  void SetAsFloat(long double v) override;
  bool AsBoolean() const override;
  void SetAsBoolean(bool v) override { SetAsString(v ? "True" : "False"); }
};

class TNumericField : public TField {
 public:
  explicit TNumericField(TComponent* owner) : TField(owner) {}
  AnsiString ClassName() const override { return "TNumericField"; }
  // FormatFloat pictures of DisplayText and of Text; Text takes DisplayFormat while
  // EditFormat is empty.
  const AnsiString& DisplayFormat() const { return displayFormat_; }
  void SetDisplayFormat(const AnsiString& v) { displayFormat_ = v; }
  const AnsiString& EditFormat() const { return editFormat_; }
  void SetEditFormat(const AnsiString& v) { editFormat_ = v; }
  AnsiString GetText(bool displayText) const override;

 protected:
  const AnsiString& FormatFor(bool displayText) const {
    return displayText || editFormat_.empty() ? displayFormat_ : editFormat_;
  }
  AnsiString displayFormat_, editFormat_;
};

class TIntegerField : public TNumericField {
 public:
  explicit TIntegerField(TComponent* owner);
  AnsiString ClassName() const override { return "TIntegerField"; }
  AnsiString TextOf(const TFieldValue& v) const override;
  TFieldValue ValueFromText(const AnsiString& v) const override;
  int32_t AsInteger() const override { return static_cast<int32_t>(AsLargeInt()); }
  void SetAsInteger(int32_t v) override { SetAsLargeInt(v); }
  int64_t AsLargeInt() const override;
  void SetAsLargeInt(int64_t v) override;
  long double AsFloat() const override { return static_cast<long double>(AsLargeInt()); }
  void SetAsFloat(long double v) override;
  bool AsBoolean() const override { return AsLargeInt() != 0; }
  void SetAsBoolean(bool v) override { SetAsLargeInt(v ? 1 : 0); }

 protected:
  friend class TDataSet;
  void CheckRange(int64_t v) const;
  int64_t minValue_ = INT32_MIN, maxValue_ = INT32_MAX;
};

class TFloatField : public TNumericField {
 public:
  explicit TFloatField(TComponent* owner);
  AnsiString ClassName() const override { return "TFloatField"; }
  AnsiString TextOf(const TFieldValue& v) const override;
  TFieldValue ValueFromText(const AnsiString& v) const override;
  int32_t AsInteger() const override;
  int64_t AsLargeInt() const override;
  long double AsFloat() const override;
  void SetAsFloat(long double v) override;
  void SetAsInteger(int32_t v) override { SetAsFloat(v); }
  void SetAsLargeInt(int64_t v) override { SetAsFloat(static_cast<long double>(v)); }
  int Precision() const { return precision_; }
  void SetPrecision(int v) { precision_ = v; }
  // Without a picture, a currency value shows as money (CurrencyString, CurrencyDecimals)
  // and is edited with CurrencyDecimals places.
  bool Currency() const { return currency_; }
  void SetCurrency(bool v) { currency_ = v; }
  AnsiString GetText(bool displayText) const override;

 protected:
  int precision_ = 15;
  bool currency_ = false;
};

class TCurrencyField : public TFloatField {
 public:
  explicit TCurrencyField(TComponent* owner);
  AnsiString ClassName() const override { return "TCurrencyField"; }
};

class TBooleanField : public TField {
 public:
  explicit TBooleanField(TComponent* owner);
  AnsiString ClassName() const override { return "TBooleanField"; }
  AnsiString TextOf(const TFieldValue& v) const override;
  // "True"/"False" in any letter case, also "T"/"F", "Y"/"N", "1"/"0".
  TFieldValue ValueFromText(const AnsiString& v) const override;
  bool AsBoolean() const override;
  void SetAsBoolean(bool v) override;
  int32_t AsInteger() const override { return AsBoolean() ? 1 : 0; }
  void SetAsInteger(int32_t v) override { SetAsBoolean(v != 0); }

 protected:
  int DefaultDisplayWidth() const override { return 5; }
};

class TDateTimeField : public TField {
 public:
  explicit TDateTimeField(TComponent* owner, TFieldType type = ftDateTime);
  AnsiString ClassName() const override { return "TDateTimeField"; }
  AnsiString TextOf(const TFieldValue& v) const override;
  TFieldValue ValueFromText(const AnsiString& v) const override;
  TDateTime AsDateTime() const override;
  void SetAsDateTime(TDateTime v) override;
  long double AsFloat() const override { return AsDateTime(); }
  void SetAsFloat(long double v) override { SetAsDateTime(static_cast<TDateTime>(v)); }
  // FormatDateTime picture of DisplayText; Text keeps the standard form.
  const AnsiString& DisplayFormat() const { return displayFormat_; }
  void SetDisplayFormat(const AnsiString& v) { displayFormat_ = v; }
  AnsiString GetText(bool displayText) const override;

 protected:
  int DefaultDisplayWidth() const override { return 18; }
  AnsiString displayFormat_;
};

class TDateField : public TDateTimeField {
 public:
  explicit TDateField(TComponent* owner) : TDateTimeField(owner, ftDate) {}
  AnsiString ClassName() const override { return "TDateField"; }
};

class TTimeField : public TDateTimeField {
 public:
  explicit TTimeField(TComponent* owner) : TDateTimeField(owner, ftTime) {}
  AnsiString ClassName() const override { return "TTimeField"; }
};

class TBlobField : public TField {
 public:
  explicit TBlobField(TComponent* owner, TFieldType type = ftBlob);
  AnsiString ClassName() const override { return "TBlobField"; }
  // The bytes as they are.
  AnsiString TextOf(const TFieldValue& v) const override;
  TFieldValue ValueFromText(const AnsiString& v) const override;
  int BlobSize() const { return static_cast<int>(AsString().size()); }
  void LoadFromStream(TStream& stream);
  void SaveToStream(TStream& stream) const;

 protected:
  int DefaultDisplayWidth() const override { return 10; }
};

class TMemoField : public TBlobField {
 public:
  explicit TMemoField(TComponent* owner, TFieldType type = ftMemo) : TBlobField(owner, type) {}
  AnsiString ClassName() const override { return "TMemoField"; }
};

// ---- Data set ---------------------------------------------------------------------------

class TDataSet : public TComponent {
 public:
  explicit TDataSet(TComponent* owner);
  ~TDataSet() override;
  AnsiString ClassName() const override { return "TDataSet"; }

  TFieldDefs& FieldDefs() { return fieldDefs_; }
  int FieldCount() const { return static_cast<int>(fields_.size()); }
  TField* Fields(int i) const { return fields_.at(i).get(); }
  TField* FindField(const AnsiString& name) const;  // case-insensitive, nullptr when absent
  TField* FieldByName(const AnsiString& name) const;  // EDatabaseError when absent
  // Fields named by a ';'-separated list; EDatabaseError for an unknown name.
  std::vector<TField*> GetFieldList(const AnsiString& names) const;

  // Opening makes the fields from the definitions (or the descendant's own).
  void Open();
  void Close();
  bool Active() const { return state_ != dsInactive; }
  void SetActive(bool v) { v ? Open() : Close(); }
  TDataSetState State() const { return state_; }
  bool Modified() const { return modified_; }

  void First();
  void Last();
  void Next() { MoveBy(1); }
  void Prior() { MoveBy(-1); }
  // Moves up to distance records and answers how far it got; Eof/Bof are set when an end
  // stops it.
  int MoveBy(int distance);
  bool Eof() const { return eof_; }
  bool Bof() const { return bof_; }
  bool IsEmpty() const;
  int RecordCount() const;
  // 1-based position of the current record (of the record a control switched to, while it
  // draws it); 0 on an empty set or a new record.
  int RecNo() const;
  // Goes to the record; the controls show it in the middle of their window.
  void SetRecNo(int v);

  void Edit();
  void Insert();
  void Append();
  void Post();
  // Lets the controls write what they hold into the record being edited.
  void UpdateRecord();
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool v) { readOnly_ = v; }
  virtual bool CanModify() const { return Active() && !readOnly_; }

  // Data sets with named indexes publish them here, so that the grids' sort and search
  // routines work with any of them; the default has none.
  virtual TIndexDefs* PublishedIndexDefs() { return nullptr; }
  virtual bool HasIndexName() const { return false; }
  virtual AnsiString GetIndexName() const { return AnsiString(); }
  virtual void PutIndexName(const AnsiString&) {}
  void Cancel();
  void Delete();
  // Posts pending changes, as controls ask before they move.
  void CheckBrowseMode();
  void Refresh();

  // Finds the first record whose fields (names separated by ';') equal the values and
  // makes it current (in the middle of the controls' window); the cursor stays where it
  // was when none is found.
  bool Locate(const AnsiString& keyFields, const std::vector<AnsiString>& keyValues,
              TLocateOptions options = {});
  bool Locate(const AnsiString& keyField, const AnsiString& keyValue,
              TLocateOptions options = {}) {
    return Locate(keyField, std::vector<AnsiString>{keyValue}, options);
  }
  // The texts of resultFields (';'-separated) of the first match, empty when none is
  // found. The cursor does not move.
  std::vector<AnsiString> Lookup(const AnsiString& keyFields,
                                 const std::vector<AnsiString>& keyValues,
                                 const AnsiString& resultFields);

  // The record id of the current record (of the record a control switched to, while it
  // draws it); 0 on an empty set or a new record.
  TBookmark GetBookmark() const;
  // Goes to the record (in the middle of the controls' window); EDatabaseError "Datensatz
  // nicht gefunden" for 0 or a record that is gone or not seen (filtered out).
  void GotoBookmark(TBookmark b);
  // Whether the record exists and is seen (within the filter).
  bool BookmarkValid(TBookmark b) const;
  // Order of two bookmarks in the current record order: -1, 0 or 1. 0 (no record) comes
  // first; a record that is not seen comes before those seen, by id among its kind.
  int CompareBookmarks(TBookmark a, TBookmark b) const;
  void FreeBookmark(TBookmark) {}

  // While controls are disabled they hear nothing but the requests to write their pending
  // edits into the record; the last EnableControls sends the state when it differs from
  // the state at the first DisableControls, then one change (a layout change when the
  // layout changed or the set was closed meanwhile).
  void DisableControls();
  void EnableControls();
  bool ControlsDisabled() const { return disableCount_ > 0; }

  // A stream over the blob field of the current record. Writing needs edit or insert
  // state; bmWrite starts empty. The bytes reach the record as they are written.
  std::unique_ptr<TStream> CreateBlobStream(TField* field, TBlobStreamMode mode);

  std::function<void(TDataSet*)> BeforeOpen, AfterOpen, BeforeClose, AfterClose;
  std::function<void(TDataSet*)> BeforeInsert, AfterInsert, BeforeEdit, AfterEdit;
  std::function<void(TDataSet*)> BeforePost, AfterPost, BeforeCancel, AfterCancel;
  std::function<void(TDataSet*)> BeforeDelete, AfterDelete, BeforeScroll, AfterScroll;
  std::function<void(TDataSet*)> OnNewRecord;

  // Used by the data links: the record a control draws in its window of records.
  // Position of the current record among the records a control shows (a record being
  // inserted takes its place there), and their number.
  int ViewPosition() const { return state_ == dsInsert ? insertPos_ : pos_; }
  int ViewCount() const { return Active() ? InternalRecordCount() + (state_ == dsInsert ? 1 : 0) : 0; }
  // Makes the fields, GetBookmark and RecNo show the record at position (0-based) until
  // RestoreActiveRecord; the current record's position, or one outside, restores.
  void SetDisplayRecord(int position);
  void RestoreActiveRecord();
  // The position shown (the current one unless a control switched), -1 when none.
  int DisplayPosition() const { return displayPos_ >= 0 ? displayPos_ : ViewPosition(); }

 protected:
  friend class TField;
  friend class TDataSource;
  friend class TBlobFieldStream;

  // ---- what a storage implements; positions are 0-based in the current order ----------
  virtual void InternalOpen() {}
  virtual void InternalClose() {}
  virtual int InternalRecordCount() const = 0;
  virtual void InternalLoadRecord(int position, TRecordBuffer& buffer) const = 0;
  // Stores a new record (inserted before position; position == count appends) or replaces
  // the record at position; answers the record's position afterwards.
  virtual int InternalPost(const TRecordBuffer& buffer, int position, bool inserting) = 0;
  virtual void InternalDelete(int position) = 0;
  virtual TBookmark InternalBookmark(int position) const = 0;
  virtual int InternalBookmarkPosition(TBookmark b) const = 0;  // -1 when gone
  virtual void InternalRefresh() {}
  // Answers the position of the first match at or after 0; the default reads every record.
  virtual int InternalLocate(const std::vector<TField*>& fields,
                             const std::vector<AnsiString>& values, TLocateOptions options);
  // Fields for the descendant's own definitions, called on opening before the fields exist.
  virtual void InternalInitFieldDefs() {}

  // Whether the value of field (in its text form) matches value under the options.
  static bool ValueMatches(const TField* field, const TFieldValue& stored, const AnsiString& value,
                           TLocateOptions options);

  void CheckActive() const;
  void CheckBrowse() const;
  void CheckCanModify() const;
  void DataEvent(TDataEvent event, intptr_t info = 0);
  void SetState(TDataSetState s);
  // Reloads the current record from storage after the storage changed beneath it.
  void Resync();
  // Makes position current (clamped) and loads it, as a jump: the record goes to the middle
  // of the controls' window, and they hear one change.
  void MoveTo(int position);
  // After the storage changed beneath the cursor (another order or filter, a bulk load,
  // emptying): position becomes current (clamped; -1 keeps the current position) and
  // keeps its row in the controls' window, or the window starts at the top with toTop;
  // one change is sent.
  void StorageChanged(int position, bool toTop);
  TField* CreateField(const TFieldDef& def);
  TRecordBuffer& ActiveBuffer() { return displayBuffer_ ? *displayBuffer_ : buffer_; }
  const TRecordBuffer& ActiveBuffer() const { return displayBuffer_ ? *displayBuffer_ : buffer_; }
  TRecordBuffer& EditBuffer() { return buffer_; }

 private:
  void FieldChanged(TField* field);
  void ClearBuffer(TRecordBuffer& b) const;
  void BeginInsert(int position);

  // The records the controls can show: a window of windowCount_ (the largest BufferCount
  // of the links) positions from windowFirst_, moved as records are reached: a scroll
  // moves it as little as keeps the current record in it, a jump centres the record, a
  // change beneath keeps the record's row; it never ends short of records that exist.
  enum class TWindowMove { Scroll, KeepRow, Center, Top, Bottom };
  void PlaceWindow(TWindowMove how, int row = 0);
  int WindowRow() const { return ViewPosition() < 0 ? 0 : ViewPosition() - windowFirst_; }
  void UpdateBufferCount();
  // Goes to position (clamped) with the scroll events around it; the window moves as told,
  // and a change is sent.
  void Jump(int position, TWindowMove how);

  friend class TDataLink;
  TFieldDefs fieldDefs_;
  std::vector<std::unique_ptr<TField>> fields_;
  std::vector<TDataSource*> dataSources_;
  TDataSetState state_ = dsInactive;
  TRecordBuffer buffer_;
  std::unique_ptr<TRecordBuffer> displayStore_;
  TRecordBuffer* displayBuffer_ = nullptr;
  int displayPos_ = -1;    // position a control switched the fields to, -1 none
  int pos_ = -1;           // current position, -1 on an empty set
  int insertPos_ = -1;     // where an inserted record goes
  int windowFirst_ = 0, windowCount_ = 1;
  bool eof_ = true, bof_ = true;
  bool modified_ = false;
  bool readOnly_ = false;
  int disableCount_ = 0;
  TDataSetState disableState_ = dsInactive;
  TDataEvent enableEvent_ = deDataSetChange;
};

// ---- Data source and data link ------------------------------------------------------------

class TDataLink;

class TDataSource : public TComponent {
 public:
  explicit TDataSource(TComponent* owner) : TComponent(owner) {}
  ~TDataSource() override;
  AnsiString ClassName() const override { return "TDataSource"; }
  TDataSet* DataSet() const { return dataSet_; }
  void SetDataSet(TDataSet* ds);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool v);
  TDataSetState State() const { return dataSet_ && enabled_ ? dataSet_->State() : dsInactive; }
  bool AutoEdit() const { return autoEdit_; }
  void SetAutoEdit(bool v) { autoEdit_ = v; }
  // Puts the data set into edit state when AutoEdit allows it.
  void Edit();

  std::function<void(TObject* sender, TField* field)> OnDataChange;
  std::function<void(TObject* sender)> OnStateChange;
  std::function<void(TObject* sender)> OnUpdateData;

 private:
  friend class TDataSet;
  friend class TDataLink;
  void NotifyDataLinks(TDataEvent event, intptr_t info);
  void DataSetGone() { dataSet_ = nullptr; }
  TDataSet* dataSet_ = nullptr;
  bool enabled_ = true, autoEdit_ = true;
  TDataSetState lastState_ = dsInactive;
  std::vector<TDataLink*> links_;
};

// A control's view of a data set: a window of BufferCount records around the current one,
// and notifications of what changed. The window lies within the data set's, which is as
// wide as its widest link, so a link as wide as that shows the data set's window itself.
class TDataLink {
 public:
  TDataLink() = default;
  virtual ~TDataLink();
  TDataLink(const TDataLink&) = delete;
  TDataLink& operator=(const TDataLink&) = delete;

  TDataSource* DataSource() const { return dataSource_; }
  void SetDataSource(TDataSource* ds);
  TDataSet* DataSet() const { return dataSource_ ? dataSource_->DataSet() : nullptr; }
  bool Active() const { return active_; }
  bool Editing() const { return editing_; }
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool v) { readOnly_ = v; }
  int BufferCount() const { return bufferCount_; }
  // Widens or narrows the window (at least 1); no notification follows.
  void SetBufferCount(int v);
  // Records in the window (at most BufferCount; 1 while a key is being set) and the place
  // in it of the record the fields show.
  int RecordCount() const;
  int ActiveRecord() const;
  // Makes the fields show record i of the window; -1, the current record's place or a
  // place beyond the records restores the current record.
  void SetActiveRecord(int i);
  // First record of the window as a data-set position.
  int FirstRecord() const { return first_; }
  bool Bof() const;
  bool Eof() const;
  // The data set's MoveBy: answers the distance moved.
  int MoveBy(int distance);
  // Puts the data set into edit state when the link is not read-only and the source's
  // AutoEdit allows it; answers whether the link is editing.
  bool Edit();
  // Asks the control to write what it holds (UpdateData), not calling back RecordChanged
  // for the fields it writes.
  void UpdateRecord();
  // The control changed what it shows of the record (its editor): its UpdateData has
  // something to write. Cleared when the record is shown again (RecordChanged,
  // DataSetChanged, LayoutChanged) and after UpdateData.
  void Modified() { modified_ = true; }
  bool IsModified() const { return modified_; }
  // Undoes the control's change: shows the record again when the control changed it (a
  // RecordChanged), else cancels the data set's edit or insert.
  virtual void Reset();

 protected:
  virtual void ActiveChanged() {}
  virtual void DataSetChanged() { RecordChanged(nullptr); }
  virtual void DataSetScrolled(int /*distance*/) { DataSetChanged(); }
  virtual void LayoutChanged() { DataSetChanged(); }
  virtual void RecordChanged(TField* /*field*/) {}
  virtual void EditingChanged() {}
  virtual void CheckBrowseMode() {}
  virtual void UpdateData() {}
  virtual void FocusControl(TField* /*field*/) {}

 private:
  friend class TDataSource;
  void DataEvent(TDataEvent event, intptr_t info);
  void UpdateState();
  // Keeps the current record inside the window, and the window inside the data set's;
  // answers how far the window moved.
  int AdjustWindow();
  TDataSource* dataSource_ = nullptr;
  friend class TDataSet;
  bool active_ = false, editing_ = false, readOnly_ = false, updating_ = false, modified_ = false;
  int bufferCount_ = 1;
  int first_ = 0;
};
