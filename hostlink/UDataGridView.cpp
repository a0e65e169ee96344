/*
 * Builds a borderless form around an offscreen grid whose columns take their names and numeric
 * kinds from one table. The form owns the grid through grid_, and callers reach it through the
 * replaceable pointer DataGridOrder.
 */
#include "hostlink/UDataGridView.h"

#include <iterator>

#include "grids/DataGrid.h"

const char* const OrderGridFieldNames[16] = {"TColumn-1",     "Pos.",         "Stueck",        "Einheit",
                                             "Bezeichnung1",  "Bezeichnung2", "BestellNummer", "Seriennummer",
                                             "Artikelnummer", "Einzelbetrag", "Steuer",        "SummeBetrag",
                                             "intern",        "ID_Artikel",   "benutzer",      "Rabatt"};

namespace {

// Matches the exact text of OrderGridFieldNames, so a name changed there must change here too, or
// its column falls back to deInteger. That default also covers text columns such as
// "Bezeichnung1".
UEditTools::TEditDataType_ KindOf(const AnsiString& FieldName) {
  if (FieldName == "Einzelbetrag" || FieldName == "SummeBetrag") return UEditTools::deCurrency;
  if (FieldName == "Stueck" || FieldName == "Steuer" || FieldName == "Rabatt") return UEditTools::deFloat;
  return UEditTools::deInteger;
}

}  // namespace

TDataGridView::TDataGridView(TComponent* AOwner) : TForm(AOwner) {
  SetCaption("Vorschau");
  SetBorderStyle(bsNone);
  SetBorderIcons(TBorderIcons{});
  SetBorderWidth(2);
  SetKeyPreview(true);
  Font()->SetName("Tahoma");
  Font()->SetHeight(-11);
  grid_.reset(DataGrid::TDataGrid::CreateOffscreen());
  grid_->SetName("DataGridOrder");
  grid_->SetColCount(static_cast<int>(std::size(OrderGridFieldNames)));
  for (int c = 0; c < grid_->ColCount(); ++c) {
    DataGrid::TColumn* column = grid_->Columns()->Items(c);
    column->SetFieldName(OrderGridFieldNames[c]);
    column->SetNumericKind(KindOf(OrderGridFieldNames[c]));
  }
  DataGridOrder = grid_.get();
}

TDataGridView::~TDataGridView() {
  BeforeDestruction();
  // Only a borrowed pointer: grid_ frees the grid when the members are destroyed.
  DataGridOrder = nullptr;
}
