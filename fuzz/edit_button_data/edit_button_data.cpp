// The edit buttons' "Data" records from any bytes, as a form's stream hands them to the
// property: damaged records raise EReadError and nothing else; records that were read write
// out (the buttons that make them measured, their content drawn) and read back into buttons
// that write the same bytes again.
#include "fuzz/FuzzClassLibrary.h"
#include "fuzz/FuzzTarget.h"
#include "platform/vcl/TypInfo.h"

namespace {

AnsiString Written(TI_EditButtons& buttons) {
  TMemoryStream s;
  buttons.WriteData(&s);
  return AnsiString(static_cast<const char*>(s.Memory()), static_cast<size_t>(s.Size()));
}

// Each button's content drawn on a small canvas of its own size (at most 64 x 32).
void DrawAll(TI_EditButtons& buttons) {
  static TBitmap* canvas = new TBitmap(64, 32);
  for (int i = 0; i < buttons.GetCount(); ++i) {
    TI_EditButton* b = buttons.GetItem(i);
    const int w = std::clamp(b->Width(), 0, 64), h = std::clamp(b->Height, 0, 32);
    b->DrawContent(canvas->Canvas(), Rect(0, 0, w, h));
  }
  buttons.GetButtonsRect();
}

}  // namespace

GLAS_FUZZ_TARGET(edit_button_data) {
  StartFuzzClassLibrary();
  TI_EditButtons buttons(nullptr);
  try {
    SetPropValue(&buttons, "Data", Variant(AnsiString(reinterpret_cast<const char*>(data), size)));
  } catch (const EReadError&) {
    return 0;
  }
  DrawAll(buttons);
  const AnsiString bytes = Written(buttons);
  TI_EditButtons again(nullptr);
  TMemoryStream in;
  in.WriteBuffer(bytes.data(), static_cast<Integer>(bytes.size()));
  in.SetPosition(0);
  again.ReadData(&in);
  FUZZ_CHECK(in.Position() == in.Size());
  FUZZ_CHECK(again.GetCount() == buttons.GetCount());
  FUZZ_CHECK(!again.StoresData(&buttons));
  FUZZ_CHECK(Written(again) == bytes);
  return 0;
}
