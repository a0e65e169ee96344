/*
 * Swaps the application's hint window for a flat one and draws it. Creating the component outside
 * the designer installs the window class, the hint timings and an event forwarder. For each hint,
 * ActivateHint looks up the component holding the settings, measures the text and has PlaceHint
 * choose a position. The quadrant stored on the way tells Paint which side gets the strip and
 * which way the arrow points.
 */
#include "look/TFlatHintUnit.h"

#include <algorithm>
#include <vector>

#include "platform/vcl/TypInfo.h"

namespace {

// Flat hints alive, oldest first.
std::vector<TFlatHint*> g_hints;

constexpr int kStrip = 15;

}  // namespace

TFlatHint* TFlatHint::ShowHintTarget() { return g_hints.empty() ? nullptr : g_hints.back(); }

// The component joins g_hints even at design time, where it leaves the application's own hint
// settings alone.
TFlatHint::TFlatHint(TComponent* AOwner) : TComponent(AOwner) {
  g_hints.push_back(this);
  if (ComponentState().Contains(csDesigning) || !Application) return;
  HintWindowClass = [](TComponent* owner) -> THintWindow* { return new TFlatHintWindow(owner); };
  // The hint window is made again with the new class.
  Application->SetShowHint(!Application->ShowHint());
  // The second flip gives ShowHint its former value back.
  Application->SetShowHint(!Application->ShowHint());
  // Captures nothing and looks the target up on each call, so it outlives the component that
  // installed it. Without a target or a handler, the text and canShow stay as they came.
  Application->OnShowHint = [](AnsiString& hintStr, bool& canShow, THintInfo& info) {
    if (TFlatHint* target = ShowHintTarget())
      if (target->OnShowHint) target->OnShowHint(hintStr, canShow, info);
  };
  Application->SetHintShortPause(50);
  Application->SetHintPause(500);
  Application->SetHintHidePause(5000);
}

TFlatHint::~TFlatHint() {
  // A freed component is never the target of the application's OnShowHint.
  g_hints.erase(std::remove(g_hints.begin(), g_hints.end(), this), g_hints.end());
}

TFlatHintWindow::TFlatHintWindow(TComponent* AOwner) : THintWindow(AOwner) {}

void TFlatHintWindow::CreateParams(TCreateParams& p) {
  THintWindow::CreateParams(p);
  // Paint draws the frame in ColorBorder, and the measured size has no room for a system border.
  p.Style &= ~static_cast<DWORD>(WS_BORDER);
}

void TFlatHintWindow::Dispatch(TMessage& m) {
  if (m.Msg == CM_TEXTCHANGED) return;  // no automatic resizing
  THintWindow::Dispatch(m);
}

TFlatHint* TFlatHintWindow::FindFlatHint() {
  TFlatHint* found = nullptr;
  if (!Screen) return nullptr;
  for (int i = Screen->FormCount() - 1; i >= 0; --i) {
    TCustomForm* form = Screen->Forms(i);
    for (int k = 0; k < form->ComponentCount(); ++k)
      if (auto* hint = dynamic_cast<TFlatHint*>(form->Components(k))) {
        found = hint;
        // Leaves only the inner loop, so a form with a lower index still overrides the result.
        // This need not be the hint that ShowHintTarget returns: colours and events can come from
        // different components.
        break;
      }
  }
  return found;
}

// Puts the window on the side of the mouse facing the screen's middle. On a 1920 x 1080 screen, a
// 100 x 20 hint for the mouse at (1500, 900) gets quadrant 2 and starts at (1395, 875). Screen
// must exist.
TRect TFlatHintWindow::PlaceHint(TPoint mouse, int w, int h, int& quadrant) {
  const bool right = mouse.x >= Screen->Width() / 2, bottom = mouse.y >= Screen->Height() / 2;
  quadrant = bottom ? (right ? 2 : 3) : (right ? 0 : 1);
  // In quadrant 1 the window lies below and right of the mouse, where a standard arrow cursor
  // extends, hence the wider gap.
  const int gap = quadrant == 1 ? 12 : 5;
  const int x = right ? mouse.x - gap - w : mouse.x + gap;
  const int y = bottom ? mouse.y - gap - h : mouse.y + gap;
  TRect r = Bounds(x, y, w, h);
  if (TMonitor* monitor = Screen->MonitorFromPoint(Point(x, y))) {
    const TRect m = monitor->BoundsRect();
    // Right and bottom are corrected before left and top, so a hint larger than the monitor keeps
    // its top-left corner visible.
    if (r.bottom > m.bottom) OffsetRect(&r, 0, m.bottom - r.bottom);
    if (r.right > m.right) OffsetRect(&r, m.right - r.right, 0);
    if (r.left < m.left) OffsetRect(&r, m.left - r.left, 0);
    if (r.top < m.top) OffsetRect(&r, 0, m.top - r.top);
  }
  return r;
}

// The rectangle passed in is ignored; size and place are worked out here.
void TFlatHintWindow::ActivateHint(TRect, const AnsiString& hint) {
  text_ = hint;
  if (handle_) SetWindowTextW(handle_, reinterpret_cast<LPCWSTR>(AnsiToWide(hint).c_str()));
  flatHint_ = FindFlatHint();
  if (!flatHint_) return;  // no flat hint on any form: no hint at all
  // The default MaxHintWidth of 200 leaves 178 for wrapping; widths under 22 count as 0.
  TRect text = Rect(0, 0, std::max(0, flatHint_->MaxHintWidth() - 22), 0);
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, flatHint_->Font()->Handle());
  DrawTextAnsi(dc, hint, text, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  const TRect r = PlaceHint(MouseCursorPos(), RectWidth(text) + 22, RectHeight(text) + 6, quadrant_);
  HWND h = Handle();
  SetBounds(r.left, r.top, RectWidth(r), RectHeight(r));
  // Shows the window on top without taking the focus from the control in use.
  SetWindowPos(h, HWND_TOPMOST, r.left, r.top, RectWidth(r), RectHeight(r), SWP_SHOWWINDOW | SWP_NOACTIVATE);
  Invalidate();
}

void TFlatHintWindow::Paint() {
  TFlatHint* hint = flatHint_ ? flatHint_ : FindFlatHint();
  if (!hint) return;
  TCanvas* c = Canvas();
  const TRect client = ClientRect();
  // In quadrants 1 and 3 the window is right of the mouse, so the strip goes on its left edge.
  const bool stripLeft = quadrant_ == 1 || quadrant_ == 3;
  TRect inner = client;
  InflateRect(&inner, -1, -1);
  TRect strip = inner, body = inner;
  if (stripLeft) {
    strip.right = strip.left + kStrip;
    body.left = strip.right;
  } else {
    strip.left = strip.right - kStrip;
    body.right = strip.left;
  }
  c->Brush()->SetStyle(bsSolid);
  c->Brush()->SetColor(hint->ColorArrowBackground());
  c->FillRect(strip);
  c->Brush()->SetColor(hint->ColorBackground());
  c->FillRect(body);
  c->Brush()->SetColor(hint->ColorBorder());
  c->FrameRect(client);

  // The arrow points to the corner nearest the mouse; drawn for the top-left corner, mirrored.
  const bool toRight = quadrant_ == 0 || quadrant_ == 2, toBottom = quadrant_ == 2 || quadrant_ == 3;
  // Right and bottom are exclusive, so -3 and +2 both leave two free pixels at the edge.
  const TPoint anchor{toRight ? strip.right - 3 : strip.left + 2,
                      toBottom ? strip.bottom - 3 : strip.top + 2};
  static const TPoint kShape[] = {{0, 0}, {5, 0}, {5, 1}, {3, 1}, {3, 2}, {6, 5}, {6, 6}, {5, 6}, {2, 3},
                                  {1, 3}, {1, 5}, {0, 5}, {0, 4}, {0, 3}, {0, 2}, {0, 1}, {0, 0}};
  std::vector<TPoint> arrow;
  // Mirroring negates the offsets: in quadrant 2 the shape's (5, 1) lands 5 left of and 1 above
  // the anchor.
  for (TPoint p : kShape)
    arrow.push_back(Point(anchor.x + (toRight ? -p.x : p.x), anchor.y + (toBottom ? -p.y : p.y)));
  c->Pen()->SetColor(hint->ColorArrow());
  c->Pen()->SetWidth(1);
  c->Brush()->SetColor(hint->ColorArrow());
  c->Polygon(arrow);

  TRect text = body;
  InflateRect(&text, -3, -1);
  c->Font()->Assign(*hint->Font());
  // A clear brush keeps the text from painting its own background over the body.
  c->Brush()->SetStyle(bsClear);
  c->DrawText(GetText(), text, DT_WORDBREAK | DT_NOPREFIX | DT_LEFT);
}

namespace TFlatHintUnit {
void Initialize() {
  TClassBuilder<TFlatHint>("TFlatHint", "TComponent")
      .Creatable()
      .Color(
          "ColorBackground", [](TFlatHint* o) { return o->ColorBackground(); },
          [](TFlatHint* o, TColor v) { o->SetColorBackground(v); })
      .Color(
          "ColorBorder", [](TFlatHint* o) { return o->ColorBorder(); },
          [](TFlatHint* o, TColor v) { o->SetColorBorder(v); })
      .Color(
          "ColorArrowBackground", [](TFlatHint* o) { return o->ColorArrowBackground(); },
          [](TFlatHint* o, TColor v) { o->SetColorArrowBackground(v); })
      .Color(
          "ColorArrow", [](TFlatHint* o) { return o->ColorArrow(); },
          [](TFlatHint* o, TColor v) { o->SetColorArrow(v); })
      .Int(
          "MaxHintWidth", [](TFlatHint* o) { return o->MaxHintWidth(); },
          [](TFlatHint* o, int v) { o->SetMaxHintWidth(v); })
      .Object("Font", "TFont", [](TFlatHint* o) -> TObject* { return o->Font(); });
  TClassBuilder<TFlatHintWindow>("TFlatHintWindow", "THintWindow");
}
void Finalize() {
  UnRegisterClass("TFlatHintWindow");
  UnRegisterClass("TFlatHint");
}
}  // namespace TFlatHintUnit
