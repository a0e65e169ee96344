// The windowed half of the edit tools: drop-position arrows, frame and gradient painters,
// pop-up placement and font metrics.
#pragma once

#include <functional>

#include "editctrls/UEditTools.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/ImgList.h"

// A state and whether the pop-up acts at once: State 0 cancel, 1 accept.
using TCloseUpEvent = std::function<void(Byte State, bool bPerform)>;

// One red arrow marker: a pop-up window shaped as an arrow, owned by the control it marks.
// Direction 0 up, 1 down, 2 right, 3 left.
class TArrowWindow : public TPanel {
 public:
  TArrowWindow(TWinControl* AOwner, Byte Direction);
  AnsiString ClassName() const override { return "TArrowWindow"; }
  Byte Direction() const { return direction_; }
  // The seven corners of the arrow in its 11 by 11 cell.
  static std::vector<TPoint> ArrowPolygon(Byte Direction);

 protected:
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;

 private:
  Byte direction_;
};

struct TDropArrowInfo {
  TArrowWindow* Arrows[4] = {nullptr, nullptr, nullptr, nullptr};  // up, down, right, left
  TDragImageList* DragImages = nullptr;
  bool HideDragImage = false;
  Byte Orientation = 0;  // 1 a row position, 2 a column position
  int32_t FromIndex = 0, ToIndex = 0;
  bool Shown = false;
  bool AfterLast = false;
  TRect TargetRect{0, 0, 0, 0};  // in Control's client coordinates
  TWinControl* Control = nullptr;
  std::function<void()> OnHideDragImage, OnShowDragImage;
};

void CreateDropArrows(TArrowWindow* (&Arrows)[4], TWinControl* Control);
// Shows the arrows when hidden, hides them when shown (one call shows, the next hides).
void MoveDropArrows(TDropArrowInfo& Info);

// Process-wide ends of an edit button's gradient face.
extern TColor ButtonGradientFrom, ButtonGradientTo;

void GradientFill(TCanvas* Canvas, TColor FromColor, TColor ToColor, bool Horizontal, const TRect& Rect,
                  int Steps);
bool IsAnyControlDragging();
// Inverts the frame bands of Old and New (either may be nullptr), Width pixels wide.
void DrawDragFrame(HDC DC, const TRect* Old, const TRect* New, int Width);
// Moves the pop-up at Pos of Width x Height back onto Desktop (the work area of the monitor
// nearest the pop-up when Desktop is nullptr); +1 when it flipped up, +2 when left.
int KeepPopupOnDesktop(TPoint& Pos, int Width, int Height, TPoint FlipOffset, const TRect* Desktop = nullptr);
int GetFontCharWidth(HWND Handle, TFont* Font);
int GetFontHeight(HWND Handle, TFont* Font);
int GetTextHeightOf(TFont* Font, const AnsiString& Text, TCanvas* Canvas);
int GetTextWidthOf(TFont* Font, const AnsiString& Text, TCanvas* Canvas);
// Style 0..3, State 0 normal or 1 down.
void DrawButtonFrame(TCanvas* Canvas, const TRect& Rect, int Style, TColor Color, int State);
