// The label of the HTML mini-markup: sizes itself to its text, shows links with a hand
// cursor, opens them in the background and tells the owner; and the engine's canvas on
// the class library's TCanvas.
#pragma once

#include <functional>
#include <memory>

#include "look/HtmlMiniMarkup.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/StdCtrls.h"

// The engine's canvas over a TCanvas (screen, bitmap or printer).
class TVclHtmlCanvas : public THtmlCanvas {
 public:
  explicit TVclHtmlCanvas(TCanvas* canvas);
  THtmlFont Font() override;
  void SetFont(const THtmlFont& font) override;
  THtmlColor BrushColor() override;
  void SetBrushColor(THtmlColor color) override;
  int TextWidth(const AnsiString& text) override;
  int TextHeight(const AnsiString& text) override;
  void DrawTextLine(const AnsiString& text, const THtmlRect& r, THtmlEllipsis ellipsis) override;
  void FillRect(const THtmlRect& r, THtmlColor color) override;
  void Line(int x1, int y1, int x2, int y2, THtmlColor color) override;
  int PixelsPerInch() override;
  void DrawSystemIcon(const AnsiString& path, int index, bool large, const THtmlRect& r,
                      bool stretch) override;
  THtmlColor BackgroundColor() override { return background_; }

 protected:
  TCanvas* canvas_;
  THtmlColor background_;

 private:
  // While it lives, a bold that draws regular is replaced by the regular face; Strikes is
  // how many times more the text is struck, each a pixel further right (0: a true bold).
  class TRegularFace {
   public:
    explicit TRegularFace(TVclHtmlCanvas& canvas);
    ~TRegularFace();
    int Strikes = 0;

   private:
    HDC dc_;
    HGDIOBJ old_ = nullptr;
  };
  void DrawMeasured(const AnsiString& text, TRect r, UINT flags);
};

// DrawHtml on a TCanvas.
bool DrawHtml(TCanvas* Canvas, const AnsiString& Html, const TRect& Rect, const THtmlDrawParams& Params,
              THtmlDrawResult& Result);

enum TAutoSizeType { asVertical, asHorizontal, asBoth };

class TZQHTM : public TCustomLabel {
 public:
  using TLinkClickEvent = std::function<void(TObject* Sender, const AnsiString& Anchor)>;

  explicit TZQHTM(TComponent* AOwner);
  AnsiString ClassName() const override { return "TZQHTM"; }

  bool AutoSizing() const { return autoSizing_; }
  void SetAutoSizing(bool v);
  TAutoSizeType AutoSizeType() const { return autoSizeType_; }
  void SetAutoSizeType(TAutoSizeType v);
  TBevelCut BevelInner() const { return bevelInner_; }
  void SetBevelInner(TBevelCut v);
  TBevelCut BevelOuter() const { return bevelOuter_; }
  void SetBevelOuter(TBevelCut v);
  int BevelWidth() const { return bevelWidth_; }
  void SetBevelWidth(int v);
  int BorderWidth() const { return borderWidth_; }
  void SetBorderWidth(int v);
  // The markup; changing the list repaints the label.
  TStrings* HTMLText() { return &html_; }
  // Copies Value's lines, every CR and LF removed, as one line.
  void SetHTMLText(TStrings* Value);

  TColor URLColor = clBlue;
  TColor ShadowColor = clGray;
  int ShadowOffset = 2;
  bool HoverStyle = false;
  TColor HoverColor = clNone;
  TColor HoverFontColor = clNone;
  bool SingleBorder = false;
  int VAlignment = 0;  // 0 top, 1 centred, 2 bottom
  bool Ellipsis = false;
  bool AnchorHint = false;
  bool HTMLHint = false;
  bool HTMLHintRaw = false;
  int HoverLink() const { return hoverLink_; }
  // Fired after a link was handed to the shell.
  TLinkClickEvent OnLinkClick;

  // The target and rectangle of the link under a client point; empty when none (the
  // hover index then becomes -1).
  AnsiString AnchorAt(int X, int Y, TRect& AnchorRect);

  // The autosize step of painting, on a memory canvas: the label takes its text's size at
  // once, without waiting for a paint.
  void FitToText();

  void Dispatch(TMessage& m) override;
  void Loaded() override;

  virtual AnsiString GetHTMLString();
  virtual void HTMLChanged();
  virtual bool DrawHTML(TCanvas* ACanvas, const AnsiString& Text, const TRect& R, int X, int Y,
                        bool HitTestOnly, bool MeasureOnly, THtmlDrawResult& Result);

 protected:
  void Paint() override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void CMMouseLeave(TMessage& m) override;

 private:
  struct TAutoGrowth {
    bool Right = false, Down = false;
  };
  TRect TextRect();
  void ApplyAutoSizing();
  TAutoGrowth Growth() const;
  void GrowTo(TAutoGrowth Growth, const THtmlDrawResult& Result);

  TStringList html_;
  bool autoSizing_ = false;
  TAutoSizeType autoSizeType_ = asVertical;
  TBevelCut bevelInner_ = bvNone, bevelOuter_ = bvNone;
  int bevelWidth_ = 1, borderWidth_ = 0;
  int hoverLink_ = -1;
  AnsiString hoverAnchor_;
  TRect hoverRect_{};
  bool handShown_ = false;
  TPoint mouse_{-1, -1};
};

namespace ZQ_htmlabel {
// Registers TZQHTM and its published properties.
void Initialize();
void Finalize();
}  // namespace ZQ_htmlabel
