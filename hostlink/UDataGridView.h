// The hidden preview of a calculation module: a borderless form that holds the document's
// position rows in the order-position grid DataGridOrder.
#pragma once

#include "core/UPositionGrid.h"
#include "platform/vcl/Forms.h"

class TDataGridView : public TForm {
 public:
  explicit TDataGridView(TComponent* AOwner);
  AnsiString ClassName() const override { return "TDataGridView"; }

  // The grid of the document's rows, aligned to the whole client area. Until the grid layer
  // provides the order-position grid there is none, and the host's rows stay in the map as
  // they came.
  IPositionGrid* DataGridOrder = nullptr;
};
