/*
 * Draws and places the helper visuals of the edit controls: arrow markers at a drop position,
 * gradients, drag frames and button borders, plus pop-up placement and font measuring.
 * CreateDropArrows has to fill the arrow slots before MoveDropArrows can show a marker.
 * MoveDropArrows toggles on the Shown flag in the caller's TDropArrowInfo, so one record must
 * serve a whole drag. The painters and measuring functions keep no state between calls and work on
 * the canvas, device context or window handed to them.
 */
#include "editctrls/UEditToolsWin.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "platform/vcl/Forms.h"

TColor ButtonGradientFrom = 0xFFFFFF;
TColor ButtonGradientTo = clSilver;

// ---- Arrows -----------------------------------------------------------------------------------

TArrowWindow::TArrowWindow(TWinControl* owner, Byte direction) : TPanel(owner), direction_(direction) {
  SetVisible(false);
  SetColor(clRed);
  SetBevelOuter(bvNone);
  SetShowCaption(false);
  SetParent(owner);
  SetBounds(0, 0, 11, 11);
}

std::vector<TPoint> TArrowWindow::ArrowPolygon(Byte direction) {
  switch (direction) {
    case 0:
      return {{5, 0}, {10, 5}, {7, 5}, {7, 9}, {3, 9}, {3, 5}, {0, 5}};
    case 1:
      return {{3, 0}, {7, 0}, {7, 4}, {9, 4}, {5, 8}, {1, 4}, {3, 4}};
    case 2:
      return {{0, 3}, {0, 7}, {4, 7}, {4, 10}, {8, 5}, {4, 0}, {4, 3}};
    default:
      return {{0, 5}, {4, 10}, {4, 7}, {8, 7}, {8, 3}, {4, 3}, {4, 0}};
  }
}

// The popup style replaces what TPanel set, so the marker is not clipped to its parent and its
// bounds count in screen coordinates, the ones MoveDropArrows computes.
void TArrowWindow::CreateParams(TCreateParams& p) {
  TPanel::CreateParams(p);
  p.Style = WS_POPUP;
  p.ExStyle = 0;
}

void TArrowWindow::CreateWnd() {
  TPanel::CreateWnd();
  // The region belongs to one window handle, so the shape is set here and comes back whenever the
  // handle is recreated.
  std::vector<TPoint> pts = ArrowPolygon(direction_);
  HRGN rgn = CreatePolygonRgn(pts.data(), static_cast<int>(pts.size()), WINDING);
  if (rgn && !SetWindowRgn(Handle(), rgn, FALSE)) DeleteObject(rgn);  // the window owns it once set
}

// Fills empty slots only, so a repeated call creates nothing new. The slot index doubles as the
// arrow's direction, which MoveDropArrows relies on.
void CreateDropArrows(TArrowWindow* (&arrows)[4], TWinControl* control) {
  for (Byte i = 0; i < 4; ++i)
    if (!arrows[i]) arrows[i] = new TArrowWindow(control, i);
}

void MoveDropArrows(TDropArrowInfo& info) {
  if (!info.Control) return;
  TRect r = info.TargetRect;
  TPoint tl = info.Control->ClientToScreen(Point(r.left, r.top));
  // Shifts the rectangle to screen coordinates and keeps its size.
  OffsetRect(&r, tl.x - r.left, tl.y - r.top);
  TRect band{0, 0, 0, 0};
  if (info.Orientation == 1) {
    const int line = (r.top + r.bottom) / 2;
    band = Rect(r.left - 8, line - 4, r.right + 8, line + 4);
  } else if (info.Orientation == 2) {
    // A column moved to the right lands behind its target, so the mark goes to the right edge:
    // from 2 to 5 takes r.right, from 5 to 2 takes r.left.
    const bool right = (0 < info.FromIndex && info.FromIndex < info.ToIndex) || info.AfterLast;
    const int line = right ? r.right : r.left;
    band = Rect(line - 4, r.top - 8, line + 4, r.bottom + 8);
  }
  InflateRect(&band, 1, 1);
  if (info.HideDragImage && info.DragImages && info.DragImages->Dragging()) {
    TRect image = info.DragImages->DragImageRect(), common;
    if (!IntersectRect(&common, &image, &band)) info.HideDragImage = false;  // for good
  }
  // The drag image goes away before the windows change and returns at the end under the same flag,
  // so each hide is matched by a show.
  if (info.HideDragImage && info.OnHideDragImage) info.OnHideDragImage();
  auto place = [&](int index, int x, int y) {
    if (TArrowWindow* a = info.Arrows[index]) {
      a->SetBounds(x, y, 11, 11);
      a->Show();
    }
  };
  auto hide = [&](int index) {
    if (info.Arrows[index]) info.Arrows[index]->Hide();
  };
  // Visible arrows are only hidden by this call, even if the target has changed; moving them takes
  // a second call, which places them anew.
  if (info.Shown) {
    for (int i = 0; i < 4; ++i) hide(i);
    info.Shown = false;
  } else if ((info.Orientation == 1 || info.Orientation == 2) && info.ToIndex != info.FromIndex &&
             info.ToIndex >= 0) {
    if (info.Orientation == 1) {
      // The tips sit at y 5 of their cell and band.top is five above the line, so both point at
      // it: a row from 100 to 120 has its line at 110 and band.top at 105.
      place(2, band.left, band.top);
      place(3, band.right - 10, band.top);
      hide(0);
      hide(1);
    } else {
      place(1, band.left, band.top);
      place(0, band.left, band.bottom - 10);
      hide(2);
      hide(3);
    }
    info.Shown = true;
  }
  if (info.HideDragImage && info.OnShowDragImage) info.OnShowDragImage();
}

// ---- Painters ---------------------------------------------------------------------------------

void GradientFill(TCanvas* canvas, TColor fromColor, TColor toColor, bool horizontal, const TRect& rect,
                  int steps) {
  // Guards the divisions by steps below.
  if (steps <= 0) steps = 1;
  canvas->Pen()->SetMode(pmCopy);
  canvas->Pen()->SetWidth(1);
  canvas->Pen()->SetStyle(psSolid);
  canvas->Brush()->SetStyle(bsSolid);
  const COLORREF a = ColorToRGB(fromColor), b = ColorToRGB(toColor);
  const double extent = horizontal ? RectWidth(rect) : RectHeight(rect);
  const double band = extent / steps;
  // Colours start at fromColor and stop one step short of toColor: from 0 to 200 in 4 steps a
  // channel takes 0, 50, 100 and 150.
  for (int i = 0; i < steps; ++i) {
    auto mix = [&](int from, int to) {
      return from + static_cast<int>(std::lround(double(i) * (to - from) / steps));
    };
    const TColor c = RGB(mix(GetRValue(a), GetRValue(b)), mix(GetGValue(a), GetGValue(b)),
                         mix(GetBValue(a), GetBValue(b)));
    const int start = static_cast<int>(std::lround(i * band));
    // The extra pixel makes neighbouring bands overlap, so rounding leaves no gaps: an extent of
    // 100 in 4 steps starts at 0, 25, 50 and 75 with size 26, and the last band is cut at the
    // rectangle's edge.
    const int size = static_cast<int>(std::lround(band)) + 1;
    if (!horizontal && RectWidth(rect) == 1) {
      // One pixel wide: lines.
      canvas->Pen()->SetColor(c);
      canvas->MoveTo(rect.left, rect.top + start);
      canvas->LineTo(rect.left, std::min<int>(rect.bottom, rect.top + start + size));
      continue;
    }
    canvas->Brush()->SetColor(c);
    TRect r = horizontal ? Rect(rect.left + start, rect.top,
                                std::min<int>(rect.right, rect.left + start + size), rect.bottom)
                         : Rect(rect.left, rect.top + start, rect.right,
                                std::min<int>(rect.bottom, rect.top + start + size));
    canvas->FillRect(r);
  }
}

bool IsAnyControlDragging() { return DragControl() != nullptr; }

void DrawDragFrame(HDC dc, const TRect* oldRect, const TRect* newRect, int width) {
  auto frame = [&](const TRect* r) -> HRGN {
    if (!r) return nullptr;
    HRGN outer = CreateRectRgnIndirect(r);
    TRect inner = *r;
    InflateRect(&inner, -width, -width);
    HRGN hole = CreateRectRgnIndirect(&inner);
    CombineRgn(outer, outer, hole, RGN_DIFF);
    DeleteObject(hole);
    return outer;
  };
  HRGN a = frame(oldRect), b = frame(newRect);
  HRGN region = a ? a : b;
  if (a && b) {
    // Pixels in both frames are already inverted and must stay so. Leaving them out lets a single
    // PatBlt erase the old frame and draw the new one.
    CombineRgn(a, a, b, RGN_XOR);
    DeleteObject(b);
  }
  if (!region) return;
  HBRUSH brush = CreateSolidBrush(0x999999);
  int saved = SaveDC(dc);
  // The clip region is copied into the device context, so region remains ours to delete; RestoreDC
  // brings back the former clipping.
  SelectClipRgn(dc, region);
  TRect box;
  GetRgnBox(region, &box);
  HGDIOBJ old = SelectObject(dc, brush);
  // Inverting twice restores the pixels, so a later call with this frame as oldRect removes it.
  PatBlt(dc, box.left, box.top, RectWidth(box), RectHeight(box), PATINVERT);
  SelectObject(dc, old);
  RestoreDC(dc, saved);
  DeleteObject(brush);
  DeleteObject(region);
}

int KeepPopupOnDesktop(TPoint& pos, int width, int height, TPoint flip, const TRect* desktop) {
  TRect area;
  if (desktop) {
    area = *desktop;
  } else {
    TMonitor* m = Screen->MonitorFromRect(Bounds(pos.x, pos.y, width, height), mdNearest);
    area = m ? m->WorkareaRect() : Screen->WorkAreaRect();
  }
  int result = 0;
  if (pos.y < area.top) pos.y = area.top;
  if (pos.y + height > area.bottom) {
    // flip moves the pop-up further back than the edge requires: with the bottom at 1000, height
    // 200 and flip.y 20, a pop-up at 900 goes to 780.
    pos.y = area.bottom - height - flip.y;
    result |= 1;
  }
  if (pos.x < area.left) pos.x = area.left;
  if (pos.x + width > area.right) {
    pos.x = area.right - width - flip.x;
    result |= 2;
  }
  return result;
}

namespace {
bool WindowMetrics(HWND handle, TFont* font, TEXTMETRICW& tm) {
  HDC dc = GetWindowDC(handle);
  if (!dc) return false;
  HGDIOBJ old = SelectObject(dc, font->Handle());
  bool ok = GetTextMetricsW(dc, &tm) != 0;
  // The former font must be back in the device context before it is released.
  SelectObject(dc, old);
  ReleaseDC(handle, dc);
  return ok;
}

SIZE TextSizeOf(TFont* font, const AnsiString& text, TCanvas* canvas) {
  if (canvas) {
    // A canvas passed in keeps this font after the call.
    canvas->SetFont(*font);
    return canvas->TextExtent(text);
  }
  TCanvas screen;
  HDC dc = GetDC(nullptr);
  screen.SetHandle(dc);
  screen.SetFont(*font);
  SIZE s = screen.TextExtent(text);
  // Detaches the canvas first, so that it no longer holds the device context when that is
  // released.
  screen.SetHandle(nullptr);
  ReleaseDC(nullptr, dc);
  return s;
}
}  // namespace

int GetFontCharWidth(HWND handle, TFont* font) {
  TEXTMETRICW tm{};
  return WindowMetrics(handle, font, tm) ? tm.tmMaxCharWidth : 0;
}

int GetFontHeight(HWND handle, TFont* font) {
  TEXTMETRICW tm{};
  return WindowMetrics(handle, font, tm) ? tm.tmHeight : 0;
}

int GetTextHeightOf(TFont* font, const AnsiString& text, TCanvas* canvas) {
  return TextSizeOf(font, text, canvas).cy;
}
int GetTextWidthOf(TFont* font, const AnsiString& text, TCanvas* canvas) {
  return TextSizeOf(font, text, canvas).cx;
}

void DrawButtonFrame(TCanvas* canvas, const TRect& rect, int style, TColor color, int state) {
  HDC dc = canvas->Handle();
  TRect r = rect;
  switch (style) {
    case 0:
      if (state == 0) {
        DrawEdge(dc, r, BDR_RAISEDINNER, BF_RECT);
      } else {
        DrawEdge(dc, r, BDR_SUNKENINNER, BF_BOTTOMRIGHT);
        DrawEdge(dc, r, BDR_SUNKENOUTER, BF_TOPLEFT);
      }
      break;
    case 3:
      // Style 3 is the frame of style 1 drawn one pixel further in; r is a copy, so the caller's
      // rectangle stays unchanged.
      InflateRect(&r, -1, -1);
      [[fallthrough]];
    case 1:
      DrawEdge(dc, r, state == 0 ? BDR_RAISEDINNER : BDR_SUNKENOUTER, BF_RECT);
      break;
    case 2: {
      canvas->Brush()->SetColor(color);
      canvas->FrameRect(r);
      // A silver frame gets a gray outer line, since silver beside silver would not show.
      canvas->Pen()->SetColor(color == clSilver ? clGray : clSilver);
      canvas->Pen()->SetStyle(psSolid);
      // Just outside the bottom, right and top sides.
      canvas->Polyline({Point(r.left, r.bottom), Point(r.right, r.bottom), Point(r.right, r.top - 1),
                        Point(r.left - 1, r.top - 1)});
      break;
    }
    default:
      break;
  }
}
