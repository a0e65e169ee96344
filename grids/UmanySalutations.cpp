/*
 * The constructor builds the controls in code and then attaches the form's events. FormCreate runs
 * the form hook and derives the row height from the font the list has afterwards. FormShow
 * measures the lines present at that moment, so the list must be filled before the dialog is
 * shown. Button, double click and Enter all end in Choose, which turns the list's selection into
 * the modal result.
 */
#include "grids/UmanySalutations.h"

#include <algorithm>

#include "core/UFormHooks.h"
#include "core/UMonitors.h"
#include "look/TFlatButtonUnit.h"

namespace {

constexpr int kPanelHeight = 33;
constexpr int kButtonWidth = 90, kButtonHeight = 25, kMargin = 4;
constexpr int kMinHeight = 150, kMaxHeight = 600;

}  // namespace

TManySalutationsFrm::TManySalutationsFrm(TComponent* AOwner) : TForm(AOwner) {
  SetCaption("Auswahl");
  SetBorderStyle(bsDialog);
  SetBorderIcons(TBorderIcons{biSystemMenu});
  // The form has to see keys before the focused list does, or FormKeyDown would not get Enter and
  // Esc.
  SetKeyPreview(true);
  Font()->SetName("Tahoma");
  Font()->SetHeight(-11);
  SetClientWidth(300);
  SetClientHeight(200);

  Panel1 = new TPanel(this);
  Panel1->SetParent(this);
  Panel1->SetAlign(alBottom);
  Panel1->SetHeight(kPanelHeight);
  Panel1->SetBevelOuter(bvNone);
  Panel1->SetCaption(AnsiString());

  fclose = new TFlatButton(this);
  fclose->SetName("fclose");
  fclose->SetParent(Panel1);
  fclose->SetCaption("Einfügen");
  fclose->SetBounds(Panel1->Width() - kButtonWidth - kMargin, kMargin, kButtonWidth, kButtonHeight);
  fclose->SetAnchors(TAnchors{akTop, akRight});
  fclose->OnClick = [this](TObject* Sender) { Choose(Sender); };

  LB = new TListBox(this);
  LB->SetName("LB");
  LB->SetParent(this);
  LB->SetAlign(alClient);
  LB->SetStyle(lbOwnerDrawFixed);
  LB->OnDblClick = [this](TObject* Sender) { Choose(Sender); };

  OnCreate = [this](TObject* Sender) { FormCreate(Sender); };
  OnShow = [this](TObject* Sender) { FormShow(Sender); };
  OnKeyDown = [this](TObject* Sender, Word& Key, TShiftState Shift) { FormKeyDown(Sender, Key, Shift); };
  SetActiveControl(LB);
}

void TManySalutationsFrm::FormCreate(TObject*) {
  CallFormHookForForm(this, 0);
  // Rows as high as the list's font after the look has set it.
  TCanvas measure;
  HDC dc = GetDC(nullptr);
  measure.SetHandle(dc);
  measure.Font()->Assign(*LB->Font());
  LB->SetItemHeight(measure.TextHeight("Wg") + 3);
  // The canvas lets go of the DC before it is released, so it never holds a dead handle.
  measure.SetHandle(nullptr);
  ReleaseDC(nullptr, dc);
}

void TManySalutationsFrm::FormShow(TObject*) {
  TCanvas measure;
  HDC dc = GetDC(nullptr);
  measure.SetHandle(dc);
  measure.Font()->Assign(*LB->Font());
  int widest = 0;
  for (int i = 0; i < LB->Items()->Count(); ++i)
    widest = std::max(widest, measure.TextWidth(LB->Items()->Strings(i)));
  measure.SetHandle(nullptr);
  ReleaseDC(nullptr, dc);

  const int frameX = 8 * (GetSystemMetrics(SM_CXDLGFRAME) + GetSystemMetrics(SM_CXEDGE));
  const int frameY = 8 * (GetSystemMetrics(SM_CYDLGFRAME) + GetSystemMetrics(SM_CYEDGE));
  const int count = LB->Items()->Count();
  int width = widest + frameX + (count > 0 ? GetSystemMetrics(SM_CXVSCROLL) : 0);
  // Never so narrow that "Einfügen" is cut.
  width = std::max(width, kButtonWidth + 2 * kMargin + frameX);
  // Lines, button panel and frame allowance, held between 150 and 600: 20 rows of 16 pixels and a
  // panel of 33 give 353 + frameY.
  const int height = std::clamp(count * LB->ItemHeight() + Panel1->Height() + frameY, kMinHeight, kMaxHeight);
  SetWidth(width);
  SetHeight(height);
  // With a line preselected Enter works at once; an empty list has no selection, so Choose answers
  // mrCancel.
  if (count > 0) LB->SetItemIndex(0);
  PlaceFormOnMonitor(this, false);
}

void TManySalutationsFrm::FormKeyDown(TObject* Sender, Word& Key, TShiftState) {
  if (Key == VK_RETURN) {
    Key = 0;
    Choose(Sender);
  } else if (Key == VK_ESCAPE) {
    Key = 0;
    SetModalResult(mrCancel);
  }
}

void TManySalutationsFrm::Choose(TObject*) { SetModalResult(LB->ItemIndex() >= 0 ? mrOk : mrCancel); }
