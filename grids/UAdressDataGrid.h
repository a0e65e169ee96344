// The address grid: address texts in the rows of an order-position grid whose columns come
// from the address extra setup, and salutation lines for the pop-up menus of text editors
// ("Sehr geehrter Herr Müller,"), the ten first as menu items, more through "Mehr Namen..".
#pragma once

// The system headers first: the string lists keep one name for GetObject in every unit.
#include <windows.h>

#include "grids/DataGrid.h"
#include "platform/vcl/Menus.h"

class TAdressDataGrid : public TObject {
 public:
  // Works on Grid; without one on an off-screen grid of its own, freed with it.
  explicit TAdressDataGrid(DataGrid::TDataGrid* Grid);
  ~TAdressDataGrid() override;
  AnsiString ClassName() const override { return "TAdressDataGrid"; }
  TAdressDataGrid(const TAdressDataGrid&) = delete;
  TAdressDataGrid& operator=(const TAdressDataGrid&) = delete;

  // The columns of the address extra setup (its defaults when it has none): column 0 the
  // row state ("0", 15 wide), column i shows field i of a record (FieldName "i"). A grid
  // handed in also takes the setup's widths, then those of WidthFile, is fitted to its
  // client width and locked, and allows sizing but not moving.
  void SetupAddressColumns(const AnsiString& WidthFile);
  // Clears the grid and puts record k of Text into row k, field j into the column "j".
  // Text is comma-separated, or the "@|@" form when it holds "@|@".
  void LoadAddressText(const AnsiString& Text);

  DataGrid::TDataGrid* Grid() const { return grid_; }
  bool GridHandedIn() const { return handedIn_; }
  AnsiString Cells(int ACol, int ARow) const;
  int RowCount() const;
  int ColCount() const;
  // The number of columns the last SetupAddressColumns made.
  int ColumnCount() const { return columnCount_; }

 private:
  DataGrid::TDataGrid* grid_;
  bool handedIn_;
  int columnCount_ = 0;
};

// With a file name: its folder is made; Save writes the grid's widths through a new file
// that replaces the old one (a failed save keeps it), otherwise an existing file (opened so
// others may read and write it meanwhile) gives the visible columns their widths. Errors are
// swallowed.
void SaveOrLoadAddressWidths(DataGrid::TDataGrid* Grid, const AnsiString& FileName, bool Save);

// The salutation lines of an address text on the address extra setup: Lines (when given) is
// cleared and gets every new line, the answer then False; without Lines True once a line
// exists. Without Templates False.
bool BuildSalutationLines(const AnsiString& AddressText, TStrings* Lines, TStrings* Templates);

// The menu items of the lines of AddressText (only with Templates): ten items with the
// picture "UIADRESS0" and OnClick, then "Mehr Namen.." opening the choice of the rest (or
// holding them as sub-items, at most 51 lines in all, when the menu's component has no
// window); DefaultText first as the default item. Enabled only for a component that is not
// read-only.
void AddSalutationMenuItems(TPopupMenu* PopupMenu, const AnsiString& AddressText, TStrings* Templates,
                            const AnsiString& DefaultText, TNotifyEvent OnClick);

// The lines beyond the menu's ten, their target control and where the choice opens.
class TManySalutations : public TComponent {
 public:
  TManySalutations();
  ~TManySalutations() override;
  AnsiString ClassName() const override { return "TManySalutations"; }

  // Forgets the collected lines; the target becomes the menu's component when it is a
  // windowed control (else none), the position the cursor's.
  void Prepare(TPopupMenu* PopupMenu);
  void Add(const AnsiString& Line);
  // The dialog "Auswahl" with the lines at the position; its choice replaces the target's
  // selection. Nothing is sent once the target is gone.
  void ShowChoice();

  TStrings* Lines() const { return lines_.get(); }
  TWinControl* Target() const { return target_; }
  TPoint Position() const { return position_; }

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  void SetTarget(TWinControl* Target);
  std::unique_ptr<TStringList> lines_;
  TWinControl* target_ = nullptr;
  TPoint position_{0, 0};
};

// The process's instance (nullptr outside Initialize .. Finalize).
TManySalutations* ManySalutations();

// The clipboard format "CF_ADRESSDATAGRIDDATA" (0 before Initialize).
extern unsigned CF_ADRESSDATAGRIDDATA;

namespace UAdressDataGrid {
// Fills the salutation hooks with the menu and line builders, makes the singleton and
// registers the clipboard format; Finalize clears the hooks and frees the singleton.
void Initialize();
void Finalize();
}  // namespace UAdressDataGrid
