/*
 * Keeps images of one size in a common controls image list that is created on first need and
 * dropped when the size changes. Adding, removing and resizing end in Changed, which notes the
 * change while an update is open and otherwise tells the registered links, then OnChange. List and
 * link point at each other, so registering, unregistering and both destructors keep clients_ and
 * sender_ in step. The drag class feeds the system's drag image from the same list, in the order
 * SetDragImage, BeginDrag, DragMove, EndDrag.
 */
#include "platform/vcl/ImgList.h"

#include <algorithm>
#include <memory>

#include "platform/vcl/Pictures.h"

TCustomImageList::TCustomImageList(TComponent* AOwner) : TComponent(AOwner) {}

TCustomImageList::~TCustomImageList() {
  while (!clients_.empty()) UnRegisterChanges(clients_.back());
  FreeHandle();
}

// ---- Change links ---------------------------------------------------------------------------

TChangeLink::~TChangeLink() {
  if (sender_) sender_->UnRegisterChanges(this);
}

void TChangeLink::Change() {
  if (OnChange) OnChange(sender_);
}

void TCustomImageList::RegisterChanges(TChangeLink* value) {
  // Turning away a link that is already registered here keeps it in clients_ once, so it is told
  // once per change.
  if (!value || value->sender_ == this) return;
  if (value->sender_) value->sender_->UnRegisterChanges(value);
  value->sender_ = this;
  clients_.push_back(value);
}

void TCustomImageList::UnRegisterChanges(TChangeLink* value) {
  auto it = std::find(clients_.begin(), clients_.end(), value);
  if (it == clients_.end()) return;
  clients_.erase(it);
  value->sender_ = nullptr;
}

void TCustomImageList::EndUpdate() {
  // Updates nest: after two BeginUpdate calls the first EndUpdate leaves the count at 1 and tells
  // nobody. A surplus EndUpdate does not take it below zero.
  if (updateCount_ > 0) --updateCount_;
  if (updateCount_ == 0 && changed_) Changed();
}

void TCustomImageList::FreeHandle() {
  if (handle_) ImageList_Destroy(handle_);
  handle_ = nullptr;
}

HIMAGELIST TCustomImageList::Handle() {
  if (!handle_) {
    handle_ = ImageList_Create(width_, height_, ILC_COLOR32 | ILC_MASK, 4, 4);
    if (!handle_) throw EOutOfMemory("Die Bildliste kann nicht angelegt werden");
  }
  return handle_;
}

int TCustomImageList::Count() const { return handle_ ? ImageList_GetImageCount(handle_) : 0; }

void TCustomImageList::SetWidth(int v) { SetSize(v, height_); }
void TCustomImageList::SetHeight(int v) { SetSize(width_, v); }

void TCustomImageList::SetSize(int width, int height) {
  width = std::max(1, width);
  height = std::max(1, height);
  if (width == width_ && height == height_) return;
  width_ = width;
  height_ = height;
  // The images go with the handle; the next Handle() call makes an empty list in the new size.
  FreeHandle();
  Changed();
}

void TCustomImageList::Changed() {
  if (updateCount_ > 0) {
    changed_ = true;
    return;
  }
  changed_ = false;
  // A client may unregister itself (or another) while it is told.
  const std::vector<TChangeLink*> clients = clients_;
  // The second search compares addresses only, so a link destroyed by an earlier client is skipped
  // without being touched. A link registered meanwhile is not in the copy and is passed over in
  // this round.
  for (TChangeLink* link : clients)
    if (std::find(clients_.begin(), clients_.end(), link) != clients_.end()) link->Change();
  if (OnChange) OnChange(this);
}

namespace {
// A device-dependent copy of the picture: ImageList_Add* takes no DIB section with a DC
// that still has it selected.
HBITMAP CopyOf(TBitmap* image) {
  HDC screen = GetDC(nullptr);
  // Made from the screen DC, because a new memory DC holds a monochrome bitmap and a bitmap
  // compatible with that would lose the colours.
  HBITMAP copy = CreateCompatibleBitmap(screen, image->Width(), image->Height());
  HDC dc = CreateCompatibleDC(screen);
  HGDIOBJ old = SelectObject(dc, copy);
  BitBlt(dc, 0, 0, image->Width(), image->Height(), image->Canvas()->Handle(), 0, 0, SRCCOPY);
  // The copy has to leave the DC before an image list can take it. The caller owns the returned
  // bitmap and deletes it.
  SelectObject(dc, old);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  return copy;
}
}  // namespace

int TCustomImageList::Add(TBitmap* image) {
  if (!image || image->Empty()) return -1;
  HBITMAP copy = CopyOf(image);
  // The image list copies the pixels, so the temporary bitmap goes whether or not this worked.
  // With images 16 wide and two already present, a bitmap 48 wide returns 2 and brings Count() to
  // 5.
  int index = ImageList_Add(Handle(), copy, nullptr);
  DeleteObject(copy);
  if (index >= 0) Changed();
  return index;
}

int TCustomImageList::AddMasked(TBitmap* image, TColor maskColor) {
  if (!image || image->Empty()) return -1;
  // clNone: no colour is transparent.
  if (maskColor == clNone) return Add(image);
  if (maskColor == clDefault) maskColor = image->Pixel(0, image->Height() - 1);
  HBITMAP copy = CopyOf(image);
  int index = ImageList_AddMasked(Handle(), copy, ColorToRGB(maskColor));
  DeleteObject(copy);
  if (index >= 0) Changed();
  return index;
}

void TCustomImageList::Delete(int index) {
  if (!handle_ || index < 0 || index >= Count()) throw EListError("Bildlistenindex außerhalb des Bereichs");
  // Later images move down by one: once image 1 is removed, the former image 2 answers to index 1.
  ImageList_Remove(handle_, index);
  Changed();
}

void TCustomImageList::Clear() {
  if (handle_) ImageList_Remove(handle_, -1);
  Changed();
}

void TCustomImageList::Draw(TCanvas* canvas, int x, int y, int index, bool enabled) {
  Draw(canvas->Handle(), x, y, index, enabled);
}

void TCustomImageList::Draw(HDC dc, int x, int y, int index, bool enabled) {
  if (!handle_ || index < 0 || index >= Count()) return;
  if (enabled) {
    ImageList_Draw(handle_, index, dc, x, y, ILD_TRANSPARENT);
    return;
  }
  IMAGELISTDRAWPARAMS p{};
  p.cbSize = sizeof(p);
  p.himl = handle_;
  p.i = index;
  p.hdcDst = dc;
  p.x = x;
  p.y = y;
  p.rgbBk = CLR_NONE;
  p.rgbFg = CLR_DEFAULT;
  p.fStyle = ILD_TRANSPARENT;
  p.fState = ILS_SATURATE;
  if (!ImageList_DrawIndirect(&p)) {
    // Without the saturate state the image is blended with the highlight colour.
    ImageList_DrawEx(handle_, index, dc, x, y, 0, 0, CLR_NONE, GetSysColor(COLOR_BTNSHADOW),
                     ILD_TRANSPARENT | ILD_BLEND50);
  }
}

bool TCustomImageList::GetBitmap(int index, TBitmap* image) {
  if (!image || !handle_ || index < 0 || index >= Count()) return false;
  image->SetSize(width_, height_);
  image->Canvas()->Brush()->SetColor(clWhite);
  // Painted white first, because drawing the image leaves its transparent pixels as they were.
  image->Canvas()->FillRect(Rect(0, 0, width_, height_));
  ImageList_Draw(handle_, index, image->Canvas()->Handle(), 0, 0, ILD_NORMAL);
  return true;
}

bool TCustomImageList::GetIcon(int index, TIcon* image) {
  if (!image || !handle_ || index < 0 || index >= Count()) return false;
  HICON icon = ImageList_GetIcon(handle_, index, ILD_NORMAL);
  if (!icon) return false;
  image->SetHandle(icon);
  return true;
}

int TCustomImageList::AddIcon(TIcon* image) {
  if (!image || image->Empty()) return -1;
  const int index = ImageList_AddIcon(Handle(), image->Handle());
  if (index >= 0) Changed();
  return index;
}

// ---- TDragImageList -------------------------------------------------------------------------

TDragImageList::~TDragImageList() {
  if (dragging_) EndDrag();
}

bool TDragImageList::SetDragImage(int index, int hotSpotX, int hotSpotY) {
  if (index < 0 || index >= Count()) return false;
  dragIndex_ = index;
  hotSpot_ = Point(hotSpotX, hotSpotY);
  return true;
}

bool TDragImageList::BeginDrag(int x, int y) {
  // The index is tested again because images may have gone since SetDragImage. An empty list stops
  // here too, as 0 >= 0.
  if (dragging_ || dragIndex_ >= Count()) return false;
  if (!ImageList_BeginDrag(Handle(), dragIndex_, hotSpot_.x, hotSpot_.y)) return false;
  // Locked to the desktop: the image moves in screen coordinates over every window.
  if (!ImageList_DragEnter(nullptr, x, y)) {
    // Without this the system's drag would stay begun while dragging_ is false, and EndDrag would
    // return before ending it.
    ImageList_EndDrag();
    return false;
  }
  dragging_ = true;
  hidden_ = 0;
  pos_ = Point(x, y);
  return true;
}

bool TDragImageList::DragMove(int x, int y) {
  if (!dragging_) return false;
  pos_ = Point(x, y);
  return ImageList_DragMove(x, y) != FALSE;
}

bool TDragImageList::EndDrag() {
  if (!dragging_) return false;
  ImageList_DragLeave(nullptr);
  ImageList_EndDrag();
  dragging_ = false;
  hidden_ = 0;
  return true;
}

void TDragImageList::HideDragImage() {
  // Only the first hide and the last show reach the system: Hide, Hide, Show leaves the count at 1
  // and the image hidden.
  if (dragging_ && hidden_++ == 0) ImageList_DragShowNolock(FALSE);
}

void TDragImageList::ShowDragImage() {
  if (dragging_ && hidden_ > 0 && --hidden_ == 0) ImageList_DragShowNolock(TRUE);
}

TRect TDragImageList::DragImageRect() const {
  if (!dragging_) return Rect(0, 0, 0, 0);
  // With the cursor at (100, 80), a hot spot of (8, 8) and images of 16 by 16, this covers 92 to
  // 108 across and 72 to 88 down.
  return Bounds(pos_.x - hotSpot_.x, pos_.y - hotSpot_.y, Width(), Height());
}
