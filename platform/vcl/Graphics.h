// Colours, fonts, pens, brushes, the canvas over a device context and the bitmap on a
// DIB section.
#pragma once

#include <windows.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include "platform/rtl/Classes.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/VclTypes.h"

// ---- Colours ---------------------------------------------------------------------------
// BGR integers as the platform has them: red in the lowest byte. System colours carry
// the high byte 0xFF and the COLOR_ index in the low byte.
using TColor = int32_t;

constexpr TColor clSystemColor = static_cast<TColor>(0xFF000000);
constexpr TColor SysColor(int index) { return static_cast<TColor>(0xFF000000u | unsigned(index)); }

constexpr TColor clScrollBar = SysColor(COLOR_SCROLLBAR);
constexpr TColor clBackground = SysColor(COLOR_BACKGROUND);
constexpr TColor clActiveCaption = SysColor(COLOR_ACTIVECAPTION);
constexpr TColor clInactiveCaption = SysColor(COLOR_INACTIVECAPTION);
constexpr TColor clMenu = SysColor(COLOR_MENU);
constexpr TColor clWindow = SysColor(COLOR_WINDOW);
constexpr TColor clWindowFrame = SysColor(COLOR_WINDOWFRAME);
constexpr TColor clMenuText = SysColor(COLOR_MENUTEXT);
constexpr TColor clWindowText = SysColor(COLOR_WINDOWTEXT);
constexpr TColor clCaptionText = SysColor(COLOR_CAPTIONTEXT);
constexpr TColor clActiveBorder = SysColor(COLOR_ACTIVEBORDER);
constexpr TColor clInactiveBorder = SysColor(COLOR_INACTIVEBORDER);
constexpr TColor clAppWorkSpace = SysColor(COLOR_APPWORKSPACE);
constexpr TColor clHighlight = SysColor(COLOR_HIGHLIGHT);
constexpr TColor clHighlightText = SysColor(COLOR_HIGHLIGHTTEXT);
constexpr TColor clBtnFace = SysColor(COLOR_BTNFACE);
constexpr TColor clBtnShadow = SysColor(COLOR_BTNSHADOW);
constexpr TColor clGrayText = SysColor(COLOR_GRAYTEXT);
constexpr TColor clBtnText = SysColor(COLOR_BTNTEXT);
constexpr TColor clInactiveCaptionText = SysColor(COLOR_INACTIVECAPTIONTEXT);
constexpr TColor clBtnHighlight = SysColor(COLOR_BTNHIGHLIGHT);
constexpr TColor cl3DDkShadow = SysColor(COLOR_3DDKSHADOW);
constexpr TColor cl3DLight = SysColor(COLOR_3DLIGHT);
constexpr TColor clInfoText = SysColor(COLOR_INFOTEXT);
constexpr TColor clInfoBk = SysColor(COLOR_INFOBK);
constexpr TColor clHotLight = SysColor(COLOR_HOTLIGHT);
constexpr TColor clGradientActiveCaption = SysColor(COLOR_GRADIENTACTIVECAPTION);
constexpr TColor clGradientInactiveCaption = SysColor(COLOR_GRADIENTINACTIVECAPTION);
constexpr TColor clMenuHighlight = SysColor(COLOR_MENUHILIGHT);
constexpr TColor clMenuBar = SysColor(COLOR_MENUBAR);

constexpr TColor clBlack = 0x000000;
constexpr TColor clMaroon = 0x000080;
constexpr TColor clGreen = 0x008000;
constexpr TColor clOlive = 0x008080;
constexpr TColor clNavy = 0x800000;
constexpr TColor clPurple = 0x800080;
constexpr TColor clTeal = 0x808000;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clLime = 0x00FF00;
constexpr TColor clYellow = 0x00FFFF;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clFuchsia = 0xFF00FF;
constexpr TColor clAqua = 0xFFFF00;
constexpr TColor clLtGray = 0xC0C0C0;
constexpr TColor clDkGray = 0x808080;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clMoneyGreen = 0xC0DCC0;
constexpr TColor clSkyBlue = 0xF0CAA6;
constexpr TColor clCream = 0xF0FBFF;
constexpr TColor clMedGray = 0xA4A0A0;
constexpr TColor clNone = 0x1FFFFFFF;
constexpr TColor clDefault = 0x20000000;

// System colours resolved through GetSysColor; clNone and clDefault stay as they are.
COLORREF ColorToRGB(TColor color);
// "clRed", "clBtnFace" or a number ("$00FF00", "255"); EConvertError for anything else.
TColor StringToColor(const AnsiString& s);
bool IdentToColor(const AnsiString& ident, TColor& color);
// The name when there is one, else "$00BBGGRR".
AnsiString ColorToString(TColor color);

// ---- Graphics objects --------------------------------------------------------------------
enum TFontStyle { fsBold, fsItalic, fsUnderline, fsStrikeOut };
using TFontStyles = TSmallSet<TFontStyle>;
enum TFontPitch { fpDefault, fpVariable, fpFixed };
enum TPenStyle { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame };
enum TPenMode { pmBlack, pmWhite, pmNop, pmNot, pmCopy, pmNotCopy, pmMergePenNot,
                      pmMaskPenNot, pmMergeNotPen, pmMaskNotPen, pmMerge, pmNotMerge, pmMask,
                      pmNotMask, pmXor, pmNotXor };
enum TBrushStyle { bsSolid, bsClear, bsHorizontal, bsVertical, bsFDiagonal, bsBDiagonal,
                         bsCross, bsDiagCross };

class TBitmap;

// Base of font, pen and brush: owns its GDI handle, made on demand, and tells its owner
// of every change.
class TGraphicsObject : public TPersistent {
 public:
  AnsiString ClassName() const override { return "TGraphicsObject"; }
  std::function<void(TGraphicsObject*)> OnChange;

 protected:
  void Changed();
};

class TFont : public TGraphicsObject {
 public:
  TFont();
  ~TFont() override;
  AnsiString ClassName() const override { return "TFont"; }
  TFont(const TFont&) = delete;
  TFont& operator=(const TFont&) = delete;

  void Assign(const TFont& source);
  HFONT Handle();
  void SetHandle(HFONT font);  // takes the description of an existing font

  const AnsiString& Name() const { return name_; }
  void SetName(const AnsiString& v);
  // Height < 0: character height in pixels; > 0: cell height.
  int Height() const { return height_; }
  void SetHeight(int v);
  int Size() const;
  void SetSize(int v);
  TFontStyles Style() const { return style_; }
  void SetStyle(TFontStyles v);
  TColor Color() const { return color_; }
  void SetColor(TColor v);
  BYTE Charset() const { return charset_; }
  void SetCharset(BYTE v);
  TFontPitch Pitch() const { return pitch_; }
  void SetPitch(TFontPitch v);
  int PixelsPerInch() const { return pixelsPerInch_; }
  void SetPixelsPerInch(int v) { pixelsPerInch_ = v; }
  // Angle of the text's base line in tenths of a degree (escapement and orientation).
  int Orientation() const { return orientation_; }
  void SetOrientation(int v);

 private:
  void Release();
  void Modified();
  int orientation_ = 0;
  AnsiString name_;
  int height_;
  TFontStyles style_;
  TColor color_ = clWindowText;
  BYTE charset_ = DEFAULT_CHARSET;
  TFontPitch pitch_ = fpDefault;
  int pixelsPerInch_;
  HFONT handle_ = nullptr;
};

class TPen : public TGraphicsObject {
 public:
  TPen() = default;
  ~TPen() override;
  AnsiString ClassName() const override { return "TPen"; }
  TPen(const TPen&) = delete;
  TPen& operator=(const TPen&) = delete;
  void Assign(const TPen& source);
  HPEN Handle();
  TColor Color() const { return color_; }
  void SetColor(TColor v);
  int Width() const { return width_; }
  void SetWidth(int v);
  TPenStyle Style() const { return style_; }
  void SetStyle(TPenStyle v);
  TPenMode Mode() const { return mode_; }
  void SetMode(TPenMode v);

 private:
  void Modified();
  TColor color_ = clBlack;
  int width_ = 1;
  TPenStyle style_ = psSolid;
  TPenMode mode_ = pmCopy;
  HPEN handle_ = nullptr;
  unsigned sysColors_ = 0;  // the system colours' generation the handle was made with
};

class TBrush : public TGraphicsObject {
 public:
  TBrush() = default;
  ~TBrush() override;
  AnsiString ClassName() const override { return "TBrush"; }
  TBrush(const TBrush&) = delete;
  TBrush& operator=(const TBrush&) = delete;
  void Assign(const TBrush& source);
  HBRUSH Handle();
  TColor Color() const { return color_; }
  void SetColor(TColor v);
  TBrushStyle Style() const { return style_; }
  void SetStyle(TBrushStyle v);
  // A pattern brush; the brush keeps its own copy of the bitmap.
  TBitmap* Bitmap() const { return bitmap_.get(); }
  void SetBitmap(TBitmap* v);

 private:
  void Modified();
  TColor color_ = clWhite;
  TBrushStyle style_ = bsSolid;
  std::unique_ptr<TBitmap> bitmap_;
  HBRUSH handle_ = nullptr;
  unsigned sysColors_ = 0;  // the system colours' generation the handle was made with
};

// ---- Canvas ---------------------------------------------------------------------------------
enum TFillStyle { fsSurface, fsBorder };

class TCanvas {
 public:
  TCanvas();
  virtual ~TCanvas();
  TCanvas(const TCanvas&) = delete;
  TCanvas& operator=(const TCanvas&) = delete;

  // The device context, made on demand by CreateHandle of descendants.
  HDC Handle();
  void SetHandle(HDC dc);
  bool HandleAllocated() const { return dc_ != nullptr; }

  TFont* Font() { return &font_; }
  TPen* Pen() { return &pen_; }
  TBrush* Brush() { return &brush_; }
  void SetFont(const TFont& f) { font_.Assign(f); }
  TPoint PenPos() const { return penPos_; }
  void SetPenPos(TPoint p);
  DWORD CopyMode() const { return copyMode_; }
  void SetCopyMode(DWORD v) { copyMode_ = v; }
  TRect ClipRect();

  void FillRect(const TRect& r);
  void FrameRect(const TRect& r);
  void Rectangle(int x1, int y1, int x2, int y2);
  void Rectangle(const TRect& r) { Rectangle(r.left, r.top, r.right, r.bottom); }
  void RoundRect(int x1, int y1, int x2, int y2, int x3, int y3);
  void Ellipse(int x1, int y1, int x2, int y2);
  void Ellipse(const TRect& r) { Ellipse(r.left, r.top, r.right, r.bottom); }
  void Polygon(const std::vector<TPoint>& points);
  void Polyline(const std::vector<TPoint>& points);
  void MoveTo(int x, int y);
  void LineTo(int x, int y);
  void FloodFill(int x, int y, TColor color, TFillStyle style);
  void DrawFocusRect(const TRect& r);

  void TextOut(int x, int y, const AnsiString& text);
  // Text clipped to r, drawn at (x, y); the brush fills r unless it is bsClear.
  void TextRect(const TRect& r, int x, int y, const AnsiString& text);
  // DrawText with its DT_ flags; r receives the measured rectangle with DT_CALCRECT.
  int DrawText(const AnsiString& text, TRect& r, UINT flags);
  SIZE TextExtent(const AnsiString& text);
  int TextWidth(const AnsiString& text) { return TextExtent(text).cx; }
  int TextHeight(const AnsiString& text) { return TextExtent(text).cy; }

  TColor Pixel(int x, int y);
  void SetPixel(int x, int y, TColor color);

  void Draw(int x, int y, TBitmap* bitmap);
  void StretchDraw(const TRect& r, TBitmap* bitmap);
  void CopyRect(const TRect& dest, TCanvas* source, const TRect& src);
  void BrushCopy(const TRect& dest, TBitmap* bitmap, const TRect& src, TColor transparent);

  // Serialises drawing from several threads on one canvas.
  void Lock();
  void Unlock();
  bool TryLock();
  // How often the calling thread holds the lock.
  int LockCount() const { return lockCount_; }
  // Releases every lock the calling thread holds.
  void UnlockAll();

  std::function<void(TCanvas*)> OnChange;
  std::function<void(TCanvas*)> OnChanging;

 protected:
  virtual void CreateHandle() {}
  void RequiredState();
  void DeselectHandles();
  void Changing();
  void Changed();

 private:
  void SelectFont();
  void SelectPen();
  void SelectBrush();
  HDC dc_ = nullptr;
  TFont font_;
  TPen pen_;
  TBrush brush_;
  TPoint penPos_{0, 0};
  DWORD copyMode_ = SRCCOPY;
  HGDIOBJ oldFont_ = nullptr, oldPen_ = nullptr, oldBrush_ = nullptr;
  CRITICAL_SECTION lock_;
  int lockCount_ = 0;
};

// Edges and frames drawn the platform's way.
void Frame3D(TCanvas* canvas, TRect& rect, TColor topColor, TColor bottomColor, int width);
bool DrawEdge(HDC dc, TRect& r, UINT edge, UINT flags);
// Narrows dc's clipping to a rounded rectangle given in logical units (for a control without
// a window, whose painting shares its parent's device context).
void IntersectClipRoundRect(HDC dc, const TRect& r, int ellipseWidth, int ellipseHeight);
// DrawText over the wide function, converting through the Windows-1252 table.
int DrawTextAnsi(HDC dc, const AnsiString& text, TRect& r, UINT flags);

// ---- Bitmap ---------------------------------------------------------------------------------
enum TTransparentMode { tmAuto, tmFixed };
// pfDevice and pf32bit keep 0x00RRGGBB values; pf24bit rows hold blue, green, red bytes;
// the others keep their DIB layout.
enum TPixelFormat { pfDevice, pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit, pfCustom };

class TBitmapCanvas;

// Base of the pictures: drawn into a rectangle of a canvas, sized, streamed, assigned.
class TGraphic : public TPersistent {
 public:
  AnsiString ClassName() const override { return "TGraphic"; }
  virtual void Draw(TCanvas* ACanvas, const TRect& Rect) = 0;
  virtual bool Empty() const = 0;
  virtual int Width() const = 0;
  virtual int Height() const = 0;
  virtual void SetWidth(int Value) = 0;
  virtual void SetHeight(int Value) = 0;
  virtual void LoadFromStream(TStream* Stream) = 0;
  virtual void SaveToStream(TStream* Stream) = 0;
  bool Modified() const { return modified_; }
  void SetModified(bool v) { modified_ = v; }
  std::function<void(TObject*)> OnChange;

 protected:
  // Marks the picture modified and tells OnChange.
  virtual void Changed();

 private:
  bool modified_ = false;
};

// A Windows bitmap file read whole: its header, colour table and bits.
struct TBitmapFile {
  std::vector<uint8_t> Data;  // everything after the file header
  size_t BitsOffset = 0;      // of the pixel bits in Data
  const BITMAPINFO* Info() const { return reinterpret_cast<const BITMAPINFO*>(Data.data()); }
  int Width() const { return Info()->bmiHeader.biWidth; }
  int Height() const { return std::abs(Info()->bmiHeader.biHeight); }
  int BitCount() const { return Info()->bmiHeader.biBitCount; }
  int ColorCount() const;  // entries of the colour table
};
// Reads a bitmap file from the stream's position; EInvalidGraphic when it is none or cut short.
TBitmapFile ReadBitmapFile(TStream* Stream);
// Writes a 24-bit bottom-up bitmap file; Row(y) gives row y (top-down) as blue, green, red bytes.
void WriteBitmapFile24(TStream* Stream, int Width, int Height, const std::function<const uint8_t*(int)>& Row);

// A top-down DIB section (32 bits per pixel, or 24 with pf24bit) with a memory DC made on
// demand.
class TBitmap : public TGraphic {
 public:
  TBitmap();
  TBitmap(int width, int height);
  ~TBitmap() override;
  AnsiString ClassName() const override { return "TBitmap"; }
  TBitmap(const TBitmap&) = delete;
  TBitmap& operator=(const TBitmap&) = delete;

  void Assign(const TBitmap* source);
  void Assign(TPersistent* Source) override;
  int Width() const override { return width_; }
  int Height() const override { return height_; }
  void SetWidth(int v) override { SetSize(v, height_); }
  void SetHeight(int v) override { SetSize(width_, v); }
  void SetSize(int width, int height);  // keeps the overlapping content
  bool Empty() const override { return width_ == 0 || height_ == 0; }
  void Draw(TCanvas* ACanvas, const TRect& Rect) override { DrawOn(ACanvas->Handle(), Rect); }
  // Windows bitmap files of any depth; saved as 24-bit bottom-up rows.
  void LoadFromStream(TStream* Stream) override;
  void SaveToStream(TStream* Stream) override;

  TCanvas* Canvas();
  HBITMAP Handle() const { return bitmap_; }
  // A change of format keeps the picture (as near as the format allows); pfCustom raises
  // EInvalidGraphic. pf16bit is 5-6-5, pf15bit 5-5-5; the palette formats start with black
  // and white (pf1bit), the 16 standard colours (pf4bit) or the halftone palette (pf8bit).
  TPixelFormat PixelFormat() const { return pixelFormat_; }
  void SetPixelFormat(TPixelFormat v);
  // The colour table of the palette formats (empty for the others); a new table keeps the
  // picture as near as its colours allow.
  const std::vector<RGBQUAD>& ColorTable() const { return colorTable_; }
  void SetColorTable(const std::vector<RGBQUAD>& Table);
  // Pixel row, row 0 at the top: 32-bit 0x00RRGGBB values, or with pf24bit three bytes per
  // pixel in blue, green, red order, or the DIB layout of the other formats (rows padded to
  // four bytes).
  void* ScanLine(int row);
  int RowBytes() const { return stride_; }
  TColor Pixel(int x, int y) const;
  void SetPixel(int x, int y, TColor c);

  bool Transparent() const { return transparent_; }
  void SetTransparent(bool v) { transparent_ = v; }
  TTransparentMode TransparentMode() const { return transparentMode_; }
  void SetTransparentMode(TTransparentMode v) { transparentMode_ = v; }
  // tmAuto: the colour of the bottom-left pixel; tmFixed: the colour set.
  TColor TransparentColor() const;
  void SetTransparentColor(TColor v);

  // Windows bitmap files; saved as 24-bit bottom-up rows.
  void LoadFromFile(const AnsiString& FileName);
  void SaveToFile(const AnsiString& FileName);
  // A bitmap resource linked into the executable; EResNotFound when missing.
  void LoadFromResourceName(HINSTANCE instance, const AnsiString& name);
  // Draws the bitmap, with its transparent colour left out when Transparent.
  void DrawOn(HDC dc, const TRect& dest);
  // This bitmap becomes a black-and-white copy of source in its size: black where the
  // source is dark (mean of red, green and blue below 128), white elsewhere, also under the
  // source's transparent colour when the source is Transparent. Used for silhouettes.
  void AssignMonochrome(const TBitmap* source);

 private:
  void Allocate(int width, int height);
  uint32_t DecodePixel(const BYTE* row, int x) const;
  uint32_t ReadRaw(int x, int y) const;
  void WriteRaw(int x, int y, uint32_t v);
  void FreeCanvas();
  void TakeFrom(HBITMAP h);
  int width_ = 0, height_ = 0;
  HBITMAP bitmap_ = nullptr;
  BYTE* bits_ = nullptr;
  int stride_ = 0;
  TPixelFormat pixelFormat_ = pfDevice;
  std::vector<RGBQUAD> colorTable_;
  std::unique_ptr<TBitmapCanvas> canvas_;
  bool transparent_ = false;
  TTransparentMode transparentMode_ = tmAuto;
  TColor transparentColor_ = clDefault;
};

class TBitmapCanvas : public TCanvas {
 public:
  explicit TBitmapCanvas(TBitmap* bitmap) : bitmap_(bitmap) {}
  ~TBitmapCanvas() override;
  void FreeContext();

 protected:
  void CreateHandle() override;

 private:
  TBitmap* bitmap_;
  HDC memDC_ = nullptr;
  HGDIOBJ oldBitmap_ = nullptr;
};

GLAS_DECLARE_EXCEPTION(EInvalidGraphic, Exception);
GLAS_DECLARE_EXCEPTION(EResNotFound, Exception);

namespace graphics {
// Screen pixels per inch (96 under Wine), read once at start-up.
int ScreenPixelsPerInch();
// Replaces the value read at start-up (tests run a 120-dpi layout this way); 0 goes back to
// the measured value. Forms made afterwards take the new value.
void SetScreenPixelsPerInch(int Value);
// The system's colours changed (WM_SYSCOLORCHANGE): pens and brushes of system colours make
// their handles anew with the next use.
void SysColorsChanged();
unsigned SysColorGeneration();
void Initialize();
void Finalize();
}  // namespace graphics
