// The data of the shared order map as the document modules read and write them: the
// document context TBasisParameter from the map's keys, and the map's blobs (the position
// rows, the address names) with their compression.
#pragma once

#include <functional>
#include <memory>

#include "platform/db/MemTable.h"

// The shared order map's size, fixed between host and module.
constexpr Integer OrderMapSize = 1000000;

// The document context, from the map's keys (each from ValueB unless said otherwise).
struct TBasisParameter {
  bool Netto = false;
  bool DM = false;
  Integer CPID = 0;
  Integer CPID_ORDER = 0;
  Integer CPAdressID = 0;
  AnsiString ADRESSNAME;
  bool Browse = false;
  AnsiString MapName;  // the area's name, set by OpenMap
  double CPSTEUERHIGH = 0;
  double CPSTEUERLOW = 0;
  bool CanCompress = false;
  Integer Screen = 0;
  AnsiString ConnectPath;
  AnsiString ADRESSLONG;
  AnsiString AdressLongLine;
  AnsiString DATE;
  AnsiString InfoFields[10];
  AnsiString CPKNR;
  AnsiString MANDANTUID;
  Integer INTGUID = 0;
  AnsiString IDENTITY;
  AnsiString ORGADRESSR_FULLNAME;  // from the ValueA blob, decompressed when compressed
  AnsiString ORGADRESSR_ABT, ORGADRESSR_ANREDE1, ORGADRESSR_ANREDE2, ORGADRESSR_VNAME, ORGADRESSR_NACHNAME,
      ORGADRESSR_STRASSE, ORGADRESSR_PLZ, ORGADRESSR_ORT, ORGADRESSR_LAND;
  bool ORGADRESSL_VALID = false;
  AnsiString ORGADRESSL_FULLNAME;  // as ORGADRESSR_FULLNAME
  AnsiString ORGADRESSL_ABT, ORGADRESSL_ANREDE1, ORGADRESSL_ANREDE2, ORGADRESSL_VNAME, ORGADRESSL_NACHNAME,
      ORGADRESSL_STRASSE, ORGADRESSL_PLZ, ORGADRESSL_ORT, ORGADRESSL_LAND;
  AnsiString CPID_ORDER_SMART;
  Integer ZConditionIndex = 0;
  double SUMMENETTONOVERSAND = 0, SUMMENETTO = 0, SUMMEBRUTTO = 0, SUMMESTEUERLOW = 0, SUMMESTEUERHIGH = 0,
         VSBRUTTO = 0, VSNETTO = 0;
  AnsiString ZZTEXT;
  AnsiString SKTEXT;
};

// Reads one map row into the record when its Ident is one of the context keys (compared
// exactly); false for other keys. ValueA is asked for only by the keys that take the blob.
bool ReadBasisParameter(TBasisParameter& P, const AnsiString& Ident, const AnsiString& ValueB,
                        const std::function<AnsiString()>& ValueA);
// The fields of the map's key/value table: Ident, ValueA (the blob), ValueB.
void AddOrderMapFields(TkbmMemTable* Map);
// Reads every row of the loaded map into the record (CanCompress false unless a row says
// otherwise); the blob keys take ValueA decompressed when it is compressed. Ends on the
// last row; EDecompressionError for a blob that looks compressed but does not decode.
void ReadBasisParameters(TBasisParameter& P, TkbmMemTable* Map);
// ValueB of the last row whose Ident is exactly Ident into Value; false (Value unchanged)
// when there is none. The current row is left on the last row.
bool ReadLastValueB(TkbmMemTable* Map, const AnsiString& Ident, AnsiString& Value);

class TCalcDataFiler : public TObject {
 public:
  AnsiString ClassName() const override { return "TCalcDataFiler"; }
  // A new stream over the ValueA blob of the table's current row; with Decompress its
  // decompressed copy (rewound), or the bytes unchanged when they are not compressed.
  static std::unique_ptr<TStream> BlobStream(TkbmMemTable* Table, bool Decompress);
};

// All of Stream's bytes.
AnsiString BlobText(TStream* Stream);
// The position rows of a blob: with Compressed, bytes that begin as zlib or gzip data are
// decompressed, and raise EDecompressionError when they do not decode (read as rows they
// would replace the host's positions); other bytes are taken unchanged. Rewound.
std::unique_ptr<TStream> ReadRowsBlob(TStream* Blob, bool Compressed);
// Rows from their start into Dest: zlib level 1 when Compress, else unchanged.
// ECompressionError when compressing fails.
void WriteRowsBlob(TStream* Rows, TStream* Dest, bool Compress);
