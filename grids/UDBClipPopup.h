// The mark strip of the data-aware grid: a small clip pop-up under the grid's top-left title
// cell with one button that clears all marks, one button per mark that goes to its record,
// and a status line showing the hint of the button under the mouse.
#pragma once

#include <vector>

#include "editctrls/UClipPopup.h"

// The strip's geometry, in the strip's window coordinates (border included) unless said
// otherwise. TopBand is the top band of the non-client area (0 without a caption bar).
namespace dbclip {
constexpr int kButtonCell = 26;  // each square button and the grid they sit in
constexpr int kStatusLine = 18;  // the hint line at the bottom
// Button (Col, Row): 26 x 26 at (3 + Col * 26, TopBand + 3 + Row * 26).
TRect ButtonRect(int Col, int Row, int TopBand);
// The strip's size for the highest column and row used: (HighCol + 1) * 26 + 6 wide,
// TopBand + (HighRow + 1) * 26 + 18 + 8 high.
TPoint StripSize(int HighCol, int HighRow, int TopBand);
// The status line in client coordinates of a strip Width wide: filled in the strip's colour.
TRect StatusRect(int HighRow, int Width);
// Where the hint is written in it: 2 pixels further in, moved down by the top band.
TRect StatusTextRect(int HighRow, int Width, int TopBand);
}  // namespace dbclip

// A flat strip button: white face, filled with the highlight colour and written in the
// highlight text colour while hot or pressed; nothing moves while it is pressed; it clicks
// on a release over it even when the press was elsewhere.
class TI_AssistButton : public TI_EditButton {
 public:
  explicit TI_AssistButton(TWinControl* Host);
  AnsiString ClassName() const override { return "TI_AssistButton"; }

  bool ClicksOnRelease() override { return true; }
  void PrepareCanvas(TCanvas* Canvas, const TRect& Rect) override;
  void DrawContent(TCanvas* Canvas, const TRect& Rect) override;
  void DrawFace(TCanvas* Canvas, const TRect& Rect) override;
  TPoint GetGlyphShift() override { return Point(0, 0); }
  TPoint GetCaptionShift() override { return Point(0, 0); }
};

class TDBClipPopup : public TI_ClipPopup {
 public:
  // Owner is the grid: owner and parent of the strip, which is placed at the left and bottom
  // of the grid's top-left cell.
  explicit TDBClipPopup(TComponent* AOwner);
  AnsiString ClassName() const override { return "TDBClipPopup"; }

  int HighestColumn() const { return highCol_; }
  int HighestRow() const { return highRow_; }
  // The text the status line shows now (empty when it is cleared).
  const AnsiString& StatusText() const { return statusText_; }

  // Called with the clicked strip button; the grid connects it to its own handling.
  std::function<void(TObject* Button)> OnButtonClick;

  // What a strip button stands for: -1 the button that clears the marks, k the button that
  // goes to mark k; -2 for anything else.
  static int MarkOfButton(TObject* Button);
  // The button that goes to mark k (-1: the clearing button); nullptr when there is none.
  TI_EditButton* ButtonOfMark(int Mark) const;

  // Virtual operations, in slot order.
  // Writes the button's hint into the status line, or clears the line when Leaving.
  virtual void ShowButtonHint(TObject* Button, bool Leaving);
  virtual void DoButtonClick(TObject* Button);
  // Rebuilds the buttons: the clearing button ("Leer" without marks, else "Löschen"), then
  // one per label of Labels[0 .. High] (High -1: none) with the label as its hint. Asked
  // for by a click's handler, it happens once the click is over.
  virtual void SetEntries(const TStrings* Labels, int High);

  // The three-dimensional frame whatever the BorderKind, the bands, and the sunken status line.
  void DrawFrame() override;
  void KeyDown(Word& Key, TShiftState Shift) override;
  void Dispatch(TMessage& Message) override;

 protected:
  // The clip pop-up's face, then the status line as it stands.
  void Paint() override;
  void PaintStatus(HDC DC);
  // Adds a strip button at (Col, Row) with its glyph from the bitmap resource Glyph.
  TI_AssistButton* AddStripButton(const AnsiString& Name, const char* Glyph, int Col, int Row,
                                  const AnsiString& Hint);

 private:
  void RebuildButtons(const std::vector<AnsiString>& Labels);
  int highCol_ = 0, highRow_ = 0;
  // A click's handler asked for new entries: the clicked button is still at work, so the
  // buttons are made anew once the click is over.
  int clicking_ = 0;
  bool rebuildPending_ = false;
  std::vector<AnsiString> pendingLabels_;
  AnsiString statusText_;
  bool statusEnabled_ = true;
};
