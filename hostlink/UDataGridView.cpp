#include "hostlink/UDataGridView.h"

TDataGridView::TDataGridView(TComponent* AOwner) : TForm(AOwner) {
  SetCaption("Vorschau");
  SetBorderStyle(bsNone);
  SetBorderIcons(TBorderIcons{});
  SetBorderWidth(2);
  SetKeyPreview(true);
  Font()->SetName("Tahoma");
  Font()->SetHeight(-11);
}
