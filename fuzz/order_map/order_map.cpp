// The shared order map as a document module reads it: the key/value table from the area's
// bytes, the document context from its rows and the position rows from the "DATA" blob.
// Damaged compressed blobs raise EDecompressionError and nothing else; rows that were read
// come back unchanged when written with the document's compression and read again.
#include "core/UCompression.h"
#include "fuzz/FuzzTarget.h"
#include "hostlink/UCalcDataFiler.h"

GLAS_FUZZ_TARGET(order_map) {
  TkbmCSVStreamFormat format(nullptr);
  TkbmMemTable map(nullptr);
  AddOrderMapFields(&map);
  map.SetDefaultFormat(&format);
  map.Open();
  TMemoryStream area;
  if (size > 0) area.WriteBuffer(data, static_cast<Integer>(size));
  area.SetPosition(0);
  try {
    map.LoadFromStream(area);
  } catch (const Exception&) {
    // The table stream's own target covers what does not load.
    map.SetDefaultFormat(nullptr);
    return 0;
  }
  TBasisParameter context;
  try {
    ReadBasisParameters(context, &map);
    FUZZ_CHECK(map.Eof());
  } catch (const EDecompressionError&) {
  }
  if (map.Locate("Ident", "DATA")) {
    std::unique_ptr<TStream> blob = map.CreateBlobStream(map.FieldByName("ValueA"), bmRead);
    try {
      std::unique_ptr<TStream> rows = ReadRowsBlob(blob.get(), context.CanCompress);
      FUZZ_CHECK(rows->Position() == 0);
      const AnsiString text = BlobText(rows.get());
      TMemoryStream written;
      WriteRowsBlob(rows.get(), &written, context.CanCompress);
      FUZZ_CHECK(BlobText(ReadRowsBlob(&written, context.CanCompress).get()) == text);
    } catch (const EDecompressionError&) {
      FUZZ_CHECK(context.CanCompress);
    }
  }
  map.SetDefaultFormat(nullptr);
  return 0;
}
