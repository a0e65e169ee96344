/*
 * Sets up a data grid with address columns, fills it from address text, keeps its column widths in
 * a file and puts salutation lines into popup menus. The columns must be set up before text is
 * loaded, because the parts of a record find their columns by field name. For a menu, the first
 * lines become items and the rest go to a shared TManySalutations object, whose dialog writes the
 * chosen line into the control the menu was opened for. Initialize creates that object and hangs
 * the menu functions into the hooks; Finalize undoes both.
 */
#include "grids/UAdressDataGrid.h"

#include <memory>

#include "core/UAddressText.h"
#include "core/UAdressExtraSetup.h"
#include "core/UFileTools.h"
#include "core/USalutationHooks.h"
#include "grids/UmanySalutations.h"
#include "platform/rtl/FileNames.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/TypInfo.h"
#include "platform/win/ClipboardFormats.h"
#include "platform/win/FileStream.h"

using DataGrid::TColumn;
using DataGrid::TDataGrid;

// Stays 0 until Initialize has registered the clipboard format.
unsigned CF_ADRESSDATAGRIDDATA = 0;

namespace {

// Exists between Initialize and Finalize and is null outside, so users of ManySalutations test the
// result.
TManySalutations* g_manySalutations = nullptr;

// The menu shows this many lines itself; without a target for the choice, sub-items of
// "Mehr Namen.." take the lines up to the last one used.
constexpr int kMenuLines = 10;
// Exclusive limit of the line index: without a target, indexes 10 to 50 become sub-items, 41 at
// most.
constexpr int kLastLineWithoutTarget = 51;
constexpr int kSalutationTag = 10;
const char* const kSalutationPicture = "UIADRESS0";
const char* const kMoreNames = "Mehr Namen..";

// Leaves the style alone; callers set it separately.
void SetTitleFont(TFont* Font, int Size) {
  Font->SetCharset(ANSI_CHARSET);
  Font->SetColor(clBlack);
  Font->SetSize(Size);
  Font->SetName("Tahoma");
}

// A batch of a handed-in grid, ended also when the work in it raises.
class GridBatch {
 public:
  // Inactive for a grid made here: grid_ is then null and both ends of the batch do nothing.
  GridBatch(TDataGrid* Grid, bool Active) : grid_(Active ? Grid : nullptr) {
    if (grid_) grid_->BeginUpdate();
  }
  ~GridBatch() {
    if (grid_) grid_->EndUpdate(false);
  }
  GridBatch(const GridBatch&) = delete;
  GridBatch& operator=(const GridBatch&) = delete;

 private:
  TDataGrid* grid_;
};

// Items stay disabled without a component, or for one whose published ReadOnly is True.
bool TargetTakesText(TPopupMenu* Menu) {
  TComponent* target = Menu->PopupComponent();
  if (!target) return false;
  try {
    // A component without a published ReadOnly counts as writable, and so does one whose property
    // can't be read.
    if (!IsPublishedProp(target, "ReadOnly")) return true;
    const Variant value = GetPropValue(target, "ReadOnly");
    return !(value.VType() == varBoolean && value.AsBoolean());
  } catch (const Exception&) {
    return true;
  }
}

TMenuItem* NewSalutationItem(TPopupMenu* Menu, const AnsiString& Caption, bool Enabled,
                             TNotifyEvent OnClick) {
  // The menu owns the item and frees it.
  auto* item = new TMenuItem(Menu);
  // A caption is a single line, so line breaks are cut out without a space: "A,", CR LF, "B"
  // becomes "A,B".
  item->SetCaption(StringReplace(Caption, "\r\n", "", rfReplaceAll));
  item->SetTag(kSalutationTag);
  item->Bitmap()->LoadFromResourceName(GetModuleHandleW(nullptr), kSalutationPicture);
  item->SetEnabled(Enabled);
  item->OnClick = std::move(OnClick);
  return item;
}

}  // namespace

// ---- TAdressDataGrid ----------------------------------------------------------------------------

TAdressDataGrid::TAdressDataGrid(TDataGrid* Grid)
    : grid_(Grid ? Grid : TDataGrid::CreateOffscreen()), handedIn_(Grid != nullptr) {}

// A handed-in grid belongs to the caller; the offscreen one made in the constructor is deleted
// here.
TAdressDataGrid::~TAdressDataGrid() {
  if (!handedIn_) delete grid_;
}

void TAdressDataGrid::SetupAddressColumns(const AnsiString& WidthFile) {
  TAdressExtraSetup* setup = AdressExtraSetup();
  GridBatch batch(grid_, handedIn_);
  grid_->Columns()->Clear();
  // Count is read after this call, so that defaults it adds get columns too.
  setup->AddDefaults();
  const int count = setup->Count();
  const int size = ScaleTo96Dpi(8);
  for (int i = 0; i < count; ++i) {
    TColProp prop;
    setup->Get(i, prop);
    TColumn* column = grid_->Columns()->Add();
    column->SetLimitToList(true);
    SetTitleFont(column->Font(), size);
    column->Font()->SetStyle(prop.Style);
    column->Title()->SetCaption(prop.Caption);
    SetTitleFont(column->Title()->Font(), size);
    if (i > 0) {
      column->Title()->Font()->SetStyle(prop.Style);
      // Even share of the grid width: 800 pixels and 8 columns give 100 each. A count of 0 never
      // gets here, so the division is sound.
      column->SetWidth(grid_->Width() / count);
      // The index as field name is the link to the data: LoadAddressText looks up part 1 of a
      // record under "1".
      column->SetFieldName(IntToStr(i));
    } else {
      // Column 0 holds no address part: it is narrow, and the caption set above is emptied again.
      column->Title()->SetCaption(AnsiString());
      column->Title()->Font()->SetStyle(TFontStyles{});
      column->SetWidth(15);
      column->SetFieldName("0");
    }
    column->SetCheckField(false);
    column->SetNumericDigits(2);
    column->SetNumericKind(DataGrid::deInteger);
    column->SetNumericPrecision(2);
    column->SetButtonExists(false);
    column->SetIntern(false);
    column->SetStreaming(false);
  }
  columnCount_ = grid_->Columns()->Count();
  // The widths and options below matter just for a grid that is shown.
  if (!handedIn_) return;

  // Three sources of width follow, each over the one before: the setup, then the file, then the
  // fit to the client width. Column 0 keeps its 15.
  for (int i = 1; i < count && i < columnCount_; ++i) {
    TColProp prop;
    setup->Get(i, prop);
    grid_->Columns()->Items(i)->SetWidth(prop.Width);
  }
  // A missing or unreadable file raises nothing here, and the setup's widths remain.
  SaveOrLoadAddressWidths(grid_, WidthFile, false);
  // With -1 and true, all scalable columns take part in the fit.
  if (columnCount_ > 1) grid_->FitColumnsToClientWidth(-1, true);
  grid_->SetLayoutLocked(true);
  grid_->EndUpdate(false);
  _sgrids::TGridOptions options = grid_->Options();
  options.Exclude(_sgrids::goRowMoving);
  options.Include(_sgrids::goColSizing);
  grid_->SetOptions(options);
}

void TAdressDataGrid::LoadAddressText(const AnsiString& Text) {
  GridBatch batch(grid_, handedIn_);
  grid_->Clear();
  const std::vector<TAddressRecord> records = ReadAddressText(Text);
  for (size_t k = 1; k <= records.size(); ++k) {
    const int row = static_cast<int>(k);
    // Row 0 is the title, so record k goes to row k: the third record needs 4 rows. Rows are added
    // one at a time and not taken away here.
    if (row >= grid_->RowCount()) grid_->SetRowCount(row + 1);
    const TAddressRecord& record = records[k - 1];
    for (size_t j = 1; j <= record.size(); ++j) {
      // Looking the column up by name keeps a part in its column even after the columns have been
      // reordered. A part without a column is left out.
      const int col = grid_->ColumnIndexByFieldName(IntToStr(static_cast<int>(j)));
      if (col >= 0) grid_->SetCells(col, row, record[j - 1]);
    }
  }
}

AnsiString TAdressDataGrid::Cells(int ACol, int ARow) const { return grid_->Cells(ACol, ARow); }
int TAdressDataGrid::RowCount() const { return grid_->RowCount(); }
int TAdressDataGrid::ColCount() const { return grid_->ColCount(); }

// ---- Widths ------------------------------------------------------------------------------------

void SaveOrLoadAddressWidths(TDataGrid* Grid, const AnsiString& FileName, bool Save) {
  if (!Grid || FileName.empty()) return;
  try {
    // The folder is created for loading as well as for saving.
    ForceDirectoriesEx(ExtractFilePath(FileName));
    if (Save) {
      // Written whole in memory first: a failing write never leaves half a file.
      TMemoryStream widths;
      Grid->Columns()->SaveWidths(&widths);
      SaveFileReplacing(FileName, false, [&widths](TStream& out) {
        // SaveWidths leaves the position at the end of the data; without the rewind the copy would
        // start there.
        widths.SetPosition(0);
        out.CopyFrom(&widths, widths.Size());
      });
    } else if (FileExists(FileName)) {
      // Shared without denial, so another open handle to the file doesn't block the reading.
      TFileStream file(FileName, fmOpenRead | fmShareDenyNone);
      Grid->Columns()->LoadWidths(&file, true);
    }
  } catch (const std::exception&) {
    // The widths are a convenience: the grid keeps what it has.
  }
}

// ---- Lines and menus ----------------------------------------------------------------------------

bool BuildSalutationLines(const AnsiString& AddressText, TStrings* Lines, TStrings* Templates) {
  // Lines is optional and is emptied even when missing templates end the call, so a caller doesn't
  // see old lines.
  if (Lines) Lines->Clear();
  if (!Templates) return false;
  // The overload with the setup does the work; this one supplies the shared setup.
  return BuildSalutationLines(AddressText, Lines, Templates, SalutationSetupOf(*AdressExtraSetup()));
}

void AddSalutationMenuItems(TPopupMenu* PopupMenu, const AnsiString& AddressText, TStrings* Templates,
                            const AnsiString& DefaultText, TNotifyEvent OnClick) {
  if (!PopupMenu || !Templates) return;
  TStringList lines;
  BuildSalutationLines(AddressText, &lines, Templates);
  TManySalutations* many = ManySalutations();
  // Must come before Target is asked: Prepare empties the old lines and takes the target from this
  // menu's popup component.
  if (many) many->Prepare(PopupMenu);
  const bool hasTarget = many && many->Target();
  const bool enabled = TargetTakesText(PopupMenu);
  TMenuItem* root = PopupMenu->Items();
  TMenuItem* more = nullptr;
  for (int i = 0; i < lines.Count(); ++i) {
    if (i < kMenuLines) {
      root->Add(NewSalutationItem(PopupMenu, lines.Strings(i), enabled, OnClick));
      continue;
    }
    // Example with 60 lines and no target: 10 are items, 41 are sub-items and 9 are dropped. With
    // a target all 50 remaining lines go to the dialog.
    if (!hasTarget && i >= kLastLineWithoutTarget) break;
    // Made when the eleventh line turns up, so a short menu has no such item.
    if (!more) {
      // The shared object is looked up at the click, not captured, so a click after Finalize does
      // nothing.
      more = NewSalutationItem(PopupMenu, kMoreNames, enabled, [](TObject*) {
        if (TManySalutations* m = ManySalutations()) m->ShowChoice();
      });
      root->Add(more);
    }
    if (hasTarget)
      many->Add(lines.Strings(i));
    else
      more->Add(NewSalutationItem(PopupMenu, lines.Strings(i), enabled, OnClick));
  }
  if (!DefaultText.empty()) {
    // Inserted at the top after all others, so the default text comes on top of the ten lines.
    TMenuItem* item = NewSalutationItem(PopupMenu, DefaultText, enabled, OnClick);
    item->SetDefault(true);
    root->Insert(0, item);
  }
}

// ---- TManySalutations ---------------------------------------------------------------------------

TManySalutations::TManySalutations() : TComponent(nullptr), lines_(std::make_unique<TStringList>()) {}

// Signs off from the target, which would otherwise keep a pointer to this destroyed object for its
// notifications.
TManySalutations::~TManySalutations() { SetTarget(nullptr); }

// Keeps target_ and the free notification in step: the old control is signed off before the new
// one is signed on.
void TManySalutations::SetTarget(TWinControl* Target) {
  if (Target == target_) return;
  if (target_) target_->RemoveFreeNotification(this);
  target_ = Target;
  if (target_) target_->FreeNotification(this);
}

void TManySalutations::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  // The target is being destroyed. Clearing the pointer here is what lets ShowChoice test it after
  // its dialog closes.
  if (Operation == opRemove && AComponent == target_) target_ = nullptr;
}

void TManySalutations::Prepare(TPopupMenu* PopupMenu) {
  lines_->Clear();
  // A popup component that is not a windowed control gives no target, and the menu then uses
  // sub-items.
  SetTarget(PopupMenu ? dynamic_cast<TWinControl*>(PopupMenu->PopupComponent()) : nullptr);
  // The mouse position at the opening of the menu, later the dialog's top left corner.
  position_ = MouseCursorPos();
}

void TManySalutations::Add(const AnsiString& Line) { lines_->Add(Line); }

void TManySalutations::ShowChoice() {
  TManySalutationsFrm* dialog = NewForm<TManySalutationsFrm>(nullptr);
  try {
    dialog->SetLeft(position_.x);
    dialog->SetTop(position_.y);
    dialog->LB->Items()->Assign(lines_.get());
    if (dialog->ShowModal() == mrOk) {
      // -1 when no line is selected; nothing is then written.
      const int index = dialog->LB->ItemIndex();
      // The control's window of now: it may have been made anew since the menu opened.
      if (index >= 0 && target_ && target_->HandleAllocated()) {
        // The wide text is a named variable because its buffer must last until SendMessageW
        // returns.
        const WideString text = AnsiToWide(dialog->LB->Items()->Strings(index));
        // Replaces the selection, or inserts at the caret when nothing is selected; TRUE lets the
        // user undo it.
        SendMessageW(target_->Handle(), EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text.c_str()));
      }
    }
  } catch (...) {
    // Release frees the form once its pending messages are handled, which a direct delete would
    // not wait for.
    dialog->Release();
    throw;
  }
  dialog->Release();
}

TManySalutations* ManySalutations() { return g_manySalutations; }

// ---- Start-up ------------------------------------------------------------------------------------

namespace UAdressDataGrid {

void Initialize() {
  SalutationMenuHook = AddSalutationMenuItems;
  // A lambda is needed to pick the three-argument overload.
  SalutationLinesHook = [](const AnsiString& AddressText, TStrings* Lines, TStrings* Templates) {
    return BuildSalutationLines(AddressText, Lines, Templates);
  };
  // A repeated call keeps the existing object with its lines and target.
  if (!g_manySalutations) g_manySalutations = new TManySalutations();
  CF_ADRESSDATAGRIDDATA = RegisterClipboardFormatName("CF_ADRESSDATAGRIDDATA");
}

void Finalize() {
  // The hooks are cleared before the object goes, so no menu is built through them from here on.
  SalutationMenuHook = nullptr;
  SalutationLinesHook = nullptr;
  delete g_manySalutations;
  // Null makes ManySalutations report the absence and lets a later Initialize create a new object.
  g_manySalutations = nullptr;
}

}  // namespace UAdressDataGrid
