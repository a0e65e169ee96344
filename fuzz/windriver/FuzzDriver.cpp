// fuzz_wine: runs the fuzz targets of the Windows build under Wine, where no libFuzzer runs.
// Every target registers itself as for the replay test; one is picked by name (the first
// argument, else the variable GLAS_FUZZ_TARGET). The driver runs each input of the target's
// seeds/ and regressions/ (and of a corpus folder, when given) and then mutated inputs:
// bit flips, bytes set and inserted, cuts, splices and pieces of other corpus files, from a
// fixed seed, for a count of runs (fuzz/TARGET/runs unless given) or a time. An input that
// crashes (an exception nobody handles, an abort, a failed FUZZ_CHECK, an error thrown out of
// the target) or runs past the time limit (2 s, checked by a watchdog thread) is written to
// the findings folder and the run fails with one line that names it. A target may give an
// input that moves many megabytes a longer limit (FuzzAllowTime); the summary names the
// slowest input that had the usual one.
//
//   fuzz_wine.exe TARGET [--runs N | --seconds S] [--seed N] [--timeout-ms N] [--max-len N]
//                 [--findings DIR] [--corpus DIR] [--fuzz-dir DIR] [--replay]
//   fuzz_wine.exe --list
//
// With a count of runs the run depends on the seed alone: the mutations draw only on the
// seeds and regression inputs. A run by time (--seconds) also keeps each input that showed a
// behaviour not seen before (FuzzBehaviour.h) and mutates it further; --corpus keeps those
// inputs on disk for the next run.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "fuzz/FuzzTarget.h"
#include "fuzz/windriver/FuzzBehaviour.h"
#include "platform/rtl/SysUtils.h"
#include "platform/win/Thread.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

std::map<std::string, TFuzzTarget>& Targets() {
  static std::map<std::string, TFuzzTarget> targets;
  return targets;
}

struct Options {
  std::string target;
  long long runs = -1;  // -1: from fuzz/TARGET/runs
  long long seconds = 0;
  uint64_t seed = 1;
  DWORD timeoutMs = 2000;
  size_t maxLen = 0;  // 0: from the corpus
  std::string fuzzDir = GLAS_FUZZ_DIR;
  std::string findings;
  std::string corpus;
  bool replayOnly = false;
  bool list = false;
};

// splitmix64: small, and the same numbers on every platform.
class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed) {}
  uint64_t Next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // 0 .. n-1; 0 for n == 0.
  size_t Below(size_t n) { return n ? static_cast<size_t>(Next() % n) : 0; }

 private:
  uint64_t state_;
};

uint64_t Fnv1a(const Bytes& bytes) {
  uint64_t h = 0xCBF29CE484222325ull;
  for (uint8_t b : bytes) h = (h ^ b) * 0x100000001B3ull;
  return h;
}

std::string Hex(uint64_t v) {
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(v));
  return text;
}

// ---- The input under way: the watchdog and the crash handlers report it ------------------

struct Current {
  std::string target;
  fs::path findings;
  Bytes input;                          // set before the target runs, left alone while it runs
  std::atomic<ULONGLONG> startedAt{0};  // 0 while no input runs
  std::atomic<long long> run{0};
  std::atomic<bool> reporting{false};
  DWORD timeoutMs = 2000;
  std::atomic<DWORD> allowedMs{0};  // a longer limit the target gave the input under way
};
Current g_current;

// Writes the input that found a fault, says so in one line and ends the process: nothing of
// a process in that state is trusted to clean up.
[[noreturn]] void ReportFinding(const char* kind, const std::string& detail) {
  if (g_current.reporting.exchange(true)) {
    // Another thread reports already; it ends the process.
    for (;;) Sleep(1000);
  }
  const fs::path file = g_current.findings / (std::string(kind) + "-" + Hex(Fnv1a(g_current.input)));
  std::string where = file.string();
  HANDLE h = CreateFileW(file.wstring().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (h != INVALID_HANDLE_VALUE) {
    DWORD written = 0;
    WriteFile(h, g_current.input.data(), static_cast<DWORD>(g_current.input.size()), &written, nullptr);
    CloseHandle(h);
  } else {
    where = "(not written: error " + std::to_string(GetLastError()) + " on " + where + ")";
  }
  std::fflush(stdout);
  std::fprintf(stderr, "fuzz_wine %s: FINDING %s (%s) on run %lld; input of %u bytes: %s\n",
               g_current.target.c_str(), kind, detail.c_str(), g_current.run.load(),
               static_cast<unsigned>(g_current.input.size()), where.c_str());
  std::fflush(stderr);
  TerminateProcess(GetCurrentProcess(), 1);
  for (;;) Sleep(1000);
}

LONG WINAPI OnUnhandledException(EXCEPTION_POINTERS* info) {
  char detail[96];
  std::snprintf(detail, sizeof detail, "exception 0x%08lX at %p",
                static_cast<unsigned long>(info->ExceptionRecord->ExceptionCode),
                info->ExceptionRecord->ExceptionAddress);
  ReportFinding("crash", detail);
}

void OnAbort(int) { ReportFinding("crash", "abort"); }

DWORD WINAPI Watchdog(void*) {
  for (;;) {
    Sleep(50);
    const ULONGLONG started = g_current.startedAt.load();
    const DWORD limit = std::max(g_current.timeoutMs, g_current.allowedMs.load());
    if (started != 0 && GetTickCount64() - started > limit)
      ReportFinding("timeout", "more than " + std::to_string(limit) + " ms");
  }
}

// ---- Behaviours told by the target ------------------------------------------------------

std::set<uint64_t> g_behaviours;
ULONGLONG g_slowestMs = 0;
bool g_newBehaviour = false;

void NoteBehaviour(uint64_t behaviour) {
  if (g_behaviours.insert(behaviour).second) g_newBehaviour = true;
}

void AllowTime(unsigned ms) { g_current.allowedMs.store(ms); }

// ---- Corpus and mutations --------------------------------------------------------------

std::vector<fs::path> Files(const fs::path& folder) {
  std::vector<fs::path> files;
  std::error_code ec;
  if (fs::is_directory(folder, ec))
    for (const auto& entry : fs::directory_iterator(folder))
      if (entry.is_regular_file()) files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  return files;
}

Bytes ReadAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class Mutator {
 public:
  Mutator(uint64_t seed, size_t maxLen) : random_(seed), maxLen_(maxLen) {}

  Bytes Next(const std::vector<Bytes>& corpus) {
    const Bytes& base = corpus[random_.Below(corpus.size())];
    Bytes out = base;
    const size_t count = 1 + random_.Below(5);
    for (size_t i = 0; i < count; ++i) Mutate(out, corpus);
    if (out.size() > maxLen_) out.resize(maxLen_);
    return out;
  }

 private:
  void Mutate(Bytes& out, const std::vector<Bytes>& corpus) {
    static const uint8_t kInteresting[] = {0, 1, 2, 0x7F, 0x80, 0xFE, 0xFF, '0', 'A', ';', '\\', '"'};
    switch (random_.Below(8)) {
      case 0:  // a bit flipped
        if (!out.empty()) out[random_.Below(out.size())] ^= static_cast<uint8_t>(1u << random_.Below(8));
        break;
      case 1:  // a byte set to a value that bounds like
        if (!out.empty()) out[random_.Below(out.size())] = kInteresting[random_.Below(sizeof kInteresting)];
        break;
      case 2:  // a byte moved up or down a little
        if (!out.empty()) out[random_.Below(out.size())] += static_cast<uint8_t>(random_.Below(33) - 16);
        break;
      case 3: {  // bytes inserted: random ones or one repeated
        const size_t n = 1 + random_.Below(16);
        const bool repeat = random_.Below(2) == 0;
        const uint8_t fill = static_cast<uint8_t>(random_.Next());
        Bytes piece(n);
        for (uint8_t& b : piece) b = repeat ? fill : static_cast<uint8_t>(random_.Next());
        out.insert(out.begin() + static_cast<std::ptrdiff_t>(random_.Below(out.size() + 1)), piece.begin(),
                   piece.end());
        break;
      }
      case 4: {  // a cut
        if (out.empty()) break;
        const size_t at = random_.Below(out.size());
        const size_t n = 1 + random_.Below(std::min<size_t>(out.size() - at, 64));
        out.erase(out.begin() + static_cast<std::ptrdiff_t>(at),
                  out.begin() + static_cast<std::ptrdiff_t>(at + n));
        break;
      }
      case 5: {  // a splice: this input's head, another one's tail
        const Bytes& other = corpus[random_.Below(corpus.size())];
        const size_t head = random_.Below(out.size() + 1);
        const size_t from = random_.Below(other.size() + 1);
        out.resize(head);
        out.insert(out.end(), other.begin() + static_cast<std::ptrdiff_t>(from), other.end());
        break;
      }
      case 6: {  // a piece of another input put in
        const Bytes& other = corpus[random_.Below(corpus.size())];
        if (other.empty()) break;
        const size_t from = random_.Below(other.size());
        const size_t n = 1 + random_.Below(std::min<size_t>(other.size() - from, 64));
        out.insert(out.begin() + static_cast<std::ptrdiff_t>(random_.Below(out.size() + 1)),
                   other.begin() + static_cast<std::ptrdiff_t>(from),
                   other.begin() + static_cast<std::ptrdiff_t>(from + n));
        break;
      }
      default: {  // a piece of this input copied over another place of it
        if (out.size() < 2) break;
        const size_t from = random_.Below(out.size());
        const size_t to = random_.Below(out.size());
        const size_t n = 1 + random_.Below(std::min(out.size() - std::max(from, to), size_t{32}));
        Bytes piece(out.begin() + static_cast<std::ptrdiff_t>(from),
                    out.begin() + static_cast<std::ptrdiff_t>(from + n));
        std::copy(piece.begin(), piece.end(), out.begin() + static_cast<std::ptrdiff_t>(to));
        break;
      }
    }
  }

  Random random_;
  size_t maxLen_;
};

// ---- Running ---------------------------------------------------------------------------

// Runs one input; a fault of any kind ends the process through ReportFinding.
void RunOne(TFuzzTarget target, const Bytes& input) {
  g_current.input = input;
  g_current.run.fetch_add(1);
  g_newBehaviour = false;
  int result = 0;
  g_current.startedAt.store(GetTickCount64());
  try {
    // A copy of its own: a target that reads past the end reads past this one.
    Bytes data(input);
    result = target(data.data(), data.size());
  } catch (const std::exception& e) {
    ReportFinding("crash", std::string("exception thrown out of the target: ") + e.what());
  } catch (...) {
    ReportFinding("crash", "exception thrown out of the target");
  }
  const ULONGLONG took = GetTickCount64() - g_current.startedAt.exchange(0);
  // The slowest input that had the usual limit.
  if (g_current.allowedMs.exchange(0) == 0) g_slowestMs = std::max(g_slowestMs, took);
  if (result != 0) ReportFinding("crash", "the target returned " + std::to_string(result));
}

bool ParseNumber(const char* text, long long& value) {
  char* end = nullptr;
  value = std::strtoll(text, &end, 10);
  return end && *end == 0 && end != text && value >= 0;
}

bool ParseOptions(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    long long n = 0;
    if (arg == "--list") {
      o.list = true;
    } else if (arg == "--replay") {
      o.replayOnly = true;
    } else if (arg == "--runs" && hasValue && ParseNumber(argv[++i], n)) {
      o.runs = n;
    } else if (arg == "--seconds" && hasValue && ParseNumber(argv[++i], n)) {
      o.seconds = n;
    } else if (arg == "--seed" && hasValue && ParseNumber(argv[++i], n)) {
      o.seed = static_cast<uint64_t>(n);
    } else if (arg == "--timeout-ms" && hasValue && ParseNumber(argv[++i], n) && n > 0) {
      o.timeoutMs = static_cast<DWORD>(n);
    } else if (arg == "--max-len" && hasValue && ParseNumber(argv[++i], n) && n > 0) {
      o.maxLen = static_cast<size_t>(n);
    } else if (arg == "--findings" && hasValue) {
      o.findings = argv[++i];
    } else if (arg == "--corpus" && hasValue) {
      o.corpus = argv[++i];
    } else if (arg == "--fuzz-dir" && hasValue) {
      o.fuzzDir = argv[++i];
    } else if (!arg.empty() && arg[0] != '-' && o.target.empty()) {
      o.target = arg;
    } else {
      return false;
    }
  }
  if (o.target.empty())
    if (const char* name = std::getenv("GLAS_FUZZ_TARGET")) o.target = name;
  return true;
}

int Usage() {
  std::fprintf(stderr,
               "usage: fuzz_wine TARGET [--runs N | --seconds S] [--seed N] [--timeout-ms N] [--max-len N]\n"
               "                 [--findings DIR] [--corpus DIR] [--fuzz-dir DIR] [--replay]\n"
               "       fuzz_wine --list\n"
               "TARGET may also come from the variable GLAS_FUZZ_TARGET.\n");
  return 2;
}

int Drive(const Options& o) {
  const auto found = Targets().find(o.target);
  if (found == Targets().end()) {
    std::fprintf(stderr, "fuzz_wine: no target '%s' in this program (--list names them)\n", o.target.c_str());
    return 2;
  }
  const fs::path folder = fs::path(o.fuzzDir) / o.target;
  long long runs = o.runs;
  if (runs < 0 && o.seconds == 0 && !o.replayOnly) {
    std::ifstream in(folder / "runs");
    if (!(in >> runs) || runs < 0) {
      std::fprintf(stderr, "fuzz_wine %s: no count of runs in %s\n", o.target.c_str(),
                   (folder / "runs").string().c_str());
      return 2;
    }
  }

  // The corpus: seeds and regression inputs, then what earlier runs by hand kept.
  std::vector<Bytes> corpus;
  std::set<uint64_t> known;
  auto add = [&](Bytes bytes) {
    if (known.insert(Fnv1a(bytes)).second) corpus.push_back(std::move(bytes));
  };
  for (const char* sub : {"seeds", "regressions"})
    for (const fs::path& file : Files(folder / sub)) add(ReadAll(file));
  if (!o.corpus.empty())
    for (const fs::path& file : Files(o.corpus)) add(ReadAll(file));
  const size_t replayed = corpus.size();
  if (corpus.empty()) add(Bytes());

  g_current.target = o.target;
  g_current.timeoutMs = o.timeoutMs;
  g_current.findings = o.findings.empty() ? fs::path("findings") / o.target : fs::path(o.findings);
  std::error_code ec;
  fs::create_directories(g_current.findings, ec);
  if (!o.corpus.empty()) fs::create_directories(o.corpus, ec);

  SetUnhandledExceptionFilter(OnUnhandledException);
  std::signal(SIGABRT, OnAbort);
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
  HANDLE watchdog = CreateThread(nullptr, 0, Watchdog, nullptr, 0, nullptr);
  if (!watchdog) {
    std::fprintf(stderr, "fuzz_wine: no watchdog thread (error %lu)\n", GetLastError());
    return 2;
  }
  CloseHandle(watchdog);
  FuzzBehaviourHook = NoteBehaviour;
  FuzzTimeHook = AllowTime;

  const TFuzzTarget target = found->second;
  const ULONGLONG start = GetTickCount64();
  for (size_t i = 0; i < replayed; ++i) RunOne(target, corpus[i]);

  size_t largest = 0;
  for (const Bytes& b : corpus) largest = std::max(largest, b.size());
  const size_t maxLen = o.maxLen ? o.maxLen : std::min<size_t>(std::max<size_t>(64, 2 * largest), 1 << 20);
  Mutator mutator(o.seed, maxLen);
  const bool learn = o.seconds > 0;
  const std::vector<Bytes> fixed = corpus;  // a counted run mutates these only
  long long done = 0;
  size_t kept = 0;
  const ULONGLONG until = start + static_cast<ULONGLONG>(o.seconds) * 1000;
  while (!o.replayOnly && (learn ? GetTickCount64() < until : done < runs)) {
    Bytes input = mutator.Next(learn ? corpus : fixed);
    RunOne(target, input);
    ++done;
    if (learn && g_newBehaviour && known.insert(Fnv1a(input)).second) {
      ++kept;
      if (!o.corpus.empty()) {
        std::ofstream out(fs::path(o.corpus) / Hex(Fnv1a(input)), std::ios::binary);
        out.write(reinterpret_cast<const char*>(input.data()), static_cast<std::streamsize>(input.size()));
      }
      corpus.push_back(std::move(input));
    }
  }
  FuzzBehaviourHook = nullptr;
  FuzzTimeHook = nullptr;
  std::printf(
      "fuzz_wine %s: %u corpus inputs replayed, %lld mutated runs from seed %llu in %llu s, "
      "slowest input %llu ms, %u behaviours, %u inputs kept, no finding\n",
      o.target.c_str(), static_cast<unsigned>(replayed), done, static_cast<unsigned long long>(o.seed),
      static_cast<unsigned long long>((GetTickCount64() - start + 500) / 1000),
      static_cast<unsigned long long>(g_slowestMs), static_cast<unsigned>(g_behaviours.size()),
      static_cast<unsigned>(kept));
  std::fflush(stdout);
  return 0;
}

}  // namespace

bool RegisterFuzzTarget(const char* name, TFuzzTarget target) {
  Targets()[name] = target;
  return true;
}

int main(int argc, char** argv) {
  Options options;
  if (!ParseOptions(argc, argv, options)) return Usage();
  if (options.list) {
    for (const auto& entry : Targets()) std::printf("%s\n", entry.first.c_str());
    return 0;
  }
  if (options.target.empty()) return Usage();
  // As the module's start-up makes them: the runtime's settings, and the main thread that
  // serves the worker threads' synchronised calls.
  rtl::Initialize();
  Thread::Initialize();
  const int result = Drive(options);
  // Ends here without unwinding: targets keep processes and windows of their own for the
  // whole run, and their static objects would otherwise go after the runtime's.
  std::fflush(stdout);
  std::fflush(stderr);
  TerminateProcess(GetCurrentProcess(), static_cast<UINT>(result));
  return result;
}
