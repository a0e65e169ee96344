// THTMLabel: a label that shows the small HTML of HtmlText.h (anchors, fonts, bold,
// italic, underline, breaks, entities), drawn by the GDI renderer. Over an anchor the
// mouse shows the hand; a click on it fires OnAnchorClick with the anchor's href.
#pragma once

#include <functional>

#include "platform/gridpack/HtmlRender.h"
#include "platform/vcl/Controls.h"

using TAnchorClick = std::function<void(TObject* Sender, const AnsiString& Anchor)>;

class THTMLabel : public TGraphicControl {
 public:
  explicit THTMLabel(TComponent* AOwner);
  AnsiString ClassName() const override { return "THTMLabel"; }

  const AnsiString& HTMLText() const { return html_; }
  void SetHTMLText(const AnsiString& v);
  bool WordWrap() const { return wordWrap_; }
  void SetWordWrap(bool v);
  bool Transparent() const { return transparent_; }
  void SetTransparent(bool v);
  THtmlHAlign Alignment() const { return alignment_; }
  void SetAlignment(THtmlHAlign v);
  TColor AnchorColor() const { return anchorColor_; }
  void SetAnchorColor(TColor v);
  // Fits the height (and without word wrap the width) to the text.
  bool AutoSizing() const { return autoSizing_; }
  void SetAutoSizing(bool v);

  // The href under a client point, or empty.
  AnsiString AnchorAt(int X, int Y);
  // The laid-out text (for the size it needs).
  const THtmlLayout& Layout();

  TAnchorClick OnAnchorClick;
  TAnchorClick OnAnchorEnter, OnAnchorExit;

 protected:
  void Paint() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void FontChanged() override;
  void Resize() override;
  void CMMouseLeave(TMessage& m) override;
  void CMEnabledChanged(TMessage& m) override;

 private:
  void Changed();
  void SetHotAnchor(const AnsiString& Anchor);
  AnsiString html_;
  bool wordWrap_ = true, transparent_ = false, autoSizing_ = false;
  THtmlHAlign alignment_ = haLeft;
  TColor anchorColor_ = clBlue;
  THtmlLayout layout_;
  bool layoutValid_ = false;
  int layoutWidth_ = -1;
  AnsiString hotAnchor_, downAnchor_;
  bool inAutoSize_ = false;
};
