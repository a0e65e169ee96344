// Per-user column layouts of the data-aware grid: a ".COL" file with the columns (the class
// library's binary component stream of one TColumnsWrapper_ with its collection "Columns")
// and a ".COX" file with four grid settings, both in "USERDEFCOLUMNS\" beside the program.
//
// Nothing here is created or set by name: a ".COL" stream is read into the stream reader's
// neutral tree and from it into a list of stored column settings; the grid merges that
// list into its own columns through TUserColumnTarget.
#pragma once

#include <vector>

// The class library first: its Windows headers must come before every class's declaration.
#include "platform/vcl/ExtCtrls.h"
// (keep)
#include "platform/rtl/Classes.h"
#include "platform/rtl/ComponentStream.h"

// ---- Where the files are ----------------------------------------------------------------

// Process-wide, empty by default: the folder in which "USERDEFCOLUMNS\" is made instead
// of the program's folder, and an optional per-user folder below it.
extern AnsiString UserColumnsBasePath;
extern AnsiString UserColumnsSubFolder;

// The root user column folder, with a trailing '\'.
AnsiString UserColumnsFolder();
// The root folder, plus the per-user folder when one is set.
AnsiString UserColumnsWorkingFolder();
// The name a grid's ".COL" file had beside the program: the program's full file name, the
// grid's name, the key and ".COL" (prog.exe, Grid1 and no key give "...\prog.exeGrid1.COL").
AnsiString OldUserColumnsFileName(const AnsiString& ExeName, const AnsiString& GridName,
                                  const AnsiString& ColumnFileKey);
// The grid's ".COL" file. A key with ":\" is the file's full name without extension;
// otherwise the old file is moved into the user column folder first (see below).
AnsiString UserColumnsFileName(const AnsiString& GridName, const AnsiString& ColumnFileKey,
                               bool UseRootWhenMissing);
// The ".COX" file beside a ".COL" file.
AnsiString UserColumnOptionsFileName(const AnsiString& ColumnsFileName);
// NewName becomes the working folder + OldName's file name. The ".COL" and ".COX" files of
// OldName are moved there (replacing files of the same name) and, when the working folder
// is a per-user folder, copied on to the root folder. With UseRootWhenMissing a NewName
// that does not exist is taken from the root folder. Errors are ignored.
void MigrateUserColumnFiles(const AnsiString& OldName, bool UseRootWhenMissing, AnsiString& NewName);

// ---- ".COX": four lines -------------------------------------------------------------------

struct TUserColumnOptions {
  bool ColLines = false;    // line 1 is 1
  bool RowLines = false;    // line 2 is 1
  AnsiString CurrentField;  // line 3: field name of the column to select (case-sensitive)
  bool AutoSize = false;    // line 4 is 1
};

// Missing lines count as empty; a line is 1 when it reads as the integer 1.
TUserColumnOptions ParseUserColumnOptions(const std::vector<AnsiString>& Lines);
// Reads the file's lines (Windows-1252); false when it is missing or cannot be read.
bool ReadUserColumnOptions(const AnsiString& FileName, TUserColumnOptions& Options);

// ---- ".COL": the stored columns -------------------------------------------------------------

// The settings of one stored column; what the file leaves out has the value of a column
// without a grid.
struct TStoredColumn {
  AnsiString FieldName;
  Integer Width = 64;
  bool Visible = true;
  TAlignment Alignment = taLeftJustify;
  TAlignment TitleAlignment = taLeftJustify;
};

constexpr Int64 MaxUserColumnsFileSize = 1024 * 1024;
constexpr size_t MaxStoredColumns = 256;

// The stored columns of a tree: root class "TColumnsWrapper_", collection "Columns", per item
// FieldName (text), Width (integer), Visible (Boolean), Alignment and Title.Alignment
// (taLeftJustify, taRightJustify, taCenter); other properties are skipped. Another root, a
// wrong value kind, an unknown alignment or more than MaxStoredColumns items raise
// EReadError.
std::vector<TStoredColumn> StoredColumnsFromTree(const TStreamComponent& Component);
// Reads the stream from its position; more than MaxUserColumnsFileSize bytes and every
// fault of the stream's content raise EReadError.
std::vector<TStoredColumn> ReadStoredColumns(TStream* Stream);
// The tree of a column list, as the column-selector writes it (root without name, items
// without index, every one of the five settings written).
TStreamComponent StoredColumnsTree(const std::vector<TStoredColumn>& Columns);

enum class TStoredColumnsFile {
  Missing,     // no such file
  Read,        // Columns holds its columns
  Unreadable,  // could not be opened or read (another program may be writing it): kept
  Invalid,     // read, but its content is not a column list: deleted
};
TStoredColumnsFile ReadStoredColumnsFile(const AnsiString& FileName, std::vector<TStoredColumn>& Columns);

// ---- Merging -------------------------------------------------------------------------------

// The columns of a grid as the merge sees them.
class TUserColumnTarget {
 public:
  virtual ~TUserColumnTarget() = default;
  virtual int ColumnCount() const = 0;
  virtual AnsiString ColumnFieldName(int Index) const = 0;
  virtual void ApplyStored(int Index, const TStoredColumn& Stored) = 0;
  // The two columns change places (with all their properties).
  virtual void ExchangeColumns(int A, int B) = 0;
  // The first column of the field (case-sensitive), or -1.
  int ColumnOfField(const AnsiString& FieldName) const;
};

// For every stored column in stored order, the first column of its field takes the stored
// settings and is exchanged into the stored column's place. That place counts only the
// stored columns that found a column: a field the grid no longer shows leaves no gap. A
// stored column without field name or whose field came earlier in the list is skipped.
// Columns not named keep their settings; their places follow from the exchanges.
void MergeStoredColumnList(TUserColumnTarget& Target, const std::vector<TStoredColumn>& Stored);
