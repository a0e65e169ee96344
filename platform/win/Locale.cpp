/*
 * Answers the system's language from a replaceable function and falls back to Windows whenever
 * that function is empty.
 */
#include "platform/win/Locale.h"

namespace {
std::function<LANGID()>& LangIDSource() {
  static std::function<LANGID()> source;
  return source;
}
}  // namespace

LANGID SystemDefaultLangID() {
  const auto& source = LangIDSource();
  return source ? source() : GetSystemDefaultLangID();
}

void SetSystemDefaultLangIDSource(std::function<LANGID()> source) { LangIDSource() = std::move(source); }
