/*
 * Fills the document context from the rows of the order map and converts the map's blobs between
 * stored and plain form. ReadBasisParameters walks the rows and hands each to ReadBasisParameter,
 * which finds the setter for the row's Ident in Keys(). The blob travels as a callback, so it is
 * fetched and decompressed only for a key that takes it. Position rows go through ReadRowsBlob and
 * WriteRowsBlob, which turn a failed conversion into an exception.
 */
#include "hostlink/UCalcDataFiler.h"

#include <vector>

#include "core/UCompression.h"
#include "core/Ustrutils.h"

// ---- The document context ----------------------------------------------------------------

namespace {

using ValueAReader = std::function<AnsiString()>;
using Setter = void (*)(TBasisParameter&, const AnsiString&, const ValueAReader&);

// A number's lowest byte decides, as a one-byte boolean made from it would.
bool ByteFlag(const AnsiString& v) { return (StrToIntDef(v, 0) & 0xFF) != 0; }

// Parses the text and formats it again, so DATE ends up in DateToStr's form or empty, never as
// unparsed host text.
AnsiString DateText(const AnsiString& v) {
  TDateTime d;
  return TryStrToDate(v, d) ? DateToStr(d) : AnsiString();
}

struct Key {
  const char* name;
  Setter set;
};

// #F makes the member's name the key looked for in the map: renaming such a member of
// TBasisParameter also changes the key that is read.
#define TEXT_KEY(F)                                                                    \
  {                                                                                    \
#F, [](TBasisParameter & p, const AnsiString& v, const ValueAReader&) { p.F = v; } \
  }
#define INT_KEY(F)                                                                                     \
  {                                                                                                    \
#F, [](TBasisParameter & p, const AnsiString& v, const ValueAReader&) { p.F = StrToIntDef(v, 0); } \
  }
#define FLOAT_KEY(F)                                                                 \
  {                                                                                  \
#F, [](TBasisParameter & p, const AnsiString& v,                                 \
           const ValueAReader&) { p.F = static_cast<double>(TextToFloatOrZero(v)); } \
  }
// Only the low byte counts: "256" is 0x100 and gives false, "-1" ends in 0xFF and gives true; text
// that is no number gives false.
#define FLAG_KEY(F)                                                                              \
  {                                                                                              \
#F, [](TBasisParameter & p, const AnsiString& v, const ValueAReader&) { p.F = ByteFlag(v); } \
  }
#define BLOB_KEY(F)                                                                      \
  {                                                                                      \
#F, [](TBasisParameter & p, const AnsiString&, const ValueAReader& a) { p.F = a(); } \
  }

// Built at the first call and then shared. A new context key needs a member in TBasisParameter and
// an entry here.
const std::vector<Key>& Keys() {
  static const std::vector<Key> keys = {
      FLAG_KEY(Netto),
      FLAG_KEY(DM),
      INT_KEY(CPID),
      INT_KEY(CPID_ORDER),
      INT_KEY(CPAdressID),
      TEXT_KEY(ADRESSNAME),
      FLAG_KEY(Browse),
      FLOAT_KEY(CPSTEUERHIGH),
      FLOAT_KEY(CPSTEUERLOW),
      {"CANCOMPRESS",
       [](TBasisParameter& p, const AnsiString& v, const ValueAReader&) { p.CanCompress = v == "1"; }},
      INT_KEY(Screen),
      TEXT_KEY(ConnectPath),
      {"ADRESSLONG",
       [](TBasisParameter& p, const AnsiString& v, const ValueAReader&) {
         // Byte 0xAC separates the address lines. For A, two such bytes and B, this step gives two
         // line breaks between A and B, the next folds them into one, so an empty line leaves no
         // gap, and AdressLongLine becomes "A B".
         AnsiString lines = StringReplace(v, "\xAC", "\r\n", {rfReplaceAll});
         lines = StringReplace(lines, "\r\n\r\n", "\r\n", {rfReplaceAll});
         p.ADRESSLONG = lines;
         p.AdressLongLine = StringReplace(lines, "\r\n", " ", {rfReplaceAll});
       }},
      {"DATE", [](TBasisParameter& p, const AnsiString& v, const ValueAReader&) { p.DATE = DateText(v); }},
      TEXT_KEY(CPKNR),
      TEXT_KEY(MANDANTUID),
      INT_KEY(INTGUID),
      TEXT_KEY(IDENTITY),
      BLOB_KEY(ORGADRESSR_FULLNAME),
      TEXT_KEY(ORGADRESSR_ABT),
      TEXT_KEY(ORGADRESSR_ANREDE1),
      TEXT_KEY(ORGADRESSR_ANREDE2),
      TEXT_KEY(ORGADRESSR_VNAME),
      TEXT_KEY(ORGADRESSR_NACHNAME),
      TEXT_KEY(ORGADRESSR_STRASSE),
      TEXT_KEY(ORGADRESSR_PLZ),
      TEXT_KEY(ORGADRESSR_ORT),
      TEXT_KEY(ORGADRESSR_LAND),
      {"ORGADRESSL_VALID", [](TBasisParameter& p, const AnsiString& v,
                              const ValueAReader&) { p.ORGADRESSL_VALID = IsTextOne(v); }},
      BLOB_KEY(ORGADRESSL_FULLNAME),
      TEXT_KEY(ORGADRESSL_ABT),
      TEXT_KEY(ORGADRESSL_ANREDE1),
      TEXT_KEY(ORGADRESSL_ANREDE2),
      TEXT_KEY(ORGADRESSL_VNAME),
      TEXT_KEY(ORGADRESSL_NACHNAME),
      TEXT_KEY(ORGADRESSL_STRASSE),
      TEXT_KEY(ORGADRESSL_PLZ),
      TEXT_KEY(ORGADRESSL_ORT),
      TEXT_KEY(ORGADRESSL_LAND),
      TEXT_KEY(CPID_ORDER_SMART),
      INT_KEY(ZConditionIndex),
      FLOAT_KEY(SUMMENETTONOVERSAND),
      FLOAT_KEY(SUMMENETTO),
      FLOAT_KEY(SUMMEBRUTTO),
      FLOAT_KEY(SUMMESTEUERLOW),
      FLOAT_KEY(SUMMESTEUERHIGH),
      FLOAT_KEY(VSBRUTTO),
      FLOAT_KEY(VSNETTO),
      TEXT_KEY(ZZTEXT),
      TEXT_KEY(SKTEXT),
  };
  return keys;
}

#undef TEXT_KEY
#undef INT_KEY
#undef FLOAT_KEY
#undef FLAG_KEY
#undef BLOB_KEY

}  // namespace

bool ReadBasisParameter(TBasisParameter& P, const AnsiString& Ident, const AnsiString& ValueB,
                        const ValueAReader& ValueA) {
  static const char kInfo[] = "InfoFields-";
  // sizeof kInfo counts the terminating zero, so it is 12 for the 11 characters of the prefix:
  // just the length of the prefix plus one digit. "InfoFields-7" fills InfoFields[7];
  // "InfoFields-10" has 13 characters and goes on to the table, where nothing matches. The digit
  // test keeps the index within 0 to 9.
  if (Ident.size() == sizeof kInfo && Ident.compare(0, sizeof kInfo - 1, kInfo) == 0 && Ident.back() >= '0' &&
      Ident.back() <= '9') {
    P.InfoFields[Ident.back() - '0'] = ValueB;
    return true;
  }
  for (const Key& k : Keys()) {
    if (Ident == k.name) {
      k.set(P, ValueB, ValueA);
      return true;
    }
  }
  return false;
}

void AddOrderMapFields(TkbmMemTable* Map) {
  Map->FieldDefs().Add("Ident", ftString, 200);
  Map->FieldDefs().Add("ValueA", ftBlob);
  Map->FieldDefs().Add("ValueB", ftString, 200);
}

void ReadBasisParameters(TBasisParameter& P, TkbmMemTable* Map) {
  // Only this member is reset; the others keep their value when the map has no row for them.
  P.CanCompress = false;
  Map->First();
  TField* ident = Map->FieldByName("Ident");
  TField* valueB = Map->FieldByName("ValueB");
  while (!Map->Eof()) {
    // The callback reads whichever row is current, so it must run before Next(). It asks for
    // decompression whatever CanCompress says, so the place of the CANCOMPRESS row does not
    // matter. With duplicate Idents the later row overwrites the earlier.
    ReadBasisParameter(P, ident->AsString(), valueB->AsString(),
                       [Map] { return BlobText(TCalcDataFiler::BlobStream(Map, true).get()); });
    Map->Next();
  }
}

// There is no early exit at a hit: running to the end makes the last duplicate win, as it does in
// ReadBasisParameters.
bool ReadLastValueB(TkbmMemTable* Map, const AnsiString& Ident, AnsiString& Value) {
  bool found = false;
  TField* ident = Map->FieldByName("Ident");
  TField* valueB = Map->FieldByName("ValueB");
  for (Map->First(); !Map->Eof(); Map->Next()) {
    if (ident->AsString() != Ident) continue;
    Value = valueB->AsString();
    found = true;
  }
  return found;
}

// ---- Blobs ------------------------------------------------------------------------------

AnsiString BlobText(TStream* Stream) {
  AnsiString text(static_cast<size_t>(Stream->Size()), '\0');
  Stream->SetPosition(0);
  // ReadBuffer raises when it gets fewer bytes than asked for, so a shortened text is not
  // returned.
  if (!text.empty()) Stream->ReadBuffer(text.data(), static_cast<Integer>(text.size()));
  return text;
}

// ---- TCalcDataFiler ----------------------------------------------------------------------

std::unique_ptr<TStream> TCalcDataFiler::BlobStream(TkbmMemTable* Table, bool Decompress) {
  std::unique_ptr<TStream> blob = Table->CreateBlobStream(Table->FieldByName("ValueA"), bmRead);
  if (!Decompress) return blob;
  auto copy = std::make_unique<TMemoryStream>();
  DecompressStreamOrCopy(blob.get(), copy.get());
  // The copy stands at its end after being written; without the rewind the caller would read
  // nothing.
  copy->SetPosition(0);
  return copy;
}

std::unique_ptr<TStream> ReadRowsBlob(TStream* Blob, bool Compressed) {
  auto copy = std::make_unique<TMemoryStream>();
  Blob->SetPosition(0);
  // Both must hold: the caller expects compression and the bytes begin like compressed data. Plain
  // rows therefore still load when Compressed is set.
  if (Compressed && StreamHasCompressedHeader(Blob)) {
    try {
      DecompressStream(Blob, copy.get());
    } catch (const std::exception& e) {
      throw EDecompressionError(
          "Die Positionsdaten des Auftrags sind besch\xE4"
          "digt (" +
          AnsiString(e.what()) + ").");
    }
  } else {
    // A count of 0 means the whole source from its start, not zero bytes.
    copy->CopyFrom(Blob, 0);
  }
  copy->SetPosition(0);
  return copy;
}

void WriteRowsBlob(TStream* Rows, TStream* Dest, bool Compress) {
  Rows->SetPosition(0);
  if (!Compress) {
    Dest->CopyFrom(Rows, 0);
    return;
  }
  if (!CompressStreamFast(Rows, Dest))
    throw ECompressionError("Die Positionsdaten lassen sich nicht packen.");
}
