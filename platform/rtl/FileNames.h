// File-name texts with the platform's rules: '\' separates folders, ':' ends a drive.
// Pure text work; everything that asks the file system lives in platform/win.
#pragma once

#include "platform/rtl/SysUtils.h"

constexpr char PathDelim = '\\';
constexpr char DriveDelim = ':';

// True when the 1-based Index is inside s and the character there is '\'.
bool IsPathDelimiter(const AnsiString& s, int index);

// "C:\a\b.txt" -> "C:\a\" (up to and including the last '\' or ':').
AnsiString ExtractFilePath(const AnsiString& fileName);
// As ExtractFilePath without the trailing '\', except for a root ("C:\", "\").
AnsiString ExtractFileDir(const AnsiString& fileName);
AnsiString ExtractFileName(const AnsiString& fileName);
// The extension with its dot; "" when the name has none.
AnsiString ExtractFileExt(const AnsiString& fileName);
AnsiString ChangeFileExt(const AnsiString& fileName, const AnsiString& extension);
// "C:\a" -> "C:\a\"; "" -> "\".
AnsiString IncludeTrailingPathDelimiter(const AnsiString& s);
AnsiString ExcludeTrailingPathDelimiter(const AnsiString& s);
