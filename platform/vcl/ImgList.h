// Image lists on the common controls' image lists: the images of buttons, menus and grids,
// and the drag image shown under the cursor while a control is dragged.
#pragma once

#include <windows.h>
// after windows.h
#include <commctrl.h>

#include <functional>
#include <vector>

#include "platform/rtl/Classes.h"
#include "platform/vcl/Graphics.h"

class TIcon;

class TCustomImageList;

// A client's line to an image list: the list calls OnChange (Sender: the list) after every
// change of its images or size while the link is registered. A link unregisters itself when
// it is freed; a list that is freed first leaves its links with no Sender.
class TChangeLink : public TObject {
 public:
  TChangeLink() = default;
  TChangeLink(const TChangeLink&) = delete;
  TChangeLink& operator=(const TChangeLink&) = delete;
  ~TChangeLink() override;
  AnsiString ClassName() const override { return "TChangeLink"; }

  TCustomImageList* Sender() const { return sender_; }
  virtual void Change();
  std::function<void(TObject* Sender)> OnChange;

 private:
  friend class TCustomImageList;
  TCustomImageList* sender_ = nullptr;
};

class TCustomImageList : public TComponent {
 public:
  explicit TCustomImageList(TComponent* AOwner);
  ~TCustomImageList() override;
  AnsiString ClassName() const override { return "TCustomImageList"; }

  // The list's image list, made on demand in the current size.
  HIMAGELIST Handle();
  bool HandleAllocated() const { return handle_ != nullptr; }
  int Count() const;
  int Width() const { return width_; }
  int Height() const { return height_; }
  // A new size empties the list.
  void SetWidth(int v);
  void SetHeight(int v);
  void SetSize(int width, int height);

  // Adds the bitmap cut into images of the list's width; the index of the first, -1 on
  // failure. With AddMasked, pixels of MaskColor (clDefault: the bottom-left pixel's colour;
  // clNone: none) are transparent.
  int Add(TBitmap* Image);
  int AddMasked(TBitmap* Image, TColor MaskColor);
  void Delete(int Index);
  void Clear();
  // The image at (X, Y); disabled images are drawn greyed as the platform draws them.
  void Draw(TCanvas* Canvas, int X, int Y, int Index, bool Enabled = true);
  void Draw(HDC DC, int X, int Y, int Index, bool Enabled = true);
  // Copies image Index into Image (Image takes the list's size); false for a bad index.
  bool GetBitmap(int Index, TBitmap* Image);
  // Image Index as an icon with its mask, in the list's size; false for a bad index.
  bool GetIcon(int Index, TIcon* Image);
  // Adds the icon (stretched to the list's size); its index, -1 on failure.
  int AddIcon(TIcon* Image);

  // The link hears of every change from now on; a link is registered with one list at a time.
  void RegisterChanges(TChangeLink* Value);
  void UnRegisterChanges(TChangeLink* Value);
  // Changes between BeginUpdate and the last EndUpdate are told once, at the end.
  void BeginUpdate() { ++updateCount_; }
  void EndUpdate();

  std::function<void(TObject*)> OnChange;

 protected:
  void Changed();

 private:
  void FreeHandle();
  std::vector<TChangeLink*> clients_;
  int updateCount_ = 0;
  bool changed_ = false;
  int width_ = 16, height_ = 16;
  HIMAGELIST handle_ = nullptr;
};

class TImageList : public TCustomImageList {
 public:
  using TCustomImageList::TCustomImageList;
  AnsiString ClassName() const override { return "TImageList"; }
};

// The image that follows the cursor during a drag. Positions are screen points; the
// system's drag image is one per process, so one list drags at a time.
class TDragImageList : public TCustomImageList {
 public:
  using TCustomImageList::TCustomImageList;
  ~TDragImageList() override;
  AnsiString ClassName() const override { return "TDragImageList"; }

  // The image shown while dragging and the point of it that sits under the cursor.
  bool SetDragImage(int Index, int HotSpotX, int HotSpotY);
  TPoint GetHotSpot() const { return hotSpot_; }
  // Starts showing the drag image with its hot spot at the screen point (X, Y).
  bool BeginDrag(int X, int Y);
  bool DragMove(int X, int Y);
  bool EndDrag();
  bool Dragging() const { return dragging_; }
  // Hides and shows the image (while the screen under it is drawn), counted.
  void HideDragImage();
  void ShowDragImage();
  // The screen rectangle the image covers (empty when not dragging).
  TRect DragImageRect() const;

 private:
  int dragIndex_ = 0;
  TPoint hotSpot_{0, 0};
  TPoint pos_{0, 0};
  bool dragging_ = false;
  int hidden_ = 0;
};
