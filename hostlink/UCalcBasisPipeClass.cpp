/*
 * Takes an order from a shared memory area named by the host, shows its rows in a grid and writes
 * the result back to the same area. ProcessHostData opens the area, loads its table into MapKM,
 * reads the parameters and fills the grid from the "DATA" record. WriteResult goes the other way:
 * it updates the records in MapKM, then WriteMap copies the table into the view. The view must
 * stay open between the two, and BasisParameter.CanCompress governs the row format in both
 * directions.
 */
#include "hostlink/UCalcBasisPipeClass.h"

#include <cstring>

#include "core/UBusyCursors.h"
#include "core/UFormHooks.h"
#include "core/UMonitors.h"
#include "look/HtmlMiniMarkup.h"
#include "look/TFlatHintUnit.h"
#include "look/zq.h"
#include "platform/win/FaultPlan.h"

// The headlines carry markup and are joined to messages that are escaped first. The hex escape
// ends before the "g", which is no hex digit.
const char* const TCalcBasisPipeClass::LoadFailureHeadline = "<B>M\xF6glicher Fehler:</B><BR>";
const char* const TCalcBasisPipeClass::RowsUnreadableMessage =
    "Die Positionen des Auftrags sind nicht lesbar.";
const char* const TCalcBasisPipeClass::RowsUnwritableMessage =
    "Die Positionen konnten nicht geschrieben werden.";
const char* const TCalcBasisPipeClass::WriteFailureHeadline =
    "<B>Kalkulation kann nicht gespeichert werden:</B><BR>";

// ---- TCalcBasisPipeClass -----------------------------------------------------------------

TCalcBasisPipeClass::TCalcBasisPipeClass(TComponent* AOwner) : TCustomCalc(AOwner) {
  SetCaption("CalcBasisPipeClass");
  kbmCSVStreamFormat1 = new TkbmCSVStreamFormat(this);
  MapKM = new TkbmMemTable(this);
  // The fields have to exist before the table is opened, and the default format is what the later
  // loading and saving by stream rely on.
  AddOrderMapFields(MapKM);
  MapKM->SetDefaultFormat(kbmCSVStreamFormat1);
  MapKM->Open();
  FlatHint1 = new TFlatHint(this);
  FlatHint1->SetColorBorder(static_cast<TColor>(16744576));
  FlatHint1->SetColorArrowBackground(static_cast<TColor>(16744576));
  FlatHint1->SetColorArrow(clWhite);
  FlatHint1->SetMaxHintWidth(600);
  FlatHint1->Font()->SetName("Tahoma");
  FlatHint1->Font()->SetHeight(-11);
}

TCalcBasisPipeClass::~TCalcBasisPipeClass() {
  BeforeDestruction();
  view_.reset();
}

void TCalcBasisPipeClass::FormCreate(TObject* Sender) {
  TCustomCalc::FormCreate(Sender);
  // 0 means that no monitor is preferred; ProcessHostData moves the form only for another value.
  BasisParameter.Screen = 0;
  DataGridView = new TDataGridView(this);
  DataGridView->SetParent(this);
  CallFormHook(this, 0);
}

void TCalcBasisPipeClass::FormShow(TObject* Sender) { TCustomCalc::FormShow(Sender); }

void TCalcBasisPipeClass::FormCloseQuery(TObject* Sender, bool& CanClose) {
  // The host tells a result from a cancel by "ACTION" in the map; every close that is not
  // the take-over's says 6067 as well.
  if (ModalResult() != mrOk) {
    Cancelled = true;
    SendDone6067();
  }
  TCustomCalc::FormCloseQuery(Sender, CanClose);
}

void TCalcBasisPipeClass::FormDestroy(TObject* Sender) {
  TCustomCalc::FormDestroy(Sender);
  CloseMap();
}

// Null until FormCreate has made the grid view; loading and storing then leave the grid step out.
IPositionGrid* TCalcBasisPipeClass::OrderGrid() const {
  return DataGridView ? DataGridView->DataGridOrder : nullptr;
}

void TCalcBasisPipeClass::ShowFailure(const AnsiString& Text) {
  ShowMessageBox(Text, AnsiString(), AnsiString());
}

void TCalcBasisPipeClass::ShowBusy(bool Busy) {
  if (Busy)
    ShowBusyCursor();
  else
    HideBusyCursor();
}

void TCalcBasisPipeClass::ProcessHostData(Integer Mode) {
  TCustomCalc::ProcessHostData(Mode);
  // The flag turns true only after the grid has been loaded, so any failure on the way leaves it
  // false.
  HostDataRead = false;
  try {
    OpenMap(HostDataList->Count() > 0 ? Trim(HostDataList->Strings(0)) : AnsiString());
  } catch (const std::exception& e) {
    // A mapping that cannot be opened goes to the general error display; one that opened
    // but whose table cannot be read is a failure of the host data like those below.
    if (!view_) throw;
    HostDataFailed(e.what());
    return;
  }
  struct BusyCursor {
    // The destructor puts the cursor back on each way out, including an exception.
    TCalcBasisPipeClass* form;
    ~BusyCursor() { form->ShowBusy(false); }
  } busy{this};
  ShowBusy(true);
  try {
    // The parameters come before the rows, because ReadBlob needs CanCompress to know how to read
    // them.
    ReadBasisParameters(BasisParameter, MapKM);
    // The host's name for the calculation file goes back with the result unless a
    // descendant names another.
    ReadLastValueB(MapKM, "CalcFileName", CalcFileName);
    if (BasisParameter.Screen != 0) {
      SetPreferredMonitor(BasisParameter.Screen);
      PlaceFormOnMonitor(this, true);
    }
    LoadGridFromMap();
    HostDataRead = true;
  } catch (const std::exception& e) {
    HostDataFailed(e.what());
  }
}

void TCalcBasisPipeClass::HostDataFailed(const AnsiString& Message) {
  // The message is escaped so that a "<" or "&" in it is shown as text and not taken as markup.
  ShowFailure(LoadFailureHeadline + EscapeHtmlText(Message));
  PostClose();
}

// Posted, not sent: the form closes after the current message has been handled, not in the middle
// of ProcessHostData.
void TCalcBasisPipeClass::PostClose() { PostMessageW(Handle(), WM_CLOSE, 0, 0); }

void TCalcBasisPipeClass::OpenMap(const AnsiString& Name) {
  // Only a plain name in this session's namespace: a host that names another namespace
  // ("Global\", "Session\...") or any path breaks the protocol.
  if (Name.empty() || Name.find('\\') != AnsiString::npos)
    throw EMapNameError("Protokollfehler: \"" + Name + "\" ist kein einfacher Name eines Auftragsbereichs.");
  // The old view goes first, so if the new mapping fails view_ is null, which is how
  // ProcessHostData tells the two kinds of failure apart.
  CloseMap();
  BasisParameter.MapName = Name;
  view_ = std::make_unique<TMemoryMappedFileStream>(Name, OrderMapSize, 2);
  // The table is parsed from a private copy, so its bytes cannot change under the parser while the
  // host has access to the area.
  TMemoryStream copy;
  copy.SetSize(OrderMapSize);
  view_->SetPosition(0);
  view_->ReadBuffer(copy.Memory(), OrderMapSize);
  copy.SetPosition(0);
  // Each host data message brings the whole document: rows of an earlier one must not
  // stay behind to be read again or written into the new area.
  MapKM->EmptyTable();
  MapKM->LoadFromStream(copy);
}

void TCalcBasisPipeClass::CloseMap() { view_.reset(); }

// Reads from the current record, so the caller must have located "DATA" first.
std::unique_ptr<TStream> TCalcBasisPipeClass::ReadBlob() {
  std::unique_ptr<TStream> blob = MapKM->CreateBlobStream(MapKM->FieldByName("ValueA"), bmRead);
  if (!BasisParameter.CanCompress) return blob;
  return ReadRowsBlob(blob.get(), true);
}

void TCalcBasisPipeClass::LoadGridFromMap() {
  // An order without a "DATA" record is no error: the grid stays as it is and loading counts as
  // done.
  if (!MapKM->Locate("Ident", "DATA")) return;
  std::unique_ptr<TStream> rows = ReadBlob();
  IPositionGrid* grid = OrderGrid();
  if (!grid) return;
  grid->BeginUpdate();
  bool loaded = false;
  try {
    loaded = grid->LoadFromStream(rows.get(), AnsiString(), AnsiString());
  } catch (...) {
    // The update is ended on the failing path too, or the grid would stay locked.
    grid->EndUpdate(false);
    throw;
  }
  grid->EndUpdate(false);
  // A document whose rows were not all read is never written back.
  if (!loaded) throw Exception(RowsUnreadableMessage);
}

// Leaves the record open for editing; the caller fills it and must end with Post or Cancel.
// Reusing an existing record keeps a second write from adding the same Ident twice.
void TCalcBasisPipeClass::EditOrAppend(const AnsiString& Ident) {
  if (MapKM->Locate("Ident", Ident))
    MapKM->Edit();
  else
    MapKM->Append();
  MapKM->FieldByName("Ident")->SetAsString(Ident);
}

void TCalcBasisPipeClass::PutBlob(const AnsiString& Name, TMemoryStream* Stream) {
  TMemoryStream bytes;
  // The bytes are prepared before the record is opened, so a failure here leaves the table
  // unchanged.
  WriteRowsBlob(Stream, &bytes, BasisParameter.CanCompress);
  EditOrAppend(Name);
  try {
    std::unique_ptr<TStream> blob = MapKM->CreateBlobStream(MapKM->FieldByName("ValueA"), bmWrite);
    bytes.SetPosition(0);
    blob->CopyFrom(&bytes, 0);
    // The blob stream is closed before Post so that the field holds all its bytes when the record
    // is stored.
    blob.reset();
    MapKM->Post();
  } catch (...) {
    MapKM->Cancel();
    throw;
  }
}

void TCalcBasisPipeClass::StoreGridToMap() {
  IPositionGrid* grid = OrderGrid();
  if (!grid) return;
  TMemoryStream rows;
  if (!grid->SaveToStream(&rows, 0, 0)) throw Exception(RowsUnwritableMessage);
  rows.SetPosition(0);
  PutBlob("DATA", &rows);
}

bool TCalcBasisPipeClass::WriteResult() {
  GLAS_FAULT_SCOPE("map-write");
  try {
    try {
      EditOrAppend("CalcFileName");
      MapKM->FieldByName("ValueB")->SetAsString(CalcFileName);
      MapKM->Post();
      EditOrAppend("ACTION");
      MapKM->FieldByName("ValueB")->SetAsString("WRITE");
      MapKM->Post();
    } catch (...) {
      // Cancel applies only while a record is open; an error in Locate, for example, leaves none
      // to cancel.
      if (MapKM->State() == dsEdit || MapKM->State() == dsInsert) MapKM->Cancel();
      throw;
    }
    // "ACTION" is so far set only in MapKM. If storing the rows fails, WriteMap is not reached and
    // the host's area shows no result.
    StoreGridToMap();
  } catch (const std::exception& e) {
    ShowFailure(WriteFailureHeadline + EscapeHtmlText(ExceptionText(e)));
    return false;
  }
  return WriteMap();
}

bool TCalcBasisPipeClass::WriteMap() {
  GLAS_FAULT_SCOPE("map-write");
  try {
    if (!view_ || !view_->Memory()) throw EStreamError("Map defekt.");
    TMemoryStream table;
    // The table is built in memory and measured first, so a failed save or an oversized table
    // leaves the shared area untouched.
    MapKM->SaveToStream(table);
    const Int64 size = view_->Size();
    if (table.Size() > OrderMapSize || table.Size() > size)
      throw EStreamError("Auftragsdaten sind zu umfangreich");
    // Clearing removes the tail of a longer earlier table: if 900 bytes stood there and 600 are
    // written, bytes 600 to 899 are zero and not old text.
    std::memset(view_->Memory(), 0, static_cast<size_t>(size));
    std::memcpy(view_->Memory(), table.Memory(), static_cast<size_t>(table.Size()));
  } catch (const std::exception& e) {
    ShowFailure(WriteFailureHeadline + EscapeHtmlText(ExceptionText(e)));
    return false;
  }
  return true;
}
