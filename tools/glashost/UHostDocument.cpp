/*
 * Builds, packs and reads back the key/value table that travels through the shared area. A
 * document is filled row by row from the demo data or a text file and stays in plain form in
 * memory. Only when the bytes are produced does it pass through a kbm memory table, and the
 * position rows are compressed at that point. Reading goes the other way through a table of the
 * same layout, so both directions depend on one field definition. Failures while building are
 * thrown, while failures while reading end up as text in the result.
 */
#include "tools/glashost/UHostDocument.h"

#include <iterator>
#include <memory>

#include "core/UCompression.h"
#include "grids/DataGridText.h"
#include "platform/db/MemTable.h"
#include "platform/rtl/FileNames.h"
#include "tools/glashost/UHostSimulator.h"

// The order counts: the index here is the index into a row's Cells, so moving a name shifts the
// data under the wrong column.
const char* const PositionRowColumns[16] = {"TColumn-1",     "Pos.",         "Stueck",        "Einheit",
                                            "Bezeichnung1",  "Bezeichnung2", "BestellNummer", "Seriennummer",
                                            "Artikelnummer", "Einzelbetrag", "Steuer",        "SummeBetrag",
                                            "intern",        "ID_Artikel",   "benutzer",      "Rabatt"};

namespace {

// Shared by TableBytes and ReadMapResult, so that the written and the expected layout cannot drift
// apart.
void MakeMapTable(TkbmMemTable& t) {
  t.FieldDefs().Add("Ident", ftString, 200);
  t.FieldDefs().Add("ValueA", ftBlob);
  t.FieldDefs().Add("ValueB", ftString, 200);
  t.Open();
}

// Finds the row or appends an empty one. The reference points into the vector and holds only until
// the next row is appended.
THostMapRow& RowOf(std::vector<THostMapRow>& rows, const AnsiString& ident) {
  for (THostMapRow& r : rows)
    if (r.Ident == ident) return r;
  THostMapRow row;
  row.Ident = ident;
  rows.push_back(row);
  return rows.back();
}

// The document's rows as the rows of the exchange grid, so that the grid's own writer lays
// out the text the module reads. Only written from: the host never reads rows into it.
class TPositionRowsView : public DataGrid::IDataDefRows {
 public:
  // Keeps a reference, no copy: the rows must outlive the view.
  explicit TPositionRowsView(const std::vector<TPositionRow>& Rows) : rows_(Rows) {}

  int ColumnCount() const override { return static_cast<int>(std::size(PositionRowColumns)); }
  AnsiString FieldName(int Col) const override { return PositionRowColumns[Col]; }
  int FixedRows() const override { return 0; }
  int RowCount() const override { return static_cast<int>(rows_.size()); }
  AnsiString Cell(int Col, int Row) const override {
    const TPositionRow& r = rows_[static_cast<size_t>(Row)];
    // The second line is no entry of Cells, so its column marker is dealt with before Col serves
    // as an index.
    if (Col == DataGrid::kSecondLineCol) return r.SecondLine;
    // Rows may be shorter than the 16 columns; a row of five cells reads as empty from column 5
    // on.
    return static_cast<size_t>(Col) < r.Cells.size() ? r.Cells[static_cast<size_t>(Col)] : AnsiString();
  }
  int ColumnIndexByFieldName(const AnsiString& Name) const override {
    for (int c = 0; c < ColumnCount(); ++c)
      if (SameText(PositionRowColumns[c], Name)) return c;
    return -1;
  }
  TEditDataType_ NumericKind(int) const override { return UEditTools::deInteger; }
  void EnsureRow(int) override { Refuse(); }
  void SetCell(int, int, const AnsiString&) override { Refuse(); }

 private:
  [[noreturn]] static void Refuse() {
    throw Exception("Die Positionen des Dokuments werden nur geschrieben, nicht gelesen.");
  }
  const std::vector<TPositionRow>& rows_;
};

// Builds the string from pointer and length, so zero bytes within the file survive.
AnsiString ReadWholeFile(const AnsiString& name) {
  TMemoryStream m;
  m.LoadFromFile(name);
  return AnsiString(static_cast<const char*>(m.Memory()), static_cast<size_t>(m.Size()));
}

}  // namespace

// Leaves ValueA of an existing row alone, so one Ident can carry both values.
void THostDocument::Set(const AnsiString& Ident, const AnsiString& ValueB) {
  THostMapRow& r = RowOf(Rows, Ident);
  r.HasB = true;
  r.ValueB = ValueB;
}

void THostDocument::SetBlob(const AnsiString& Ident, const AnsiString& ValueA) {
  THostMapRow& r = RowOf(Rows, Ident);
  r.HasA = true;
  r.ValueA = ValueA;
}

// The pointer goes into Rows and is stale once a row is appended; nullptr when there is no such
// row.
const THostMapRow* THostDocument::Find(const AnsiString& Ident) const {
  for (const THostMapRow& r : Rows)
    if (r.Ident == Ident) return &r;
  return nullptr;
}

// A missing row, a Null ValueB or any text other than "1" means no.
bool THostDocument::CanCompress() const {
  const THostMapRow* r = Find("CANCOMPRESS");
  return r && r->HasB && r->ValueB == "1";
}

AnsiString THostDocument::TableBytes() const {
  TkbmMemTable table(nullptr);
  MakeMapTable(table);
  for (const THostMapRow& r : Rows) {
    table.Append();
    table.FieldByName("Ident")->SetAsString(r.Ident);
    // A value that was never set is not assigned, which keeps Null distinct from an empty text.
    if (r.HasA) {
      AnsiString bytes = r.ValueA;
      // Packs a copy: Rows keeps the plain text, so the method can be called again with the same
      // outcome.
      if (r.Ident == "DATA" && CanCompress() && !DataAsIs) {
        TStringStream plain(bytes);
        TStringStream packed;
        if (!CompressStreamFast(&plain, &packed))
          throw EWriteError("Die Positionen lassen sich nicht packen.");
        bytes = packed.DataString();
      }
      table.FieldByName("ValueA")->SetAsString(bytes);
    }
    if (r.HasB) table.FieldByName("ValueB")->SetAsString(r.ValueB);
    table.Post();
  }
  TStringStream out;
  table.SaveToStream(out);
  // Measured after packing, so plain rows larger than the area may still fit. Exactly 1000000
  // bytes is accepted.
  if (out.Size() > HostMapSize)
    throw EWriteError("Das Dokument braucht " + IntToStr(out.Size()) + " Bytes, die Karte fasst " +
                      IntToStr(HostMapSize) + ".");
  return out.DataString();
}

AnsiString PositionRowsText(const std::vector<TPositionRow>& Rows) {
  TPositionRowsView view(Rows);
  TStringStream text;
  DataGrid::WriteDataDefText(view, text);
  return text.DataString();
}

// Order 4711 and customer 1001 are the ids the demo database uses, so the document matches its
// calculation file.
THostDocument DemoDocument(const AnsiString& ConnectPath) {
  THostDocument d;
  d.Set("CPID", "4711");
  d.Set("CPID_ORDER", "4711");
  d.Set("CPAdressID", "1001");
  d.Set("Netto", "1");
  d.Set("DM", "0");
  d.Set("Browse", "0");
  d.Set("ADRESSNAME", "Glaserei Muster GmbH");
  d.Set("CPSTEUERHIGH", "19");
  d.Set("CPSTEUERLOW", "7");
  d.Set("CANCOMPRESS", "1");
  d.Set("ConnectPath", ConnectPath);
  // The literal is split after each \xAC because a hex escape takes in all hex digits that follow:
  // the "F" of "Frau" or the "89073" would become part of it.
  d.Set("ADRESSLONG",
        "Glaserei Muster GmbH\xAC"
        "Frau Erika Muster\xAC"
        "Fensterweg 3\xAC"
        "89073 Ulm");
  // The current day, so the table's bytes differ from one day to the next.
  d.Set("DATE", FormatDateTime("dd.mm.yyyy", Now()));
  d.Set("CPKNR", "10042");
  d.Set("IDENTITY", "Auftrag 4711");
  d.SetBlob("ORGADRESSR_FULLNAME", "Glaserei Muster GmbH\r\nFrau Erika Muster");
  d.Set("ORGADRESSR_STRASSE", "Fensterweg 3");
  d.Set("ORGADRESSR_PLZ", "89073");
  d.Set("ORGADRESSR_ORT", "Ulm");
  d.Set("ORGADRESSR_LAND", "D");
  d.Set("ORGADRESSL_VALID", "0");
  d.Set("SUMMENETTO", "0");
  d.Set("SUMMEBRUTTO", "0");
  d.Set("CalcFileName", "");
  d.SetBlob("AddInfoLines", "Info1,Demo-Auftrag\r\nInfo2,1\r\nBauseite,1,Erdgeschoss,,,,,,,,0\r\n");
  TPositionRow text;
  text.Cells = {"t", "1", "", "", "Verglasung Wintergarten"};
  TPositionRow pane;
  // Cells by column: 3 pieces at 24,50 make the 73,50 in column 11 ("SummeBetrag"); columns 12 to
  // 15 are left out and come out empty.
  pane.Cells = {"", "2",   "3",     "Stk", "Floatglas 4 mm", "1000 x 800 mm", "",
                "", "FG4", "24,50", "19",  "73,50"};
  pane.SecondLine = "Kanten geschliffen\r\nbruchsicher verpackt";
  d.SetBlob("DATA", PositionRowsText({text, pane}));
  return d;
}

// Later lines with the same key overwrite the earlier value. The first faulty line ends the
// loading with an exception.
THostDocument LoadHostDocument(const AnsiString& FileName) {
  const AnsiString folder = ExtractFilePath(FileName);
  TStringList lines;
  lines.LoadFromFile(FileName);
  THostDocument d;
  for (int i = 0; i < lines.Count(); ++i) {
    const AnsiString line = lines.Strings(i);
    if (Trim(line).empty() || line[0] == ';') continue;
    const size_t eq = line.find('=');
    // Refuses lines without "=" and those with an empty key, both "=x" and "@=x".
    if (eq == AnsiString::npos || eq == 0 || (eq == 1 && line[0] == '@'))
      throw EReadError(FileName + ", Zeile " + IntToStr(i + 1) + ": kein Eintrag \"Schl\xFCssel=Wert\"");
    // "DATA@=rows.txt" has its "=" at index 5 and "@" at 4, so the key is the first 4 characters,
    // "DATA". The split is at the first "=", so a value may contain more of them.
    if (line[eq - 1] == '@') {
      AnsiString file = line.substr(eq + 1);
      // Relative to the document: no drive and no leading separator.
      if (file.find(':') == AnsiString::npos && (file.empty() || (file[0] != '\\' && file[0] != '/')))
        file = folder + file;
      d.SetBlob(line.substr(0, eq - 1), ReadWholeFile(file));
    } else {
      d.Set(line.substr(0, eq), UnescapeHostText(line.substr(eq + 1)));
    }
  }
  return d;
}

// Does not throw for an unreadable table: the reason goes to Error and Readable stays false.
// Fields set before the failure keep their values, so callers must look at Readable first.
TMapResult ReadMapResult(const AnsiString& Area) {
  TMapResult result;
  try {
    // The module zero-fills only behind a table: an area that starts with zeros lost it.
    if (Area.empty() || Area[0] == '\0') throw EReadError("Die Karte enth\xE4lt keine Tabelle.");
    TkbmMemTable table(nullptr);
    MakeMapTable(table);
    TStringStream in(Area);
    table.LoadFromStream(in);
    TField* valueB = table.FieldByName("ValueB");
    if (table.Locate("Ident", "ACTION")) {
      result.HasAction = true;
      result.Action = valueB->AsString();
    }
    if (table.Locate("Ident", "CalcFileName")) {
      result.HasCalcFileName = true;
      result.CalcFileName = valueB->AsString();
    }
    if (table.Locate("Ident", "DATA")) {
      result.HasData = true;
      const AnsiString bytes = table.FieldByName("ValueA")->AsString();
      TStringStream packed(bytes);
      if (StreamHasCompressedHeader(&packed)) {
        result.RowsCompressed = true;
        // Has its own handler so that damaged rows spoil only RowsError; the action and file name
        // already read stay usable.
        try {
          TStringStream plain;
          DecompressStream(&packed, &plain);
          result.Rows = plain.DataString();
        } catch (const std::exception& e) {
          result.RowsError = e.what();
        }
      } else {
        result.Rows = bytes;
      }
    }
    // Set last, after every table access has succeeded.
    result.Readable = true;
  } catch (const std::exception& e) {
    result.Error = e.what();
  }
  return result;
}
