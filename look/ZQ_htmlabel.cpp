/*
 * Shows marked-up text in a label and reacts to its links. TVclHtmlCanvas translates the drawing
 * engine's requests into TCanvas and GDI calls, while TZQHTM runs that engine to paint, to measure
 * for automatic sizing and to find the link under a point. Mouse handling stores the position and
 * the link index in mouse_ and hoverLink_ and then invalidates; the next Paint hands both to the
 * engine. TextRect gives the area that painting, measuring and link lookup start from. The size
 * the engine reports flows back through GrowTo, so a paint can resize the label.
 */
#include "look/ZQ_htmlabel.h"

#include <algorithm>
#include <string>
#include <vector>

#include "core/uShellEx.h"
#include "platform/gridpack/HtmlRender.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/TypInfo.h"
#include "platform/win/Shell.h"

// ---- The engine's canvas ------------------------------------------------------------------

TVclHtmlCanvas::TVclHtmlCanvas(TCanvas* canvas) : canvas_(canvas) {
  // A clear brush is recorded as clNone, the convention BrushColor and SetBrushColor also follow.
  background_ = canvas->Brush()->Style() == bsClear ? clNone : canvas->Brush()->Color();
}

// Keeps the face DrawnFace chose selected in the DC for as long as the object lives. Strikes is
// the number of extra passes, each shifted one pixel right, so measuring and drawing both have to
// allow for it.
TVclHtmlCanvas::TRegularFace::TRegularFace(TVclHtmlCanvas& canvas) : dc_(canvas.canvas_->Handle()) {
  HFONT font = canvas.canvas_->Font()->Handle();
  const TDrawnFace face = DrawnFace(font);
  Strikes = face.Strikes;
  // old_ is set only when the font really changes, which tells the destructor whether there is
  // anything to put back.
  if (face.Font != font) old_ = SelectObject(dc_, face.Font);
}

TVclHtmlCanvas::TRegularFace::~TRegularFace() {
  if (old_) SelectObject(dc_, old_);
}

THtmlFont TVclHtmlCanvas::Font() {
  TFont* f = canvas_->Font();
  THtmlFont r;
  r.Name = f->Name();
  r.Size = f->Size();
  r.Color = f->Color();
  r.Bold = f->Style().Contains(fsBold);
  r.Italic = f->Style().Contains(fsItalic);
  r.Underline = f->Style().Contains(fsUnderline);
  r.StrikeOut = f->Style().Contains(fsStrikeOut);
  // Escapement travels through the font's Orientation in both directions; DrawMeasured tests that
  // value to recognise turned text.
  r.Escapement = f->Orientation();
  return r;
}

void TVclHtmlCanvas::SetFont(const THtmlFont& font) {
  TFont* f = canvas_->Font();
  f->SetName(font.Name);
  f->SetSize(font.Size);
  f->SetColor(font.Color);
  TFontStyles style;
  if (font.Bold) style.Include(fsBold);
  if (font.Italic) style.Include(fsItalic);
  if (font.Underline) style.Include(fsUnderline);
  if (font.StrikeOut) style.Include(fsStrikeOut);
  f->SetStyle(style);
  f->SetOrientation(font.Escapement);
}

THtmlColor TVclHtmlCanvas::BrushColor() {
  return canvas_->Brush()->Style() == bsClear ? clNone : canvas_->Brush()->Color();
}

void TVclHtmlCanvas::SetBrushColor(THtmlColor color) {
  if (color == clNone) {
    canvas_->Brush()->SetStyle(bsClear);
  } else {
    canvas_->Brush()->SetColor(color);
    // The colour alone is not enough: the brush may still be clear from an earlier clNone or from
    // DrawTextLine.
    canvas_->Brush()->SetStyle(bsSolid);
  }
}

int TVclHtmlCanvas::TextWidth(const AnsiString& text) {
  TRegularFace face(*this);
  // Each extra pass moves the text one pixel right, so an extent of 40 with Strikes 1 counts as
  // 41.
  return canvas_->TextExtent(text).cx + face.Strikes;
}

int TVclHtmlCanvas::TextHeight(const AnsiString& text) {
  TRegularFace face(*this);
  return canvas_->TextExtent(text).cy;
}

// Draws one line in the current font, over a background in the current brush colour if there is
// one. The brush is cleared for the glyphs and restored afterwards, because the next call reads it
// again as its text background.
void TVclHtmlCanvas::DrawTextLine(const AnsiString& text, const THtmlRect& r, THtmlEllipsis ellipsis) {
  UINT flags = DT_NOPREFIX | DT_EXTERNALLEADING | DT_EXPANDTABS | DT_SINGLELINE | DT_VCENTER;
  if (ellipsis == THtmlEllipsis::End) flags |= DT_END_ELLIPSIS;
  if (ellipsis == THtmlEllipsis::Path) flags |= DT_PATH_ELLIPSIS;
  const THtmlColor brush = BrushColor();
  if (brush != clNone) {
    // The text's own background, as wide as the text.
    TRect back = Rect(r.left, r.top, r.right, r.bottom);
    // The fill stops at the end of the text but never passes the rectangle: with r from 10 to 100,
    // a 50-pixel text fills to 60 and a 120-pixel text to 100.
    back.right = std::min<int>(back.right, back.left + TextWidth(text));
    canvas_->FillRect(back);
  }
  // With a solid brush the text output could paint its own background, and a second pass would
  // then wipe part of the first.
  canvas_->Brush()->SetStyle(bsClear);
  TRegularFace face(*this);
  // Runs Strikes + 1 times, so a face with no extra strikes is still drawn once.
  for (int strike = 0; strike <= face.Strikes; ++strike)
    DrawMeasured(text, Rect(r.left + strike, r.top, r.right + strike, r.bottom), flags);
  SetBrushColor(brush);
}

// The engine places each piece of text by its measured width, so the glyphs go exactly where
// they were measured: some faces draw narrower than they measure (Wine's bitmap sizes of
// Tahoma), which would leave wide gaps between the pieces. What the extents cannot place
// (tabs, an ellipsis that cuts the text, turned text) is left to DrawText.
void TVclHtmlCanvas::DrawMeasured(const AnsiString& text, TRect r, UINT flags) {
  HDC dc = canvas_->Handle();
  const WideString w = AnsiToWide(text);
  const std::wstring wide(w.begin(), w.end());
  if (wide.empty()) return;
  std::vector<INT> advances;
  const SIZE size = MeasureAdvances(dc, wide, advances);
  // Only an ellipsis flag makes over-wide text count as cut; without one it stays on the measured
  // path and is clipped at the rectangle.
  const bool cut = (flags & (DT_END_ELLIPSIS | DT_PATH_ELLIPSIS)) && size.cx > RectWidth(r);
  if (cut || text.find('\t') != AnsiString::npos || canvas_->Font()->Orientation() != 0) {
    canvas_->DrawText(text, r, flags);
    return;
  }
  // Centred as DrawText centres a single line.
  const int y = r.top + RectHeight(r) / 2 - size.cy / 2;
  SetBkMode(dc, TRANSPARENT);
  // The advances array holds one step for each UTF-16 unit passed, so it must come from the same
  // wide string. ETO_CLIPPED keeps glyphs inside r.
  ExtTextOutW(dc, r.left, y, ETO_CLIPPED, &r, wide.c_str(), static_cast<UINT>(wide.size()), advances.data());
}

void TVclHtmlCanvas::FillRect(const THtmlRect& r, THtmlColor color) {
  // The brush colour doubles as the text background in DrawTextLine, so a fill must not leave its
  // own colour behind.
  const THtmlColor saved = BrushColor();
  SetBrushColor(color);
  canvas_->FillRect(Rect(r.left, r.top, r.right, r.bottom));
  SetBrushColor(saved);
}

// GDI leaves out the end point: a line from x 0 to 10 covers pixels 0 to 9. The pen keeps these
// settings afterwards.
void TVclHtmlCanvas::Line(int x1, int y1, int x2, int y2, THtmlColor color) {
  canvas_->Pen()->SetColor(color);
  canvas_->Pen()->SetWidth(1);
  canvas_->Pen()->SetStyle(psSolid);
  canvas_->MoveTo(x1, y1);
  canvas_->LineTo(x2, y2);
}

int TVclHtmlCanvas::PixelsPerInch() { return GetDeviceCaps(canvas_->Handle(), LOGPIXELSY); }

void TVclHtmlCanvas::DrawSystemIcon(const AnsiString& path, int index, bool large, const THtmlRect& r, bool) {
  TShellFace& shell = ShellFace();
  // A negative index means the caller has no icon number, so the icon is looked up by path, in the
  // same size as the image list used below.
  if (index < 0) index = shell.FileIconIndex(path, large);
  DrawImageListIcon(canvas_->Handle(), shell.SystemImageList(large), index, r.left, r.top, r.right - r.left,
                    r.bottom - r.top);
}

bool DrawHtml(TCanvas* Canvas, const AnsiString& Html, const TRect& Rect, const THtmlDrawParams& Params,
              THtmlDrawResult& Result) {
  TVclHtmlCanvas canvas(Canvas);
  return DrawHtml(canvas, Html, THtmlRect{Rect.left, Rect.top, Rect.right, Rect.bottom}, Params, Result);
}

// ---- The label ----------------------------------------------------------------------------

namespace {
// Link targets with these words select a file in its folder instead of opening it.
const char* const kSelectWords[] = {"SHOpenFolderAndSelectItems", "fileselect"};
// The only link targets opened; anything else could start a program.
const char* const kOpenSchemes[] = {"http://", "https://", "mailto:", "file://"};

// Ignores case. Pos counts from 1 and gives 0 when the part is absent.
bool ContainsText(const AnsiString& text, const AnsiString& part) {
  return Pos(UpperCase(part), UpperCase(text)) > 0;
}

bool StartsWithText(const AnsiString& text, const AnsiString& prefix) {
  return text.size() >= prefix.size() && SameText(text.substr(0, prefix.size()), prefix);
}
}  // namespace

TZQHTM::TZQHTM(TComponent* AOwner) : TCustomLabel(AOwner) {
  SetCaption("");
  // Edits made directly to the list also arrive here, so the label repaints without going through
  // SetHTMLText.
  html_.OnChange = [this](TObject*) { HTMLChanged(); };
}

void TZQHTM::Loaded() {
  TCustomLabel::Loaded();
  // Loading may have stored a caption; the text shown comes from html_, so the caption is emptied
  // again.
  SetCaption("");
}

void TZQHTM::SetAutoSizing(bool v) {
  autoSizing_ = v;
  ApplyAutoSizing();
  Invalidate();
}

void TZQHTM::SetAutoSizeType(TAutoSizeType v) {
  autoSizeType_ = v;
  ApplyAutoSizing();
  Invalidate();
}

// Shrinks the size across the docked side to 6, the margin GrowTo adds around the text. Other
// alignments keep their size.
void TZQHTM::ApplyAutoSizing() {
  if (!autoSizing_) return;
  // The next paint grows the label to its text.
  if (Align() == alLeft || Align() == alRight) SetWidth(6);
  if (Align() == alTop || Align() == alBottom) SetHeight(6);
}

void TZQHTM::SetBevelInner(TBevelCut v) {
  bevelInner_ = v;
  Invalidate();
}

void TZQHTM::SetBevelOuter(TBevelCut v) {
  bevelOuter_ = v;
  Invalidate();
}

void TZQHTM::SetBevelWidth(int v) {
  bevelWidth_ = v;
  Invalidate();
}

void TZQHTM::SetBorderWidth(int v) {
  borderWidth_ = v;
  Invalidate();
}

// Stores the whole markup as one line with line breaks dropped and nothing put in their place:
// "ab" and "cd" become "abcd". The line is complete before the list is cleared, so passing the
// label's own list works too. The update bracket groups the clear and the add into one change.
void TZQHTM::SetHTMLText(TStrings* Value) {
  AnsiString line;
  for (int i = 0; i < Value->Count(); ++i)
    for (char c : Value->Strings(i))
      if (c != '\r' && c != '\n') line += c;
  html_.BeginUpdate();
  html_.Clear();
  html_.Add(line);
  html_.EndUpdate();
}

AnsiString TZQHTM::GetHTMLString() {
  AnsiString s;
  for (int i = 0; i < html_.Count(); ++i) s += html_.Strings(i);
  return s;
}

void TZQHTM::HTMLChanged() { Invalidate(); }

// Gathers the label's settings for one engine run. The highlighted link is whatever AnchorAt last
// stored in hoverLink_, and Ellipsis turns word wrap off.
bool TZQHTM::DrawHTML(TCanvas* ACanvas, const AnsiString& Text, const TRect& R, int X, int Y,
                      bool HitTestOnly, bool MeasureOnly, THtmlDrawResult& Result) {
  THtmlDrawParams p;
  p.HitX = X;
  p.HitY = Y;
  p.HoverLink = hoverLink_;
  p.ShadowOffset = ShadowOffset;
  p.URLColor = URLColor;
  p.HoverColor = HoverColor;
  p.HoverFontColor = HoverFontColor;
  p.ShadowColor = ShadowColor;
  p.WordWrap = !Ellipsis;
  p.HoverStyle = HoverStyle;
  p.HitTestOnly = HitTestOnly;
  p.MeasureOnly = MeasureOnly;
  return DrawHtml(ACanvas, Text, R, p, Result);
}

// The frame is outer bevel, border and inner bevel, with one more bevel width as a gap if either
// bevel shows. With only an outer bevel, bevel width 1 and border width 2, the inset is 3 + 1 = 4
// on each side; SingleBorder adds another 2, making 6.
TRect TZQHTM::TextRect() {
  TRect r = ClientRect();
  const int frame =
      (bevelOuter_ != bvNone ? bevelWidth_ : 0) + borderWidth_ + (bevelInner_ != bvNone ? bevelWidth_ : 0);
  InflateRect(&r, -frame, -frame);
  if (bevelOuter_ != bvNone || bevelInner_ != bvNone) InflateRect(&r, -bevelWidth_, -bevelWidth_);
  if (SingleBorder) InflateRect(&r, -borderWidth_, -borderWidth_);
  return r;
}

void TZQHTM::Paint() {
  SetCaption("");
  TCustomLabel::Paint();
  TCanvas* c = Canvas();
  TRect frame = ClientRect();
  auto bevel = [&](TBevelCut cut) {
    if (cut == bvNone) return;
    const bool lowered = cut == bvLowered;
    Frame3D(c, frame, lowered ? clBtnShadow : clBtnHighlight, lowered ? clBtnHighlight : clBtnShadow,
            bevelWidth_);
  };
  // Frame3D narrows frame as it draws, so the calls must run from outside to inside. A bvSpace
  // bevel is drawn like a raised one.
  bevel(bevelOuter_);
  if (borderWidth_ > 0) Frame3D(c, frame, Color(), Color(), borderWidth_);
  bevel(bevelInner_);
  if (SingleBorder && borderWidth_ > 0) {
    c->Pen()->SetColor(clBlack);
    c->Pen()->SetWidth(borderWidth_);
    // A clear brush leaves only the outline; a solid one would cover what has been painted so far.
    c->Brush()->SetStyle(bsClear);
    const TRect r = ClientRect();
    c->Rectangle(r);
  }
  TRect r = TextRect();
  // The brush was possibly cleared for the outline, and the engine takes its background from the
  // brush, so colour and style are set again.
  c->Brush()->SetColor(Color());
  c->Brush()->SetStyle(bsSolid);
  c->SetFont(*Font());
  const TAutoGrowth growth = Growth();
  // A growing side is opened wide so that the present size neither wraps nor cuts the text; the
  // true extent comes back in result.
  if (growth.Right) r.right += 65535;
  if (growth.Down) r.bottom += 65535;
  const AnsiString text = GetHTMLString();
  THtmlDrawResult result;
  // The first run only supplies the text height. With 100 pixels available and a text height of
  // 40, 60 are free: VAlignment 1 moves the top down by 30, 2 by 60. Text taller than the area
  // starts at the top.
  if (VAlignment == 1 || VAlignment == 2) {
    DrawHTML(c, text, r, -1, -1, true, false, result);
    const int free = RectHeight(r) - result.YSize;
    if (free > 0) r.top += VAlignment == 1 ? free / 2 : free;
  }
  DrawHTML(c, text, r, mouse_.x, mouse_.y, false, false, result);
  // Resizing here causes another paint; GrowTo changes nothing once the size fits, which ends the
  // cycle.
  GrowTo(growth, result);
}

// A side grows only if the alignment leaves it free and the size type asks for it. An alTop label
// with asBoth therefore grows downwards only, as its parent sets the width.
TZQHTM::TAutoGrowth TZQHTM::Growth() const {
  TAutoGrowth g;
  g.Right = autoSizing_ && (Align() == alNone || Align() == alLeft || Align() == alRight) &&
            (autoSizeType_ == asHorizontal || autoSizeType_ == asBoth);
  g.Down = autoSizing_ && (Align() == alNone || Align() == alTop || Align() == alBottom) &&
           (autoSizeType_ == asVertical || autoSizeType_ == asBoth);
  return g;
}

void TZQHTM::GrowTo(TAutoGrowth Growth, const THtmlDrawResult& Result) {
  if (Growth.Down && Height() != Result.YSize + 6) SetHeight(Result.YSize + 6);
  if (Growth.Right && Width() != Result.XSize + 6) SetWidth(Result.XSize + 6);
}

// Does the sizing of Paint without waiting for a paint. Nothing needs to be visible, so a 1 by 1
// bitmap is enough to supply a canvas with the label's font.
void TZQHTM::FitToText() {
  const TAutoGrowth growth = Growth();
  if (!growth.Right && !growth.Down) return;
  TBitmap bitmap;
  bitmap.SetSize(1, 1);
  TCanvas* c = bitmap.Canvas();
  c->SetFont(*Font());
  TRect r = TextRect();
  if (growth.Right) r.right += 65535;
  if (growth.Down) r.bottom += 65535;
  THtmlDrawResult result;
  DrawHTML(c, GetHTMLString(), r, -1, -1, true, false, result);
  GrowTo(growth, result);
}

// Returns the link target at a point in client coordinates, or an empty string and an empty
// rectangle. It also overwrites hoverLink_, with -1 for no link, so a caller that needs the
// previous index must read it first.
AnsiString TZQHTM::AnchorAt(int X, int Y, TRect& AnchorRect) {
  TBitmap bitmap;
  bitmap.SetSize(1, 1);
  TCanvas* c = bitmap.Canvas();
  c->SetFont(*Font());
  TRect r = TextRect();
  if (autoSizing_) r.bottom += 65535;
  THtmlDrawResult result;
  if (!DrawHTML(c, GetHTMLString(), r, X, Y, true, false, result)) {
    hoverLink_ = -1;
    AnchorRect = TRect{};
    return "";
  }
  AnchorRect = Rect(result.LinkRect.left, result.LinkRect.top, result.LinkRect.right, result.LinkRect.bottom);
  hoverLink_ = result.LinkIndex;
  return result.LinkTarget;
}

void TZQHTM::MouseMove(TShiftState Shift, int X, int Y) {
  TCustomLabel::MouseMove(Shift, X, Y);
  mouse_ = Point(X, Y);
  // Has to be read before AnchorAt replaces it.
  const int oldIndex = hoverLink_;
  TRect rect;
  const AnsiString anchor = AnchorAt(X, Y, rect);
  if (!anchor.empty()) {
    // Target, rectangle and index are all compared, because two links may share a target. Moving
    // within one link causes no repaint.
    if (anchor != hoverAnchor_ || !EqualRect(&rect, &hoverRect_) || oldIndex != hoverLink_) {
      OutputDebugStringA(IntToStr(hoverLink_).c_str());
      hoverAnchor_ = anchor;
      hoverRect_ = rect;
      if (HoverStyle) Invalidate();
    }
    // The cursor is set once on entering a link and stays while the mouse passes directly to
    // another. A hint already showing is cancelled because its text may belong to the label rather
    // than to the link.
    if (!handShown_) {
      if (AnchorHint && Application) Application->CancelHint();
      SetCursor(crHandPoint);
      handShown_ = true;
    }
  } else if (handShown_) {
    SetCursor(crDefault);
    handShown_ = false;
    hoverAnchor_ = "";
    hoverRect_ = TRect{};
    if (HoverStyle) Invalidate();
  }
}

void TZQHTM::CMMouseLeave(TMessage& m) {
  TCustomLabel::CMMouseLeave(m);
  // The test needs the old index, so it comes before the reset; the paint itself follows later and
  // sees -1.
  if (HoverStyle && hoverLink_ != -1) Invalidate();
  hoverLink_ = -1;
  mouse_ = Point(-1, -1);
}

void TZQHTM::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TCustomLabel::MouseDown(Button, Shift, X, Y);
  TRect rect;
  AnsiString target = AnchorAt(X, Y, rect);
  // Also ends clicks beside a link, since an empty target contains neither form.
  if (Pos("://", target) == 0 && !ContainsText(target, "mailto:")) return;
  for (const char* word : kSelectWords) {
    if (!ContainsText(target, word)) continue;
    target = StringReplace(target, AnsiString(word) + "://", "", rfReplaceAll | rfIgnoreCase);
    OpenFolderAndSelect(target);
    if (OnLinkClick) OnLinkClick(this, target);
    return;
  }
  bool allowed = false;
  for (const char* scheme : kOpenSchemes) allowed = allowed || StartsWithText(target, scheme);
  Byte status = soNotOpened;
  if (allowed) {
    target = StringReplace(target, "file://", "", rfReplaceAll | rfIgnoreCase);
    // The quotes keep a path with spaces together as one name.
    status = ShellOpen("open", "\"" + target + "\"", true);
  }
  if (status == soCancelled || status == soNotOpened) {
    DoMessageBeep(MB_ICONWARNING);
  } else if (OnLinkClick) {
    OnLinkClick(this, target);
  }
}

// Answers the hint request itself and does not pass it on. A link under the cursor takes
// precedence over the label's text; if neither applies, the incoming hint text stays. Result 0
// lets the hint appear.
void TZQHTM::Dispatch(TMessage& m) {
  if (m.Msg == CM_HINTSHOW) {
    auto* info = reinterpret_cast<THintInfo*>(m.LParam);
    TRect rect;
    const AnsiString anchor =
        AnchorHint ? AnchorAt(info->CursorPos.x, info->CursorPos.y, rect) : AnsiString();
    if (!anchor.empty()) {
      info->HintStr = anchor;
      const TPoint screen = ClientToScreen(info->CursorPos);
      // Hint positions are in screen coordinates: a cursor at (100, 50) puts the hint at (110,
      // 40).
      info->HintPos = Point(screen.x + 10, screen.y - 10);
    } else if (HTMLHint) {
      info->HintStr = HTMLHintRaw ? GetHTMLString() : MarkupToPlainText(GetHTMLString());
    }
    m.Result = 0;
    return;
  }
  TCustomLabel::Dispatch(m);
}

namespace ZQ_htmlabel {

void Initialize() {
  // The position of a name is the number the setters cast to TBevelCut, so the order must match
  // the enumeration.
  const std::vector<AnsiString> bevels{"bvNone", "bvLowered", "bvRaised", "bvSpace"};
  TClassBuilder<TZQHTM>("TZQHTM", "TCustomLabel")
      .Creatable()
      .Bool(
          "AutoSizing", [](TZQHTM* o) { return o->AutoSizing(); },
          [](TZQHTM* o, bool v) { o->SetAutoSizing(v); })
      .Enum(
          "AutoSizeType", "TAutoSizeType", {"asVertical", "asHorizontal", "asBoth"},
          [](TZQHTM* o) { return o->AutoSizeType(); },
          [](TZQHTM* o, int v) { o->SetAutoSizeType(static_cast<TAutoSizeType>(v)); })
      .Enum(
          "BevelInner", "TBevelCut", bevels, [](TZQHTM* o) { return o->BevelInner(); },
          [](TZQHTM* o, int v) { o->SetBevelInner(static_cast<TBevelCut>(v)); })
      .Enum(
          "BevelOuter", "TBevelCut", bevels, [](TZQHTM* o) { return o->BevelOuter(); },
          [](TZQHTM* o, int v) { o->SetBevelOuter(static_cast<TBevelCut>(v)); })
      .Int(
          "BevelWidth", [](TZQHTM* o) { return o->BevelWidth(); },
          [](TZQHTM* o, int v) { o->SetBevelWidth(v); })
      .Int(
          "BorderWidth", [](TZQHTM* o) { return o->BorderWidth(); },
          [](TZQHTM* o, int v) { o->SetBorderWidth(v); })
      .Object("HTMLText", "TStrings", [](TZQHTM* o) -> TObject* { return o->HTMLText(); });
}

void Finalize() { UnRegisterClass("TZQHTM"); }

}  // namespace ZQ_htmlabel
