// Finding, reading and writing the calculation files on the Windows file system.
#include <windows.h>

#include <algorithm>

#include "core/UFileTools.h"
#include "glasscalc/UCalcFiles.h"
#include "look/HtmlMiniMarkup.h"
#include "platform/win/Files.h"

int CalcFileReadAttempts = 10;
Cardinal CalcFileRetryDelay = 100;

namespace {

// Larger than any file the module writes (100 pages of 100 rows of full cells), small
// enough to be read whole.
constexpr LONGLONG kMaxCalcFileSize = 256LL * 1024 * 1024;

enum class ReadResult { Read, Held, Failed };

// The whole file, read while nobody may write it; a file that another workstation holds
// open for writing is tried again a few times.
ReadResult ReadWholeFile(const AnsiString& FileName, AnsiString& Bytes) {
  for (int attempt = 1;; ++attempt) {
    HANDLE h = CreateFileW(ToWidePath(FileName).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
      const DWORD error = GetLastError();
      if (error != ERROR_SHARING_VIOLATION && error != ERROR_LOCK_VIOLATION) return ReadResult::Failed;
      if (attempt >= CalcFileReadAttempts) return ReadResult::Held;
      Sleep(CalcFileRetryDelay);
      continue;
    }
    LARGE_INTEGER size{};
    bool ok = GetFileSizeEx(h, &size) && size.QuadPart <= kMaxCalcFileSize;
    if (ok) {
      Bytes.assign(static_cast<size_t>(size.QuadPart), '\0');
      size_t done = 0;
      while (ok && done < Bytes.size()) {
        DWORD n = 0;
        const DWORD want = static_cast<DWORD>(std::min<size_t>(Bytes.size() - done, 1 << 20));
        ok = ReadFile(h, Bytes.data() + done, want, &n, nullptr) && n > 0;
        done += n;
      }
    }
    CloseHandle(h);
    return ok ? ReadResult::Read : ReadResult::Failed;
  }
}

}  // namespace

AnsiString CalcFilesFolder(const AnsiString& ConnectPath) {
  const AnsiString folder = AddPathDelimiter(ConnectPath) + CalcFilesFolderName + "\\";
  // A folder that cannot be made shows when a file is written into it.
  ForceDirectoriesEx(folder);
  return folder;
}

AnsiString ClaimNewCalcFile(const AnsiString& Folder) {
  const AnsiString base = AddPathDelimiter(Folder);
  for (int32_t n = CalcFirstNewFileNumber; n > 0; --n) {
    const AnsiString name = base + IntToStr(n) + ".CALC";
    // CREATE_NEW: of two workstations asking at once, only one gets the name.
    HANDLE h = OpenFileHandle(name, GENERIC_WRITE, 0, CREATE_NEW, FILE_ATTRIBUTE_NORMAL);
    if (h != INVALID_HANDLE_VALUE) {
      CloseHandle(h);
      return name;
    }
    const DWORD error = GetLastError();
    const bool taken = error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS ||
                       (error == ERROR_ACCESS_DENIED && FileGetAttr(name) != -1);
    if (!taken)
      throw EFCreateError("Kalkulationsdatei " + name +
                          " kann nicht erstellt werden: " + SysErrorMessage(error));
  }
  throw EFCreateError("Im Ordner " + base + " ist kein Name für eine neue Kalkulationsdatei mehr frei");
}

AnsiString CalcFileHeldMessage(const AnsiString& FileName) {
  // Folder and name are text: a "<" or "&" in them must not be read as markup.
  const AnsiString name = EscapeHtmlText(FileName);
  return "<B>Die Kalkulation wird an einem anderen Arbeitsplatz bearbeitet.</B><BR>Die Datei " + name +
         " konnte nicht geladen werden; bei der Übernahme wird sie als " + name + ".bak aufbewahrt.";
}

TCalcFileState TCalcFileTable::FindAndLoadCalcFile(const AnsiString& Folder, const AnsiString& HostFileName,
                                                   Integer CPID, const std::vector<Integer>& InfoLineIds) {
  const AnsiString base = AddPathDelimiter(Folder);
  auto named = [&](const AnsiString& stem) { return base + stem + ".CALC"; };
  // Only a plain name of the host's is used, and only in this database's folder.
  const AnsiString plain = PlainCalcFileName(HostFileName);
  CalcFileName = plain.empty() ? AnsiString() : base + plain;
  if (!FileExists(CalcFileName) && CPID > 0) CalcFileName = named(IntToStr(CPID));
  if (!FileExists(CalcFileName)) {
    for (Integer id : InfoLineIds) {
      CalcFileName = named(IntToStr(id));
      if (FileExists(CalcFileName)) break;
    }
  }
  ResetCalcTable();
  CalcFileState = cfsNone;
  if (CalcFileName.empty() || !FileExists(CalcFileName)) return CalcFileState;
  AnsiString bytes;
  switch (ReadWholeFile(CalcFileName, bytes)) {
    case ReadResult::Read:
      CalcFileState = ReadCalcTable(bytes);
      break;
    case ReadResult::Held:
      CalcFileState = cfsHeld;
      break;
    case ReadResult::Failed:
      CalcFileState = cfsUnreadable;
      break;
  }
  return CalcFileState;
}

void TCalcFileTable::SaveCalcFile(const AnsiString& Folder, ICalcFilePages& Pages,
                                  const TCalcFileDocument& Document) {
  const bool claimed = CalcFileName.empty();
  if (claimed) CalcFileName = ClaimNewCalcFile(Folder);
  try {
    // What did not load, or loaded only in part, is not ours to overwrite unseen.
    if ((CalcFileState == cfsUnreadable || CalcFileState == cfsHeld || LoadedCuts.Any()) &&
        FileExists(CalcFileName) && !CopyFileRetry(CalcFileName, CalcFileName + ".bak"))
      throw EFCreateError("Die Kalkulationsdatei " + CalcFileName + " kann nicht als " + CalcFileName +
                          ".bak aufbewahrt werden");
    WritePages(Pages, Document);
    const AnsiString bytes = CalcTableBytes();
    SaveFileReplacing(CalcFileName, true, [&bytes](TStream& out) {
      if (!bytes.empty()) out.WriteBuffer(bytes.data(), static_cast<Integer>(bytes.size()));
    });
  } catch (...) {
    // A name claimed for a file that was never written is given back.
    if (claimed) {
      DeleteFile(CalcFileName);
      CalcFileName.clear();
    }
    throw;
  }
  CalcFileState = cfsLoaded;
}
