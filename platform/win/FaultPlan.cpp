// The fault plan of the fault-injection build: parsing, the per-rule counts, the logs, the
// pause points and the allocation hook. Compiled only with GLAS_FAULTS.
#include "platform/win/FaultPlan.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <new>
#include <sstream>
#include <stdexcept>

namespace faults {

namespace {

// Pairs a word of the plan text with an enumerator's int value, so that NameOf can serve both
// tables.
struct TNamed {
  const char* Name;
  int Value;
};

const TNamed kOps[] = {{"create", int(TFaultOp::Create)},   {"open", int(TFaultOp::Open)},
                       {"write", int(TFaultOp::Write)},     {"flush", int(TFaultOp::Flush)},
                       {"replace", int(TFaultOp::Replace)}, {"delete", int(TFaultOp::Delete)},
                       {"alloc", int(TFaultOp::Alloc)},     {"pause", int(TFaultOp::Pause)}};

const TNamed kResults[] = {{"ERROR_DISK_FULL", int(TFaultResult::DiskFull)},
                           {"ERROR_ACCESS_DENIED", int(TFaultResult::AccessDenied)},
                           {"ERROR_WRITE_PROTECT", int(TFaultResult::WriteProtect)},
                           {"SHORT", int(TFaultResult::Short)},
                           {"BAD_ALLOC", int(TFaultResult::BadAlloc)},
                           {"WAIT", int(TFaultResult::Wait)}};

char Upper(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

bool SameText(const std::string& a, const char* b) {
  size_t i = 0;
  for (; i < a.size() && b[i]; ++i)
    if (Upper(a[i]) != Upper(b[i])) return false;
  return i == a.size() && b[i] == 0;
}

template <size_t N>
const char* NameOf(const TNamed (&table)[N], int value) {
  for (const TNamed& n : table)
    if (n.Value == value) return n.Name;
  return "?";
}

// The allowed results of each operation.
bool Allowed(TFaultOp op, TFaultResult result) {
  // Only a write can be cut short, so SHORT is refused for the other operations when the plan is
  // parsed, not when the rule fires.
  switch (op) {
    case TFaultOp::Alloc:
      return result == TFaultResult::BadAlloc;
    case TFaultOp::Pause:
      return result == TFaultResult::Wait;
    case TFaultOp::Write:
      return result != TFaultResult::BadAlloc && result != TFaultResult::Wait;
    default:
      return result == TFaultResult::DiskFull || result == TFaultResult::AccessDenied ||
             result == TFaultResult::WriteProtect;
  }
}

// Blank-separated words; a word in double quotes may hold blanks.
std::vector<std::string> Words(const std::string& rule) {
  std::vector<std::string> words;
  size_t p = 0;
  for (;;) {
    while (p < rule.size() && (rule[p] == ' ' || rule[p] == '\t')) ++p;
    if (p >= rule.size()) break;
    std::string word;
    if (rule[p] == '"') {
      // A quote counts only at the start of a word and the next quote closes it; there is no
      // escape. Text directly after the closing quote starts a new word.
      const size_t end = rule.find('"', p + 1);
      if (end == std::string::npos) throw std::invalid_argument("Fault rule with an open quote: " + rule);
      word = rule.substr(p + 1, end - p - 1);
      p = end + 1;
    } else {
      while (p < rule.size() && rule[p] != ' ' && rule[p] != '\t') word += rule[p++];
    }
    words.push_back(word);
  }
  return words;
}

// Reads operation, pattern, count and result. "write *.dat 3+ SHORT" gives Nth 3 with AndLater
// set; without the plus only the third matching call is meant. Anything not understood throws
// std::invalid_argument with the rule's text in it.
TFaultRule ParseRule(const std::string& rule) {
  const std::vector<std::string> w = Words(rule);
  const auto bad = [&rule](const char* why) {
    return std::invalid_argument(std::string("Fault rule not understood (") + why + "): " + rule);
  };
  if (w.size() != 4) throw bad("four words expected");
  TFaultRule r;
  bool known = false;
  for (const TNamed& n : kOps)
    if (SameText(w[0], n.Name)) r.Op = TFaultOp(n.Value), known = true;
  if (!known) throw bad("operation");
  // Words yields an empty word for "", so four words alone do not prove that there is a pattern.
  if (w[1].empty()) throw bad("pattern");
  r.Pattern = w[1];
  std::string nth = w[2];
  // A lone "*" means the same as "1+": every matching call.
  if (nth == "*") {
    r.Nth = 1;
    r.AndLater = true;
  } else {
    if (!nth.empty() && nth.back() == '+') {
      r.AndLater = true;
      nth.pop_back();
    }
    // Nine digits are at most 999999999, which fits an int, so atoi cannot overflow; signs and
    // blanks are refused as well.
    if (nth.empty() || nth.size() > 9 || nth.find_first_not_of("0123456789") != std::string::npos)
      throw bad("count");
    r.Nth = std::atoi(nth.c_str());
    if (r.Nth < 1) throw bad("count");
  }
  known = false;
  for (const TNamed& n : kResults)
    if (SameText(w[3], n.Name)) r.Result = TFaultResult(n.Value), known = true;
  if (!known) throw bad("result");
  if (!Allowed(r.Op, r.Result)) throw bad("result of this operation");
  return r;
}

// Matches the whole subject, with letters a to z regardless of case. On a mismatch the last '*'
// takes one character more and matching resumes behind it: for "a*bc" on "abbc" the star first
// takes nothing, fails at the second b, then takes one b and succeeds.
bool MatchFrom(const char* p, const char* s) {
  // Iterative with one back-track point: the last '*'.
  const char* star = nullptr;
  const char* resume = nullptr;
  while (*s) {
    // Tested before the literal comparison, so that a '*' in the pattern stays a wildcard even
    // where the subject holds a '*' too.
    if (*p == '*') {
      star = p++;
      resume = s;
    } else if (*p == '?' || (*p && Upper(*p) == Upper(*s))) {
      ++p;
      ++s;
    } else if (star) {
      p = star + 1;
      s = ++resume;
    } else {
      return false;
    }
  }
  while (*p == '*') ++p;
  return *p == 0;
}

// ---- The process's state ---------------------------------------------------------------

std::mutex& PlanMutex() {
  // Built on first use, so the lock also works for calls made while other files' static objects
  // are still being constructed. It is not recursive: a thread holding it must not come here
  // again.
  static std::mutex m;
  return m;
}

std::vector<TFaultRule>* plan = nullptr;  // under PlanMutex
// Lets operator new skip the mutex and the rule search when the plan has no alloc rule.
bool hasAllocRules = false;
// Name of the innermost TAllocScope on this thread, null outside one; allocations of other threads
// do not count towards its rules.
thread_local const char* allocScope = nullptr;
// Set while this thread does the plan's own work; operator new then allocates without asking the
// rules, which would lock PlanMutex a second time.
thread_local bool inHook = false;

std::string Environment(const wchar_t* name) {
  wchar_t buffer[32768];
  const DWORD len = GetEnvironmentVariableW(name, buffer, 32768);
  // An unset, an empty and an overlong variable all come back as an empty string.
  if (len == 0 || len >= 32768) return std::string();
  std::string text;
  // Characters beyond ASCII become '?', which in a rule's pattern matches any one character.
  for (DWORD i = 0; i < len; ++i) text += buffer[i] < 0x80 ? char(buffer[i]) : '?';
  return text;
}

std::string ReadFileText(const std::string& name) {
  FILE* f = std::fopen(name.c_str(), "rb");
  if (!f) throw std::invalid_argument("Fault plan file missing: " + name);
  std::string text;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof(buffer), f)) > 0) text.append(buffer, n);
  std::fclose(f);
  return text;
}

// Replaces the plan together with its counts; the caller holds PlanMutex. An empty list still
// leaves plan non-null, which EnsureLoaded takes as loaded.
void Install(std::vector<TFaultRule> rules) {
  bool alloc = false;
  for (const TFaultRule& r : rules) alloc |= r.Op == TFaultOp::Alloc;
  delete plan;
  plan = new std::vector<TFaultRule>(std::move(rules));
  hasAllocRules = alloc;
}

// Loads the environment's plan once. A plan that cannot be parsed ends the process: a test
// that meant faults must not pass without them.
void EnsureLoaded() {
  // A plan set by SetFaultPlan before the first query also ends here, so the environment is then
  // not read at all. The caller holds PlanMutex.
  if (plan) return;
  std::string text = Environment(L"GLAS_FAULT_PLAN");
  try {
    // A value such as "@plan.txt" names a file that holds the rules; a missing file ends the
    // process like a bad rule.
    if (!text.empty() && text[0] == '@') text = ReadFileText(text.substr(1));
    Install(ParseFaultPlan(text));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    LogLine(std::string("plan-error ") + e.what());
    std::_Exit(3);
  }
}

// Keeps a log entry on one line, since message texts may contain line breaks.
std::string Escaped(const std::string& text) {
  std::string out;
  for (char c : text)
    out += c == '\r' ? std::string("\\r") : c == '\n' ? std::string("\\n") : std::string(1, c);
  return out;
}

void AppendTo(const wchar_t* variable, const std::string& line) {
  wchar_t path[MAX_PATH];
  const DWORD len = GetEnvironmentVariableW(variable, path, MAX_PATH);
  if (len == 0 || len >= MAX_PATH) return;
  // Appends need no lock between processes: each line is one write at the end.
  HANDLE h = CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return;
  const std::string text = line + "\r\n";
  DWORD done = 0;
  WriteFile(h, text.data(), DWORD(text.size()), &done, nullptr);
  CloseHandle(h);
}

// The rule that fires for this call, counting every matching rule's call; nullptr for none.
TFaultRule* Fire(TFaultOp op, const char* subject) {
  TFaultRule* fired = nullptr;
  for (TFaultRule& r : *plan) {
    // Only calls with the rule's operation and a matching subject advance its count.
    if (r.Op != op || !MatchFrom(r.Pattern.c_str(), subject)) continue;
    ++r.Calls;
    // With Nth 2 the second call hits; later ones hit only with AndLater or once the rule has made
    // its short write.
    const bool hit = r.Calls == r.Nth || (r.AndLater && r.Calls > r.Nth) || (r.ShortDone && r.Calls > r.Nth);
    // The first hit in plan order wins, but the loop goes on so that the later rules' counts stay
    // right.
    if (hit && !fired) fired = &r;
  }
  return fired;
}

}  // namespace

std::vector<TFaultRule> ParseFaultPlan(const std::string& text) {
  std::vector<TFaultRule> rules;
  std::string rule;
  const auto flush = [&] {
    const size_t first = rule.find_first_not_of(" \t\r");
    if (first != std::string::npos) {
      const size_t last = rule.find_last_not_of(" \t\r");
      rules.push_back(ParseRule(rule.substr(first, last - first + 1)));
    }
    rule.clear();
  };
  // Rules are split before quotes are looked at, so a quoted pattern cannot contain a semicolon.
  // Blank rules are dropped.
  for (char c : text) {
    if (c == ';' || c == '\n')
      flush();
    else
      rule += c;
  }
  flush();
  return rules;
}

bool WildcardMatch(const std::string& pattern, const std::string& subject) {
  return MatchFrom(pattern.c_str(), subject.c_str());
}

uint32_t ErrorOfResult(TFaultResult result) {
  switch (result) {
    case TFaultResult::DiskFull:
      return ERROR_DISK_FULL;
    case TFaultResult::AccessDenied:
      return ERROR_ACCESS_DENIED;
    case TFaultResult::WriteProtect:
      return ERROR_WRITE_PROTECT;
    default:
      return 0;
  }
}

const char* OpName(TFaultOp op) { return NameOf(kOps, int(op)); }
const char* ResultName(TFaultResult result) { return NameOf(kResults, int(result)); }

void SetFaultPlan(const std::string& text) {
  // Parsed before the lock is taken, so a bad text throws and leaves the current plan in force.
  std::vector<TFaultRule> rules = ParseFaultPlan(text);
  std::lock_guard<std::mutex> lock(PlanMutex());
  Install(std::move(rules));
}

namespace {

// The fired rule's result for op on subject, logged; false when no rule fires.
bool Ask(TFaultOp op, const std::string& subject, TFaultResult& result, bool& firstShort) {
  // Must come before the lock: the strings built below allocate, and inside a TAllocScope operator
  // new would otherwise try to take the mutex already held here.
  TSeamWork seam;
  std::unique_lock<std::mutex> lock(PlanMutex());
  EnsureLoaded();
  TFaultRule* r = Fire(op, subject.c_str());
  if (!r) return false;
  result = r->Result;
  // Decided before ShortDone changes. For "write * 2 SHORT" the second write is cut short, and the
  // third and later ones report DiskFull.
  firstShort = result == TFaultResult::Short && !r->ShortDone;
  // After its short write a SHORT rule fails every later matching write with a full disk.
  if (result == TFaultResult::Short && r->ShortDone) result = TFaultResult::DiskFull;
  if (firstShort) r->ShortDone = true;
  // The result is already copied, so the log file is written without holding up other threads; r
  // must not be used from here on.
  lock.unlock();
  LogLine(std::string("fault ") + OpName(op) + " " + subject + " " + ResultName(result));
  return true;
}

}  // namespace

uint32_t FileFault(TFaultOp op, const std::string& subject) {
  TFaultResult result;
  bool firstShort = false;
  if (!Ask(op, subject, result, firstShort)) return 0;
  return ErrorOfResult(result);
}

uint32_t WriteFault(const std::string& subject, uint32_t count, uint32_t* allowed) {
  if (allowed) *allowed = count;
  TFaultResult result;
  bool firstShort = false;
  if (!Ask(TFaultOp::Write, subject, result, firstShort)) return 0;
  if (firstShort) {
    // The short write itself reports no error: of 4096 bytes 2048 are allowed and 0 is returned. A
    // failing write allows none and returns the error code.
    if (allowed) *allowed = count / 2;
    return 0;
  }
  if (allowed) *allowed = 0;
  return ErrorOfResult(result);
}

void PausePoint(const char* point, const std::string& file) {
  TSeamWork seam;
  TFaultResult result;
  bool firstShort = false;
  // The rule's pattern is matched against point and file joined by a colon, so it can select
  // either or both.
  const std::string subject = std::string(point) + ":" + file;
  if (!Ask(TFaultOp::Pause, subject, result, firstShort)) return;
  const DWORD pid = GetCurrentProcessId();
  LogLine(std::string("pause ") + point + " " + file + " " + std::to_string(pid));
  const std::wstring paused = L"Local\\GlasFaultPaused-" + std::to_wstring(pid);
  const std::wstring resume = L"Local\\GlasFaultResume-" + std::to_wstring(pid);
  // The resume event is created before the paused one is signalled, so whoever sees the pause can
  // already open it. The process id in the names keeps several processes apart.
  HANDLE go = CreateEventW(nullptr, TRUE, FALSE, resume.c_str());
  HANDLE signal = CreateEventW(nullptr, TRUE, FALSE, paused.c_str());
  if (signal) SetEvent(signal);
  if (go) WaitForSingleObject(go, INFINITE);
  if (signal) {
    ResetEvent(signal);
    CloseHandle(signal);
  }
  if (go) CloseHandle(go);
}

void LogLine(const std::string& line) { AppendTo(L"GLAS_FAULT_LOG", Escaped(line)); }

void LogSuiteMessage(const char* what, const void* data, uint32_t size) {
  // FNV-1a over the bytes: the log shows size and hash instead of the content. With size 0 the
  // hash stays 811c9dc5.
  uint32_t hash = 2166136261u;
  const auto* bytes = static_cast<const unsigned char*>(data);
  for (uint32_t i = 0; i < size; ++i) hash = (hash ^ bytes[i]) * 16777619u;
  char text[64];
  std::snprintf(text, sizeof(text), "%s %u %08x", what, unsigned(size), unsigned(hash));
  AppendTo(L"GLAS_SUITE_LOG", text);
}

int MessageBoxAnswer(const std::string& caption, const std::string& text, uint32_t flags) {
  // Returns 0 when no answer is given here: without a fault log, or, after logging the text, when
  // GLAS_FAULT_MSGBOX is "show".
  if (Environment(L"GLAS_FAULT_LOG").empty()) return 0;
  LogLine("msgbox " + caption + "|" + text);
  if (Environment(L"GLAS_FAULT_MSGBOX") == "show") return 0;
  // The mask drops icon and default-button flags, so MB_YESNO with an icon still answers IDYES.
  switch (flags & MB_TYPEMASK) {
    case MB_OK:
    case MB_OKCANCEL:
      return IDOK;
    case MB_YESNO:
    case MB_YESNOCANCEL:
      return IDYES;
    case MB_RETRYCANCEL:
      return IDRETRY;
    case MB_ABORTRETRYIGNORE:
      return IDABORT;
    default:
      return IDOK;
  }
}

// Saves the former state, so a nested use, as Ask inside PausePoint, does not switch the hook on
// again too early.
TSeamWork::TSeamWork() : outer_(inHook) { inHook = true; }

TSeamWork::~TSeamWork() { inHook = outer_; }

TAllocScope::TAllocScope(const std::string& name) : outer_(allocScope), name_(name) {
  {
    // Loading here guarantees that plan is non-null whenever allocScope is set; operator new
    // relies on that and does not load it itself.
    std::lock_guard<std::mutex> lock(PlanMutex());
    EnsureLoaded();
  }
  // Points into the scope's own copy of the name, valid until the destructor restores the outer
  // scope. Scopes must therefore end in reverse order on the thread that opened them.
  allocScope = name_.c_str();
}

TAllocScope::~TAllocScope() { allocScope = outer_; }

}  // namespace faults

// ---- The allocation hook -----------------------------------------------------------------
// Every other form of operator new of the runtime ends in this one, and every operator
// delete in free.

void* operator new(size_t size) {
  using namespace faults;
  if (allocScope && hasAllocRules && !inHook) {
    // Set before the lock and kept through LogLine, whose strings come back into this operator and
    // must pass straight to malloc.
    inHook = true;
    bool fail = false;
    {
      std::lock_guard<std::mutex> lock(PlanMutex());
      // Each allocation in the scope is one call on its name: "alloc Load 3 BAD_ALLOC" fails the
      // third one made under Load.
      TFaultRule* r = Fire(TFaultOp::Alloc, allocScope);
      fail = r != nullptr;
    }
    if (fail) LogLine(std::string("fault alloc ") + allocScope + " BAD_ALLOC");
    inHook = false;
    if (fail) throw std::bad_alloc();
  }
  for (;;) {
    // malloc may return null for zero bytes, while operator new must return a pointer, so one byte
    // is asked for instead.
    if (void* p = std::malloc(size ? size : 1)) return p;
    std::new_handler handler = std::get_new_handler();
    if (!handler) throw std::bad_alloc();
    // The handler may free memory, so the allocation is tried again; the loop ends with memory,
    // without a handler, or when the handler throws.
    handler();
  }
}
