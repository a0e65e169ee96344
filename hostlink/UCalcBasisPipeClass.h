// Base form of the calculation modules that work on one document of the host: the host
// names a shared area (the shared order map) in its host data message; the form opens it,
// loads the key/value table MapKM, reads the document context into TBasisParameter, loads
// the position rows into the hidden preview grid and at take-over writes the result back
// into the same area.
#pragma once

// First, so that the system headers rename GetObject before the string lists are declared
// (the list box's and the grid's lists must override the name their base was given).
#include <windows.h>

#include <functional>
#include <memory>

#include "core/UPositionGrid.h"
#include "hostlink/MemoryMappedFiles.h"
#include "hostlink/UCalcDataFiler.h"
#include "hostlink/UCustomCalc.h"
#include "hostlink/UDataGridView.h"

class TFlatHint;

// The host named its shared order map by something other than a plain name.
GLAS_DECLARE_EXCEPTION(EMapNameError, Exception);

class TCalcBasisPipeClass : public TCustomCalc {
 public:
  explicit TCalcBasisPipeClass(TComponent* AOwner);
  ~TCalcBasisPipeClass() override;
  AnsiString ClassName() const override { return "TCalcBasisPipeClass"; }

  void FormCreate(TObject* Sender) override;
  void FormCloseQuery(TObject* Sender, bool& CanClose) override;
  void FormShow(TObject* Sender) override;
  void FormDestroy(TObject* Sender) override;
  void ProcessHostData(Integer Mode) override;

  virtual void LoadGridFromMap();
  virtual void StoreGridToMap();
  // The take-over: "CalcFileName", "ACTION" = "WRITE" and the rows into MapKM, then the
  // area rewritten. False (after showing why) when anything failed; the area is then
  // untouched.
  virtual bool WriteResult();
  // Opens the existing mapping Name (read and write access only, not inheritable, at least
  // OrderMapSize bytes) and loads MapKM from it afresh; EMapNameError for an empty name or
  // one with a backslash (a namespace prefix or a path). Exceptions pass to the caller.
  virtual void OpenMap(const AnsiString& Name);

  void CloseMap();
  // Zeros over the whole area, then MapKM's table from its start. False (after showing
  // why) without an open area or when the table does not fit; the area is then untouched.
  bool WriteMap();
  // A stream over ValueA of MapKM's current row; with CanCompress its decompressed copy.
  // Bytes that begin as zlib or gzip data but do not decode raise EDecompressionError;
  // bytes that are not compressed are taken unchanged.
  std::unique_ptr<TStream> ReadBlob();
  // Stream's bytes (compressed when CanCompress) into ValueA of the row Name, appended
  // when missing.
  void PutBlob(const AnsiString& Name, TMemoryStream* Stream);
  // The preview's grid of the host's rows; nullptr while there is none.
  IPositionGrid* OrderGrid() const;

  TkbmMemTable* MapKM = nullptr;
  TkbmCSVStreamFormat* kbmCSVStreamFormat1 = nullptr;
  TFlatHint* FlatHint1 = nullptr;
  TDataGridView* DataGridView = nullptr;
  AnsiString CalcFileName;
  bool Cancelled = false;
  // The last host data message was read whole (map, context and rows); a descendant takes
  // nothing over after a failure, which closes the form.
  bool HostDataRead = false;
  TBasisParameter BasisParameter;

  // Headlines of the two failure displays.
  static const char* const LoadFailureHeadline;   // "<B>Möglicher Fehler:</B><BR>"
  static const char* const WriteFailureHeadline;  // "<B>Kalkulation kann nicht gespeichert werden:</B><BR>"
  // The grid could not read the document's rows, or not write them.
  static const char* const RowsUnreadableMessage;
  static const char* const RowsUnwritableMessage;

 protected:
  // Shows a failure of the host data or of the write-back (text in the system's markup, the
  // failure's own message escaped) in the system's message box.
  virtual void ShowFailure(const AnsiString& Text);
  // Closes the form once the current message is handled (a posted WM_CLOSE).
  virtual void PostClose();
  // The system's busy cursor while the host data are read.
  virtual void ShowBusy(bool Busy);
  TMemoryMappedFileStream* MapView() const { return view_.get(); }

 private:
  // Shows a failure while reading the host data and closes the form.
  void HostDataFailed(const AnsiString& Message);
  // Locates Ident in MapKM and puts it in edit state, or appends a row with that Ident.
  void EditOrAppend(const AnsiString& Ident);

  std::unique_ptr<TMemoryMappedFileStream> view_;
};
