/*
 * Finds, reads and applies a user's saved column layout. LoadUserColumns resolves the ".COL" name,
 * which also moves old files into the user folder, applies the ".COX" options, then parses the
 * ".COL" file and merges its columns into the grid. Parsing ends in a plain list of TStoredColumn,
 * so a faulty file is rejected before the merge touches a grid column. The merge itself works
 * through TUserColumnTarget and needs no real grid. The two folder variables are read at each name
 * lookup, so they must be set before a grid loads its layout.
 */
#include "grids/IDBGridUserColumns.h"

#include <algorithm>
#include <memory>

#include "core/UFileTools.h"
#include "grids/IDBGrids.h"
#include "platform/win/Files.h"

AnsiString UserColumnsBasePath;
AnsiString UserColumnsSubFolder;

namespace {

const char* const ColumnsExt = ".COL";
const char* const OptionsExt = ".COX";

}  // namespace

// ---- Where the files are ----------------------------------------------------------------

AnsiString UserColumnsFolder() {
  // Both branches end in a path delimiter, so the folder name can be appended directly: a base of
  // "D:\Data" gives "D:\Data\USERDEFCOLUMNS\".
  const AnsiString base = UserColumnsBasePath.empty() ? ExtractFilePath(ModuleFileName())
                                                      : IncludeTrailingPathDelimiter(UserColumnsBasePath);
  return base + "USERDEFCOLUMNS\\";
}

AnsiString UserColumnsWorkingFolder() {
  const AnsiString root = UserColumnsFolder();
  return UserColumnsSubFolder.empty() ? root : root + IncludeTrailingPathDelimiter(UserColumnsSubFolder);
}

AnsiString OldUserColumnsFileName(const AnsiString& ExeName, const AnsiString& GridName,
                                  const AnsiString& ColumnFileKey) {
  // The program's own extension stays inside the name. ChangeFileExt later replaces just the part
  // after the last dot, so "prog.exeGrid1.COL" becomes "prog.exeGrid1.COX".
  return ExeName + GridName + ColumnFileKey + ColumnsExt;
}

AnsiString UserColumnsFileName(const AnsiString& GridName, const AnsiString& ColumnFileKey,
                               bool UseRootWhenMissing) {
  // Pos counts from 1 and gives 0 for no match, so a key such as "C:\Layouts\Orders" matches at 2.
  // Such a key bypasses the migration and the fallback to the root folder.
  if (Pos(":\\", ColumnFileKey) > 0) return ColumnFileKey + ColumnsExt;
  AnsiString name;
  MigrateUserColumnFiles(OldUserColumnsFileName(ModuleFileName(), GridName, ColumnFileKey),
                         UseRootWhenMissing, name);
  return name;
}

AnsiString UserColumnOptionsFileName(const AnsiString& ColumnsFileName) {
  return ChangeFileExt(ColumnsFileName, OptionsExt);
}

// The ".COL" and ".COX" files are handled one by one, so either may be missing or fail without
// holding up the other.
void MigrateUserColumnFiles(const AnsiString& OldName, bool UseRootWhenMissing, AnsiString& NewName) {
  const AnsiString root = UserColumnsFolder();
  const AnsiString working = UserColumnsWorkingFolder();
  // Set before anything can fail, so the caller gets a usable name even when the folder cannot be
  // made.
  NewName = working + ExtractFileName(OldName);
  try {
    ForceDirectories(working);
    for (const char* ext : {ColumnsExt, OptionsExt}) {
      const AnsiString old = ChangeFileExt(OldName, ext);
      if (!FileExists(old)) continue;
      const AnsiString moved = ChangeFileExt(NewName, ext);
      // A move fails across volumes; then a copy takes its place.
      if (!ReplaceFileWith(old, moved)) {
        // The old file is deleted only after its copy succeeded; otherwise it stays for a later
        // attempt.
        if (!CopyFileRetry(old, moved)) continue;
        DeleteFile(old);
      }
      // Copying the file onto itself would only cost the copy's retries.
      if (!SameText(working, root)) CopyFileRetry(moved, root + ExtractFileName(moved));
    }
  } catch (const std::exception&) {
    // The files stay where they are; the grid reads whatever it finds.
  }
  // Just the ".COL" file decides. The ".COX" name is derived from the result, so both are then
  // looked for in the same folder.
  if (UseRootWhenMissing && !FileExists(NewName)) NewName = root + ExtractFileName(NewName);
}

// ---- ".COX" ------------------------------------------------------------------------------

TUserColumnOptions ParseUserColumnOptions(const std::vector<AnsiString>& Lines) {
  // Indexing past the end yields an empty string, which StrToIntDef turns into 0. A file with two
  // lines therefore gives no current field and AutoSize false.
  const auto line = [&](size_t i) { return i < Lines.size() ? Lines[i] : AnsiString(); };
  const auto isOne = [&](size_t i) { return StrToIntDef(line(i), 0) == 1; };
  TUserColumnOptions o;
  o.ColLines = isOne(0);
  o.RowLines = isOne(1);
  o.CurrentField = line(2);
  o.AutoSize = isOne(3);
  return o;
}

bool ReadUserColumnOptions(const AnsiString& FileName, TUserColumnOptions& Options) {
  if (!FileExists(FileName)) return false;
  // Options is assigned once the lines are loaded and parsed, so a failed load leaves the caller's
  // values alone.
  try {
    TStringList list;
    list.LoadFromFile(FileName);
    std::vector<AnsiString> lines;
    for (int i = 0; i < list.Count() && i < 4; ++i) lines.push_back(list[i]);
    Options = ParseUserColumnOptions(lines);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// ---- ".COL" ------------------------------------------------------------------------------

namespace {

// The order must match the values of TAlignment: AlignmentOf casts the index to the enumeration,
// and Ident indexes the array with it.
const char* const AlignmentNames[] = {"taLeftJustify", "taRightJustify", "taCenter"};

// Raises the error that ReadStoredColumnsFile answers by deleting the file, so it is meant for
// wrong content and not for trouble in reaching the file.
[[noreturn]] void Invalid(const AnsiString& why) { throw EReadError("Ungültige Spaltendatei: " + why); }

void Expect(const TStreamProperty& p, TStreamValue::TKind kind) {
  if (p.Value.Kind != kind) Invalid("falscher Werttyp der Eigenschaft " + p.Name);
}

TAlignment AlignmentOf(const TStreamProperty& p) {
  Expect(p, TStreamValue::svIdent);
  for (int i = 0; i < 3; ++i)
    if (SameText(p.Value.Text, AlignmentNames[i])) return static_cast<TAlignment>(i);
  Invalid("unbekannte Ausrichtung " + p.Value.Text);
}

// Starts from the defaults of TStoredColumn and overwrites what the item names. Property names
// match without regard to case, and when one is repeated the last wins.
TStoredColumn ColumnOf(const TStreamCollectionItem& item) {
  TStoredColumn c;
  for (const TStreamProperty& p : item.Properties) {
    if (SameText(p.Name, "FieldName")) {
      Expect(p, TStreamValue::svString);
      c.FieldName = p.Value.Text;
    } else if (SameText(p.Name, "Width")) {
      Expect(p, TStreamValue::svInteger);
      c.Width = p.Value.IntValue;
    } else if (SameText(p.Name, "Visible")) {
      Expect(p, TStreamValue::svBoolean);
      c.Visible = p.Value.BoolValue;
    } else if (SameText(p.Name, "Alignment")) {
      c.Alignment = AlignmentOf(p);
    } else if (SameText(p.Name, "Title.Alignment")) {
      c.TitleAlignment = AlignmentOf(p);
    }
  }
  return c;
}

TStreamProperty Property(const AnsiString& name, TStreamValue::TKind kind) {
  TStreamProperty p;
  p.Name = name;
  p.Value.Kind = kind;
  return p;
}

TStreamProperty Ident(const AnsiString& name, TAlignment a) {
  TStreamProperty p = Property(name, TStreamValue::svIdent);
  p.Value.Text = AlignmentNames[a];
  return p;
}

}  // namespace

// A tree without a "Columns" property gives an empty list and no error.
std::vector<TStoredColumn> StoredColumnsFromTree(const TStreamComponent& Component) {
  if (!SameText(Component.ClassName, "TColumnsWrapper_")) Invalid("Klasse " + Component.ClassName);
  std::vector<TStoredColumn> columns;
  for (const TStreamProperty& p : Component.Properties) {
    if (!SameText(p.Name, "Columns")) continue;
    Expect(p, TStreamValue::svCollection);
    // Tested before the items are converted: 256 items pass, 257 raise the error.
    if (p.Value.Items.size() > MaxStoredColumns) Invalid("mehr als 256 Spalten");
    // Should the collection occur twice, the later one replaces the earlier instead of adding to
    // it.
    columns.clear();
    for (const TStreamCollectionItem& item : p.Value.Items) columns.push_back(ColumnOf(item));
  }
  return columns;
}

std::vector<TStoredColumn> ReadStoredColumns(TStream* Stream) {
  // Measures what is left from the current position, not the whole stream. Exactly 1048576 bytes
  // are still accepted.
  if (Stream->Size() - Stream->Position() > MaxUserColumnsFileSize) Invalid("größer als 1 MB");
  return StoredColumnsFromTree(ReadComponentStream(Stream));
}

// Builds the counterpart of StoredColumnsFromTree: class name, property names and value kinds must
// stay in step with what that function and ColumnOf check.
TStreamComponent StoredColumnsTree(const std::vector<TStoredColumn>& Columns) {
  TStreamComponent c;
  c.ClassName = "TColumnsWrapper_";
  TStreamProperty list = Property("Columns", TStreamValue::svCollection);
  for (const TStoredColumn& column : Columns) {
    TStreamCollectionItem item;
    TStreamProperty field = Property("FieldName", TStreamValue::svString);
    field.Value.Text = column.FieldName;
    TStreamProperty width = Property("Width", TStreamValue::svInteger);
    width.Value.IntValue = column.Width;
    TStreamProperty visible = Property("Visible", TStreamValue::svBoolean);
    visible.Value.BoolValue = column.Visible;
    item.Properties = {Ident("Alignment", column.Alignment), field,
                       Ident("Title.Alignment", column.TitleAlignment), width, visible};
    list.Value.Items.push_back(std::move(item));
  }
  c.Properties.push_back(std::move(list));
  return c;
}

TStoredColumnsFile ReadStoredColumnsFile(const AnsiString& FileName, std::vector<TStoredColumn>& Columns) {
  if (!FileExists(FileName)) return TStoredColumnsFile::Missing;
  // Reading and judging are apart: only a file whose content was read whole is judged.
  TMemoryStream bytes;
  bool tooLarge = false;
  try {
    // The file object lives in this block, so it is closed before DeleteFile below; Windows would
    // normally refuse to delete a file still held open.
    std::unique_ptr<TStream> file;
    OpenReadStream(FileName, file);
    const Int64 size = file->Size();
    // An oversized file is just noted here. Raising the error in this block would report it as
    // Unreadable and keep it, whereas the second block reports it as Invalid.
    tooLarge = size > MaxUserColumnsFileSize;
    if (!tooLarge && size > 0) {
      bytes.SetSize(size);
      // Fills the memory directly, which leaves the stream's position at 0 for the parser.
      file->ReadBuffer(bytes.Memory(), static_cast<Integer>(size));
    }
  } catch (const std::exception&) {
    return TStoredColumnsFile::Unreadable;
  }
  try {
    if (tooLarge) Invalid("größer als 1 MB");
    // Columns is replaced only when parsing succeeded; with every other result it keeps what the
    // caller had in it.
    Columns = ReadStoredColumns(&bytes);
    return TStoredColumnsFile::Read;
  } catch (const std::exception&) {
    DeleteFile(FileName);
    return TStoredColumnsFile::Invalid;
  }
}

// ---- Merging -------------------------------------------------------------------------------

int TUserColumnTarget::ColumnOfField(const AnsiString& FieldName) const {
  for (int i = 0; i < ColumnCount(); ++i)
    if (ColumnFieldName(i) == FieldName) return i;
  return -1;
}

// Places below "place" are settled. Example: the grid shows A, B, C and the list holds C, X, A. C
// at 2 changes with 0, giving C, B, A; X is not found and uses no place; A, now at 2, changes with
// 1, giving C, A, B.
void MergeStoredColumnList(TUserColumnTarget& Target, const std::vector<TStoredColumn>& Stored) {
  std::vector<AnsiString> done;
  int place = 0;
  for (const TStoredColumn& s : Stored) {
    // A second entry for the same field would find the column already placed and pull it out of
    // its settled place.
    if (s.FieldName.empty() || std::find(done.begin(), done.end(), s.FieldName) != done.end()) continue;
    const int column = Target.ColumnOfField(s.FieldName);
    if (column < 0) continue;
    done.push_back(s.FieldName);
    // Must come before the exchange, because "column" no longer denotes this column afterwards.
    Target.ApplyStored(column, s);
    if (column != place) Target.ExchangeColumns(column, place);
    ++place;
  }
}

// ---- The grid's members --------------------------------------------------------------------

namespace IDBGrids {

namespace {

// The grid's columns for the merge: an exchange moves both columns with all they hold.
class TGridColumnTarget : public TUserColumnTarget {
 public:
  // Keeps a plain pointer and does not own the columns; they must outlive the merge.
  explicit TGridColumnTarget(TDBGridColumns* Columns) : columns_(Columns) {}
  int ColumnCount() const override { return columns_->Count(); }
  AnsiString ColumnFieldName(int Index) const override { return columns_->Items(Index)->FieldName(); }
  void ApplyStored(int Index, const TStoredColumn& Stored) override {
    TColumn* column = columns_->Items(Index);
    column->SetWidth(Stored.Width);
    column->SetVisible(Stored.Visible);
    column->SetAlignment(Stored.Alignment);
    column->Title()->SetAlignment(Stored.TitleAlignment);
  }
  void ExchangeColumns(int A, int B) override {
    if (A == B) return;
    const int low = std::min(A, B), high = std::max(A, B);
    // Moving one column shifts those between, so the lower one is then found at low + 1. With A,
    // B, C, D and places 1 and 3, the first move gives A, D, B, C and the second A, D, C, B.
    columns_->Items(high)->SetIndex(low);
    columns_->Items(low + 1)->SetIndex(high);
  }

 private:
  TDBGridColumns* columns_;
};

}  // namespace

namespace {

// Merges with the grid's fitting off; the columns are in an update throughout.
void MergeIntoGrid(TDBGridColumns* Columns, const std::vector<TStoredColumn>& Stored) {
  TI_CustomDBGrid* grid = Columns->Grid();
  const TDBGridOptions before = grid->Options();
  if (before.Contains(dgAutoSize)) grid->SetOptions(TDBGridOptions(before).Exclude(dgAutoSize));
  grid->BeginAutoSizeLock();
  Columns->BeginUpdate();
  // The destructor also runs when the merge throws. It closes the update and the lock before
  // auto-size returns, and adds that option to the current options, so other option changes made
  // meanwhile survive.
  struct Restore {
    TDBGridColumns* columns;
    TI_CustomDBGrid* grid;
    bool autoSize;
    ~Restore() {
      columns->EndUpdate();
      grid->EndAutoSizeLock();
      if (autoSize) grid->SetOptions(TDBGridOptions(grid->Options()).Include(dgAutoSize));
    }
  } restore{Columns, grid, before.Contains(dgAutoSize)};
  // A stored layout makes the columns the grid's own: default ones would follow the fields again.
  Columns->SetState(csCustomized);
  TGridColumnTarget target(Columns);
  MergeStoredColumnList(target, Stored);
  // Under slide text those fields show in the band above the row, whatever the file says.
  if (grid->OnDrawSlideText)
    for (int i = 0; i < Columns->Count(); ++i)
      if (grid->IsSlideTextField(Columns->Items(i)->FieldName())) Columns->Items(i)->SetVisible(false);
  // Comes after the merge, since another column may now be the first.
  grid->ApplyFirstColumnMaxWidth();
}

}  // namespace

bool TDBGridColumns::MergeStoredColumns(TStream* Stream) {
  if (Grid() == nullptr) return false;
  try {
    // The argument is evaluated first: a faulty stream throws before MergeIntoGrid changes
    // anything.
    MergeIntoGrid(this, ReadStoredColumns(Stream));
    Grid()->UpdateScrollRange();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

void TDBGridColumns::LoadUserColumns(bool Force) {
  TI_CustomDBGrid* grid = Grid();
  if (grid == nullptr || (UserColumnsLoaded() && !Force)) return;
  // Set before the work, so a failed load is not repeated and a nested unforced call returns at
  // once.
  SetUserColumnsLoaded(true);
  const bool shown = grid->HandleAllocated();
  if (shown) SendMessageW(grid->Handle(), WM_SETREDRAW, FALSE, 0);
  try {
    const AnsiString name = UserColumnsFileName(grid->Name(), grid->ColumnFileKey(), true);
    TUserColumnOptions options;
    // The options come before the columns, because MergeIntoGrid remembers whether auto-size is on
    // and restores just that state.
    if (ReadUserColumnOptions(UserColumnOptionsFileName(name), options)) {
      TDBGridOptions o = grid->Options();
      // Column lines stay off under slide texts.
      if (options.ColLines && !grid->OnDrawSlideText)
        o.Include(dgColLines);
      else
        o.Exclude(dgColLines);
      if (options.RowLines)
        o.Include(dgRowLines);
      else
        o.Exclude(dgRowLines);
      if (options.AutoSize)
        o.Include(dgAutoSize);
      else
        o.Exclude(dgAutoSize);
      grid->SetOptions(o);
      for (int i = 0; i < Count(); ++i) {
        TField* field = Items(i)->GetField();
        if (field != nullptr && field->FieldName() == options.CurrentField) {
          grid->SelectColumnOfField(field);
          break;
        }
      }
    }
    std::vector<TStoredColumn> stored;
    // Missing, unreadable and invalid files all leave the columns as they are.
    if (ReadStoredColumnsFile(name, stored) == TStoredColumnsFile::Read) MergeIntoGrid(this, stored);
  } catch (const std::exception&) {
    // What was applied stays; the grid goes on with it.
  }
  if (shown) {
    // Turning redraw on again does not repaint what was suppressed, hence the explicit
    // RedrawWindow. The handle is asked for anew, as SetOptions may have recreated the window.
    SendMessageW(grid->Handle(), WM_SETREDRAW, TRUE, 0);
    RedrawWindow(grid->Handle(), nullptr, nullptr, RDW_FRAME | RDW_ALLCHILDREN | RDW_ERASE | RDW_INVALIDATE);
  }
  grid->UpdateRowCount();
  grid->UpdateScrollRange();
  grid->Invalidate();
}

}  // namespace IDBGrids
