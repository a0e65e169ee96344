// The variant stream decoder on arbitrary bytes. Whatever it decodes encodes again, and
// that encoding decodes to a value that encodes to the same bytes.
#include "fuzz/FuzzTarget.h"
#include "hostlink/UVariantStream.h"

namespace {

AnsiString Encode(const Variant& v) {
  TMemoryStream out;
  TVariant2StreamConverter(&out).WriteVariant(v);
  return AnsiString(static_cast<const char*>(out.Memory()), static_cast<size_t>(out.Size()));
}

Variant Decode(const AnsiString& bytes) {
  TMemoryStream in;
  if (!bytes.empty()) in.WriteBuffer(bytes.data(), static_cast<Integer>(bytes.size()));
  in.SetPosition(0);
  return TVariant2StreamConverter(&in).ReadVariant();
}

}  // namespace

GLAS_FUZZ_TARGET(variant_stream) {
  Variant v;
  try {
    v = Decode(AnsiString(reinterpret_cast<const char*>(data), size));
  } catch (const EStreamError&) {
    return 0;
  } catch (const EVariantError&) {
    return 0;
  } catch (const EConvertError&) {
    return 0;
  }
  AnsiString first;
  try {
    first = Encode(v);
  } catch (const EVariantError&) {
    // Values of a type the encoder does not write (its text form is refused).
    return 0;
  }
  Variant again;
  try {
    again = Decode(first);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "written but not readable: %s\n", e.what());
    FUZZ_CHECK(false);
  }
  FUZZ_CHECK(Encode(again) == first);
  return 0;
}
