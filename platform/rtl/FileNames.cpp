/*
 * Splits and joins file names purely by the position of the last delimiter. LastDelimiter gives a
 * 1-based position, or 0 when there is none, so the same number serves as the length of the path
 * and as the 0-based start of the name.
 */
#include "platform/rtl/FileNames.h"

bool IsPathDelimiter(const AnsiString& s, int index) {
  return index > 0 && index <= static_cast<int>(s.size()) && s[index - 1] == PathDelim;
}

AnsiString ExtractFilePath(const AnsiString& fileName) {
  return fileName.substr(0, LastDelimiter("\\:", fileName));
}

AnsiString ExtractFileDir(const AnsiString& fileName) {
  int i = LastDelimiter("\\:", fileName);
  // Keep the '\' of a root such as "C:\" or "\".
  if (i > 1 && fileName[i - 1] == PathDelim && fileName[i - 2] != PathDelim && fileName[i - 2] != DriveDelim)
    --i;
  return fileName.substr(0, i);
}

AnsiString ExtractFileName(const AnsiString& fileName) {
  return fileName.substr(LastDelimiter("\\:", fileName));
}

AnsiString ExtractFileExt(const AnsiString& fileName) {
  // The folder delimiters are searched too, so a dot in a folder name is not taken for an
  // extension: "a.b\c" has none.
  const int i = LastDelimiter(".\\:", fileName);
  if (i > 0 && fileName[i - 1] == '.') return fileName.substr(i - 1);
  return AnsiString();
}

AnsiString ChangeFileExt(const AnsiString& fileName, const AnsiString& extension) {
  int i = LastDelimiter(".\\:", fileName);
  // Without an extension the cut is placed behind the last character, so the new one is appended.
  // No dot is added; extension must bring its own.
  if (i == 0 || fileName[i - 1] != '.') i = static_cast<int>(fileName.size()) + 1;
  return fileName.substr(0, i - 1) + extension;
}

AnsiString IncludeTrailingPathDelimiter(const AnsiString& s) {
  if (IsPathDelimiter(s, static_cast<int>(s.size()))) return s;
  return s + PathDelim;
}

AnsiString ExcludeTrailingPathDelimiter(const AnsiString& s) {
  // Removes one delimiter, even that of a root: "C:\" becomes "C:".
  if (IsPathDelimiter(s, static_cast<int>(s.size()))) return s.substr(0, s.size() - 1);
  return s;
}
