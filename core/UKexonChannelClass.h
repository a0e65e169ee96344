// Plug-in bases of the suite's message channels: a channel is a form that sends texts
// through its send event. This module ships no channel.
#pragma once

#include <functional>

#include "platform/rtl/Variants.h"
#include "platform/vcl/Forms.h"

using TKexonSendEvent = std::function<void(TObject* Sender, const AnsiString& Text, int A, int B)>;

class TFKexonChannel : public TForm {
 public:
  using TForm::TForm;
  AnsiString ClassName() const override { return "TFKexonChannel"; }
  // Called when the channel is to take up its work; the base has none.
  virtual void Activate() {}
  // Hands the text and both numbers to OnSend when it is set.
  virtual void SendText(const AnsiString& Text, int A, int B);
  TKexonSendEvent OnSend;
};

// A channel made from eight values, which it hands to Setup. The constructor runs this
// class's Setup (a C++ constructor does not reach a descendant's override), so a descendant
// that keeps the values calls its own Setup from its constructor.
class TFKexonSimpleChannel : public TPersistent {
 public:
  TFKexonSimpleChannel(const Variant& V1, const Variant& V2, const Variant& V3, const Variant& V4,
                       const Variant& V5, const Variant& V6, const Variant& V7, const Variant& V8);
  AnsiString ClassName() const override { return "TFKexonSimpleChannel"; }
  // The base keeps none of the values.
  virtual void Setup(const Variant&, const Variant&, const Variant&, const Variant&, const Variant&,
                     const Variant&, const Variant&, const Variant&) {}
};

class TFKexonSimpleFunction : public TPersistent {
 public:
  TFKexonSimpleFunction() = default;
  explicit TFKexonSimpleFunction(const AnsiString& AName) : Name(AName) {}
  TFKexonSimpleFunction(const AnsiString& AName, int AKind) : Name(AName), Kind(AKind) {}
  AnsiString ClassName() const override { return "TFKexonSimpleFunction"; }
  // The base does nothing on any of the three.
  virtual void Start() {}
  virtual void Execute() {}
  virtual void Stop() {}
  AnsiString Name;
  int Kind = 0;
};
