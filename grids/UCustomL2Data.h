// Per-row data carried by a second line of the in-house string grid. This class does
// nothing; a descendant set on the grid makes every row carry its own data.
#pragma once

#include <functional>
#include <memory>

#include "platform/rtl/Classes.h"

class TCustomL2Data : public TObject {
 public:
  explicit TCustomL2Data(TComponent* Owner) : owner_(Owner) {}
  ~TCustomL2Data() override;
  AnsiString ClassName() const override { return "TCustomL2Data"; }

  TComponent* Owner() const { return owner_; }
  virtual void Clear() {}
  virtual bool HasContent() { return false; }
  virtual void Changed() {}
  virtual AnsiString Text() { return AnsiString(); }
  virtual AnsiString TextAt(int /*Index*/) { return AnsiString(); }
  virtual AnsiString Summary() { return AnsiString(); }
  virtual void Assign(TCustomL2Data* /*Source*/) {}
  // Told before the object is freed.
  virtual void Release() {}

 private:
  TComponent* owner_;
};

// The class of the line-2 data a grid makes for its rows: a factory taking the owner.
using TCustomL2DataClass = std::function<std::unique_ptr<TCustomL2Data>(TComponent* Owner)>;
