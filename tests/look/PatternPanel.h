// A parent with a drawing of its own: teal with a yellow square at (20, 20)-(30, 30), or the
// colours given. What shows through a control must come from here.
#pragma once

#include "platform/vcl/ExtCtrls.h"

class PatternPanel : public TCustomPanel {
 public:
  using TCustomPanel::TCustomPanel;
  TColor back = clTeal, square = clYellow;
  TRect squareRect = Rect(20, 20, 30, 30);

 protected:
  void Paint() override {
    Canvas()->Brush()->SetColor(back);
    Canvas()->FillRect(ClientRect());
    Canvas()->Brush()->SetColor(square);
    Canvas()->FillRect(squareRect);
  }
};
