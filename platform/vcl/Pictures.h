// Pictures: the icon, the picture that holds a bitmap or an icon, and the image control
// that shows a picture.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/vcl/Controls.h"
#include "platform/vcl/Graphics.h"

// An icon: one image of an icon file or icon resource, drawn with its mask.
class TIcon : public TGraphic {
 public:
  TIcon() = default;
  ~TIcon() override;
  TIcon(const TIcon&) = delete;
  TIcon& operator=(const TIcon&) = delete;
  AnsiString ClassName() const override { return "TIcon"; }

  void Assign(TPersistent* Source) override;
  // Drawn with its mask, stretched to Rect.
  void Draw(TCanvas* ACanvas, const TRect& Rect) override;
  bool Empty() const override { return handle_ == nullptr; }
  int Width() const override { return width_; }
  int Height() const override { return height_; }
  // An icon keeps the size of its image: EInvalidGraphic.
  void SetWidth(int Value) override;
  void SetHeight(int Value) override;
  // An icon file (".ico"): its first image. EInvalidGraphic when the bytes are no icon.
  void LoadFromStream(TStream* Stream) override;
  // The icon file as loaded, or one image of 32 bits with its mask made from the handle.
  void SaveToStream(TStream* Stream) override;
  void LoadFromFile(const AnsiString& FileName);
  void SaveToFile(const AnsiString& FileName);
  // The first image of an icon resource (RT_GROUP_ICON) of the module; EResNotFound when
  // there is none.
  void LoadFromResourceName(HINSTANCE Instance, const AnsiString& Name);

  HICON Handle() const { return handle_; }
  // Takes the icon over (destroyed with this object); nullptr empties it.
  void SetHandle(HICON Value);
  // Gives the icon up to the caller; the object is empty afterwards.
  HICON ReleaseHandle();

 private:
  void Clear();
  void TakeImage(const uint8_t* Image, uint32_t Size, int Width, int Height);
  HICON handle_ = nullptr;
  int width_ = 0, height_ = 0;
  std::vector<uint8_t> file_;  // the icon file, kept for saving; empty for a handle set
};

// Holds one graphic, a bitmap or an icon, and tells its owner of every change.
class TPicture : public TPersistent {
 public:
  TPicture() = default;
  ~TPicture() override;
  TPicture(const TPicture&) = delete;
  TPicture& operator=(const TPicture&) = delete;
  AnsiString ClassName() const override { return "TPicture"; }

  // nullptr when empty.
  TGraphic* Graphic() const { return graphic_.get(); }
  // Keeps a copy of Value (a bitmap or an icon); nullptr empties the picture.
  void SetGraphic(TGraphic* Value);
  // The graphic as that kind; another kind is replaced by an empty one first.
  TBitmap* Bitmap();
  TIcon* Icon();
  int Width() const { return graphic_ ? graphic_->Width() : 0; }
  int Height() const { return graphic_ ? graphic_->Height() : 0; }
  // By the extension: ".bmp" or ".ico"; EInvalidGraphic for any other.
  void LoadFromFile(const AnsiString& FileName);
  void SaveToFile(const AnsiString& FileName);
  // A picture, a bitmap or an icon is copied; nullptr empties.
  void Assign(TPersistent* Source) override;

  std::function<void(TObject* Sender)> OnChange;

 private:
  void Take(std::unique_ptr<TGraphic> Graphic);
  void Changed();
  std::unique_ptr<TGraphic> graphic_;
};

// Shows a picture: in its own size at the top left, centred, or stretched.
class TImage : public TGraphicControl {
 public:
  explicit TImage(TComponent* AOwner);
  AnsiString ClassName() const override { return "TImage"; }

  TPicture* Picture() { return &picture_; }
  void SetPicture(TPicture* Value) { picture_.Assign(Value); }
  bool Center() const { return center_; }
  void SetCenter(bool Value);
  bool Stretch() const { return stretch_; }
  void SetStretch(bool Value);
  // Stretching keeps the picture's proportions.
  bool Proportional() const { return proportional_; }
  void SetProportional(bool Value);
  // A bitmap is drawn without its transparent colour (icons always show their mask).
  bool Transparent() const { return transparent_; }
  void SetTransparent(bool Value);
  // With AutoSize the image takes the picture's size whenever the picture changes.
  void SetAutoSize(bool Value) override;
  // Where the picture is drawn in the client area.
  TRect DestRect();

 protected:
  void Paint() override;

 private:
  void PictureChanged();
  TPicture picture_;
  bool center_ = false, stretch_ = false, proportional_ = false, transparent_ = false;
};

namespace pictures {
// Registers TIcon, TPicture and TImage with their published properties.
void RegisterClasses();
}  // namespace pictures
