// The class library's binary component stream: the byte reader and the stream reader (from
// a position inside a longer stream) give the same tree or both raise EReadError, and no
// tree is nested deeper than the reader's limit.
#include "fuzz/FuzzTarget.h"
#include "platform/rtl/ComponentStream.h"

namespace {

bool SameProperties(const std::vector<TStreamProperty>& a, const std::vector<TStreamProperty>& b, int depth);

bool SameValue(const TStreamValue& a, const TStreamValue& b, int depth) {
  if (a.Kind != b.Kind || a.IntValue != b.IntValue || a.Text != b.Text || a.BoolValue != b.BoolValue ||
      a.Items.size() != b.Items.size())
    return false;
  if (a.Kind == TStreamValue::svCollection && depth + 1 > MaxComponentStreamDepth) return false;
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
  return 0;
}
