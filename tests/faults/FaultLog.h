// Reading the fault-injection build's logs while processes append to them.
#pragma once

#include <cstring>
#include <vector>

#include "platform/win/FileStream.h"

namespace faulttest {

// The whole file, read without keeping its writers out; empty when there is none.
inline AnsiString ReadLog(const AnsiString& file) {
  if (!FileExists(file)) return AnsiString();
  TFileStream in(file, fmOpenRead | fmShareDenyNone);
  AnsiString bytes(static_cast<size_t>(in.Size()), '\0');
  if (!bytes.empty()) in.ReadBuffer(bytes.data(), static_cast<Integer>(bytes.size()));
  return bytes;
}

// The lines of one kind ("fault", "msgbox", "queued" ...), each without its kind word.
inline std::vector<AnsiString> LogLines(const AnsiString& file, const char* kind) {
  std::vector<AnsiString> lines;
  const AnsiString text = ReadLog(file);
  const AnsiString head = AnsiString(kind) + " ";
  size_t start = 0;
  for (size_t end; (end = text.find("\r\n", start)) != AnsiString::npos; start = end + 2)
    if (text.compare(start, head.size(), head) == 0)
      lines.push_back(text.substr(start + head.size(), end - start - head.size()));
  return lines;
}

}  // namespace faulttest
