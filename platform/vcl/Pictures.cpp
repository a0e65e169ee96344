/*
 * Loads, keeps, draws and saves icons, holds a bitmap or icon as a picture, and shows that picture
 * in an image control. Icon bytes from a stream or a module resource end in TakeImage, which makes
 * the system handle; the bytes stay in file_ so that saving can write them back. A change travels
 * upwards: the graphic's OnChange calls the picture's Changed, and the picture's OnChange reaches
 * PictureChanged of the image, which adapts and repaints. New graphics are built completely before
 * the picture takes them, so a failed load or copy leaves the old one in place.
 */
#include "platform/vcl/Pictures.h"

#include <algorithm>
#include <cstring>

#include "platform/rtl/FileNames.h"
#include "platform/vcl/TypInfo.h"

namespace {

#pragma pack(push, 2)
// The header of an icon file and of an icon group resource.
struct TIconDir {
  // In files Type 1 marks an icon, which LoadFromStream insists on; Count is the number of entries
  // that follow.
  WORD Reserved, Type, Count;
};
// One image of an icon file.
struct TIconDirEntry {
  BYTE Width, Height, ColorCount, Reserved;
  WORD Planes, BitCount;
  DWORD BytesInRes, ImageOffset;
};
// One image of an icon group resource: the id of its RT_ICON resource instead of an offset.
struct TGroupIconDirEntry {
  BYTE Width, Height, ColorCount, Reserved;
  WORD Planes, BitCount;
  DWORD BytesInRes;
  // The 2-byte packing matters here: the entry has 14 bytes in the resource, while default
  // alignment would pad it to 16.
  WORD Id;
};
#pragma pack(pop)

// A size byte cannot hold 256, so the format writes that as 0; SaveToStream does the reverse.
int EntrySize(BYTE v) { return v == 0 ? 256 : v; }

// An icon file of one image.
std::vector<uint8_t> IconFile(const TIconDirEntry& Entry, const uint8_t* Image) {
  // Layout: 6 bytes of directory, one entry of 16 bytes, then the image, which thus starts at
  // offset 22.
  std::vector<uint8_t> file(sizeof(TIconDir) + sizeof(TIconDirEntry) + Entry.BytesInRes);
  const TIconDir dir{0, 1, 1};
  TIconDirEntry entry = Entry;
  // The offset the caller passed belongs to another layout or is just 0, so it is replaced in the
  // copy.
  entry.ImageOffset = sizeof(TIconDir) + sizeof(TIconDirEntry);
  std::memcpy(file.data(), &dir, sizeof dir);
  std::memcpy(file.data() + sizeof dir, &entry, sizeof entry);
  std::memcpy(file.data() + entry.ImageOffset, Image, Entry.BytesInRes);
  return file;
}

// The icon's image as 32-bit rows with its 1-bit mask (both bottom-up), in the layout of an
// icon file's image.
std::vector<uint8_t> EncodeIcon(HICON Icon, int Width, int Height) {
  // GetIconInfo hands out new bitmaps that belong to the caller; both are deleted below before any
  // error is thrown.
  ICONINFO info{};
  if (!GetIconInfo(Icon, &info)) throw EInvalidGraphic("Das Symbol kann nicht gelesen werden");
  HDC dc = GetDC(nullptr);
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bi.bmiHeader.biWidth = Width;
  // A positive height asks GetDIBits for bottom-up rows, the order an icon file needs.
  bi.bmiHeader.biHeight = Height;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  std::vector<uint8_t> colour(static_cast<size_t>(Width) * Height * 4);
  // Mask rows are padded to 32 bits: a width of 48 gives (48 + 31) / 32 = 2 units, so 8 bytes per
  // row.
  const int maskStride = ((Width + 31) / 32) * 4;
  std::vector<uint8_t> mask(static_cast<size_t>(maskStride) * Height);
  // A black and white icon has no colour bitmap; it ends in the exception below, once the handles
  // are released.
  bool ok =
      info.hbmColor && GetDIBits(dc, info.hbmColor, 0, Height, colour.data(), &bi, DIB_RGB_COLORS) == Height;
  // A 1-bit image comes with two palette entries, which GetDIBits writes behind the header; a
  // plain BITMAPINFO has room for one.
  struct {
    BITMAPINFOHEADER header;
    RGBQUAD colours[2];
  } mbi{};
  mbi.header = bi.bmiHeader;
  mbi.header.biBitCount = 1;
  ok = ok && GetDIBits(dc, info.hbmMask, 0, Height, mask.data(), reinterpret_cast<BITMAPINFO*>(&mbi),
                       DIB_RGB_COLORS) == Height;
  ReleaseDC(nullptr, dc);
  if (info.hbmColor) DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);
  if (!ok) throw EInvalidGraphic("Das Symbol kann nicht gelesen werden");
  // A colour image without any alpha takes its opacity from the mask.
  bool anyAlpha = false;
  // Pixels are stored blue, green, red, alpha, so the alpha is every fourth byte from index 3 on.
  for (size_t i = 3; i < colour.size(); i += 4) anyAlpha = anyAlpha || colour[i] != 0;
  if (!anyAlpha) {
    for (int y = 0; y < Height; ++y)
      for (int x = 0; x < Width; ++x) {
        // The leftmost pixel is the highest bit: x = 10 lies in byte 1 under 0x80 >> 2 = 0x20. A
        // set bit means transparent.
        const bool clear = mask[static_cast<size_t>(y) * maskStride + x / 8] & (0x80 >> (x % 8));
        colour[(static_cast<size_t>(y) * Width + x) * 4 + 3] = clear ? 0 : 0xFF;
      }
  }
  BITMAPINFOHEADER header = bi.bmiHeader;
  header.biHeight = Height * 2;  // colour and mask
  header.biSizeImage = static_cast<DWORD>(colour.size() + mask.size());
  std::vector<uint8_t> image(sizeof header + colour.size() + mask.size());
  std::memcpy(image.data(), &header, sizeof header);
  std::memcpy(image.data() + sizeof header, colour.data(), colour.size());
  std::memcpy(image.data() + sizeof header + colour.size(), mask.data(), mask.size());
  return image;
}

// An icon image as the system reads it: a PNG file, or a bitmap header with its colour
// image and mask (both of half the header's height) within Size bytes. The system takes the
// header's sizes on trust and reads past the image's end.
bool IconImageReadable(const uint8_t* Image, uint32_t Size) {
  // The signature settles the PNG case; the header checks that follow concern bitmaps.
  static const uint8_t png[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (Size >= sizeof png && std::memcmp(Image, png, sizeof png) == 0) return true;
  BITMAPINFOHEADER h{};
  if (Size < sizeof h) return false;
  std::memcpy(&h, Image, sizeof h);
  const int bpp = h.biBitCount;
  const bool palette = bpp == 1 || bpp == 4 || bpp == 8;
  // The height counts colour image and mask together, so the smallest one is 2. A longer header
  // than BITMAPINFOHEADER is accepted as long as it fits in Size.
  if (h.biSize < sizeof h || h.biSize > Size || h.biWidth <= 0 || h.biHeight < 2 || h.biPlanes != 1 ||
      (!palette && bpp != 16 && bpp != 24 && bpp != 32) || (palette && h.biClrUsed > (1u << bpp)))
    return false;
  // With a palette, biClrUsed 0 means the full table: 256 entries at 8 bits.
  Int64 colours = palette ? (h.biClrUsed ? h.biClrUsed : 1u << bpp) : 0;
  // Bit field images carry three colour masks of 4 bytes behind the header, counted like palette
  // entries.
  if (h.biCompression == BI_BITFIELDS && (bpp == 16 || bpp == 32))
    colours = 3;
  else if (h.biCompression != BI_RGB)
    return false;
  // The sums run in 64 bits so that large header values cannot wrap round and pass the comparison.
  // A 32 x 32 icon of 32 bits has biHeight 64 and needs 40 + (128 + 4) * 32 = 4264 bytes.
  auto rowBytes = [&](int bits) { return (Int64(h.biWidth) * bits + 31) / 32 * 4; };
  const Int64 height = h.biHeight / 2;
  const Int64 need = Int64(h.biSize) + colours * 4 + (rowBytes(bpp) + rowBytes(1)) * height;
  return need <= Size;
}

// Reads from the current position to the end, so an icon uses up the rest of its stream. At or
// past the end the result is empty.
std::vector<uint8_t> ReadRest(TStream* Stream) {
  const Int64 size = Stream->Size() - Stream->Position();
  std::vector<uint8_t> bytes(size > 0 ? static_cast<size_t>(size) : 0);
  if (!bytes.empty()) Stream->ReadBuffer(bytes.data(), static_cast<Integer>(bytes.size()));
  return bytes;
}

}  // namespace

// ---- TIcon ------------------------------------------------------------------------------------

TIcon::~TIcon() { Clear(); }

// Raises no change event; the methods that empty or refill the icon call Changed themselves once
// the new state is complete.
void TIcon::Clear() {
  if (handle_) DestroyIcon(handle_);
  handle_ = nullptr;
  width_ = height_ = 0;
  file_.clear();
}

void TIcon::Assign(TPersistent* Source) {
  auto* other = dynamic_cast<TIcon*>(Source);
  if (!other) {
    TGraphic::Assign(Source);
    return;
  }
  // Clear would destroy the very handle that is to be copied.
  if (other == this) return;
  Clear();
  if (other->handle_) {
    // Each object destroys its own handle, hence a copy instead of sharing it. An empty source
    // leaves this icon empty.
    handle_ = CopyIcon(other->handle_);
    width_ = other->width_;
    height_ = other->height_;
    file_ = other->file_;
  }
  Changed();
}

void TIcon::Draw(TCanvas* ACanvas, const TRect& Rect) {
  if (!handle_) return;
  DrawIconEx(ACanvas->Handle(), Rect.left, Rect.top, handle_, Rect.right - Rect.left, Rect.bottom - Rect.top,
             0, nullptr, DI_NORMAL);
}

void TIcon::SetWidth(int Value) {
  // Setting the size it already has is accepted, so code that writes back an unchanged size does
  // not fail.
  if (Value != width_) throw EInvalidGraphic("Die Größe eines Symbols kann nicht geändert werden");
}

void TIcon::SetHeight(int Value) {
  if (Value != height_) throw EInvalidGraphic("Die Größe eines Symbols kann nicht geändert werden");
}

// Makes the handle from one image, scaled by the system to Width x Height. The old icon goes after
// the new one exists, so a failure leaves the object as it was. The callers set file_ and call
// Changed afterwards.
void TIcon::TakeImage(const uint8_t* Image, uint32_t Size, int Width, int Height) {
  HICON icon = CreateIconFromResourceEx(const_cast<PBYTE>(Image), Size, TRUE, 0x00030000, Width, Height,
                                        LR_DEFAULTCOLOR);
  if (!icon) throw EInvalidGraphic("Das Symbol ist ungültig");
  if (handle_) DestroyIcon(handle_);
  handle_ = icon;
  width_ = Width;
  height_ = Height;
}

void TIcon::LoadFromStream(TStream* Stream) {
  std::vector<uint8_t> file = ReadRest(Stream);
  TIconDir dir{};
  if (file.size() >= sizeof dir) std::memcpy(&dir, file.data(), sizeof dir);
  // The whole table of entries must be there, even though the first one alone is used: Count 2
  // needs 6 + 2 * 16 = 38 bytes.
  if (file.size() < sizeof dir + sizeof(TIconDirEntry) || dir.Reserved != 0 || dir.Type != 1 ||
      dir.Count == 0 || file.size() < sizeof dir + dir.Count * sizeof(TIconDirEntry))
    throw EInvalidGraphic("Das Symbol ist ungültig");
  TIconDirEntry entry{};
  std::memcpy(&entry, file.data() + sizeof dir, sizeof entry);
  // The offset is tested first, which keeps the unsigned subtraction from wrapping; adding offset
  // and length in 32 bits could overflow.
  if (entry.ImageOffset > file.size() || entry.BytesInRes > file.size() - entry.ImageOffset ||
      !IconImageReadable(file.data() + entry.ImageOffset, entry.BytesInRes))
    throw EInvalidGraphic("Das Symbol ist ungültig");
  TakeImage(file.data() + entry.ImageOffset, entry.BytesInRes, EntrySize(entry.Width),
            EntrySize(entry.Height));
  // The complete file is kept, further images included, so saving gives back the same bytes. This
  // waits until TakeImage has succeeded.
  file_ = std::move(file);
  Changed();
}

void TIcon::SaveToStream(TStream* Stream) {
  if (!handle_) return;
  // Without file bytes, as after SetHandle, the file is built from the handle once and kept until
  // Clear.
  if (file_.empty()) {
    const std::vector<uint8_t> image = EncodeIcon(handle_, width_, height_);
    // Width and height of 256 are stored as 0; the last field, the offset, is filled in by
    // IconFile.
    TIconDirEntry entry{static_cast<BYTE>(width_ >= 256 ? 0 : width_),
                        static_cast<BYTE>(height_ >= 256 ? 0 : height_),
                        0,
                        0,
                        1,
                        32,
                        static_cast<DWORD>(image.size()),
                        0};
    file_ = IconFile(entry, image.data());
  }
  Stream->WriteBuffer(file_.data(), static_cast<Integer>(file_.size()));
}

void TIcon::LoadFromFile(const AnsiString& FileName) {
  TMemoryStream data;
  data.LoadFromFile(FileName);
  LoadFromStream(&data);
}

void TIcon::SaveToFile(const AnsiString& FileName) {
  TMemoryStream data;
  // The bytes are gathered in memory first, so an icon that cannot be encoded throws before the
  // file is touched.
  SaveToStream(&data);
  data.SaveToFile(FileName);
}

// Takes two lookups: the group resource under Name lists the images, and its first entry gives the
// id of the RT_ICON resource with the bits. The errors for a missing resource come before the
// object changes.
void TIcon::LoadFromResourceName(HINSTANCE Instance, const AnsiString& Name) {
  const WideString w = AnsiToWide(Name);
  const auto* name = reinterpret_cast<LPCWSTR>(w.c_str());
  // The returned pointer leads into the loaded module's memory and is not freed; size is 0 when
  // nothing is found.
  auto resource = [&](LPCWSTR id, LPCWSTR type, DWORD& size) -> const uint8_t* {
    HRSRC found = FindResourceW(Instance, id, type);
    HGLOBAL loaded = found ? LoadResource(Instance, found) : nullptr;
    size = found ? SizeofResource(Instance, found) : 0;
    return loaded ? static_cast<const uint8_t*>(LockResource(loaded)) : nullptr;
  };
  DWORD groupSize = 0;
  const uint8_t* group = resource(name, RT_GROUP_ICON, groupSize);
  TIconDir dir{};
  if (group && groupSize >= sizeof dir) std::memcpy(&dir, group, sizeof dir);
  if (!group || dir.Count == 0 || groupSize < sizeof dir + sizeof(TGroupIconDirEntry))
    throw EResNotFound("Ressource " + Name + " wurde nicht gefunden");
  TGroupIconDirEntry first{};
  std::memcpy(&first, group + sizeof dir, sizeof first);
  DWORD imageSize = 0;
  const uint8_t* image = resource(MAKEINTRESOURCEW(first.Id), RT_ICON, imageSize);
  if (!image) throw EResNotFound("Ressource " + Name + " wurde nicht gefunden");
  TakeImage(image, imageSize, EntrySize(first.Width), EntrySize(first.Height));
  // A resource has no file form, so a file of one image is put together for later saving. Its byte
  // count is the resource's real size.
  const TIconDirEntry entry{first.Width,  first.Height,   first.ColorCount, 0,
                            first.Planes, first.BitCount, imageSize,        0};
  file_ = IconFile(entry, image);
  Changed();
}

void TIcon::SetHandle(HICON Value) {
  // Setting the handle it already owns must not reach Clear, which would destroy it.
  if (Value == handle_) return;
  Clear();
  handle_ = Value;
  if (Value) {
    ICONINFO info{};
    if (GetIconInfo(Value, &info)) {
      BITMAP bm{};
      // The size is read from the mask, since the colour bitmap may be missing.
      GetObjectW(info.hbmMask, sizeof bm, &bm);
      width_ = bm.bmWidth;
      // Without a colour bitmap the mask holds both halves.
      height_ = info.hbmColor ? bm.bmHeight : bm.bmHeight / 2;
      if (info.hbmColor) DeleteObject(info.hbmColor);
      DeleteObject(info.hbmMask);
    }
  }
  Changed();
}

HICON TIcon::ReleaseHandle() {
  HICON h = handle_;
  // Cleared before Clear runs, which would otherwise destroy the icon the caller is about to
  // receive.
  handle_ = nullptr;
  Clear();
  Changed();
  return h;
}

// ---- TPicture ---------------------------------------------------------------------------------

TPicture::~TPicture() {
  // The callback holds a pointer to this picture, so it is cut before the graphic is destroyed.
  if (graphic_) graphic_->OnChange = nullptr;
}

void TPicture::Changed() {
  if (OnChange) OnChange(this);
}

// Every change of graphic goes through here. It unhooks the old one, takes ownership of the new
// one, hooks it up and reports a single change.
void TPicture::Take(std::unique_ptr<TGraphic> Graphic) {
  if (graphic_) graphic_->OnChange = nullptr;
  graphic_ = std::move(Graphic);
  if (graphic_) graphic_->OnChange = [this](TObject*) { Changed(); };
  Changed();
}

void TPicture::SetGraphic(TGraphic* Value) {
  // The picture's own graphic is already in place; copying it would just destroy the original
  // behind the caller's pointer.
  if (Value == graphic_.get()) return;
  if (!Value) {
    Take(nullptr);
    return;
  }
  std::unique_ptr<TGraphic> copy;
  if (dynamic_cast<TBitmap*>(Value))
    copy = std::make_unique<TBitmap>();
  else if (dynamic_cast<TIcon*>(Value))
    copy = std::make_unique<TIcon>();
  else
    throw EInvalidGraphic("Unbekannte Grafik: " + Value->ClassName());
  // The copy is not hooked up yet, so its own change event stays unheard; Take reports the change.
  copy->Assign(Value);
  Take(std::move(copy));
}

TBitmap* TPicture::Bitmap() {
  // Asking for the bitmap while an icon is held drops the icon and raises OnChange. The returned
  // pointer holds until the graphic is replaced.
  if (!dynamic_cast<TBitmap*>(graphic_.get())) Take(std::make_unique<TBitmap>());
  return static_cast<TBitmap*>(graphic_.get());
}

TIcon* TPicture::Icon() {
  if (!dynamic_cast<TIcon*>(graphic_.get())) Take(std::make_unique<TIcon>());
  return static_cast<TIcon*>(graphic_.get());
}

void TPicture::LoadFromFile(const AnsiString& FileName) {
  // Lower case lets "PHOTO.BMP" load like "photo.bmp".
  const AnsiString ext = LowerCase(ExtractFileExt(FileName));
  std::unique_ptr<TGraphic> graphic;
  if (ext == ".bmp") {
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->LoadFromFile(FileName);
    graphic = std::move(bitmap);
  } else if (ext == ".ico") {
    auto icon = std::make_unique<TIcon>();
    icon->LoadFromFile(FileName);
    graphic = std::move(icon);
  } else {
    throw EInvalidGraphic("Unbekannte Bilddateierweiterung (" + ext + ")");
  }
  Take(std::move(graphic));
}

void TPicture::SaveToFile(const AnsiString& FileName) {
  // The kind of graphic held decides the format, not the extension of FileName. An empty picture
  // writes nothing.
  if (auto* bitmap = dynamic_cast<TBitmap*>(graphic_.get()))
    bitmap->SaveToFile(FileName);
  else if (auto* icon = dynamic_cast<TIcon*>(graphic_.get()))
    icon->SaveToFile(FileName);
}

void TPicture::Assign(TPersistent* Source) {
  if (!Source) {
    SetGraphic(nullptr);
  } else if (auto* picture = dynamic_cast<TPicture*>(Source)) {
    // An empty source picture passes nullptr on and so empties this one.
    if (picture != this) SetGraphic(picture->Graphic());
  } else if (auto* graphic = dynamic_cast<TGraphic*>(Source)) {
    SetGraphic(graphic);
  } else {
    TPersistent::Assign(Source);
  }
}

// ---- TImage -----------------------------------------------------------------------------------

TImage::TImage(TComponent* AOwner) : TGraphicControl(AOwner) {
  SetBounds(Left(), Top(), 105, 105);
  picture_.OnChange = [this](TObject*) { PictureChanged(); };
}

void TImage::PictureChanged() {
  TGraphic* graphic = picture_.Graphic();
  // The setting lives in the control but works in the bitmap, so it is passed on again whenever
  // the picture changes.
  if (auto* bitmap = dynamic_cast<TBitmap*>(graphic)) bitmap->SetTransparent(transparent_);
  // An empty graphic leaves the control's size alone instead of shrinking it to nothing.
  if (AutoSize() && graphic && !graphic->Empty())
    SetBounds(Left(), Top(), graphic->Width(), graphic->Height());
  Invalidate();
}

void TImage::SetAutoSize(bool Value) {
  TGraphicControl::SetAutoSize(Value);
  // Switching on fits the control at once; switching off keeps the size it has.
  if (Value) PictureChanged();
}

void TImage::SetCenter(bool Value) {
  if (Value == center_) return;
  center_ = Value;
  Invalidate();
}

void TImage::SetStretch(bool Value) {
  if (Value == stretch_) return;
  stretch_ = Value;
  Invalidate();
}

void TImage::SetProportional(bool Value) {
  if (Value == proportional_) return;
  proportional_ = Value;
  Invalidate();
}

void TImage::SetTransparent(bool Value) {
  if (Value == transparent_) return;
  transparent_ = Value;
  // A repaint alone would not do: PictureChanged also hands the new value to the bitmap.
  PictureChanged();
}

TRect TImage::DestRect() {
  const int cw = ClientWidth(), ch = ClientHeight();
  int w = picture_.Width(), h = picture_.Height();
  // Proportional without Stretch shrinks a picture that is too large but leaves a small one at its
  // own size.
  if (stretch_ || (proportional_ && (w > cw || h > ch))) {
    if (proportional_ && w > 0 && h > 0) {
      // The larger scale that still fits both sides.
      if (static_cast<int64_t>(cw) * h <= static_cast<int64_t>(ch) * w) {
        h = static_cast<int>(static_cast<int64_t>(h) * cw / w);
        w = cw;
      } else {
        w = static_cast<int>(static_cast<int64_t>(w) * ch / h);
        h = ch;
      }
    } else {
      w = cw;
      h = ch;
    }
  }
  TRect r = Rect(0, 0, w, h);
  // For a picture larger than the area the offset is negative, which cuts off both sides equally:
  // width 200 in 100 starts at -50.
  if (center_) OffsetRect(&r, (cw - w) / 2, (ch - h) / 2);
  return r;
}

void TImage::Paint() {
  TGraphic* graphic = picture_.Graphic();
  if (!graphic || graphic->Empty()) return;
  graphic->Draw(Canvas(), DestRect());
}

// ---- Registry ---------------------------------------------------------------------------------

namespace pictures {

// Registers each class after the base it names. The image's properties go through its setters, so
// a value set by name adapts and repaints as one set in code does.
void RegisterClasses() {
  TClassBuilder<TGraphic>("TGraphic", "TPersistent");
  TClassBuilder<TBitmap>("TBitmap", "TGraphic");
  TClassBuilder<TIcon>("TIcon", "TGraphic");
  TClassBuilder<TPicture>("TPicture", "TPersistent")
      .Object("Graphic", "TGraphic", [](TPicture* o) -> TObject* { return o->Graphic(); });
  TClassBuilder<TImage>("TImage", "TGraphicControl")
      .Creatable()
      .Object("Picture", "TPicture", [](TImage* o) -> TObject* { return o->Picture(); })
      .Bool(
          "AutoSize", [](TImage* o) { return o->AutoSize(); }, [](TImage* o, bool v) { o->SetAutoSize(v); })
      .Bool(
          "Center", [](TImage* o) { return o->Center(); }, [](TImage* o, bool v) { o->SetCenter(v); })
      .Bool(
          "Stretch", [](TImage* o) { return o->Stretch(); }, [](TImage* o, bool v) { o->SetStretch(v); })
      .Bool(
          "Proportional", [](TImage* o) { return o->Proportional(); },
          [](TImage* o, bool v) { o->SetProportional(v); })
      .Bool(
          "Transparent", [](TImage* o) { return o->Transparent(); },
          [](TImage* o, bool v) { o->SetTransparent(v); });
}

}  // namespace pictures
