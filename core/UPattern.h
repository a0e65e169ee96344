// Plug-in bases of the suite's calculation extensions. A plug-in derives from them and is
// found by class name; this module ships none, so the bases answer nothing.
#pragma once

#include "platform/rtl/Classes.h"

class TFKexonMathFunction : public TPersistent {
 public:
  AnsiString ClassName() const override { return "TFKexonMathFunction"; }
};

// A provider of extra calculation values under a name. Every value of the base is 0.
class TCustomExtraCalcProvider : public TPersistent {
 public:
  TCustomExtraCalcProvider() = default;
  AnsiString ClassName() const override { return "TCustomExtraCalcProvider"; }
  // Copies the name of another provider; anything else as the base does.
  void Assign(TPersistent* Source) override;

  virtual int ValueCount() const { return 0; }
  virtual double Value(int Index) const;
  virtual double Minimum() const { return 0; }
  virtual double Maximum() const { return 0; }
  virtual int Kind() const { return 0; }
  // Called before values are read; the base has nothing to prepare.
  virtual void Prepare() {}
  void ClearName() { Name.clear(); }
  // A new provider of the same class (the plug-in's factory).
  virtual TCustomExtraCalcProvider* NewProvider() const { return new TCustomExtraCalcProvider(); }
  virtual int Version() const { return 0; }
  virtual int Flags() const { return 0; }

  AnsiString Name;
  int Tag = 0;
};
