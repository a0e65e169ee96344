// The module's main dialog: the document modules' base form (host link, shared order map,
// document context, preview grid of the host's rows) with the glass pricing on top: the
// suite database, the module settings, the calculation pages in tabs, the document's
// calculation file, the options and keys, and the take-over that writes the priced rows
// back to the host.
#pragma once

// First, so that the system headers rename GetObject before the string lists are declared.
#include <windows.h>

#include "glasscalc/UCalcFiles.h"
#include "glasscalc/UCalcFrm.h"
#include "glasscalc/UCalcTakeOver.h"
#include "hostlink/UCalcBasisPipeClass.h"
#include "look/TFlatButtonUnit.h"
#include "look/sCtrls.h"
#include "platform/db/AdsTable.h"
#include "platform/gridpack/HtmlLabel.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Printers.h"
#include "platform/vcl/StdCtrls.h"

class TLocalSetup;
class TPartsGroup;
namespace DataGrid {
class TDataGrid;
}

// The order-position grid's rows as the take-over writes them: fields by field name, the
// long text in the second line, the row state in column 0.
class TOrderGridRows : public IPositionRows {
 public:
  explicit TOrderGridRows(DataGrid::TDataGrid* Grid);
  DataGrid::TDataGrid* Grid() const { return grid_; }
  int RowCount() const override;
  void AppendRow() override;
  void Clear() override;
  // EListError for a field the grid has no column of.
  AnsiString FieldText(int Row, const AnsiString& FieldName) const override;
  void SetFieldText(int Row, const AnsiString& FieldName, const AnsiString& Text) override;
  AnsiString LongText(int Row) const override;
  void SetLongText(int Row, const AnsiString& Text) override;
  void SetRowType(int Row, const AnsiString& TypeText) override;
  void SetRowFlagH(int Row, bool Value) override;
  void SetRowState(int Row, const AnsiString& State) override;
  AnsiString FieldEditMask(const AnsiString& FieldName) const override;

 private:
  int Column(const AnsiString& FieldName) const;
  DataGrid::TDataGrid* grid_;
};

// Hook of a piece that comes later; while it is empty its link does nothing and is disabled.
extern std::function<bool(class TFGlassCalc* Dialog)> GlassCalcSettingsHook;  // "Einstellen"

class TFGlassCalc : public TCalcBasisPipeClass,
                    public TCalcFileTable,
                    public ICalcFilePages,
                    public ICalcPageOwner {
 public:
  explicit TFGlassCalc(TComponent* AOwner);
  ~TFGlassCalc() override;
  AnsiString ClassName() const override { return "TFGlassCalc"; }

  // Overrides of the base forms.
  void FormCreate(TObject* Sender) override;
  void FormCloseQuery(TObject* Sender, bool& CanClose) override;
  void FormShow(TObject* Sender) override;
  void FormDestroy(TObject* Sender) override;
  AnsiString GetPlacementSection() override;
  void ProcessHostData(Integer Mode) override;
  void SendData6069() override;
  void SendDone6067() override;
  // The take-over: the pages' rows into the preview grid, the calculation file, then the
  // base's write-back. A failure before the write-back puts the grid back as it was and is
  // raised; the write-back's own failures are shown and answered false.
  bool WriteResult() override;

  void FormClose(TObject* Sender, TCloseAction& Action);
  void FormKeyDown(TObject* Sender, Word& Key, TShiftState Shift);
  // The start-up proper, run when the suite database has connected.
  void AdsConnectionMainAfterConnect(TObject* Sender);

  // The page of the active tab of PGC; nullptr when there is none.
  TFCaclFrm* ActivePage();
  // Adds a page as a new page is filled; nullptr (after a beep) when 100 pages exist.
  TFCaclFrm* AddPage() override;
  void LoadOptions();
  void SaveOptions();
  // The document's number mode from the settings record 12.
  void ApplyCountrySettings();

  // Buttons, boxes and the link.
  void fcaClick(TObject* Sender);
  void fca_abortClick(TObject* Sender);
  void fnewcalcfrmClick(TObject* Sender);
  void fdeletecalcfrmClick(TObject* Sender);
  void FlatButton1Click(TObject* Sender);
  void FlatButton2Click(TObject* Sender);
  void SfullModClick(TObject* Sender);
  void sc_fullreplaceClick(TObject* Sender);
  void sc_nosummeprintClick(TObject* Sender);
  void HTMLabel2AnchorClick(TObject* Sender, const AnsiString& Anchor);
  // Prints every page, one job each; a failure ends the printing and is shown.
  void fb_pintClick(TObject* Sender);

  // The pages as the calculation file sees them.
  int PageCount() const override;
  TCalcPageContent* Page(int Index) override;
  TFCaclFrm* PageForm(int Index) const;
  void FreeAllPages() override;
  bool SfullModChecked() const override;
  void SetSfullModChecked(bool Value) override;
  void CalcFileProgressStart(const AnsiString& Text, int Steps) override;
  void CalcFileProgressText(const AnsiString& Text) override;
  void CalcFileProgressStep() override;

  // What the pages ask of their owner.
  bool DM() const override { return BasisParameter.DM; }
  Extended CPSTEUERHIGH() const override { return BasisParameter.CPSTEUERHIGH; }
  Extended CPSTEUERLOW() const override { return BasisParameter.CPSTEUERLOW; }
  TAdsTable* ArticleTable() override { return Table_ART; }
  bool sc_nosummeprintChecked() const override;

  // The preview grid's rows as the take-over writes them; nullptr while there is no grid.
  virtual IPositionRows* OrderRows();
  // The close has begun: buttons, boxes, keys and the link do nothing any more.
  bool Closing() const { return closing_; }
  // The take-over reached the write-back (it never runs again).
  bool WrittenBack() const { return writtenBack_; }

  TPanel* Panel1 = nullptr;
  TFlatButton* fb_pint = nullptr;
  TsCheckBox* sc_nosummeprint = nullptr;
  TsCheckBox* sc_fullreplace = nullptr;
  TsCheckBox* SfullMod = nullptr;
  THTMLabel* HTMLabel2 = nullptr;
  TFlatButton* fca_abort = nullptr;
  TFlatButton* fca = nullptr;
  TPageControl* PageControl1 = nullptr;
  TTabSheet* TabSheet1 = nullptr;
  TPanel* Panel2 = nullptr;
  TFlatButton* fnewcalcfrm = nullptr;
  TFlatButton* fdeletecalcfrm = nullptr;
  TFlatButton* FlatButton1 = nullptr;
  TFlatButton* FlatButton2 = nullptr;
  TPanel* Ppogress = nullptr;
  TLabel* lbpogress = nullptr;
  TProgressBar* ProgressBar = nullptr;
  TPanel* Panel3 = nullptr;
  THTMLabel* HTMLabel1 = nullptr;
  TPageControl* PGC = nullptr;
  TAdsConnection* AdsConnectionMain = nullptr;
  TAdsTable* AdsTableSettings = nullptr;
  TAdsTable* Table_ART = nullptr;
  TPrintDialog* PrintDialog1 = nullptr;

  // The caption before the document has arrived.
  static const char* const InitialCaption;  // "Glaser-Kalkulation"

 protected:
  // Asks the yes/no question of Esc.
  virtual bool AskCancel();
  // Closes the dialog (through the base's closing messages).
  virtual void CloseDialog();

 private:
  void RecalculateAllPages();
  // The print dialog, then every page in tab order as a job of its own.
  void PrintPages();
  // Every page's open cell edit ended (validated, page priced), before anything reads the
  // pages, switches them or closes.
  void EndCellEdits();
  void RenumberTabs();
  // Shows a failure of the start-up in the message box and closes as a cancel.
  void StartUpFailed(const AnsiString& Message);
  // The document's calculation file into pages, or the fresh pages filled.
  void LoadCalcFile();
  void PlaceBesideHost();
  TFlatButton* MakeButton(TWinControl* Parent, const AnsiString& Caption, int Left, int Top, int Width,
                          int Height, std::function<void(TObject*)> Click);
  TsCheckBox* MakeCheckBox(const AnsiString& Caption, int Left, int Top, int Width,
                           std::function<void()> Click);

  // Off the window while pages are made, filled or freed in bulk; see the implementation.
  class TPagesOffScreen;
  // Redraw of the pages held off while each is priced or renumbered; one invalidation after.
  class TPagesRedrawOff;
  int pagesOffScreen_ = 0;

  bool closing_ = false;
  bool writtenBack_ = false;
  bool writeResult_ = false;
  std::unique_ptr<TLocalSetup> ownSetup_;
  std::unique_ptr<TPartsGroup> ownGroups_;
  TLocalSetup* formerSetup_ = nullptr;
  std::unique_ptr<TOrderGridRows> rows_;
};

// The document's number mode from the text of settings record 12 (mode digit, single-amount
// switch, decimals mode; padded with blanks to 3 characters).
void ApplyCountryText(AnsiString Text);
