// Calculation files: every document keeps its pages in a file "<number>.CALC" in the folder
// "GLASERCALCMODULEFILES" of the database folder, so that reopening the module on the
// document brings the pages back. The file is a key/value table (KEY, DATA) in the table
// stream format with its definition block; a page's cells, row count and range bounds are
// records whose keys carry the page's suffix (none for the first page, "-1" for the
// second ...).
//
// The table, its records and the pages they fill are portable (UCalcFiles.cpp); finding,
// reading and writing the files is the Windows part (UCalcFilesWin.cpp).
#pragma once

#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/db/MemTable.h"

class TCalcPageContent;

// The record that marks a file as a calculation file; its value is "YES".
extern const char* const CalcFileMarkerKey;
// The folder of the files below the database folder.
extern const char* const CalcFilesFolderName;  // "GLASERCALCMODULEFILES"
constexpr int CalcMaxPages = 100;
// New files are numbered downwards from the largest 32-bit integer.
constexpr int32_t CalcFirstNewFileNumber = 2147483647;
// Longest value a record keeps; longer cell texts are cut.
constexpr int CalcValueSize = 500;

// The suffix of the keys of the page at 0-based Position.
AnsiString CalcPageSuffix(int Position);

// What the file tells about the document it belongs to (written, never read back).
struct TCalcFileDocument {
  AnsiString AdressName;  // "ADRESSNAME"
  Integer AdressID = 0;   // "CPAdressID"
};

// What the last loading of pages left out of a file over the limits.
struct TCalcFileCuts {
  // Pages the file holds (the larger of its page count and its highest page's records),
  // when that is more than CalcMaxPages; 0 otherwise.
  int PagesInFile = 0;
  int PagesLoaded = 0;
  // Pages loaded shorter than stored: 1-based position and the rows left out.
  std::vector<std::pair<int, int>> CutPages;
  bool Any() const { return PagesInFile > 0 || !CutPages.empty(); }
};
// The message shown once after loading a file over the limits (empty when nothing was cut).
AnsiString CalcFileCutsMessage(const TCalcFileCuts& Cuts);

// The pages of the main dialog as the calculation file fills and reads them. The main
// dialog implements it; tests hold pages on bare sheets.
class ICalcFilePages {
 public:
  virtual ~ICalcFilePages() = default;
  virtual int PageCount() const = 0;
  // The page at 0-based Index, in tab order.
  virtual TCalcPageContent* Page(int Index) = 0;
  virtual void FreeAllPages() = 0;
  // A page filled as a new page is (tax cell and default articles), at the end; nullptr when
  // no more pages fit.
  virtual TCalcPageContent* AddPage() = 0;
  // The option "Maße cm/3 [F6] ".
  virtual bool SfullModChecked() const = 0;
  virtual void SetSfullModChecked(bool Value) = 0;
  // Progress while loading: a stage with its text and number of steps (the bar back at
  // 0), a new text within it, one step.
  virtual void CalcFileProgressStart(const AnsiString& Text, int Steps) = 0;
  virtual void CalcFileProgressText(const AnsiString& Text) = 0;
  virtual void CalcFileProgressStep() = 0;
};

// How the last look at a document's file ended.
enum TCalcFileState {
  cfsNone,        // no file of that name
  cfsLoaded,      // read as a calculation file
  cfsUnreadable,  // there, but not a calculation file (or not a table, or not openable)
  cfsHeld         // there, but held by another workstation beyond the retries
};

// The calculation-file table `KM` with its stream format `KMCSVStreamFormat`, as the main
// dialog holds them (it derives from this class).
class TCalcFileTable {
 public:
  TCalcFileTable();
  virtual ~TCalcFileTable();
  TCalcFileTable(const TCalcFileTable&) = delete;
  TCalcFileTable& operator=(const TCalcFileTable&) = delete;

  TkbmMemTable* KM;
  TkbmCSVStreamFormat* KMCSVStreamFormat;

  // Appends and posts a record (Value cut to CalcValueSize characters).
  void PutCalcValue(const AnsiString& Value, const AnsiString& Key);
  // DATA of the first record whose KEY is exactly Key; empty when there is none.
  AnsiString GetCalcValue(const AnsiString& Key);

  // Empties KM in the file's own layout (KEY 100, DATA 500 characters, index "KEY").
  void ResetCalcTable();
  // Makes sure the index "KEY" on the field KEY exists and is current.
  void UseKeyIndex();

  // Reads a file's bytes into KM: cfsLoaded, or cfsUnreadable when they are no table with
  // KEY and DATA or carry no marker (KM is then empty).
  TCalcFileState ReadCalcTable(const AnsiString& Bytes);
  // KM in the file format.
  AnsiString CalcTableBytes();

  // Writes the file's records of every page into an emptied KM: the marker, the page
  // count, the cm/3 option, then each page's records. A failure inside a page's records
  // ends that page's records only.
  void WritePages(ICalcFilePages& Pages, const TCalcFileDocument& Document);
  // Builds the pages from KM (read by ReadCalcTable): frees all pages, adds as many as the
  // file holds (1 to 100), fills each and recalculates all. A page whose stored layout is
  // broken stays as it was added. A failure ends the loading silently (the pages made so
  // far are recalculated). What had to be left out of a file over the limits (pages beyond
  // the first CalcMaxPages, rows beyond what a page may grow to) goes to LoadedCuts.
  void ReadPages(ICalcFilePages& Pages);
  TCalcFileCuts LoadedCuts;

  // ---- Files (Windows)

  // The document's file as the module finds it at start-up, and how its loading went.
  AnsiString CalcFileName;
  TCalcFileState CalcFileState = cfsNone;

  // Looks for the document's file and loads it into KM: CalcFileName becomes the full
  // name of the file found, or of the last name tried (empty when there was none to
  // try). Folder is the calculation folder (CalcFilesFolder). HostFileName is the
  // document's "CalcFileName"; InfoLineIds the ORG_IDs of its additional info lines in
  // their order. Answers CalcFileState.
  TCalcFileState FindAndLoadCalcFile(const AnsiString& Folder, const AnsiString& HostFileName, Integer CPID,
                                     const std::vector<Integer>& InfoLineIds);
  // Writes the pages to CalcFileName (a new name claimed in Folder when it is empty):
  // through a new file that then replaces the old one; a file that was there but did not
  // load is first kept as its name plus ".bak". Raises on failure, the old file whole.
  void SaveCalcFile(const AnsiString& Folder, ICalcFilePages& Pages, const TCalcFileDocument& Document);

 private:
  std::unique_ptr<TkbmCSVStreamFormat> format_;
  std::unique_ptr<TkbmMemTable> table_;
  // While the pages are read: every key's value from its first record in the KEY index's
  // order, as GetCalcValue's look-up finds it, gathered in one pass over KM.
  std::unique_ptr<std::unordered_map<AnsiString, AnsiString>> values_;
};

// The file-name part of the host's "CalcFileName" when it is a plain name ending in ".CALC"
// (no drive, folder, "..", wildcard or device name); empty otherwise.
AnsiString PlainCalcFileName(const AnsiString& HostFileName);

// ---- Files (Windows)

// The database folder's calculation folder with a trailing '\', created with its parents.
AnsiString CalcFilesFolder(const AnsiString& ConnectPath);
// Claims a new file "<n>.CALC" in Folder by an exclusive create, n counting down from
// CalcFirstNewFileNumber past every name that exists; answers its full name.
AnsiString ClaimNewCalcFile(const AnsiString& Folder);
// The message shown at start-up for a file held by another workstation.
AnsiString CalcFileHeldMessage(const AnsiString& FileName);
// Reading a file that another workstation holds is tried this often, this far apart (ms).
extern int CalcFileReadAttempts;     // 10
extern Cardinal CalcFileRetryDelay;  // 100
