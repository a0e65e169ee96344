// Printing through the Windows print API: TPrinter (the process's printer with its
// canvas, pages and jobs), Printer(), and TPrintDialog (the system's print dialog).
// A job goes to a print target: by default the selected printer of the system; a
// metafile target records every page as an enhanced metafile instead (for previews,
// files and tests), on a page of A4 size.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <vector>

#include "platform/vcl/Graphics.h"

GLAS_DECLARE_EXCEPTION(EPrinter, Exception);

enum TPrinterOrientation { poPortrait, poLandscape };

// Where the pages of a job go. BeginPage answers the device context of the page.
class TPrintTarget {
 public:
  virtual ~TPrintTarget() = default;
  virtual void BeginDoc(const AnsiString& Title) = 0;
  virtual HDC BeginPage() = 0;
  virtual void EndPage() = 0;
  virtual void EndDoc() = 0;
  virtual void Abort() = 0;
  // Size of the printable page in device pixels and the device's resolution.
  virtual int PageWidth() const = 0;
  virtual int PageHeight() const = 0;
  virtual int PixelsPerInchX() const = 0;
  virtual int PixelsPerInchY() const = 0;
};

// One finished job of a metafile target.
struct TPrintedDocument {
  AnsiString Title;
  std::vector<HENHMETAFILE> Pages;
};

// Records the pages as enhanced metafiles in memory, and on disk as
// FileStem + "-" job + "-" page + ".emf" (both counted from 1) when FileStem is given.
// The page is A4 at the resolution of the screen, turned for landscape.
class TMetafilePrintTarget : public TPrintTarget {
 public:
  explicit TMetafilePrintTarget(const AnsiString& FileStem = AnsiString(),
                                TPrinterOrientation Orientation = poPortrait);
  ~TMetafilePrintTarget() override;
  void BeginDoc(const AnsiString& Title) override;
  HDC BeginPage() override;
  void EndPage() override;
  void EndDoc() override;
  void Abort() override;
  int PageWidth() const override { return width_; }
  int PageHeight() const override { return height_; }
  int PixelsPerInchX() const override { return dpiX_; }
  int PixelsPerInchY() const override { return dpiY_; }
  // Finished jobs in order; the metafiles stay owned by the target.
  const std::vector<TPrintedDocument>& Documents() const { return documents_; }

 private:
  AnsiString stem_;
  int width_ = 0, height_ = 0, dpiX_ = 96, dpiY_ = 96, widthMm100_ = 0, heightMm100_ = 0;
  HDC pageDC_ = nullptr;
  TPrintedDocument current_;
  bool inDoc_ = false;
  std::vector<TPrintedDocument> documents_;
};

// The texts drawn into a metafile (ExtTextOut records), in the order drawn, as
// Windows-1252 text.
std::vector<AnsiString> EnhMetafileTexts(HENHMETAFILE Metafile);

// One text drawn into a metafile with where and how: the reference point of the record in
// the metafile's logical units, and the font and colour in force when it was drawn.
struct TEnhTextRun {
  AnsiString Text;
  TPoint Place;
  AnsiString FontName;
  int FontHeight = 0;  // the logical font's height (negative: the character height)
  bool Bold = false, Italic = false;
  TColor Color = clBlack;
};

// Plays the metafile into Into (stretched over its whole area, on white) and answers the
// texts drawn, in order. Into may be nullptr: then it is played into a bitmap of the
// metafile's own size that is dropped afterwards.
std::vector<TEnhTextRun> EnhMetafileTextRuns(HENHMETAFILE Metafile, TBitmap* Into = nullptr);

class TPrinter {
 public:
  TPrinter();
  ~TPrinter();
  TPrinter(const TPrinter&) = delete;
  TPrinter& operator=(const TPrinter&) = delete;

  // ---- The printer. Printers() lists the installed printers; PrinterIndex -1 is the
  // default printer.
  const std::vector<AnsiString>& Printers();
  int PrinterIndex();
  void SetPrinterIndex(int v);
  // Selects by name; EPrinter when no such printer is installed.
  void SetPrinterName(const AnsiString& Name);
  AnsiString PrinterName();
  TPrinterOrientation Orientation() const { return orientation_; }
  void SetOrientation(TPrinterOrientation v);
  int Copies() const { return copies_; }
  void SetCopies(int v);
  // The device settings (DEVMODEW) chosen in the print dialog, kept whole (paper, tray,
  // quality, duplex ...); a job on the printer they name starts from them, with
  // Orientation and Copies set on top. Empty: the printer's defaults.
  const std::vector<BYTE>& DevMode() const { return devMode_; }
  void SetDevMode(std::vector<BYTE> v);
  // A target for the following jobs instead of the printer (nullptr: the printer again).
  // The printer owns it.
  void SetTarget(std::unique_ptr<TPrintTarget> Target);
  TPrintTarget* Target() const { return target_.get(); }

  // ---- The job
  const AnsiString& Title() const { return title_; }
  void SetTitle(const AnsiString& v) { title_ = v; }
  void BeginDoc();
  void NewPage();
  void EndDoc();
  void Abort();
  bool Printing() const { return printing_; }
  bool Aborted() const { return aborted_; }
  int PageNumber() const { return pageNumber_; }
  // The canvas of the current page; its fonts count in the device's pixels per inch.
  TCanvas* Canvas();
  int PageWidth();
  int PageHeight();
  int PixelsPerInchX();
  int PixelsPerInchY();

 private:
  void CheckPrinting(bool Value) const;
  TPrintTarget* ActiveTarget();
  void StartPage();
  void FinishPage();

  std::vector<AnsiString> printers_;
  bool printersRead_ = false;
  int printerIndex_ = -1;
  TPrinterOrientation orientation_ = poPortrait;
  int copies_ = 1;
  std::vector<BYTE> devMode_;
  AnsiString title_;
  std::unique_ptr<TPrintTarget> target_;
  std::unique_ptr<TPrintTarget> spooler_;  // the printer's own target while a job runs
  std::unique_ptr<TCanvas> canvas_;
  bool printing_ = false, aborted_ = false;
  int pageNumber_ = 0;
};

// The process's printer, made on first use.
TPrinter* Printer();
// Replaces the process's printer (the old one is returned and no longer owned).
TPrinter* SetPrinter(TPrinter* NewPrinter);

enum TPrintDialogOption { poPrintToFile, poPageNums, poSelection, poWarning, poHelp, poDisablePrintToFile };
using TPrintDialogOptions = TSmallSet<TPrintDialogOption>;
enum TPrintRange { prAllPages, prSelection, prPageNums };

// The system's print dialog. On OK the chosen printer, copies and orientation go to
// Printer(). A runner installed with SetPrintDialogRunner answers instead of the system
// dialog (for unattended runs): it may change the dialog's fields and answers OK or not.
class TPrintDialog : public TComponent {
 public:
  explicit TPrintDialog(TComponent* AOwner) : TComponent(AOwner) {}
  AnsiString ClassName() const override { return "TPrintDialog"; }
  // False when cancelled. EPrinter when no printer is installed, and with the system's
  // reason when the dialog itself fails.
  bool Execute();
  int Copies() const { return copies_; }
  void SetCopies(int v) { copies_ = v; }
  int FromPage() const { return fromPage_; }
  void SetFromPage(int v) { fromPage_ = v; }
  int ToPage() const { return toPage_; }
  void SetToPage(int v) { toPage_ = v; }
  int MinPage() const { return minPage_; }
  void SetMinPage(int v) { minPage_ = v; }
  int MaxPage() const { return maxPage_; }
  void SetMaxPage(int v) { maxPage_ = v; }
  TPrintDialogOptions Options() const { return options_; }
  void SetOptions(TPrintDialogOptions v) { options_ = v; }
  TPrintRange PrintRange() const { return printRange_; }
  void SetPrintRange(TPrintRange v) { printRange_ = v; }
  bool PrintToFile() const { return printToFile_; }

 private:
  int copies_ = 0, fromPage_ = 0, toPage_ = 0, minPage_ = 0, maxPage_ = 0;
  TPrintDialogOptions options_;
  TPrintRange printRange_ = prAllPages;
  bool printToFile_ = false;
};

// The message of a print dialog that failed with the common dialogs' error code.
AnsiString PrintDialogFailure(unsigned long Error);

using TPrintDialogRunner = std::function<bool(TPrintDialog* Dialog)>;
// Returns the runner that was installed before.
TPrintDialogRunner SetPrintDialogRunner(TPrintDialogRunner Runner);
