// Table stream benchmark: loading and saving a 160,000-record calculation file and a full
// 1,000,000-byte order map (through a mapped view, as the module reads and writes the
// shared area), each against the floor of the same bytes copied into a buffer of their size
// and split into lines sixteen bytes at a time (SSE2), measured in the same run (best of
// several rounds, taken in turns). The floor is taken twice: into a buffer made and touched
// beforehand (warm), and into a buffer made in the timed part, whose pages the system has yet
// to supply (cold). Building the input and destroying the table are not in the timed part; the
// destruction is timed on its own. The memory a loaded calculation file holds is the growth of
// the process's working set and the allocations made while loading.
#include <windows.h>
// After windows.h, which it needs.
#include <emmintrin.h>
#include <psapi.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "hostlink/MemoryMappedFiles.h"
#include "platform/db/MemTable.h"

namespace {

std::atomic<long long> allocations{0};

}  // namespace

void* operator new(size_t n) {
  ++allocations;
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }

namespace {

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The floor: the bytes copied once into the buffer and cut into lines, as any reader must at
// least do. The line ends are found sixteen bytes at a time: this Wine's memchr goes byte by
// byte and would make the floor slower than the reader.
size_t CopyAndSplit(const char* bytes, size_t size, char* buffer) {
  std::memcpy(buffer, bytes, size);
  const __m128i newline = _mm_set1_epi8('\n');
  size_t lines = 0;
  size_t lineStart = 0;
  size_t i = 0;
  auto end = [&](size_t at) {
    if (at > lineStart + 1) ++lines;
    lineStart = at + 1;
  };
  for (; i + 16 <= size; i += 16) {
    auto hits = static_cast<unsigned>(_mm_movemask_epi8(
        _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(buffer + i)), newline)));
    while (hits) {
      end(i + static_cast<unsigned>(__builtin_ctz(hits)));
      hits &= hits - 1;
    }
  }
  for (; i < size; ++i)
    if (buffer[i] == '\n') end(i);
  if (size > lineStart + 1) ++lines;
  return lines;
}

// Warm: into a buffer whose pages are there already.
double Floor(const char* bytes, size_t size, size_t* lines = nullptr) {
  std::unique_ptr<char[]> buffer(new char[size]);
  std::memset(buffer.get(), 0, size);
  auto start = Clock::now();
  size_t n = CopyAndSplit(bytes, size, buffer.get());
  double ms = Since(start);
  if (lines) *lines = n;
  return ms;
}

// Cold: into new memory, whose pages the system has yet to supply, as any loader that keeps
// the bytes must take.
double FloorInNewMemory(const char* bytes, size_t size) {
  auto start = Clock::now();
  std::unique_ptr<char[]> buffer(new char[size]);
  CopyAndSplit(bytes, size, buffer.get());
  return Since(start);
}

size_t WorkingSet() {
  PROCESS_MEMORY_COUNTERS c{};
  c.cb = sizeof c;
  GetProcessMemoryInfo(GetCurrentProcess(), &c, sizeof c);
  return c.WorkingSetSize;
}

struct Best {
  double ms = 1e300;
  void Take(double v) { ms = std::min(ms, v); }
};

void Report(const char* what, double ms, double floorMs) {
  std::printf("%-42s %9.3f ms   floor %8.3f ms   ratio %6.1f\n", what, ms, floorMs, ms / floorMs);
}

// A load against both floors: warm (goal 6) and cold (goal 3).
void ReportLoad(const char* what, double ms, double warmMs, double coldMs) {
  std::printf("%-42s %9.3f ms   floor %8.3f ms   ratio %6.1f (goal 6)\n", what, ms, warmMs, ms / warmMs);
  std::printf("%-42s %9s      floor %8.3f ms   ratio %6.1f (goal 3)\n", "  against the floor in new memory",
              "", coldMs, ms / coldMs);
}

void MakeMapFields(TkbmMemTable& t) {
  t.FieldDefs().Add("Ident", ftString, 200);
  t.FieldDefs().Add("ValueA", ftBlob);
  t.FieldDefs().Add("ValueB", ftString, 200);
  t.Open();
}

}  // namespace

int main(int argc, char** argv) {
  rtl::Initialize();
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
  constexpr int kRecords = 160000;
  TkbmCSVStreamFormat calc(nullptr);
  calc.WriteDefinition = calc.ReadDefinition = true;
  calc.LocalFormats = false;

  // ---- Input: a calculation file of 100 full pages, saved through its key index.
  AnsiString calcBytes;
  {
    TkbmMemTable km(nullptr);
    km.FieldDefs().Add("KEY", ftString, 100);
    km.FieldDefs().Add("DATA", ftString, 500);
    km.IndexDefs().Add("KEY", "KEY");
    km.Open();
    km.SetIndexName("KEY");
    km.DisableControls();
    for (int i = 0; i < kRecords; ++i) {
      km.Append();
      km.FieldByName("KEY")->SetAsString("ADVC" + IntToStr(i % 16) + "ADVR" + IntToStr(i / 16) + "-" +
                                         IntToStr(i % 100));
      km.FieldByName("DATA")->SetAsString("Floatglas 4 mm, Kante poliert " + IntToStr(i));
      km.Post();
    }
    km.EnableControls();
    TStringStream s;
    km.SaveToStreamViaFormat(s, calc);
    calcBytes = s.DataString();
  }

  // ---- Input: a full order map, the position rows in one blob and context keys around it.
  TkbmCSVStreamFormat mapFormat(nullptr);
  TkbmMemTable map(nullptr);
  MakeMapFields(map);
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
  constexpr DWORD kMapSize = 1000000;
  const AnsiString mapName = "GlasBenchMap_" + IntToStr(GetCurrentProcessId());
  HANDLE mapping =
      CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, kMapSize, mapName.c_str());
  if (!mapping) {
    std::fprintf(stderr, "bench_tablestream: no mapping\n");
    return 1;
  }
  TMemoryMappedFileStream view(mapName, kMapSize, 2);
  map.SaveToStreamViaFormat(view, mapFormat);
  const Int64 mapTable = view.Position();

  // ---- Memory of one loaded calculation file, on a fresh table before anything is timed.
  size_t before = WorkingSet();
  long long allocationsBefore = allocations;
  size_t grown = 0;
  long long loadAllocations = 0;
  {
    TStringStream s(calcBytes);
    before = WorkingSet();
    allocationsBefore = allocations;
    TkbmMemTable t(nullptr);
    t.LoadFromStreamViaFormat(s, calc);
    loadAllocations = allocations - allocationsBefore;
    grown = WorkingSet() - before;
    if (t.RecordCount() != kRecords) std::printf("wrong record count %d\n", t.RecordCount());
  }

  Best floorCalc, freshCalc, loadCalc, destroyCalc, saveCalc, floorMap, freshMap, loadMap, saveMap;
  TMemoryStream out;
  size_t lines = 0;
  for (int r = 0; r < rounds; ++r) {
    floorCalc.Take(Floor(calcBytes.data(), calcBytes.size(), &lines));
    freshCalc.Take(FloorInNewMemory(calcBytes.data(), calcBytes.size()));
    {
      TStringStream s(calcBytes);
      auto t = std::make_unique<TkbmMemTable>(nullptr);
      auto start = Clock::now();
      t->LoadFromStreamViaFormat(s, calc);
      loadCalc.Take(Since(start));
      t->SetIndexName("KEY");
      {
        // Into a stream whose memory is there already, as the floor's buffer is.
        out.SetPosition(0);
        start = Clock::now();
        t->SaveToStreamViaFormat(out, calc);
        saveCalc.Take(Since(start));
        if (out.Size() != static_cast<Int64>(calcBytes.size()) ||
            std::memcmp(out.Memory(), calcBytes.data(), calcBytes.size()) != 0)
          std::printf("the saved calculation file differs\n");
      }
      start = Clock::now();
      t.reset();
      destroyCalc.Take(Since(start));
    }

    floorMap.Take(Floor(static_cast<const char*>(view.Memory()), kMapSize));
    freshMap.Take(FloorInNewMemory(static_cast<const char*>(view.Memory()), kMapSize));
    {
      TkbmMemTable t(nullptr);
      MakeMapFields(t);
      view.SetPosition(0);
      auto start = Clock::now();
      t.LoadFromStreamViaFormat(view, mapFormat);
      loadMap.Take(Since(start));
      if (t.RecordCount() != 41) std::printf("wrong map record count %d\n", t.RecordCount());
      view.SetPosition(0);
      start = Clock::now();
      t.SaveToStreamViaFormat(view, mapFormat);
      saveMap.Take(Since(start));
      if (view.Position() != mapTable) std::printf("the saved map differs in size\n");
    }
  }

  std::printf("calculation file: %d records, %zu bytes, %zu lines; order map: %lld table bytes in %lu\n",
              kRecords, calcBytes.size(), lines, static_cast<long long>(mapTable),
              static_cast<unsigned long>(kMapSize));
  ReportLoad("load 160,000-record calculation file", loadCalc.ms, floorCalc.ms, freshCalc.ms);
  Report("save 160,000-record calculation file", saveCalc.ms, floorCalc.ms);
  ReportLoad("load full 1,000,000-byte order map (view)", loadMap.ms, floorMap.ms, freshMap.ms);
  Report("save full order map (view)", saveMap.ms, floorMap.ms);
  std::printf("%-46s %9.3f ms\n", "destroy the loaded calculation file", destroyCalc.ms);
  std::printf(
      "memory of the loaded calculation file: working set +%.1f MB (%.2f x its %.1f MB), "
      "%lld allocations (%.3f per record)\n",
      grown / 1048576.0, static_cast<double>(grown) / calcBytes.size(), calcBytes.size() / 1048576.0,
      loadAllocations, static_cast<double>(loadAllocations) / kRecords);
  CloseHandle(mapping);
  rtl::Finalize();
  return 0;
}
