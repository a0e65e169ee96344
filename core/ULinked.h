// Additional info lines of a record (a document, an address): lines of an identifier and
// eight texts, plus two header values, read from a blob that is either a component stream
// ("TPF0") or CSV text.
#pragma once

#include "platform/rtl/Classes.h"

class TAddInfoLine : public TCollectionItem {
 public:
  explicit TAddInfoLine(TCollection* Collection) : TCollectionItem(Collection) {}
  AnsiString ClassName() const override { return "TAddInfoLine"; }
  // Copies from another line; any other source goes to the platform's Assign.
  void Assign(TPersistent* Source) override;

  Integer ORG_ID = 0;
  AnsiString _1, _2, _3, _4, _5, _6, _7, _8;
  bool Forcedelete = false;
  AnsiString ExtraText;

  // _1 to _8 by number (1 to 8).
  AnsiString& Text(int Number);
};

class TAddInfoLines : public TCollection {
 public:
  explicit TAddInfoLines(TCollectionItemClass ItemClass = CollectionItemClassOf<TAddInfoLine>())
      : TCollection(std::move(ItemClass)) {}
  AnsiString ClassName() const override { return "TAddInfoLines"; }

  // Info1 empty, Info2 0, every line freed.
  void Clear();
  TAddInfoLine* Items(int Index) const;
  // The lines (each through TAddInfoLine::Assign), then flag, Info1 and Info2.
  void Assign(TPersistent* Source) override;
  // Ascending ORG_ID; lines with equal ids keep their order (a stable sort).
  void Sort();
  // Clear, then the component stream when Stream begins with "TPF0" and holds at least 5
  // bytes, else the CSV form; then Sort. Never raises: a damaged component stream gives no
  // lines (they are taken only once it is read whole), damaged CSV the lines read so far.
  void LoadFromBlob(TStream* Stream);
  // Clear, then the CSV form from the stream's start.
  void LoadFromCSV(TStream* Stream);

  AnsiString Info1;
  Integer Info2 = 0;
  Byte Flag = 0;
};

// The root component of the component-stream form.
class TAddInfoLinesWrapper : public TComponent {
 public:
  explicit TAddInfoLinesWrapper(TComponent* AOwner) : TComponent(AOwner) {}
  ~TAddInfoLinesWrapper() override { delete AddInfoLines; }
  AnsiString ClassName() const override { return "TAddInfoLinesWrapper"; }

  // Fills the wrapper from a component stream at the stream's position: exactly its known
  // properties (AddInfoLines with the lines' published ones, Info1, Info2, and Tag);
  // EReadError for anything else.
  void ReadFromStream(TStream* Stream);

  TAddInfoLines* AddInfoLines = nullptr;
  AnsiString Info1;
  Integer Info2 = 0;
};
