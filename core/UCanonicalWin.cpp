// The canonical setup file below the client root and its take-over from "Okavi.INI".
#include "core/FastIniFile.h"
#include "core/UCanonical.h"
#include "core/UFileTools.h"

TCanonical* Canonical = nullptr;

namespace {
AnsiString SectionName(int Section) { return "Canonical." + IntToStr(Section); }
AnsiString KeyName(int Key) { return IntToStr(Key); }
}  // namespace

AnsiString ClientRootIniPath() { return ClientRootFolder() + "canonical\\canonicalsetup.ini"; }

AnsiString LegacyCanonicalIniPath() { return ExeFolder() + "Okavi.INI"; }

void TCanonical::LoadOrSave(bool Save) {
  const AnsiString path = ClientRootIniPath();
  TFastIniFile client(path);
  // The file is the program's own: a semicolon in a text is part of it, not a comment.
  client.SetStripInlineComments(false);
  if (!Save && !FileExistsEx(path)) {
    // The engine only marks the file changed for a value that is not empty, so a legacy
    // file without values (or none at all) makes no client file.
    TFastIniFile legacy(LegacyCanonicalIniPath());
    for (int key = 0; key < KeyCount; ++key)
      for (int section = 0; section < SectionCount; ++section) {
        const AnsiString held = legacy.ReadString(SectionName(section), KeyName(key), AnsiString());
        client.WriteString(SectionName(section), KeyName(key), held);
      }
  }
  for (int key = 0; key < KeyCount; ++key)
    for (int section = 0; section < SectionCount; ++section) {
      if (Save)
        client.WriteString(SectionName(section), KeyName(key), values_[section][key]);
      else
        values_[section][key] = client.ReadString(SectionName(section), KeyName(key), AnsiString());
    }
  // Saved here so that a failure reaches the caller; the engine's destructor then neither
  // tries again nor reports it a second time. The folder "canonical" is made by the save.
  client.UpdateFile();
}

void TCanonical::Load() {
  try {
    LoadOrSave(false);
  } catch (...) {
    // No client root, a file held or unreadable, a save that failed: the texts stay as far
    // as they were read and the program starts without them.
  }
}

namespace UCanonical {

void Initialize() {
  Canonical = new TCanonical();
  Canonical->Load();
}

void Finalize() {
  delete Canonical;
  Canonical = nullptr;
}

}  // namespace UCanonical
