// The shell's face: opening documents and links, the program associated with a file,
// a folder opened with an item selected, and the system image list of file icons. Tests
// replace it with a recorder.
#pragma once

#include <windows.h>
// after windows.h, which it needs
#include <commctrl.h>

#include <cstdint>

#include "platform/rtl/SysUtils.h"

class TShellFace {
 public:
  virtual ~TShellFace() = default;
  // ShellExecuteW; the system's answer (greater than 32 on success).
  virtual intptr_t Execute(HWND parent, const AnsiString& operation, const AnsiString& file,
                           const AnsiString& parameters, const AnsiString& directory, int show);
  // FindExecutableW into a buffer of MAX_PATH; the system's answer (greater than 32 on success).
  virtual intptr_t AssociatedProgram(const AnsiString& file, AnsiString& program);
  // Opens the folder of path with its item selected (COM initialised on the calling thread).
  virtual bool OpenFolderAndSelect(const AnsiString& path);
  // The index of the file's icon in the system image list; an existing file or folder gets
  // its own, any other name the icon of its kind. -1 when the shell has none.
  virtual int FileIconIndex(const AnsiString& path, bool large);
  // The system image list of small or large icons (owned by the system).
  virtual HIMAGELIST SystemImageList(bool large);
};

// The face in use; SetShellFace(nullptr) restores the system's.
TShellFace& ShellFace();
void SetShellFace(TShellFace* face);

// Draws icon index of list at (x, y) in width x height (DrawIconEx); false when it has none.
bool DrawImageListIcon(HDC dc, HIMAGELIST list, int index, int x, int y, int width, int height);
