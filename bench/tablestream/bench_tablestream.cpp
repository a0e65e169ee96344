// Table stream benchmark: load and save against a copy-and-split floor of the same bytes.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

#include "platform/db/MemTable.h"

namespace {

double Milliseconds(const std::function<void()>& f, int repeats) {
  double best = 1e300;
  for (int r = 0; r < repeats; ++r) {
    auto start = std::chrono::steady_clock::now();
    f();
    best = std::min(best, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  return best;
}

// The floor: the bytes copied once and cut into lines, as any reader must at least do.
size_t CopyAndSplit(const AnsiString& bytes, std::vector<char>& buffer) {
  buffer.resize(bytes.size());
  std::memcpy(buffer.data(), bytes.data(), bytes.size());
  size_t lines = 0;
  const char* p = buffer.data();
  const char* end = p + buffer.size();
  while (p < end) {
    while (p < end && (*p == '\r' || *p == '\n' || *p == '\0')) ++p;
    if (p >= end) break;
    ++lines;
    while (p < end && *p != '\r' && *p != '\n' && *p != '\0') ++p;
  }
  return lines;
}

void Report(const char* what, double ms, double floorMs) {
  std::printf("%-44s %9.2f ms   floor %8.2f ms   ratio %6.1f\n", what, ms, floorMs, ms / floorMs);
}

}  // namespace

int main() {
  rtl::Initialize();
  constexpr int kRecords = 160000;
  TkbmCSVStreamFormat calc(nullptr);
  calc.WriteDefinition = calc.ReadDefinition = true;
  calc.LocalFormats = false;

  TkbmMemTable km(nullptr);
  km.FieldDefs().Add("KEY", ftString, 100);
  km.FieldDefs().Add("DATA", ftString, 500);
  km.IndexDefs().Add("KEY", "KEY");
  km.Open();
  km.SetIndexName("KEY");
  for (int i = 0; i < kRecords; ++i) {
    km.Append();
    km.FieldByName("KEY")->SetAsString("ADVC" + IntToStr(i % 16) + "ADVR" + IntToStr(i / 16) + "-" + IntToStr(i % 100));
    km.FieldByName("DATA")->SetAsString("Floatglas 4 mm, Kante poliert " + IntToStr(i));
    km.Post();
  }
  AnsiString calcBytes;
  double saveCalc = Milliseconds([&] {
    TMemoryStream s;
    km.SaveToStreamViaFormat(s, calc);
    calcBytes.assign(static_cast<const char*>(s.Memory()), static_cast<size_t>(s.Size()));
  }, 3);
  double loadCalc = Milliseconds([&] {
    TkbmMemTable t(nullptr);
    TStringStream s(calcBytes);
    t.LoadFromStreamViaFormat(s, calc);
    if (t.RecordCount() != kRecords) std::printf("wrong record count %d\n", t.RecordCount());
  }, 3);
  std::vector<char> buffer;
  size_t lines = 0;
  double floorCalc = Milliseconds([&] { lines = CopyAndSplit(calcBytes, buffer); }, 3);

  // A full order map: the position rows in one blob, the context keys around it.
  TkbmCSVStreamFormat mapFormat(nullptr);
  TkbmMemTable map(nullptr);
  map.FieldDefs().Add("Ident", ftString, 200);
  map.FieldDefs().Add("ValueA", ftBlob);
  map.FieldDefs().Add("ValueB", ftString, 200);
  map.Open();
  for (int i = 0; i < 40; ++i) {
    map.Append();
    map.FieldByName("Ident")->SetAsString("KEY" + IntToStr(i));
    map.FieldByName("ValueB")->SetAsString("Wert " + IntToStr(i));
    map.Post();
  }
  AnsiString rows;
  for (int i = 0; rows.size() < 700000; ++i) rows += "1;2;Stk;Floatglas 4 mm;" + IntToStr(i) + "\r\n";
  map.Append();
  map.FieldByName("Ident")->SetAsString("DATA");
  map.FieldByName("ValueA")->SetAsString(rows);
  map.Post();
  TStringStream mapStream;
  map.SaveToStreamViaFormat(mapStream, mapFormat);
  AnsiString area = mapStream.DataString();
  area.resize(1000000, '\0');
  double loadMap = Milliseconds([&] {
    TkbmMemTable t(nullptr);
    t.FieldDefs().Add("Ident", ftString, 200);
    t.FieldDefs().Add("ValueA", ftBlob);
    t.FieldDefs().Add("ValueB", ftString, 200);
    t.Open();
    TStringStream s(area);
    t.LoadFromStreamViaFormat(s, mapFormat);
  }, 5);
  double saveMap = Milliseconds([&] {
    TMemoryStream s;
    map.SaveToStreamViaFormat(s, mapFormat);
  }, 5);
  double floorMap = Milliseconds([&] { CopyAndSplit(area, buffer); }, 5);

  std::printf("calculation file: %d records, %zu bytes, %zu lines\n", kRecords, calcBytes.size(), lines);
  Report("load 160,000-record calculation file", loadCalc, floorCalc);
  Report("save 160,000-record calculation file", saveCalc, floorCalc);
  Report("load full 1,000,000-byte order map", loadMap, floorMap);
  Report("save full order map", saveMap, floorMap);
  rtl::Finalize();
  return 0;
}
