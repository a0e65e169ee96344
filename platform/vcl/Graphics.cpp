/*
 * Wraps Windows GDI in VCL-style fonts, pens, brushes, canvases and bitmaps, and reads and writes
 * bitmap files. Font, pen and brush objects hold plain attributes and create their GDI handle on
 * demand; a changed attribute drops the handle and notifies the owning canvas, which selects the
 * new object into its device context. A bitmap keeps its pixels in a top-down DIB section that is
 * reached both directly and through GDI, so direct access is preceded by GdiFlush. Its canvas has
 * a memory context with the bitmap selected, and that context must be freed before the bitmap is
 * deleted or swapped. A shared generation counter tells pens and brushes when system colours have
 * changed.
 */
#include "platform/vcl/Graphics.h"

#include <algorithm>
#include <cstring>

namespace {

// Stands at 96 until graphics::Initialize has asked the screen, so a font built earlier is scaled
// for 96.
int g_screenPpi = 96;
// Zero means no override; ScreenPixelsPerInch prefers a positive value here to the measured one.
int g_screenPpiOverride = 0;
// Pens and brushes store this number when they create a handle and compare it later; a difference
// means that the system colour in the handle may be out of date.
unsigned g_sysColorGeneration = 0;

bool IsSysColor(TColor c) { return c < 0; }

struct ColorName {
  TColor color;
  const char* name;
};

// Searched from the top in both directions, so the first entry wins if two names carry the same
// value.
const ColorName kColorNames[] = {
    {clBlack, "clBlack"},
    {clMaroon, "clMaroon"},
    {clGreen, "clGreen"},
    {clOlive, "clOlive"},
    {clNavy, "clNavy"},
    {clPurple, "clPurple"},
    {clTeal, "clTeal"},
    {clGray, "clGray"},
    {clSilver, "clSilver"},
    {clRed, "clRed"},
    {clLime, "clLime"},
    {clYellow, "clYellow"},
    {clBlue, "clBlue"},
    {clFuchsia, "clFuchsia"},
    {clAqua, "clAqua"},
    {clWhite, "clWhite"},
    {clMoneyGreen, "clMoneyGreen"},
    {clSkyBlue, "clSkyBlue"},
    {clCream, "clCream"},
    {clMedGray, "clMedGray"},
    {clActiveBorder, "clActiveBorder"},
    {clActiveCaption, "clActiveCaption"},
    {clAppWorkSpace, "clAppWorkSpace"},
    {clBackground, "clBackground"},
    {clBtnFace, "clBtnFace"},
    {clBtnHighlight, "clBtnHighlight"},
    {clBtnShadow, "clBtnShadow"},
    {clBtnText, "clBtnText"},
    {clCaptionText, "clCaptionText"},
    {clGrayText, "clGrayText"},
    {clHighlight, "clHighlight"},
    {clHighlightText, "clHighlightText"},
    {clInactiveBorder, "clInactiveBorder"},
    {clInactiveCaption, "clInactiveCaption"},
    {clInactiveCaptionText, "clInactiveCaptionText"},
    {clInfoBk, "clInfoBk"},
    {clInfoText, "clInfoText"},
    {clMenu, "clMenu"},
    {clMenuText, "clMenuText"},
    {clScrollBar, "clScrollBar"},
    {cl3DDkShadow, "cl3DDkShadow"},
    {cl3DLight, "cl3DLight"},
    {clWindow, "clWindow"},
    {clWindowFrame, "clWindowFrame"},
    {clWindowText, "clWindowText"},
    {clHotLight, "clHotLight"},
    {clGradientActiveCaption, "clGradientActiveCaption"},
    {clGradientInactiveCaption, "clGradientInactiveCaption"},
    {clMenuHighlight, "clMenuHighlight"},
    {clMenuBar, "clMenuBar"},
    {clNone, "clNone"},
    {clDefault, "clDefault"},
};

}  // namespace

// A negative value refers to a system colour whose index is the low byte: one ending in 0x0F asks
// GetSysColor for index 15. Other values pass through as 0x00BBGGRR.
COLORREF ColorToRGB(TColor color) {
  if (color < 0) return GetSysColor(color & 0xFF);
  return static_cast<COLORREF>(color);
}

// On failure color is left untouched, which is why StringToColor reads its local only after a true
// result.
bool IdentToColor(const AnsiString& ident, TColor& color) {
  for (const auto& n : kColorNames) {
    if (SameText(ident, n.name)) {
      color = n.color;
      return true;
    }
  }
  return false;
}

// Tries a colour name first, then "$" with hexadecimal digits, then an integer. Text that fits
// none of these raises EConvertError.
TColor StringToColor(const AnsiString& s) {
  TColor c;
  if (IdentToColor(s, c)) return c;
  AnsiString t = Trim(s);
  int64_t v;
  // A lone "$" has no digits and goes to the integer branch instead.
  if (t.size() > 1 && t[0] == '$') {
    errno = 0;
    char* end = nullptr;
    unsigned long long u = std::strtoull(t.c_str() + 1, &end, 16);
    // The digits must reach the end of the text and fit 32 bits; an overflowing number comes back
    // from strtoull as its maximum and fails the same test. The step through uint32_t lets
    // "$8000000F" become a negative TColor, that is, a system colour.
    if (*end == 0 && u <= 0xFFFFFFFFull) return static_cast<TColor>(static_cast<uint32_t>(u));
  } else if (TryStrToInt64(t, v) && v >= INT32_MIN && v <= UINT32_MAX) {
    // Signed and unsigned spellings of the same 32 bits meet here: -1 and 4294967295 both give the
    // TColor -1.
    return static_cast<TColor>(static_cast<uint32_t>(v));
  }
  throw EConvertError("'" + s + "' ist kein gültiger Integerwert");
}

// A colour without a name is written in the form StringToColor reads back: 0x123456 becomes
// "$00123456".
AnsiString ColorToString(TColor color) {
  for (const auto& n : kColorNames)
    if (n.color == color) return n.name;
  return "$" + IntToHex(static_cast<uint32_t>(color), 8);
}

// ---- Graphics objects ----------------------------------------------------------------------

void TGraphicsObject::Changed() {
  if (OnChange) OnChange(this);
}

// The height is negative because GDI then takes it as character height without internal leading.
// At 96 pixels per inch, 8 points give MulDiv(8, 96, 72) = 11, so height_ is -11.
TFont::TFont() : name_("MS Sans Serif"), pixelsPerInch_(graphics::ScreenPixelsPerInch()) {
  height_ = -MulDiv(8, pixelsPerInch_, 72);
}

TFont::~TFont() { Release(); }

void TFont::Release() {
  if (handle_) DeleteObject(handle_);
  handle_ = nullptr;
}

// The handle goes before the listeners are called: a canvas reacts by asking for Handle(), which
// must then build a font from the new attributes.
void TFont::Modified() {
  Release();
  Changed();
}

// pixelsPerInch_ is not copied, since it belongs to the device this font serves. An 8 point font
// from a 96 ppi source becomes -67 high on a 600 ppi target. The comparison with the source has to
// come before the fields are overwritten.
void TFont::Assign(const TFont& s) {
  if (&s == this) return;
  // A font taken over by a device of another resolution (a printer's canvas) keeps its
  // point size, not its pixel height.
  const int height = pixelsPerInch_ == s.pixelsPerInch_ ? s.height_ : -MulDiv(s.Size(), pixelsPerInch_, 72);
  // The same face keeps its GDI font (controls assign their font for every cell they draw);
  // the listeners hear of the assignment either way.
  const bool sameFace = name_ == s.name_ && height_ == height && style_ == s.style_ &&
                        charset_ == s.charset_ && pitch_ == s.pitch_ && orientation_ == s.orientation_;
  name_ = s.name_;
  height_ = height;
  style_ = s.style_;
  color_ = s.color_;
  charset_ = s.charset_;
  pitch_ = s.pitch_;
  orientation_ = s.orientation_;
  if (sameFace)
    Changed();
  else
    Modified();
}

void TFont::SetOrientation(int v) {
  if (v == orientation_) return;
  orientation_ = v;
  Modified();
}

// Builds the GDI font on first use and keeps it until Release. The font object owns the handle, so
// callers must not delete it or hold it across a change of attributes.
HFONT TFont::Handle() {
  if (!handle_) {
    LOGFONTW lf{};
    lf.lfHeight = height_;
    // GDI wants escapement and orientation equal in its default graphics mode; both are in tenths
    // of a degree.
    lf.lfEscapement = lf.lfOrientation = orientation_;
    lf.lfWeight = style_.Contains(fsBold) ? FW_BOLD : FW_NORMAL;
    lf.lfItalic = style_.Contains(fsItalic);
    lf.lfUnderline = style_.Contains(fsUnderline);
    lf.lfStrikeOut = style_.Contains(fsStrikeOut);
    lf.lfCharSet = charset_;
    lf.lfPitchAndFamily = pitch_ == fpFixed      ? FIXED_PITCH
                          : pitch_ == fpVariable ? VARIABLE_PITCH
                                                 : DEFAULT_PITCH;
    lf.lfOutPrecision = OUT_DEFAULT_PRECIS;
    lf.lfClipPrecision = CLIP_DEFAULT_PRECIS;
    lf.lfQuality = DEFAULT_QUALITY;
    WideString w = AnsiToWide(name_);
    // The face name field holds 32 characters with its terminator. Cutting at 31 leaves the last
    // one zero, because lf was zeroed at the start.
    w.resize(std::min<size_t>(w.size(), LF_FACESIZE - 1));
    std::memcpy(lf.lfFaceName, w.data(), w.size() * sizeof(wchar_t));
    handle_ = CreateFontIndirectW(&lf);
  }
  return handle_;
}

// Reads the attributes out of a foreign font and does not keep the handle; Handle() later creates
// a font of its own. A null handle, or one GetObjectW can't describe, leaves this font as it was.
void TFont::SetHandle(HFONT font) {
  LOGFONTW lf{};
  if (!font || !GetObjectW(font, sizeof(lf), &lf)) return;
  name_ = WideToAnsi(WideString(reinterpret_cast<const char16_t*>(lf.lfFaceName)));
  height_ = lf.lfHeight;
  TFontStyles st;
  // The weight collapses to bold or not bold: 700 and above count as bold, 600 becomes normal.
  if (lf.lfWeight >= FW_BOLD) st.Include(fsBold);
  if (lf.lfItalic) st.Include(fsItalic);
  if (lf.lfUnderline) st.Include(fsUnderline);
  if (lf.lfStrikeOut) st.Include(fsStrikeOut);
  style_ = st;
  charset_ = lf.lfCharSet;
  orientation_ = lf.lfEscapement;
  Modified();
}

// An empty name is ignored. As in the setters below, an unchanged value returns early, which
// spares a new GDI font and a round of notifications.
void TFont::SetName(const AnsiString& v) {
  if (v.empty() || v == name_) return;
  name_ = v;
  Modified();
}
void TFont::SetHeight(int v) {
  if (v == height_) return;
  height_ = v;
  Modified();
}
// The sign is turned so that a character height gives a positive point size: -11 at 96 ppi is
// 8.25, rounded to 8. A positive height_, meaning cell height, gives a negative size.
int TFont::Size() const { return -MulDiv(height_, 72, pixelsPerInch_); }
// Goes through SetHeight, so two sizes that round to the same pixel height count as no change.
void TFont::SetSize(int v) { SetHeight(-MulDiv(v, pixelsPerInch_, 72)); }
void TFont::SetStyle(TFontStyles v) {
  if (v == style_) return;
  style_ = v;
  Modified();
}
void TFont::SetColor(TColor v) {
  if (v == color_) return;
  color_ = v;
  Changed();  // the colour is not part of the GDI font
}
void TFont::SetCharset(BYTE v) {
  if (v == charset_) return;
  charset_ = v;
  Modified();
}
void TFont::SetPitch(TFontPitch v) {
  if (v == pitch_) return;
  pitch_ = v;
  Modified();
}

TPen::~TPen() {
  if (handle_) DeleteObject(handle_);
}
// Same order as for the font: drop the handle first, then let the canvas ask for a new one.
void TPen::Modified() {
  if (handle_) DeleteObject(handle_);
  handle_ = nullptr;
  Changed();
}
void TPen::Assign(const TPen& s) {
  if (&s == this) return;
  color_ = s.color_;
  width_ = s.width_;
  style_ = s.style_;
  mode_ = s.mode_;
  Modified();
}
// Creates the pen on demand. A cached pen is thrown away if its colour is a system colour and the
// generation has moved on; a pen with a fixed RGB colour stays valid across such changes.
HPEN TPen::Handle() {
  if (handle_ && sysColors_ != g_sysColorGeneration && IsSysColor(color_)) {
    DeleteObject(handle_);
    handle_ = nullptr;
  }
  if (!handle_) {
    sysColors_ = g_sysColorGeneration;
    // Indexed by the numeric value of TPenStyle, so the order must follow that enum.
    static const int kStyles[] = {PS_SOLID,      PS_DASH, PS_DOT,        PS_DASHDOT,
                                  PS_DASHDOTDOT, PS_NULL, PS_INSIDEFRAME};
    handle_ = CreatePen(kStyles[static_cast<int>(style_)], width_, ColorToRGB(color_));
  }
  return handle_;
}
void TPen::SetColor(TColor v) {
  if (v != color_) {
    color_ = v;
    Modified();
  }
}
void TPen::SetWidth(int v) {
  // Negative widths are ignored. Zero is accepted and gives GDI's one pixel wide pen.
  if (v >= 0 && v != width_) {
    width_ = v;
    Modified();
  }
}
void TPen::SetStyle(TPenStyle v) {
  if (v != style_) {
    style_ = v;
    Modified();
  }
}
void TPen::SetMode(TPenMode v) {
  if (v != mode_) {
    mode_ = v;
    // The mode is a setting of the device context and not part of the HPEN, so the handle
    // survives; the canvas applies it with SetROP2 in SelectPen.
    Changed();
  }
}

TBrush::~TBrush() {
  if (handle_) DeleteObject(handle_);
}
void TBrush::Modified() {
  if (handle_) DeleteObject(handle_);
  handle_ = nullptr;
  Changed();
}
// The pattern bitmap is copied in depth, so the two brushes share no pixels and either may go
// first.
void TBrush::Assign(const TBrush& s) {
  if (&s == this) return;
  color_ = s.color_;
  style_ = s.style_;
  if (s.bitmap_) {
    bitmap_ = std::make_unique<TBitmap>();
    bitmap_->Assign(s.bitmap_.get());
  } else {
    bitmap_.reset();
  }
  Modified();
}
// Picks the kind of brush by precedence: a non-empty bitmap, then clear, then solid, then a hatch.
// An empty bitmap is passed over, and colour and style decide.
HBRUSH TBrush::Handle() {
  // Clear brushes and pattern brushes don't depend on color_, so a change of system colours leaves
  // their handles in place.
  if (handle_ && sysColors_ != g_sysColorGeneration && IsSysColor(color_) && style_ != bsClear &&
      !(bitmap_ && !bitmap_->Empty())) {
    DeleteObject(handle_);
    handle_ = nullptr;
  }
  if (!handle_) {
    sysColors_ = g_sysColorGeneration;
    if (bitmap_ && !bitmap_->Empty()) {
      handle_ = CreatePatternBrush(bitmap_->Handle());
    } else if (style_ == bsClear) {
      handle_ = static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
    } else if (style_ == bsSolid) {
      handle_ = CreateSolidBrush(ColorToRGB(color_));
    } else {
      // Solid and clear are dealt with above; their two zero slots only keep the hatch styles
      // lined up with their enum values.
      static const int kHatch[] = {
          0, 0, HS_HORIZONTAL, HS_VERTICAL, HS_FDIAGONAL, HS_BDIAGONAL, HS_CROSS, HS_DIAGCROSS};
      handle_ = CreateHatchBrush(kHatch[static_cast<int>(style_)], ColorToRGB(color_));
    }
  }
  return handle_;
}
void TBrush::SetColor(TColor v) {
  // Setting a colour always makes a clear brush solid again, as on the platform.
  if (v == color_ && style_ != bsClear) return;
  color_ = v;
  if (style_ == bsClear) style_ = bsSolid;
  Modified();
}
// Has no effect on what is painted while a non-empty bitmap is set, because Handle() looks at the
// bitmap first.
void TBrush::SetStyle(TBrushStyle v) {
  if (v != style_) {
    style_ = v;
    Modified();
  }
}
// Takes a copy, so v stays with the caller and later drawing on it doesn't reach the brush. Null
// removes the pattern and brings colour and style back into force.
void TBrush::SetBitmap(TBitmap* v) {
  if (v) {
    bitmap_ = std::make_unique<TBitmap>();
    bitmap_->Assign(v);
  } else {
    bitmap_.reset();
  }
  Modified();
}

// ---- Canvas ---------------------------------------------------------------------------------

TCanvas::TCanvas() {
  InitializeCriticalSection(&lock_);
  font_.OnChange = [this](TGraphicsObject*) {
    if (dc_) SelectFont();
  };
  pen_.OnChange = [this](TGraphicsObject*) {
    if (dc_) SelectPen();
  };
  brush_.OnChange = [this](TGraphicsObject*) {
    if (dc_) SelectBrush();
  };
}

// The body runs before the font, pen and brush members are destroyed, so their handles are out of
// the context by the time they are deleted.
TCanvas::~TCanvas() {
  DeselectHandles();
  DeleteCriticalSection(&lock_);
}

// Gets a device context on first use. For a bitmap's canvas, CreateHandle makes a memory context
// and hands it to SetHandle, which fills dc_.
HDC TCanvas::Handle() {
  if (!dc_) CreateHandle();
  return dc_;
}

// Attaches a context, or detaches with null. The canvas borrows it and doesn't delete it; whoever
// supplied it does that after detaching. The context's own objects must be recorded before ours
// are selected, or there would be nothing to put back.
void TCanvas::SetHandle(HDC dc) {
  if (dc == dc_) return;
  DeselectHandles();
  dc_ = dc;
  if (dc_) {
    oldFont_ = GetCurrentObject(dc_, OBJ_FONT);
    oldPen_ = GetCurrentObject(dc_, OBJ_PEN);
    oldBrush_ = GetCurrentObject(dc_, OBJ_BRUSH);
    SelectFont();
    SelectPen();
    SelectBrush();
    // A position set while no context was attached, or left from the previous one, carries over.
    MoveToEx(dc_, penPos_.x, penPos_.y, nullptr);
  }
}

void TCanvas::DeselectHandles() {
  if (!dc_) return;
  // Put the DC's own objects back so that ours can be deleted safely.
  if (oldFont_) SelectObject(dc_, oldFont_);
  if (oldPen_) SelectObject(dc_, oldPen_);
  if (oldBrush_) SelectObject(dc_, oldBrush_);
  oldFont_ = oldPen_ = oldBrush_ = nullptr;
  dc_ = nullptr;
}

void TCanvas::RequiredState() { Handle(); }

// The text colour is set even if the font is already selected, because TFont::SetColor notifies
// without making a new handle.
void TCanvas::SelectFont() {
  // Selecting a font costs the system a lookup of its rendering settings: the one already
  // selected stays.
  HFONT font = font_.Handle();
  if (GetCurrentObject(dc_, OBJ_FONT) != font) SelectObject(dc_, font);
  SetTextColor(dc_, ColorToRGB(font_.Color()));
}
void TCanvas::SelectPen() {
  SelectObject(dc_, pen_.Handle());
  // Indexed by the value of the pen mode, so the order must match TPenMode.
  static const int kRop2[] = {R2_BLACK,       R2_WHITE,      R2_NOP,         R2_NOT,
                              R2_COPYPEN,     R2_NOTCOPYPEN, R2_MERGEPENNOT, R2_MASKPENNOT,
                              R2_MERGENOTPEN, R2_MASKNOTPEN, R2_MERGEPEN,    R2_NOTMERGEPEN,
                              R2_MASKPEN,     R2_NOTMASKPEN, R2_XORPEN,      R2_NOTXORPEN};
  SetROP2(dc_, kRop2[pen_.Mode()]);
}
void TCanvas::SelectBrush() {
  SelectObject(dc_, brush_.Handle());
  if (brush_.Style() == bsSolid && !brush_.Bitmap()) {
    SetBkColor(dc_, ColorToRGB(brush_.Color()));
    SetBkMode(dc_, OPAQUE);
  } else {
    // Hatches and patterns keep the background under their gaps.
    SetBkColor(dc_, ~ColorToRGB(brush_.Color()) & 0xFFFFFF);
    // The background colour is set to the inverse of the brush colour here, for example 0xFFFF00
    // for a brush of 0x0000FF.
    SetBkMode(dc_, TRANSPARENT);
  }
}

// Drawing methods call this before they touch the surface and Changed afterwards. A bitmap hooks
// the canvas's OnChange to pass the news on to its own listeners.
void TCanvas::Changing() {
  if (OnChanging) OnChanging(this);
}
void TCanvas::Changed() {
  if (OnChange) OnChange(this);
}

// Without a context the position is just remembered, and SetHandle applies it later.
void TCanvas::SetPenPos(TPoint p) {
  penPos_ = p;
  if (dc_) MoveToEx(dc_, p.x, p.y, nullptr);
}

TRect TCanvas::ClipRect() {
  TRect r{};
  GetClipBox(Handle(), &r);
  return r;
}

// GDI gets the brush explicitly here and in FrameRect; the shape calls below use the pen and brush
// selected in the context.
void TCanvas::FillRect(const TRect& r) {
  Changing();
  ::FillRect(Handle(), &r, brush_.Handle());
  Changed();
}
void TCanvas::FrameRect(const TRect& r) {
  Changing();
  ::FrameRect(Handle(), &r, brush_.Handle());
  Changed();
}
void TCanvas::Rectangle(int x1, int y1, int x2, int y2) {
  Changing();
  ::Rectangle(Handle(), x1, y1, x2, y2);
  Changed();
}
void TCanvas::RoundRect(int x1, int y1, int x2, int y2, int x3, int y3) {
  Changing();
  ::RoundRect(Handle(), x1, y1, x2, y2, x3, y3);
  Changed();
}
void TCanvas::Ellipse(int x1, int y1, int x2, int y2) {
  Changing();
  ::Ellipse(Handle(), x1, y1, x2, y2);
  Changed();
}
void TCanvas::Polygon(const std::vector<TPoint>& pts) {
  // An empty list returns before Changing, so listeners hear nothing of a call that draws nothing.
  if (pts.empty()) return;
  Changing();
  ::Polygon(Handle(), pts.data(), static_cast<int>(pts.size()));
  Changed();
}
void TCanvas::Polyline(const std::vector<TPoint>& pts) {
  if (pts.empty()) return;
  Changing();
  ::Polyline(Handle(), pts.data(), static_cast<int>(pts.size()));
  Changed();
}
// Draws nothing and so sends no notifications. penPos_ mirrors the context's position so that it
// outlives a change of context.
void TCanvas::MoveTo(int x, int y) {
  MoveToEx(Handle(), x, y, nullptr);
  penPos_ = Point(x, y);
}
void TCanvas::LineTo(int x, int y) {
  Changing();
  ::LineTo(Handle(), x, y);
  penPos_ = Point(x, y);
  Changed();
}
void TCanvas::FloodFill(int x, int y, TColor color, TFillStyle style) {
  Changing();
  // With fsSurface the fill spreads over pixels that have the given colour; otherwise it spreads
  // until it meets that colour as a border.
  ExtFloodFill(Handle(), x, y, ColorToRGB(color), style == fsSurface ? FLOODFILLSURFACE : FLOODFILLBORDER);
  Changed();
}
void TCanvas::DrawFocusRect(const TRect& r) {
  Changing();
  ::DrawFocusRect(Handle(), &r);
  Changed();
}

void TCanvas::TextOut(int x, int y, const AnsiString& text) {
  Changing();
  WideString w = AnsiToWide(text);
  HDC dc = Handle();
  // SelectBrush leaves the background transparent for hatched brushes, while text is drawn opaque
  // for them too. The text methods therefore set the mode themselves and leave it changed in the
  // context.
  SetBkMode(dc, brush_.Style() == bsClear ? TRANSPARENT : OPAQUE);
  ExtTextOutW(dc, x, y, 0, nullptr, reinterpret_cast<LPCWSTR>(w.c_str()), static_cast<UINT>(w.size()),
              nullptr);
  // The pen position ends up at the right edge of the text, measured with the current font.
  penPos_ = Point(x + TextWidth(text), y);
  Changed();
}

// Text is clipped to r. Unless the brush is clear, the whole rectangle is filled with the
// background colour as well, not just the cells behind the characters.
void TCanvas::TextRect(const TRect& r, int x, int y, const AnsiString& text) {
  Changing();
  WideString w = AnsiToWide(text);
  HDC dc = Handle();
  UINT options = ETO_CLIPPED;
  if (brush_.Style() != bsClear) {
    options |= ETO_OPAQUE;
    SetBkMode(dc, OPAQUE);
  } else {
    SetBkMode(dc, TRANSPARENT);
  }
  ExtTextOutW(dc, x, y, options, &r, reinterpret_cast<LPCWSTR>(w.c_str()), static_cast<UINT>(w.size()),
              nullptr);
  Changed();
}

// r is passed by reference because flags such as DT_CALCRECT make the system write the measured
// rectangle into it. The result is the text height.
int TCanvas::DrawText(const AnsiString& text, TRect& r, UINT flags) {
  Changing();
  HDC dc = Handle();
  SetBkMode(dc, brush_.Style() == bsClear ? TRANSPARENT : OPAQUE);
  int h = DrawTextAnsi(dc, text, r, flags);
  Changed();
  return h;
}

SIZE TCanvas::TextExtent(const AnsiString& text) {
  SIZE s{0, 0};
  WideString w = AnsiToWide(text);
  GetTextExtentPoint32W(Handle(), reinterpret_cast<LPCWSTR>(w.c_str()), static_cast<int>(w.size()), &s);
  return s;
}

// GetPixel answers CLR_INVALID for a point outside the clipping region, which arrives here as
// TColor -1.
TColor TCanvas::Pixel(int x, int y) { return static_cast<TColor>(GetPixel(Handle(), x, y)); }
void TCanvas::SetPixel(int x, int y, TColor color) {
  Changing();
  ::SetPixel(Handle(), x, y, ColorToRGB(color));
  Changed();
}

// A null or empty bitmap is skipped without notifications. Otherwise DrawOn does the work,
// including transparency.
void TCanvas::Draw(int x, int y, TBitmap* bitmap) {
  if (!bitmap || bitmap->Empty()) return;
  Changing();
  bitmap->DrawOn(Handle(), Bounds(x, y, bitmap->Width(), bitmap->Height()));
  Changed();
}
void TCanvas::StretchDraw(const TRect& r, TBitmap* bitmap) {
  if (!bitmap || bitmap->Empty()) return;
  Changing();
  bitmap->DrawOn(Handle(), r);
  Changed();
}
void TCanvas::CopyRect(const TRect& dest, TCanvas* source, const TRect& src) {
  Changing();
  HDC d = Handle();
  // When the copy shrinks the picture, surplus rows and columns are dropped instead of being
  // combined with their neighbours, which would distort colours.
  SetStretchBltMode(d, COLORONCOLOR);
  StretchBlt(d, dest.left, dest.top, RectWidth(dest), RectHeight(dest), source->Handle(), src.left, src.top,
             RectWidth(src), RectHeight(src), copyMode_);
  Changed();
}
// Paints dest with the brush and lays the src part of the bitmap over it, leaving out one colour.
// The part is cut into a temporary bitmap first because DrawOn works on a whole bitmap; bitmap
// itself keeps its transparency settings.
void TCanvas::BrushCopy(const TRect& dest, TBitmap* bitmap, const TRect& src, TColor transparent) {
  if (!bitmap || bitmap->Empty()) return;
  TBitmap part(RectWidth(src), RectHeight(src));
  BitBlt(part.Canvas()->Handle(), 0, 0, part.Width(), part.Height(), bitmap->Canvas()->Handle(), src.left,
         src.top, SRCCOPY);
  part.SetTransparentMode(tmFixed);
  // This call also sets the mode: if clDefault is passed, the mode returns to automatic and the
  // bottom left pixel of the cut part supplies the colour.
  part.SetTransparentColor(transparent);
  part.SetTransparent(true);
  // The brush shows where the bitmap is transparent.
  FillRect(dest);
  StretchDraw(dest, &part);
}

// The critical section may be entered repeatedly by the same thread, with one Unlock for each
// entry. lockCount_ changes only while the section is held.
void TCanvas::Lock() {
  EnterCriticalSection(&lock_);
  ++lockCount_;
}
void TCanvas::Unlock() {
  // Counted down before leaving, since another thread may enter the moment the section is free.
  --lockCount_;
  LeaveCriticalSection(&lock_);
}
// Must be called by the thread that holds the lock, as it leaves the section once for each counted
// entry.
void TCanvas::UnlockAll() {
  while (lockCount_ > 0) Unlock();
}
bool TCanvas::TryLock() {
  if (!TryEnterCriticalSection(&lock_)) return false;
  ++lockCount_;
  return true;
}

int DrawTextAnsi(HDC dc, const AnsiString& text, TRect& r, UINT flags) {
  WideString w = AnsiToWide(text);
  // DT_MODIFYSTRING would write into our temporary; the caller never sees it.
  flags &= ~static_cast<UINT>(DT_MODIFYSTRING);
  return ::DrawTextW(dc, reinterpret_cast<LPCWSTR>(w.c_str()), static_cast<int>(w.size()), &r, flags);
}

// Narrows the existing clip region and doesn't replace it. The ellipse sizes are used as given, so
// they are in device units while r is in logical ones.
void IntersectClipRoundRect(HDC dc, const TRect& r, int ellipseWidth, int ellipseHeight) {
  // Regions are in device units: the logical corners are mapped first.
  POINT corners[2] = {{r.left, r.top}, {r.right, r.bottom}};
  LPtoDP(dc, corners, 2);
  HRGN rgn =
      CreateRoundRectRgn(corners[0].x, corners[0].y, corners[1].x, corners[1].y, ellipseWidth, ellipseHeight);
  ExtSelectClipRgn(dc, rgn, RGN_AND);
  // ExtSelectClipRgn works with a copy of the region, so ours can go straight away.
  DeleteObject(rgn);
}

// With BF_ADJUST among the flags, the system shrinks r to the area inside the edge.
bool DrawEdge(HDC dc, TRect& r, UINT edge, UINT flags) { return ::DrawEdge(dc, &r, edge, flags) != 0; }

// Draws width nested one-pixel frames and returns in rect the area inside them. Given 0,0,10,10
// and width 2, the frames run along 0 to 9 and 1 to 8, and rect comes back as 2,2,8,8. The
// canvas's pen keeps width 1 and the last colour used.
void Frame3D(TCanvas* canvas, TRect& rect, TColor topColor, TColor bottomColor, int width) {
  TPen* pen = canvas->Pen();
  pen->SetWidth(1);
  // The lines are drawn on the coordinates themselves, so right and bottom become inclusive for
  // the loop and are restored after it.
  --rect.bottom;
  --rect.right;
  for (int i = 0; i < width; ++i) {
    pen->SetColor(topColor);
    canvas->Polyline(
        {Point(rect.left, rect.bottom), Point(rect.left, rect.top), Point(rect.right, rect.top)});
    // Polyline leaves out its end point. The second line therefore starts at the top right corner
    // that the first omitted, and runs to left - 1 so that the bottom left pixel gets bottomColor.
    pen->SetColor(bottomColor);
    canvas->Polyline(
        {Point(rect.right, rect.top), Point(rect.right, rect.bottom), Point(rect.left - 1, rect.bottom)});
    InflateRect(&rect, -1, -1);
  }
  ++rect.bottom;
  ++rect.right;
}

// ---- Graphic and bitmap files -------------------------------------------------------------------

void TGraphic::Changed() {
  // Set before the notification, so a listener already sees the graphic as modified.
  modified_ = true;
  if (OnChange) OnChange(this);
}

// Counts the 4-byte entries between header and pixels. A zero biClrUsed means a full table up to 8
// bits, so 4 bits give 16. Above that, BI_BITFIELDS adds three colour masks: a 16-bit file with no
// listed colours has 3 entries, 12 bytes.
int TBitmapFile::ColorCount() const {
  const BITMAPINFOHEADER& h = Info()->bmiHeader;
  // Deeper formats may list up to 256 colours for the display's palette; the system reads
  // them with the header.
  if (h.biBitCount > 8)
    return (h.biCompression == BI_BITFIELDS ? 3 : 0) + static_cast<int>(std::min<DWORD>(h.biClrUsed, 256));
  return h.biClrUsed ? static_cast<int>(h.biClrUsed) : 1 << h.biBitCount;
}

namespace {

// What a compressed file's runs describe is not bounded by their bytes: a few bytes may
// ask for a picture of any size. Larger pictures come uncompressed, their bytes at hand.
constexpr Int64 kMaxCompressedPixels = Int64(1) << 22;

// The depths and compressions the system draws onto a bitmap: JPEG and PNG inside a
// bitmap file are for printers only; runs are bottom-up only and end within the file.
bool FormatReadable(const BITMAPINFOHEADER& ih, size_t bitsBytes) {
  const int bpp = ih.biBitCount;
  const bool palette = bpp == 1 || bpp == 4 || bpp == 8;
  if (!palette && bpp != 16 && bpp != 24 && bpp != 32) return false;
  // Keeps the table within what the depth can address: a 4-bit file may list 16 colours but not
  // 17.
  if (palette && ih.biClrUsed > (1u << bpp)) return false;
  switch (ih.biCompression) {
    case BI_RGB:
      return true;
    case BI_BITFIELDS:
      return bpp == 16 || bpp == 32;
    case BI_RLE8:
    case BI_RLE4:
      // The product is formed in 64 bits. The limit is 4194304 pixels, so 2048 by 2048 passes and
      // one more row doesn't.
      return bpp == (ih.biCompression == BI_RLE8 ? 8 : 4) && ih.biHeight > 0 && ih.biSizeImage > 0 &&
             ih.biSizeImage <= bitsBytes && Int64(ih.biWidth) * ih.biHeight <= kMaxCompressedPixels;
    default:
      return false;
  }
}

}  // namespace

// Reads one bitmap file from the current position and checks that header, colour table and pixel
// data lie within the bytes read, so later code can hand the block to GDI. Data starts after the
// file header, and offsets are reduced by its size. Failed checks raise EInvalidGraphic.
TBitmapFile ReadBitmapFile(TStream* stream) {
  BITMAPFILEHEADER fh{};
  if (stream->Read(&fh, sizeof(fh)) != sizeof(fh) || fh.bfType != 0x4D42 ||
      fh.bfOffBits < sizeof(fh) + sizeof(BITMAPINFOHEADER))
    throw EInvalidGraphic("Ungültiges Bitmap-Format");
  const Int64 rest = stream->Size() - stream->Position();
  // The declared size limits the read, so data following the bitmap in the same stream stays
  // unread. If the field is no larger than the file header, the rest of the stream is taken.
  const Int64 size = fh.bfSize > sizeof(fh) ? std::min<Int64>(fh.bfSize - sizeof(fh), rest) : rest;
  // Tested before memory is reserved. The upper bound of 1 GiB also keeps the size within the
  // Integer passed to ReadBuffer.
  if (size < Int64(fh.bfOffBits - sizeof(fh)) || size > (Int64(1) << 30))
    throw EInvalidGraphic("Ungültiges Bitmap-Format");
  TBitmapFile file;
  file.Data.resize(static_cast<size_t>(size));
  stream->ReadBuffer(file.Data.data(), static_cast<Integer>(size));
  file.BitsOffset = fh.bfOffBits - sizeof(fh);
  // The earlier checks place a full info header ahead of the pixel offset and the pixel offset
  // inside Data, so the fields can be read.
  const BITMAPINFOHEADER& ih = file.Info()->bmiHeader;
  // A negative height marks rows stored from the top and is allowed. The limit of 32768 per side
  // keeps the row size below within int: 32768 pixels of 32 bits are 1048576 bits.
  if (ih.biSize < sizeof(BITMAPINFOHEADER) || ih.biWidth <= 0 || ih.biHeight == 0 || ih.biPlanes != 1 ||
      ih.biWidth > 0x8000 || std::abs(ih.biHeight) > 0x8000)
    throw EInvalidGraphic("Ungültiges Bitmap-Format");
  // FormatReadable comes first because ColorCount relies on a depth and colour number that it has
  // accepted. The second test makes header and table end before the pixels begin.
  if (!FormatReadable(ih, file.Data.size() - file.BitsOffset) ||
      ih.biSize + size_t(file.ColorCount()) * sizeof(RGBQUAD) > file.BitsOffset)
    throw EInvalidGraphic("Ungültiges Bitmap-Format");
  if (ih.biCompression == BI_RGB || ih.biCompression == BI_BITFIELDS) {
    // Rows are padded to 4 bytes: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 = 4 words, 16
    // bytes. Run-length data has its size checked in FormatReadable instead.
    const size_t need = size_t((ih.biWidth * ih.biBitCount + 31) / 32 * 4) * size_t(file.Height());
    if (file.BitsOffset + need > file.Data.size()) throw EInvalidGraphic("Ungültiges Bitmap-Format");
  }
  return file;
}

// Writes an uncompressed 24-bit file. row(y) must return at least width * 3 bytes in the order
// blue, green, red, with y counted from the top. The bytes are copied before the next call, so the
// callback may reuse one buffer.
void WriteBitmapFile24(TStream* stream, int width, int height,
                       const std::function<const uint8_t*(int)>& row) {
  // Rounds the row up to 4 bytes: width 5 gives 15 bytes of pixels and a stride of 16.
  const int stride = (width * 3 + 3) & ~3;
  BITMAPFILEHEADER fh{};
  BITMAPINFOHEADER ih{};
  ih.biSize = sizeof(ih);
  ih.biWidth = width;
  ih.biHeight = height;
  ih.biPlanes = 1;
  ih.biBitCount = 24;
  ih.biCompression = BI_RGB;
  ih.biSizeImage = static_cast<DWORD>(stride) * height;
  fh.bfType = 0x4D42;
  fh.bfOffBits = sizeof(fh) + sizeof(ih);
  fh.bfSize = fh.bfOffBits + ih.biSizeImage;
  stream->WriteBuffer(&fh, sizeof(fh));
  stream->WriteBuffer(&ih, sizeof(ih));
  std::vector<uint8_t> padded(static_cast<size_t>(stride), 0);
  // A positive biHeight means that the bottom row comes first in the file.
  for (int y = height - 1; y >= 0; --y) {
    // Only the pixel bytes are overwritten, so the padding at the end of the row stays zero.
    std::copy_n(row(y), size_t(width) * 3, padded.begin());
    stream->WriteBuffer(padded.data(), stride);
  }
}

// ---- Bitmap ---------------------------------------------------------------------------------

TBitmap::TBitmap() = default;
TBitmap::TBitmap(int width, int height) { Allocate(width, height); }

TBitmap::~TBitmap() {
  // GDI doesn't delete a bitmap that is still selected, so the memory context goes first.
  FreeCanvas();
  if (bitmap_) DeleteObject(bitmap_);
}

// Frees only the device context. The canvas object keeps its font, pen and brush and makes a new
// context at the next Handle().
void TBitmap::FreeCanvas() {
  if (canvas_) canvas_->FreeContext();
}

namespace {

int BitsPerPixel(TPixelFormat f) {
  switch (f) {
    case pf1bit:
      return 1;
    case pf4bit:
      return 4;
    case pf8bit:
      return 8;
    case pf15bit:
    // 15-bit pixels occupy 16 bits, with the top bit unused.
    case pf16bit:
      return 16;
    case pf24bit:
      return 24;
    default:
      return 32;
  }
}

// The colour table a new bitmap of a palette format starts with: black and white; the 16
// colours of the standard palette; the halftone palette.
std::vector<RGBQUAD> DefaultColorTable(TPixelFormat f) {
  std::vector<RGBQUAD> table;
  // TColor holds red in the low byte while RGBQUAD starts with blue, so clMaroon, 0x000080,
  // becomes {0, 0, 0x80, 0}.
  auto add = [&](TColor c) { table.push_back(RGBQUAD{BYTE(c >> 16), BYTE(c >> 8), BYTE(c), 0}); };
  if (f == pf1bit) {
    add(clBlack);
    add(clWhite);
  } else if (f == pf4bit) {
    for (TColor c : {clBlack, clMaroon, clGreen, clOlive, clNavy, clPurple, clTeal, clGray, clSilver, clRed,
                     clLime, clYellow, clBlue, clFuchsia, clAqua, clWhite})
      add(c);
  } else if (f == pf8bit) {
    HDC screen = GetDC(nullptr);
    HPALETTE halftone = CreateHalftonePalette(screen);
    ReleaseDC(nullptr, screen);
    PALETTEENTRY entries[256]{};
    const UINT n = GetPaletteEntries(halftone, 0, 256, entries);
    DeleteObject(halftone);
    for (UINT i = 0; i < n; ++i)
      table.push_back(RGBQUAD{entries[i].peBlue, entries[i].peGreen, entries[i].peRed, 0});
  }
  return table;
}

}  // namespace

// Replaces the pixel storage with a new white one in the current pixel format. The old contents
// are lost, so callers that need them save them first, and callers also do the notifying. Negative
// sizes count as zero, and a zero side leaves an empty bitmap without a handle.
void TBitmap::Allocate(int width, int height) {
  FreeCanvas();
  if (bitmap_) DeleteObject(bitmap_);
  bitmap_ = nullptr;
  bits_ = nullptr;
  width_ = std::max(0, width);
  height_ = std::max(0, height);
  const int bpp = BitsPerPixel(pixelFormat_);
  // DIB rows end on 4-byte boundaries: 10 pixels of 1 bit need 4 bytes.
  stride_ = (width_ * bpp + 31) / 32 * 4;
  // An existing table is kept, so a caller that wants another one must set or clear it beforehand.
  if (bpp <= 8 && colorTable_.empty()) colorTable_ = DefaultColorTable(pixelFormat_);
  if (width_ == 0 || height_ == 0) return;
  // Room for the header and the largest table of 256 colours; colorTable_ must not be longer.
  std::vector<BYTE> info(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD));
  auto* bi = reinterpret_cast<BITMAPINFO*>(info.data());
  bi->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bi->bmiHeader.biWidth = width_;
  bi->bmiHeader.biHeight = -height_;  // top-down rows
  bi->bmiHeader.biPlanes = 1;
  bi->bmiHeader.biBitCount = static_cast<WORD>(bpp);
  bi->bmiHeader.biCompression = BI_RGB;
  if (bpp <= 8) {
    bi->bmiHeader.biClrUsed = static_cast<DWORD>(colorTable_.size());
    std::copy(colorTable_.begin(), colorTable_.end(), bi->bmiColors);
  } else if (pixelFormat_ == pf16bit) {
    bi->bmiHeader.biCompression = BI_BITFIELDS;  // 5-6-5
    const DWORD masks[3] = {0xF800, 0x07E0, 0x001F};
    std::memcpy(bi->bmiColors, masks, sizeof(masks));
  }
  void* bits = nullptr;
  bitmap_ = CreateDIBSection(nullptr, bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!bitmap_) {
    // Nothing of the size asked for stays: the bitmap is empty.
    const int width = width_, height = height_;
    width_ = height_ = stride_ = 0;
    throw EOutOfMemory("Bitmap " + IntToStr(width) + "x" + IntToStr(height) + " kann nicht angelegt werden");
  }
  bits_ = static_cast<BYTE*>(bits);
  // A new bitmap is white; the 32-bit format keeps its unused high byte 0.
  if (bpp == 24) {
    std::fill(bits_, bits_ + size_t(stride_) * height_, BYTE(0xFF));
  } else if (bpp == 32) {
    std::fill(reinterpret_cast<uint32_t*>(bits_),
              reinterpret_cast<uint32_t*>(bits_) + size_t(width_) * height_, 0xFFFFFFu);
  } else {
    // In a palette format this stores the entry nearest to white, whatever the table holds.
    for (int y = 0; y < height_; ++y)
      for (int x = 0; x < width_; ++x) WriteRaw(x, y, 0xFFFFFFu);
  }
}

// Turns a stored pixel into 0x00RRGGBB. The row pointer comes from the caller, so SetSize can
// decode a saved copy of the old pixels; that copy must be in the current format and colour table.
uint32_t TBitmap::DecodePixel(const BYTE* row, int x) const {
  switch (pixelFormat_) {
    case pf24bit: {
      const BYTE* p = row + size_t(x) * 3;
      return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
    }
    case pf16bit:
    case pf15bit: {
      const unsigned v = reinterpret_cast<const uint16_t*>(row)[x];
      const bool six = pixelFormat_ == pf16bit;
      const unsigned r = six ? (v >> 11) & 31 : (v >> 10) & 31, g = six ? (v >> 5) & 63 : (v >> 5) & 31,
                     b = v & 31;
      // Stretches 5 or 6 bits to the full range: 31 becomes 255 and 16 becomes 16 * 255 / 31 =
      // 131.
      return (r * 255 / 31) << 16 | (six ? g * 255 / 63 : g * 255 / 31) << 8 | b * 255 / 31;
    }
    case pf1bit:
    case pf4bit:
    case pf8bit: {
      const int bpp = BitsPerPixel(pixelFormat_);
      const int bit = x * bpp;
      // The leftmost pixel sits in the highest bits. With 4 bits, x = 0 is shifted by 4 and x = 1
      // by 0.
      const unsigned index = (row[bit / 8] >> (8 - bpp - bit % 8)) & ((1u << bpp) - 1);
      // The table may be shorter than the depth allows; an index beyond its end reads as black.
      if (index >= colorTable_.size()) return 0;
      const RGBQUAD& q = colorTable_[index];
      return uint32_t(q.rgbBlue) | uint32_t(q.rgbGreen) << 8 | uint32_t(q.rgbRed) << 16;
    }
    default:
      return reinterpret_cast<const uint32_t*>(row)[x];
  }
}

// Neither checks the range nor flushes GDI; callers such as Pixel do both. The same holds for
// WriteRaw.
uint32_t TBitmap::ReadRaw(int x, int y) const { return DecodePixel(bits_ + size_t(y) * stride_, x); }

// Stores 0x00RRGGBB in the current format. The 15 and 16-bit formats drop the low bits, so a pixel
// read back may differ slightly from the one written.
void TBitmap::WriteRaw(int x, int y, uint32_t v) {
  BYTE* row = bits_ + size_t(y) * stride_;
  const unsigned r = (v >> 16) & 0xFF, g = (v >> 8) & 0xFF, b = v & 0xFF;
  switch (pixelFormat_) {
    case pf24bit: {
      BYTE* p = row + size_t(x) * 3;
      p[0] = BYTE(b);
      p[1] = BYTE(g);
      p[2] = BYTE(r);
      return;
    }
    case pf16bit:
      reinterpret_cast<uint16_t*>(row)[x] = uint16_t((r >> 3) << 11 | (g >> 2) << 5 | b >> 3);
      return;
    case pf15bit:
      reinterpret_cast<uint16_t*>(row)[x] = uint16_t((r >> 3) << 10 | (g >> 3) << 5 | b >> 3);
      return;
    case pf1bit:
    case pf4bit:
    case pf8bit: {
      // The nearest colour of the table.
      unsigned best = 0;
      long bestDistance = -1;
      for (size_t i = 0; i < colorTable_.size(); ++i) {
        const RGBQUAD& q = colorTable_[i];
        const long dr = long(q.rgbRed) - long(r), dg = long(q.rgbGreen) - long(g),
                   db = long(q.rgbBlue) - long(b);
        // Squared distance in RGB, where a tie keeps the earlier entry. With black and white,
        // 0x808080 is 3 * 128² = 49152 from black and 3 * 127² = 48387 from white, so it becomes
        // white.
        const long d = dr * dr + dg * dg + db * db;
        if (bestDistance < 0 || d < bestDistance) {
          bestDistance = d;
          best = static_cast<unsigned>(i);
        }
      }
      const int bpp = BitsPerPixel(pixelFormat_);
      const int bit = x * bpp, shift = 8 - bpp - bit % 8;
      const unsigned mask = ((1u << bpp) - 1) << shift;
      // Several pixels share the byte, so only the bits under the mask change. With 1 bit and x =
      // 10 that is byte 1, shift 5, mask 0x20.
      row[bit / 8] = BYTE((row[bit / 8] & ~mask) | ((best << shift) & mask));
      return;
    }
    default:
      reinterpret_cast<uint32_t*>(row)[x] = v & 0xFFFFFFu;
  }
}

// Keeps the picture at the top left corner; added area stays white from Allocate and surplus is
// cut off.
void TBitmap::SetSize(int width, int height) {
  if (width == width_ && height == height_) return;
  // GDI may still hold drawing calls in its batch; without the flush the saved pixels could lack
  // them.
  GdiFlush();
  std::vector<BYTE> old(bits_ ? bits_ : nullptr, bits_ ? bits_ + size_t(stride_) * height_ : nullptr);
  // The old rows must be walked with their own stride: a 24-bit bitmap going from 10 to 5 pixels
  // wide changes from 32 to 16 bytes per row.
  int ow = width_, oh = height_, oldStride = stride_;
  Allocate(width, height);
  for (int y = 0; y < std::min(oh, height_); ++y)
    for (int x = 0; x < std::min(ow, width_); ++x)
      WriteRaw(x, y, DecodePixel(old.data() + size_t(y) * oldStride, x));
  Changed();
}

// Converts by way of 0x00RRGGBB. The pixels must be read before format and table change, since
// ReadRaw interprets the bits by both. Going to a palette format maps each pixel to the nearest
// colour of the default table.
void TBitmap::SetPixelFormat(TPixelFormat v) {
  if (v == pfCustom) throw EInvalidGraphic("Pixelformat wird nicht unterstützt");
  if (v == pixelFormat_) return;
  GdiFlush();
  std::vector<uint32_t> pixels;
  pixels.reserve(size_t(width_) * height_);
  for (int y = 0; y < height_; ++y)
    for (int x = 0; x < width_; ++x) pixels.push_back(ReadRaw(x, y));
  pixelFormat_ = v;
  colorTable_ = BitsPerPixel(v) <= 8 ? DefaultColorTable(v) : std::vector<RGBQUAD>{};
  Allocate(width_, height_);
  for (int y = 0; y < height_; ++y)
    for (int x = 0; x < width_; ++x) WriteRaw(x, y, pixels[size_t(y) * width_ + x]);
  Changed();
}

// Keeps the picture's colours as near as possible, not its indexes: pixels are decoded with the
// old table and matched against the new one. Formats above 8 bits ignore the call.
void TBitmap::SetColorTable(const std::vector<RGBQUAD>& table) {
  if (BitsPerPixel(pixelFormat_) > 8) return;
  GdiFlush();
  std::vector<uint32_t> pixels;
  for (int y = 0; y < height_; ++y)
    for (int x = 0; x < width_; ++x) pixels.push_back(ReadRaw(x, y));
  colorTable_ = table;
  // A table longer than the depth can address is cut, to 16 entries for 4 bits; an empty one is
  // replaced by the default.
  colorTable_.resize(std::min<size_t>(colorTable_.size(), size_t(1) << BitsPerPixel(pixelFormat_)));
  if (colorTable_.empty()) colorTable_ = DefaultColorTable(pixelFormat_);
  // The DIB section received its colours when it was created, so a new table needs a new section.
  Allocate(width_, height_);
  for (int y = 0; y < height_; ++y)
    for (int x = 0; x < width_; ++x) WriteRaw(x, y, pixels[size_t(y) * width_ + x]);
  Changed();
}

// Copies pixels, format, colour table and transparency. Null empties the bitmap.
void TBitmap::Assign(const TBitmap* s) {
  if (s == this) return;
  if (!s) {
    Allocate(0, 0);
    return;
  }
  pixelFormat_ = s->pixelFormat_;
  colorTable_ = s->colorTable_;
  Allocate(s->width_, s->height_);
  GdiFlush();
  // Format and width were taken over before Allocate, so both strides agree and the block can be
  // copied whole, padding included.
  if (bits_) std::copy_n(s->bits_, size_t(stride_) * height_, bits_);
  transparent_ = s->transparent_;
  transparentMode_ = s->transparentMode_;
  transparentColor_ = s->transparentColor_;
  Changed();
}

// Reduces s to black and white, with its transparent colour turned white. The result is stored in
// this bitmap's own pixel format.
void TBitmap::AssignMonochrome(const TBitmap* s) {
  if (!s || s->Empty()) {
    Allocate(0, 0);
    return;
  }
  const bool keyed = s->transparent_;
  const COLORREF key = keyed ? ColorToRGB(s->TransparentColor()) : 0;
  // Swaps red and blue, because COLORREF has red in the low byte and raw pixels have blue there:
  // 0x0000FF becomes 0xFF0000.
  const uint32_t keyRaw = ((key & 0xFF) << 16) | (key & 0xFF00) | ((key >> 16) & 0xFF);
  GdiFlush();
  std::vector<uint32_t> out(size_t(s->width_) * s->height_);
  for (int y = 0; y < s->height_; ++y)
    for (int x = 0; x < s->width_; ++x) {
      uint32_t v = s->ReadRaw(x, y);
      // A plain average of the three channels: pure yellow gives 170 and turns white, pure red
      // gives 85 and turns black.
      int mean = (int(v & 0xFF) + int((v >> 8) & 0xFF) + int((v >> 16) & 0xFF)) / 3;
      out[size_t(y) * s->width_ + x] = (keyed && v == keyRaw) || mean >= 128 ? 0xFFFFFFu : 0u;
    }
  // The size is read before Allocate, and the result is already in out, so s may be this same
  // bitmap.
  const int w = s->width_, h = s->height_;
  Allocate(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) WriteRaw(x, y, out[size_t(y) * w + x]);
  transparent_ = false;
}

TCanvas* TBitmap::Canvas() {
  if (!canvas_) {
    canvas_ = std::make_unique<TBitmapCanvas>(this);
    // Drawing on the canvas changes the picture: whoever shows it repaints.
    canvas_->OnChange = [this](TCanvas*) { Changed(); };
  }
  return canvas_.get();
}

// Gives direct access to a row counted from the top, in the current pixel format. The pointer
// holds until the storage is reallocated, and writing through it doesn't trigger Changed.
void* TBitmap::ScanLine(int row) {
  if (row < 0 || row >= height_) throw EInvalidGraphic("Zeilenindex außerhalb des Bereichs");
  GdiFlush();
  return bits_ + size_t(row) * stride_;
}

TColor TBitmap::Pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return clNone;
  GdiFlush();
  uint32_t v = ReadRaw(x, y);
  // 0x00RRGGBB in memory order B,G,R -> TColor 0x00BBGGRR
  return static_cast<TColor>(((v & 0xFF) << 16) | (v & 0xFF00) | ((v >> 16) & 0xFF));
}

// Points outside are ignored. A call inside flushes GDI and notifies, so ScanLine suits loops over
// many pixels better.
void TBitmap::SetPixel(int x, int y, TColor c) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  GdiFlush();
  COLORREF rgb = ColorToRGB(c);
  WriteRaw(x, y, ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF));
  Changed();
}

// Without a fixed colour the bottom left pixel decides: with a height of 16 that is Pixel(0, 15).
// An empty bitmap answers clDefault.
TColor TBitmap::TransparentColor() const {
  if (transparentMode_ == tmFixed && transparentColor_ != clDefault) return transparentColor_;
  return Empty() ? clDefault : Pixel(0, height_ - 1);
}

// Colour and mode are coupled: clDefault switches back to the bottom left pixel.
void TBitmap::SetTransparentColor(TColor v) {
  transparentColor_ = v;
  transparentMode_ = v == clDefault ? tmAuto : tmFixed;
}

void TBitmap::LoadFromResourceName(HINSTANCE instance, const AnsiString& name) {
  WideString w = AnsiToWide(name);
  HBITMAP h = static_cast<HBITMAP>(
      LoadImageW(instance, reinterpret_cast<LPCWSTR>(w.c_str()), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
  if (!h) throw EResNotFound("Ressource " + name + " wurde nicht gefunden");
  // TakeFrom becomes the owner of the loaded handle and deletes it after copying.
  TakeFrom(h);
}

void TBitmap::LoadFromFile(const AnsiString& fileName) {
  WideString w = AnsiToWide(fileName);
  HBITMAP h = static_cast<HBITMAP>(LoadImageW(nullptr, reinterpret_cast<LPCWSTR>(w.c_str()), IMAGE_BITMAP, 0,
                                              0, LR_CREATEDIBSECTION | LR_LOADFROMFILE));
  if (!h) throw EFOpenError("Datei " + fileName + " kann nicht als Bitmap geöffnet werden");
  TakeFrom(h);
}

// The file is encoded in memory before it is opened, since CREATE_ALWAYS empties an existing one;
// a failure while encoding leaves the old file untouched.
void TBitmap::SaveToFile(const AnsiString& fileName) {
  TMemoryStream data;
  SaveToStream(&data);
  WideString w = AnsiToWide(fileName);
  HANDLE f = CreateFileW(reinterpret_cast<LPCWSTR>(w.c_str()), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) throw EFCreateError("Datei " + fileName + " kann nicht erstellt werden");
  DWORD written = 0;
  BOOL ok = WriteFile(f, data.Memory(), static_cast<DWORD>(data.Size()), &written, nullptr);
  CloseHandle(f);
  // A short write, as on a full disk, counts as a failure too. The handle is closed before the
  // exception leaves.
  if (!ok || written != data.Size()) throw EWriteError("Fehler beim Schreiben von " + fileName);
}

// Writes 24 bits per pixel whatever the format in memory. One row buffer serves the whole picture,
// as WriteBitmapFile24 copies it before asking for the next row.
void TBitmap::SaveToStream(TStream* stream) {
  GdiFlush();
  std::vector<uint8_t> row(size_t(width_) * 3);
  WriteBitmapFile24(stream, width_, height_, [&](int y) {
    for (int x = 0; x < width_; ++x) {
      uint32_t v = ReadRaw(x, y);
      row[size_t(x) * 3] = uint8_t(v & 0xFF);
      row[size_t(x) * 3 + 1] = uint8_t((v >> 8) & 0xFF);
      row[size_t(x) * 3 + 2] = uint8_t((v >> 16) & 0xFF);
    }
    return row.data();
  });
}

// The bitmap keeps its own pixel format and transparency settings; StretchDIBits converts the
// file's pixels, including run-length data, while drawing.
void TBitmap::LoadFromStream(TStream* stream) {
  TBitmapFile file = ReadBitmapFile(stream);
  // Drawn into a picture of its own first: bits the system refuses leave this one as it was.
  TBitmap picture;
  picture.pixelFormat_ = pixelFormat_;
  picture.colorTable_ = colorTable_;
  picture.Allocate(file.Width(), file.Height());
  if (StretchDIBits(picture.Canvas()->Handle(), 0, 0, picture.width_, picture.height_, 0, 0, picture.width_,
                    picture.height_, file.Data.data() + file.BitsOffset, file.Info(), DIB_RGB_COLORS,
                    SRCCOPY) == 0)
    throw EInvalidGraphic("Ungültiges Bitmap-Format");
  GdiFlush();
  // Both memory contexts have their old bitmap selected, so they must go before the handles change
  // owners. The previous pixels then leave with the local picture.
  FreeCanvas();
  picture.FreeCanvas();
  std::swap(bitmap_, picture.bitmap_);
  std::swap(bits_, picture.bits_);
  std::swap(width_, picture.width_);
  std::swap(height_, picture.height_);
  std::swap(stride_, picture.stride_);
  Changed();
}

// Another bitmap is copied directly; other sources, null included, are left to the base class.
void TBitmap::Assign(TPersistent* source) {
  if (auto* b = dynamic_cast<TBitmap*>(source)) {
    Assign(static_cast<const TBitmap*>(b));
    return;
  }
  TGraphic::Assign(source);
}

// Takes ownership of h: copies its pixels into storage of this bitmap's own format and deletes it.
void TBitmap::TakeFrom(HBITMAP h) {
  BITMAP bm{};
  GetObjectW(h, sizeof(bm), &bm);
  Allocate(bm.bmWidth, bm.bmHeight < 0 ? -bm.bmHeight : bm.bmHeight);
  HDC src = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(src, h);
  BitBlt(Canvas()->Handle(), 0, 0, width_, height_, src, 0, 0, SRCCOPY);
  // h must be out of the context before it can be deleted.
  SelectObject(src, old);
  DeleteDC(src);
  DeleteObject(h);
}

// Draws the whole bitmap stretched to d. The transparent path needs three passes over dc, and the
// colours it borrows there are put back at the end.
void TBitmap::DrawOn(HDC dc, const TRect& d) {
  if (Empty()) return;
  HDC src = Canvas()->Handle();
  int dw = RectWidth(d), dh = RectHeight(d);
  SetStretchBltMode(dc, COLORONCOLOR);
  if (!transparent_) {
    StretchBlt(dc, d.left, d.top, dw, dh, src, 0, 0, width_, height_, SRCCOPY);
    return;
  }
  // Mask: white where the bitmap shows its transparent colour, black elsewhere; then
  // dest ^ src, & mask, ^ src leaves the destination under the transparent pixels.
  HBITMAP mask = CreateBitmap(width_, height_, 1, 1, nullptr);
  HDC maskDC = CreateCompatibleDC(nullptr);
  HGDIOBJ oldMask = SelectObject(maskDC, mask);
  // In a copy from colour to monochrome, GDI turns pixels equal to the source's background colour
  // white and the rest black. This is what builds the mask.
  COLORREF oldBk = SetBkColor(src, ColorToRGB(TransparentColor()));
  BitBlt(maskDC, 0, 0, width_, height_, src, 0, 0, SRCCOPY);
  SetBkColor(src, oldBk);
  // In the other direction, white mask bits take the background colour and black ones the text
  // colour. Pure white and black make the AND below keep or clear the destination.
  COLORREF oldDestBk = SetBkColor(dc, RGB(255, 255, 255));
  COLORREF oldDestText = SetTextColor(dc, RGB(0, 0, 0));
  // For a destination byte 0x0F and a source byte 0x3C, the first pass gives 0x33. Under a white
  // mask it stays and the last pass returns 0x0F; under a black one it becomes 0 and the last pass
  // gives 0x3C.
  StretchBlt(dc, d.left, d.top, dw, dh, src, 0, 0, width_, height_, SRCINVERT);
  StretchBlt(dc, d.left, d.top, dw, dh, maskDC, 0, 0, width_, height_, SRCAND);
  StretchBlt(dc, d.left, d.top, dw, dh, src, 0, 0, width_, height_, SRCINVERT);
  SetBkColor(dc, oldDestBk);
  SetTextColor(dc, oldDestText);
  SelectObject(maskDC, oldMask);
  DeleteDC(maskDC);
  DeleteObject(mask);
}

// Runs before the base destructor, so the base finds no context left to restore.
TBitmapCanvas::~TBitmapCanvas() { FreeContext(); }

// An empty bitmap has no handle and can't be drawn on, so asking its canvas for a context raises
// EInvalidGraphic.
void TBitmapCanvas::CreateHandle() {
  if (!bitmap_->Handle()) throw EInvalidGraphic("Die Bitmap ist leer");
  memDC_ = CreateCompatibleDC(nullptr);
  // The context's original bitmap is kept, because it has to be selected again before ours can be
  // deleted.
  oldBitmap_ = SelectObject(memDC_, bitmap_->Handle());
  SetHandle(memDC_);
}

// Undoes CreateHandle in reverse: SetHandle(nullptr) puts back font, pen and brush while the
// context still exists, then the bitmap is released, then the context deleted. A second call does
// nothing.
void TBitmapCanvas::FreeContext() {
  if (!memDC_) return;
  SetHandle(nullptr);
  SelectObject(memDC_, oldBitmap_);
  DeleteDC(memDC_);
  memDC_ = nullptr;
}

namespace graphics {
int ScreenPixelsPerInch() { return g_screenPpiOverride > 0 ? g_screenPpiOverride : g_screenPpi; }
// Zero or a negative value removes the override. Existing fonts keep the resolution they were
// built with.
void SetScreenPixelsPerInch(int Value) { g_screenPpiOverride = Value > 0 ? Value : 0; }
// Nothing is redrawn here; pens and brushes with system colours renew their handles at their next
// Handle() call.
void SysColorsChanged() { ++g_sysColorGeneration; }
unsigned SysColorGeneration() { return g_sysColorGeneration; }
// Should run before fonts are constructed, since they copy the resolution at that moment.
void Initialize() {
  HDC dc = GetDC(nullptr);
  g_screenPpi = GetDeviceCaps(dc, LOGPIXELSY);
  ReleaseDC(nullptr, dc);
}
void Finalize() {}
}  // namespace graphics
