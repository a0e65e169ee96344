/*
 * Runs print jobs: a printer object hands a canvas to the program and passes pages to a target,
 * which is either the system's spooler or a recorder that keeps each page as an enhanced metafile.
 * A job runs from BeginDoc over drawing and NewPage to EndDoc or Abort, and printing_ decides
 * which calls are allowed at a time. Printer, orientation, copies and driver settings must be set
 * before the job, because the spooler target takes them over when it is created. The print dialog
 * writes its choices into the shared printer, and two helpers read the texts back out of recorded
 * pages.
 */
#include "platform/vcl/Printers.h"

#include <cderr.h>
#include <commdlg.h>
#include <winspool.h>

#include <algorithm>
#include <cstring>

#include "platform/vcl/Forms.h"

namespace {

// Both string types hold 16-bit units on Windows, so the text is copied unit by unit.
std::wstring Wide(const AnsiString& s) {
  WideString w = AnsiToWide(s);
  return std::wstring(w.begin(), w.end());
}

// Takes an explicit length because strings in metafile records need no terminator.
AnsiString Ansi(const wchar_t* s, size_t n) {
  WideString w(reinterpret_cast<const char16_t*>(s), n);
  return WideToAnsi(w);
}

AnsiString Ansi(const wchar_t* s) { return s ? Ansi(s, wcslen(s)) : AnsiString(); }

// The printer of the system: one device context for the whole job, spooled.
class SpoolerTarget : public TPrintTarget {
 public:
  // Finds the driver settings before the device context is made: those chosen in the dialog if
  // they name this printer, otherwise the printer's own defaults. Orientation and copies of the
  // job are written over either.
  SpoolerTarget(const AnsiString& name, TPrinterOrientation orientation, int copies,
                const std::vector<BYTE>& chosen)
      : name_(Wide(name)) {
    if (NamesDevice(chosen)) {
      devMode_ = chosen;
      ApplyJob(reinterpret_cast<DEVMODEW*>(devMode_.data()), orientation, copies);
    }
    HANDLE printer = nullptr;
    if (devMode_.empty() && OpenPrinterW(const_cast<wchar_t*>(name_.c_str()), &printer, nullptr) && printer) {
      // The first call asks for the size alone. It includes the driver's private data, so it can
      // exceed sizeof(DEVMODEW).
      LONG size =
          DocumentPropertiesW(nullptr, printer, const_cast<wchar_t*>(name_.c_str()), nullptr, nullptr, 0);
      if (size > 0) {
        devMode_.resize(static_cast<size_t>(size));
        auto* dm = reinterpret_cast<DEVMODEW*>(devMode_.data());
        if (DocumentPropertiesW(nullptr, printer, const_cast<wchar_t*>(name_.c_str()), dm, nullptr,
                                DM_OUT_BUFFER) == IDOK) {
          ApplyJob(dm, orientation, copies);
        } else {
          // Half-filled settings are dropped; CreateDCW then gets nullptr and uses the printer's
          // defaults.
          devMode_.clear();
        }
      }
      ClosePrinter(printer);
    }
    dc_ = CreateDCW(L"WINSPOOL", name_.c_str(), nullptr, DevMode());
    if (!dc_)
      throw EPrinter("Der Drucker \"" + name +
                     "\" kann nicht ge\xF6"
                     "ffnet werden.");
  }
  ~SpoolerTarget() override {
    if (dc_) DeleteDC(dc_);
  }
  void BeginDoc(const AnsiString& title) override {
    std::wstring t = Wide(title);
    DOCINFOW di{};
    di.cbSize = sizeof(di);
    di.lpszDocName = t.c_str();
    // StartDocW returns a positive job number; 0 or less is a failure.
    if (StartDocW(dc_, &di) <= 0) throw EPrinter("Der Druckauftrag kann nicht begonnen werden.");
  }
  HDC BeginPage() override {
    if (StartPage(dc_) <= 0) throw EPrinter("Die Druckseite kann nicht begonnen werden.");
    // All pages of a job share this one context, unlike the metafile target, which makes one per
    // page.
    return dc_;
  }
  void EndPage() override {
    // The :: is needed to reach the GDI function, as the plain name finds this member.
    if (::EndPage(dc_) <= 0) throw EPrinter("Die Druckseite kann nicht abgeschlossen werden.");
  }
  void EndDoc() override {
    if (::EndDoc(dc_) <= 0) throw EPrinter("Der Druckauftrag kann nicht abgeschlossen werden.");
  }
  void Abort() override { AbortDoc(dc_); }
  // HORZRES and VERTRES give the printable area in pixels, not the full sheet.
  int PageWidth() const override { return GetDeviceCaps(dc_, HORZRES); }
  int PageHeight() const override { return GetDeviceCaps(dc_, VERTRES); }
  int PixelsPerInchX() const override { return GetDeviceCaps(dc_, LOGPIXELSX); }
  int PixelsPerInchY() const override { return GetDeviceCaps(dc_, LOGPIXELSY); }

 private:
  static void ApplyJob(DEVMODEW* dm, TPrinterOrientation orientation, int copies) {
    dm->dmOrientation = orientation == poLandscape ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
    dm->dmCopies = static_cast<short>(std::max(1, copies));
    // The driver heeds a field if its bit in dmFields is set, so the two values above would be
    // ignored without this.
    dm->dmFields |= DM_ORIENTATION | DM_COPIES;
  }
  // Settings chosen for this printer (the device name is cut to the field's size).
  bool NamesDevice(const std::vector<BYTE>& dm) const {
    // Bytes shorter than the structure cannot be read as one; empty settings fail here too.
    if (dm.size() < sizeof(DEVMODEW)) return false;
    const auto* d = reinterpret_cast<const DEVMODEW*>(dm.data());
    // The field holds 32 characters with the terminator, so at most 31 are compared. Longer names
    // that agree in those 31 count as the same printer.
    return wcsncmp(d->dmDeviceName, name_.c_str(), CCHDEVICENAME - 1) == 0;
  }
  const DEVMODEW* DevMode() const {
    return devMode_.empty() ? nullptr : reinterpret_cast<const DEVMODEW*>(devMode_.data());
  }
  std::wstring name_;
  std::vector<BYTE> devMode_;
  HDC dc_ = nullptr;
};

// Collects the texts without drawing them. The offset in a text record counts from the start of
// the record, and nChars gives the length.
int CALLBACK CollectText(HDC, HANDLETABLE*, const ENHMETARECORD* rec, int, LPARAM data) {
  auto* out = reinterpret_cast<std::vector<AnsiString>*>(data);
  if (rec->iType == EMR_EXTTEXTOUTW) {
    auto* t = reinterpret_cast<const EMREXTTEXTOUTW*>(rec);
    const auto* chars =
        reinterpret_cast<const wchar_t*>(reinterpret_cast<const BYTE*>(rec) + t->emrtext.offString);
    out->push_back(Ansi(chars, t->emrtext.nChars));
  } else if (rec->iType == EMR_EXTTEXTOUTA) {
    auto* t = reinterpret_cast<const EMREXTTEXTOUTA*>(rec);
    const char* chars = reinterpret_cast<const char*>(rec) + t->emrtext.offString;
    out->push_back(AnsiString(chars, t->emrtext.nChars));
  }
  // A return value of 0 would end the enumeration.
  return 1;
}

// Records each text with its font and colour while replaying the metafile. The data is read before
// the record is played, so the context still shows the state the text is drawn with.
int CALLBACK PlayAndCollect(HDC dc, HANDLETABLE* table, const ENHMETARECORD* rec, int handles, LPARAM data) {
  auto* runs = reinterpret_cast<std::vector<TEnhTextRun>*>(data);
  if (rec->iType == EMR_EXTTEXTOUTW || rec->iType == EMR_EXTTEXTOUTA) {
    // The font and colour the record draws with are the ones selected into the DC now.
    TEnhTextRun run;
    // The wide and the ANSI record have the same layout and differ in the characters alone, so one
    // cast serves for both.
    const auto* t = reinterpret_cast<const EMREXTTEXTOUTW*>(rec);
    if (rec->iType == EMR_EXTTEXTOUTW) {
      const auto* chars =
          reinterpret_cast<const wchar_t*>(reinterpret_cast<const BYTE*>(rec) + t->emrtext.offString);
      run.Text = Ansi(chars, t->emrtext.nChars);
    } else {
      run.Text = AnsiString(reinterpret_cast<const char*>(rec) + t->emrtext.offString, t->emrtext.nChars);
    }
    run.Place = TPoint{t->emrtext.ptlReference.x, t->emrtext.ptlReference.y};
    LOGFONTW lf{};
    // When the font cannot be read, the run keeps its default font values.
    if (HGDIOBJ font = GetCurrentObject(dc, OBJ_FONT); font && GetObjectW(font, sizeof lf, &lf)) {
      run.FontName = Ansi(lf.lfFaceName);
      run.FontHeight = lf.lfHeight;
      run.Bold = lf.lfWeight >= FW_BOLD;
      run.Italic = lf.lfItalic != 0;
    }
    run.Color = static_cast<TColor>(GetTextColor(dc));
    runs->push_back(run);
  }
  // Playing is what selects fonts and colours into the context; without it later text records
  // would be read with the wrong ones.
  PlayEnhMetaFileRecord(dc, table, rec, static_cast<UINT>(handles));
  return 1;
}

// Created by the first call of Printer() unless SetPrinter has put one here.
TPrinter* g_printer = nullptr;
// When set, it runs in place of the system's print dialog.
TPrintDialogRunner g_dialogRunner;

}  // namespace

// ---- Metafile target ---------------------------------------------------------------------------

TMetafilePrintTarget::TMetafilePrintTarget(const AnsiString& FileStem, TPrinterOrientation Orientation)
    : stem_(FileStem) {
  HDC screen = GetDC(nullptr);
  dpiX_ = GetDeviceCaps(screen, LOGPIXELSX);
  dpiY_ = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  // A4 in hundredths of a millimetre, the unit the metafile's frame takes.
  widthMm100_ = Orientation == poLandscape ? 29700 : 21000;
  heightMm100_ = Orientation == poLandscape ? 21000 : 29700;
  // An inch is 2540 of these units. At 96 dpi the short side is 21000 * 96 / 2540, rounded to 794
  // pixels, and the long side 1123.
  width_ = MulDiv(widthMm100_, dpiX_, 2540);
  height_ = MulDiv(heightMm100_, dpiY_, 2540);
}

// The target owns the handles of open, current and finished pages. For pages written to disk this
// frees the handle and leaves the file.
TMetafilePrintTarget::~TMetafilePrintTarget() {
  if (pageDC_) DeleteEnhMetaFile(CloseEnhMetaFile(pageDC_));
  for (HENHMETAFILE m : current_.Pages) DeleteEnhMetaFile(m);
  for (TPrintedDocument& d : documents_)
    for (HENHMETAFILE m : d.Pages) DeleteEnhMetaFile(m);
}

void TMetafilePrintTarget::BeginDoc(const AnsiString& Title) {
  current_ = TPrintedDocument();
  current_.Title = Title;
  inDoc_ = true;
}

HDC TMetafilePrintTarget::BeginPage() {
  RECT frame{0, 0, widthMm100_, heightMm100_};
  std::wstring file;
  // Numbers count from 1: with the stem "out", the second page of the first document goes to
  // "out-1-2.emf". Without a stem the page stays in memory.
  if (!stem_.empty())
    file = Wide(stem_ + "-" + IntToStr(static_cast<int64_t>(documents_.size()) + 1) + "-" +
                IntToStr(static_cast<int64_t>(current_.Pages.size()) + 1) + ".emf");
  HDC screen = GetDC(nullptr);
  std::wstring desc = Wide(current_.Title);
  // The description must end in two zeros; c_str() supplies the second.
  desc.push_back(L'\0');
  pageDC_ = CreateEnhMetaFileW(screen, file.empty() ? nullptr : file.c_str(), &frame, desc.c_str());
  ReleaseDC(nullptr, screen);
  if (!pageDC_) throw EPrinter("Die Seite kann nicht als Metadatei aufgezeichnet werden.");
  return pageDC_;
}

void TMetafilePrintTarget::EndPage() {
  if (!pageDC_) return;
  HENHMETAFILE m = CloseEnhMetaFile(pageDC_);
  // Cleared before the check, so that an Abort after the exception does not close the same context
  // again.
  pageDC_ = nullptr;
  if (!m) throw EPrinter("Die Metadatei der Seite kann nicht abgeschlossen werden.");
  current_.Pages.push_back(m);
}

void TMetafilePrintTarget::EndDoc() {
  if (!inDoc_) return;
  documents_.push_back(current_);
  // The finished document now holds the handles. Emptying the current one keeps a handle from
  // being deleted twice.
  current_ = TPrintedDocument();
  inDoc_ = false;
}

// Drops the open page and the pages of this document; documents finished earlier stay.
void TMetafilePrintTarget::Abort() {
  // A metafile being recorded is a device context, so it has to be closed into a handle before it
  // can be deleted.
  if (pageDC_) DeleteEnhMetaFile(CloseEnhMetaFile(pageDC_));
  pageDC_ = nullptr;
  for (HENHMETAFILE m : current_.Pages) DeleteEnhMetaFile(m);
  current_ = TPrintedDocument();
  inDoc_ = false;
}

// Returns the texts in the order they were recorded. Nothing is drawn, so no device context is
// needed.
std::vector<AnsiString> EnhMetafileTexts(HENHMETAFILE Metafile) {
  std::vector<AnsiString> out;
  EnumEnhMetaFile(nullptr, Metafile, CollectText, &out, nullptr);
  return out;
}

std::vector<TEnhTextRun> EnhMetafileTextRuns(HENHMETAFILE Metafile, TBitmap* Into) {
  std::unique_ptr<TBitmap> own;
  if (!Into) {
    ENHMETAHEADER h{};
    GetEnhMetaFileHeader(Metafile, sizeof h, &h);
    // The bounds include their last pixel, hence + 1; an empty metafile still gives a bitmap of at
    // least 1 x 1.
    own =
        std::make_unique<TBitmap>(std::max(1L, h.rclBounds.right + 1), std::max(1L, h.rclBounds.bottom + 1));
    Into = own.get();
  }
  HDC dc = Into->Canvas()->Handle();
  RECT all{0, 0, Into->Width(), Into->Height()};
  HBRUSH white = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  // Pages are recorded without a background, so the bitmap is made white like paper first.
  FillRect(dc, &all, white);
  std::vector<TEnhTextRun> runs;
  // The page is scaled to fill the whole bitmap, whatever size the caller's Into has.
  EnumEnhMetaFile(dc, Metafile, PlayAndCollect, &runs, &all);
  return runs;
}

// ---- TPrinter --------------------------------------------------------------------------------

TPrinter::TPrinter() : canvas_(std::make_unique<TCanvas>()) {}

TPrinter::~TPrinter() {
  // A job still open is cancelled instead of staying unfinished in the spooler.
  if (printing_) Abort();
}

const std::vector<AnsiString>& TPrinter::Printers() {
  if (printersRead_) return printers_;
  // Set before reading, so a failed or empty listing is kept as well and not tried again.
  printersRead_ = true;
  DWORD needed = 0, count = 0;
  const DWORD flags = PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS;
  // The first call has no buffer and just reports the bytes needed; 0 means there are no printers.
  EnumPrintersW(flags, nullptr, 4, nullptr, 0, &needed, &count);
  if (needed == 0) return printers_;
  std::vector<BYTE> buf(needed);
  if (!EnumPrintersW(flags, nullptr, 4, buf.data(), needed, &needed, &count)) return printers_;
  auto* info = reinterpret_cast<PRINTER_INFO_4W*>(buf.data());
  // The names point into buf, which ends with this call, so they are copied.
  for (DWORD i = 0; i < count; ++i) printers_.push_back(Ansi(info[i].pPrinterName));
  return printers_;
}

int TPrinter::PrinterIndex() {
  // A negative index stands for the system's default printer. It is looked up on each call and so
  // follows a change of the default. If it is not in the list the first printer serves, and -1
  // means there is none.
  if (printerIndex_ >= 0) return printerIndex_;
  wchar_t name[512];
  DWORD size = 512;
  if (!GetDefaultPrinterW(name, &size)) return Printers().empty() ? -1 : 0;
  AnsiString def = Ansi(name);
  const auto& list = Printers();
  auto it = std::find(list.begin(), list.end(), def);
  if (it != list.end()) return static_cast<int>(it - list.begin());
  return list.empty() ? -1 : 0;
}

void TPrinter::SetPrinterIndex(int v) {
  CheckPrinting(false);
  // -1 is allowed and goes back to the default printer.
  if (v < -1 || v >= static_cast<int>(Printers().size()))
    throw EPrinter(Format("Druckerindex %d ist ung\xFCltig.", {v}));
  printerIndex_ = v;
}

void TPrinter::SetPrinterName(const AnsiString& Name) {
  const auto& list = Printers();
  auto it = std::find(list.begin(), list.end(), Name);
  if (it == list.end()) throw EPrinter("Der Drucker \"" + Name + "\" ist nicht installiert.");
  SetPrinterIndex(static_cast<int>(it - list.begin()));
}

AnsiString TPrinter::PrinterName() {
  int i = PrinterIndex();
  return i >= 0 ? Printers()[static_cast<size_t>(i)] : AnsiString();
}

void TPrinter::SetOrientation(TPrinterOrientation v) {
  // Settings are locked during a job because the target's device context was made from them.
  CheckPrinting(false);
  orientation_ = v;
}

void TPrinter::SetCopies(int v) {
  CheckPrinting(false);
  copies_ = std::max(1, v);
}

void TPrinter::SetDevMode(std::vector<BYTE> v) {
  CheckPrinting(false);
  devMode_ = std::move(v);
}

void TPrinter::SetTarget(std::unique_ptr<TPrintTarget> Target) {
  CheckPrinting(false);
  // Takes ownership. nullptr returns to the spooler.
  target_ = std::move(Target);
}

// Value is the state the caller needs: true for calls inside a job, false for those outside.
void TPrinter::CheckPrinting(bool Value) const {
  if (printing_ == Value) return;
  throw EPrinter(Value ? "Es wird gerade nicht gedruckt." : "Es wird gerade gedruckt.");
}

TPrintTarget* TPrinter::ActiveTarget() {
  if (target_) return target_.get();
  // Made on first need, so page size and resolution can be asked for before a job begins. From
  // then on it keeps the settings it was made with.
  if (!spooler_) {
    AnsiString name = PrinterName();
    if (name.empty()) throw EPrinter("Es ist kein Drucker installiert.");
    spooler_ = std::make_unique<SpoolerTarget>(name, orientation_, copies_, devMode_);
  }
  return spooler_.get();
}

void TPrinter::StartPage() {
  HDC dc = ActiveTarget()->BeginPage();
  canvas_->SetHandle(dc);
  // Font sizes are converted with the device's resolution: at 600 dpi a 12 point font is 100
  // pixels high, at 96 dpi 16.
  canvas_->Font()->SetPixelsPerInch(ActiveTarget()->PixelsPerInchY());
  // Counted after the page has begun, so the first page is number 1.
  ++pageNumber_;
}

void TPrinter::FinishPage() {
  // The canvas must let go first, because a recorded page's context is closed by EndPage.
  canvas_->SetHandle(nullptr);
  ActiveTarget()->EndPage();
}

void TPrinter::BeginDoc() {
  CheckPrinting(false);
  // A spooler target made earlier, perhaps just to ask for the page size, may hold old settings; a
  // new one takes the present ones.
  spooler_.reset();
  TPrintTarget* t = ActiveTarget();
  t->BeginDoc(title_);
  // Set after the target has accepted the job: if that throws, the printer still counts as idle.
  printing_ = true;
  aborted_ = false;
  pageNumber_ = 0;
  // A canvas with fonts measured for this device.
  canvas_ = std::make_unique<TCanvas>();
  try {
    StartPage();
  } catch (...) {
    // The job has already begun when its first page fails, so it is cancelled and the printer made
    // idle again.
    t->Abort();
    printing_ = false;
    spooler_.reset();
    throw;
  }
}

void TPrinter::NewPage() {
  CheckPrinting(true);
  FinishPage();
  StartPage();
}

void TPrinter::EndDoc() {
  CheckPrinting(true);
  TPrintTarget* t = ActiveTarget();
  // Cleared before the steps that can fail, so the printer is idle again whether or not the job
  // can be finished.
  printing_ = false;
  try {
    canvas_->SetHandle(nullptr);
    t->EndPage();
    t->EndDoc();
  } catch (...) {
    // A job that cannot be finished is not left open in the spooler.
    t->Abort();
    aborted_ = true;
    spooler_.reset();
    throw;
  }
  // Releases the device context; the next job makes its own.
  spooler_.reset();
}

void TPrinter::Abort() {
  CheckPrinting(true);
  canvas_->SetHandle(nullptr);
  ActiveTarget()->Abort();
  printing_ = false;
  aborted_ = true;
  spooler_.reset();
}

// BeginDoc replaces the canvas, so a pointer fetched before it must not be used during the job.
TCanvas* TPrinter::Canvas() { return canvas_.get(); }

// Outside a job these four may open the printer's device context and throw EPrinter if no printer
// is installed.
int TPrinter::PageWidth() { return ActiveTarget()->PageWidth(); }
int TPrinter::PageHeight() { return ActiveTarget()->PageHeight(); }
int TPrinter::PixelsPerInchX() { return ActiveTarget()->PixelsPerInchX(); }
int TPrinter::PixelsPerInchY() { return ActiveTarget()->PixelsPerInchY(); }

TPrinter* Printer() {
  if (!g_printer) g_printer = new TPrinter();
  return g_printer;
}

// The old printer is handed back and not deleted. After nullptr the next Printer() call creates a
// new one.
TPrinter* SetPrinter(TPrinter* NewPrinter) {
  TPrinter* old = g_printer;
  g_printer = NewPrinter;
  return old;
}

// ---- TPrintDialog -----------------------------------------------------------------------------

AnsiString PrintDialogFailure(unsigned long Error) {
  AnsiString reason;
  switch (Error) {
    case PDERR_NODEFAULTPRN:
    case PDERR_NODEVICES:
      reason = "Es ist kein Drucker installiert.";
      break;
    case PDERR_PRINTERNOTFOUND:
      reason = "Der gew\xE4hlte Drucker ist nicht installiert.";
      break;
    case PDERR_LOADDRVFAILURE:
      reason = "Der Druckertreiber kann nicht geladen werden.";
      break;
    case PDERR_CREATEICFAILURE:
    case PDERR_INITFAILURE:
    case PDERR_GETDEVMODEFAIL:
      reason = "Der Drucker kann nicht angesprochen werden.";
      break;
    case PDERR_DNDMMISMATCH:
      reason = "Die Druckereinstellungen passen nicht zum Drucker.";
      break;
    case CDERR_MEMALLOCFAILURE:
    case CDERR_MEMLOCKFAILURE:
      reason = "Zu wenig Speicher.";
      break;
    default:
      reason = "Unbekannter Fehler.";
      break;
  }
  // The code is shown as four hex digits, so PDERR_NODEFAULTPRN appears as $1008.
  return "Der Druckdialog kann nicht angezeigt werden: " + reason + " (Fehlercode $" +
         IntToHex(static_cast<int>(Error), 4) + ")";
}

// Returns the previous runner so that the caller can put it back; an empty one brings the system
// dialog back.
TPrintDialogRunner SetPrintDialogRunner(TPrintDialogRunner Runner) {
  TPrintDialogRunner old = std::move(g_dialogRunner);
  g_dialogRunner = std::move(Runner);
  return old;
}

// Shows the dialog and carries the choices over to the shared printer and this object's fields.
// When it is cancelled it returns false and leaves all settings as they were.
bool TPrintDialog::Execute() {
  if (g_dialogRunner) return g_dialogRunner(this);
  TPrinter* printer = Printer();
  if (printer->Printers().empty()) throw EPrinter("Es ist kein Drucker installiert.");
  PRINTDLGW pd{};
  pd.lStructSize = sizeof(pd);
  if (Application && Screen && Screen->ActiveForm() && Screen->ActiveForm()->HandleAllocated())
    pd.hwndOwner = Screen->ActiveForm()->Handle();
  // Copies are exchanged through the driver settings, which is why they are read from dmCopies
  // below and not from nCopies.
  pd.Flags = PD_RETURNDC | PD_USEDEVMODECOPIESANDCOLLATE;
  if (!options_.Contains(poPageNums)) pd.Flags |= PD_NOPAGENUMS;
  if (!options_.Contains(poSelection)) pd.Flags |= PD_NOSELECTION;
  if (options_.Contains(poHelp)) pd.Flags |= PD_SHOWHELP;
  if (options_.Contains(poDisablePrintToFile)) pd.Flags |= PD_DISABLEPRINTTOFILE;
  if (!options_.Contains(poPrintToFile)) pd.Flags |= PD_HIDEPRINTTOFILE;
  if (printRange_ == prPageNums) pd.Flags |= PD_PAGENUMS;
  if (printRange_ == prSelection) pd.Flags |= PD_SELECTION;
  pd.nCopies = static_cast<WORD>(std::max(1, copies_));
  pd.nFromPage = static_cast<WORD>(fromPage_);
  pd.nToPage = static_cast<WORD>(toPage_);
  pd.nMinPage = static_cast<WORD>(minPage_);
  pd.nMaxPage = static_cast<WORD>(maxPage_);
  // The dialog opens with what was chosen last for the printer those settings name.
  const std::vector<BYTE>& kept = printer->DevMode();
  if (!kept.empty()) {
    // The dialog expects a movable global block and may exchange it for another, so pd.hDevMode is
    // read afresh afterwards.
    pd.hDevMode = GlobalAlloc(GMEM_MOVEABLE, kept.size());
    if (pd.hDevMode) {
      std::memcpy(GlobalLock(pd.hDevMode), kept.data(), kept.size());
      GlobalUnlock(pd.hDevMode);
    }
  }
  if (!PrintDlgW(&pd)) {
    const DWORD error = CommDlgExtendedError();
    if (pd.hDevMode) GlobalFree(pd.hDevMode);
    if (pd.hDevNames) GlobalFree(pd.hDevNames);
    // The dialog returns false for a cancel and for an error alike; an extended error of 0 means
    // cancelled.
    if (error == 0) return false;  // cancelled
    throw EPrinter(PrintDialogFailure(error));
  }
  // PD_RETURNDC makes the dialog create a context. The job opens its own, so this one is released.
  if (pd.hDC) DeleteDC(pd.hDC);
  if (pd.hDevNames) {
    auto* names = static_cast<DEVNAMES*>(GlobalLock(pd.hDevNames));
    // The offset counts characters, not bytes, hence the cast before adding it.
    const wchar_t* device = reinterpret_cast<const wchar_t*>(names) + names->wDeviceOffset;
    AnsiString name = Ansi(device);
    GlobalUnlock(pd.hDevNames);
    GlobalFree(pd.hDevNames);
    try {
      printer->SetPrinterName(name);
    } catch (const EPrinter&) {
      // A printer added while the dialog was open: read the list again.
    }
  }
  if (pd.hDevMode) {
    auto* dm = static_cast<DEVMODEW*>(GlobalLock(pd.hDevMode));
    copies_ = dm->dmCopies > 0 ? dm->dmCopies : 1;
    printer->SetOrientation(dm->dmOrientation == DMORIENT_LANDSCAPE ? poLandscape : poPortrait);
    const auto* bytes = reinterpret_cast<const BYTE*>(dm);
    // The driver's private data lies directly behind the public part and has to be copied with it.
    printer->SetDevMode(std::vector<BYTE>(bytes, bytes + dm->dmSize + dm->dmDriverExtra));
    GlobalUnlock(pd.hDevMode);
    GlobalFree(pd.hDevMode);
  }
  // The copies are set on the printer as well, because the spooler target writes that value over
  // dmCopies.
  printer->SetCopies(copies_);
  fromPage_ = pd.nFromPage;
  toPage_ = pd.nToPage;
  printRange_ = (pd.Flags & PD_PAGENUMS) ? prPageNums : (pd.Flags & PD_SELECTION) ? prSelection : prAllPages;
  printToFile_ = (pd.Flags & PD_PRINTTOFILE) != 0;
  return true;
}
