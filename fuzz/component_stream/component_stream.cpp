// The class library's binary component stream: the byte reader and the stream reader (from
// a position inside a longer stream) give the same tree or both raise EReadError, no tree
// is nested deeper than the reader's limit, and what is read the writer writes back to
// bytes that read as the same tree.
#include <cstring>

#include "fuzz/FuzzTarget.h"
#include "platform/rtl/ComponentStream.h"

namespace {

bool SameProperties(const std::vector<TStreamProperty>& a, const std::vector<TStreamProperty>& b, int depth);

// Floating values by their bits: a NaN read back is the same NaN.
bool SameFloat(long double a, long double b) { return std::memcmp(&a, &b, 10) == 0; }

bool SameValue(const TStreamValue& a, const TStreamValue& b, int depth) {
  if (a.Kind != b.Kind || a.IntValue != b.IntValue || a.Int64Value != b.Int64Value ||
      !SameFloat(a.FloatValue, b.FloatValue) || a.FloatType != b.FloatType || a.Text != b.Text ||
      a.BoolValue != b.BoolValue || a.Names != b.Names || a.Values.size() != b.Values.size() ||
      a.Items.size() != b.Items.size())
    return false;
  if ((a.Kind == TStreamValue::svCollection || a.Kind == TStreamValue::svList) &&
      depth + 1 > MaxComponentStreamDepth)
    return false;
  for (size_t i = 0; i < a.Values.size(); ++i)
    if (!SameValue(a.Values[i], b.Values[i], depth + 1)) return false;
  for (size_t i = 0; i < a.Items.size(); ++i) {
    const TStreamCollectionItem &x = a.Items[i], &y = b.Items[i];
    if (x.HasIndex != y.HasIndex || x.Index != y.Index ||
        !SameProperties(x.Properties, y.Properties, depth + 1))
      return false;
  }
  return true;
}

bool SameProperties(const std::vector<TStreamProperty>& a, const std::vector<TStreamProperty>& b, int depth) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i].Name.empty() || a[i].Name != b[i].Name || !SameValue(a[i].Value, b[i].Value, depth))
      return false;
  }
  return true;
}

}  // namespace

GLAS_FUZZ_TARGET(component_stream) {
  TStreamComponent direct;
  bool directFailed = false;
  try {
    direct = ReadComponentBytes(reinterpret_cast<const char*>(data), size);
  } catch (const EReadError&) {
    directFailed = true;
  }
  // The same bytes behind a prefix the stream's position skips.
  TMemoryStream stream;
  stream.WriteBuffer("xy", 2);
  if (size > 0) stream.WriteBuffer(data, static_cast<Integer>(size));
  stream.SetPosition(2);
  TStreamComponent viaStream;
  bool streamFailed = false;
  try {
    viaStream = ReadComponentStream(&stream);
  } catch (const EReadError&) {
    streamFailed = true;
  }
  FUZZ_CHECK(directFailed == streamFailed);
  if (directFailed) return 0;
  FUZZ_CHECK(HasComponentSignature(reinterpret_cast<const char*>(data), size));
  FUZZ_CHECK(direct.ClassName == viaStream.ClassName && direct.Name == viaStream.Name);
  FUZZ_CHECK(SameProperties(direct.Properties, viaStream.Properties, 0));
  const AnsiString written = WriteComponentBytes(direct);
  const TStreamComponent again = ReadComponentBytes(written.data(), written.size());
  FUZZ_CHECK(again.ClassName == direct.ClassName && again.Name == direct.Name);
  FUZZ_CHECK(SameProperties(again.Properties, direct.Properties, 0));
  // The writer's encoding is a fixed point.
  FUZZ_CHECK(WriteComponentBytes(again) == written);
  return 0;
}
