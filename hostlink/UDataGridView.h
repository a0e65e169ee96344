// The hidden preview of a calculation module: a borderless form that holds the document's
// position rows in the order-position grid DataGridOrder.
#pragma once

// First, so that the system headers rename GetObject before the string lists are declared.
#include <windows.h>

#include <memory>

#include "core/UPositionGrid.h"
#include "platform/vcl/Forms.h"

namespace DataGrid {
class TDataGrid;
}

// The field names of the grid in which host and module exchange the position rows, in
// column order (column 0 is the row state).
extern const char* const OrderGridFieldNames[16];

class TDataGridView : public TForm {
 public:
  explicit TDataGridView(TComponent* AOwner);
  ~TDataGridView() override;
  AnsiString ClassName() const override { return "TDataGridView"; }

  // The grid of the document's rows: the exchange layout of 16 columns, never shown.
  IPositionGrid* DataGridOrder = nullptr;
  // The grid made here (DataGridOrder unless a test put another in its place).
  DataGrid::TDataGrid* OwnGrid() const { return grid_.get(); }

 private:
  std::unique_ptr<DataGrid::TDataGrid> grid_;
};
