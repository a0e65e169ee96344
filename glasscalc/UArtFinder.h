// The article finder: a modal picker over the suite's article table, opened below a cell of
// a calculation page or beside a default-article edit, filtered by the article group that
// belongs to the row. It offers the grid's typed search, a full-text search over four article
// fields, sorting by column title and readable cell texts; the article taken is copied into
// the page's row or the default article.
#pragma once

// The class library first: its Windows headers must come before every class's declaration.
#include "platform/vcl/Forms.h"
// (keep)
#include <vector>

#include "editctrls/UChoiceEdit.h"
#include "glasscalc/ULocalSetup.h"
#include "grids/IDBGrids.h"
#include "hostlink/UCalcDataFiler.h"
#include "look/TFlatButtonUnit.h"
#include "look/TFlatPanelUnit.h"
#include "look/TFlatProgressBarUnit.h"
#include "platform/db/AdsTable.h"
#include "platform/vcl/StdCtrls.h"

class TAdvStringGrid;
class TPartsGroup;

class TFArtFinder : public TForm {
 public:
  explicit TFArtFinder(TComponent* AOwner);
  ~TFArtFinder() override;
  AnsiString ClassName() const override { return "TFArtFinder"; }

  IDBGrids::TI_DBGrid* DBARTMAINEXARTFCALC002131 = nullptr;
  TDataSource* DataSource_ARTMAIN_finder = nullptr;
  TFlatPanel* FP190nB = nullptr;
  TFlatButton* FlatButtonFilterOff = nullptr;
  TFlatButton* flOk = nullptr;
  TDCChoiceEdit* DCCfullS = nullptr;
  TFlatButton* flfinder = nullptr;
  TFlatButton* fca = nullptr;
  TLabel* lbinfo = nullptr;
  TFlatProgressBar* pgfulls = nullptr;
  TFlatButton* fclose = nullptr;

  // What the finder works on, set by the opening routines.
  TAdvStringGrid* Sheet = nullptr;  // the page's sheet it writes into (nullptr otherwise)
  int SheetRow = -1;                // the row of Sheet it writes into
  TPartsGroup* Groups = nullptr;    // not owned
  TBasisParameter Context;          // Netto and DM steer the cell texts and the price
  // The full-text search's cancel flag and its IDs in the order found.
  bool Cancelled = false;
  std::vector<AnsiString> FoundIds;

  // The article table of the data source; nullptr when none is attached.
  TAdsTable* Table() const;

  void FormCreate(TObject* Sender);
  void FormKeyDown(TObject* Sender, Word& Key, TShiftState Shift);

  // The group written into column 16 of the sheet's row becomes a filter on "GRUP", and
  // the row's article (column 15) the current record. Failures leave the table as it is.
  void PreselectGroup();
  // Filters the table (Active) or shows it whole, with "&Alle zeigen" released and enabled
  // while a filter is on.
  void SetFilterActive(bool Active);
  // The table exists and a filter with a condition is on.
  bool IsFilterActive() const;
  // Searches the four text fields of every article for the search edit's text and filters
  // the table on the articles found (at most 51).
  void FullTextSearch();
  // The scan of FullTextSearch: every record from the first, unfiltered, in the table's
  // order; stops when the list is full or the search is cancelled (the list then emptied).
  // The cursor stays where it was.
  void ScanArticlesForText();
  // False (stop the scan) when Text holds the search text and the list is full; else true,
  // with the scanned record's ID added when Text holds the search text.
  bool AddFoundId(const AnsiString& Text);
  // A full-text search is running.
  bool Scanning() const { return scanning_; }

  // The events of the form's controls.
  void FlatButtonFilterOffClick(TObject* Sender);
  void flOkClick(TObject* Sender);
  void flfinderClick(TObject* Sender);
  void fcaClick(TObject* Sender);
  void fcloseClick(TObject* Sender);
  void DCCfullSChange(TObject* Sender);
  void DCCfullSKeyDown(TObject* Sender, Word& Key, TShiftState Shift);
  void DCCfullSKeyPress(TObject* Sender, char& Key);

  // The search text the scan looks for (the trimmed edit text when the search started).
  const AnsiString& SearchText() const { return searchText_; }

  // The window the finder is opened from: it owns the finder's window, so that the finder
  // stays above it while it is shown.
  void SetOwnerWindow(HWND Window);

 protected:
  void CreateParams(TCreateParams& Params) override;

 private:
  void BuildControls();
  void BuildGridColumns();
  void PlaceBottomControls();
  // Closes with Result, unless a full-text search is running.
  void CloseWith(TModalResult Result);
  bool scanning_ = false;
  AnsiString searchText_;
  int foundTextLength_ = 0;  // the list's text: each ID followed by CR LF
  AnsiString currentId_;     // the ID of the record the scan reads
  HWND ownerWindow_ = nullptr;
};

namespace UArtFinder {

// The most IDs the full-text search lists, and the longest text of the list.
constexpr int MaxFoundIds = 51;
constexpr int MaxFoundIdsText = 254;
// Records scanned between two turns of the message loop.
constexpr int ScanMessageInterval = 50;

// The finder being shown; nullptr when none is open.
extern TFArtFinder* OpenFinder;

// Opens the finder at Point (its right edge kept inside the work area of the monitor holding
// the point) on Table; the record of Article's ID becomes current. Taking an article copies
// its number, long text, unit, short name, ID and price into Article and its short name into
// Edit (when given); true then. Every failure answers false and changes nothing.
bool PickArticle(TPoint Point, TAdsTable* Table, TDefaultArticle& Article, TCustomEdit* Edit,
                 TPartsGroup* Groups, const TBasisParameter& Context);
// Opens the finder for row Row of a page's Sheet, filtered by the group named in column 16
// of the row; the article taken goes into the row (for rows 0 and 1, the glass, into both).
// True when an article was taken; every failure answers false and leaves the row unchanged.
bool PickArticleIntoGrid(TPoint Point, TAdsTable* Table, TAdvStringGrid* Sheet, int Row, TPartsGroup* Groups,
                         const TBasisParameter& Context);

// The 0-based position of the first match of Pattern's first PatternLength characters in
// Buffer between Start (a negative Start counts as 0) and End (exclusive), letter case
// ignored by the Windows-1252 lower-case table; -1 when PatternLength <= 0, the range is
// shorter than the pattern or nothing matches.
int FindTextNoCase(const char* Pattern, const char* Buffer, int PatternLength, int Start, int End);

// The price text the finder writes for the current record: "VKEU" (converted into the
// alternative currency for such documents) formatted "###.##"; a price of 0 is empty.
AnsiString ArticlePriceText(TDataSet* Table, bool AltCurrency);

// Fills the calculation pages' look-up hook with the finder, and empties it again.
void Initialize();
void Finalize();

}  // namespace UArtFinder
