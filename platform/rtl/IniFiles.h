// The platform's abstract INI file: typed reads and writes on top of the text ones that a
// concrete engine provides.
#pragma once

#include "platform/rtl/Classes.h"

// An engine saves pending changes when it is destroyed; a destructor cannot raise, so a
// caller that must know whether the save succeeded calls UpdateFile first, which raises.
class TCustomIniFile {
 public:
  explicit TCustomIniFile(const AnsiString& FileName) : fileName_(FileName) {}
  TCustomIniFile(const TCustomIniFile&) = delete;
  TCustomIniFile& operator=(const TCustomIniFile&) = delete;
  virtual ~TCustomIniFile() = default;
  virtual AnsiString ClassName() const;

  const AnsiString& FileName() const { return fileName_; }

  // The section has at least one key.
  bool SectionExists(const AnsiString& Section);
  // The section has a key named Ident (compared as ReadSection lists it, case-insensitive).
  virtual bool ValueExists(const AnsiString& Section, const AnsiString& Ident);

  virtual AnsiString ReadString(const AnsiString& Section, const AnsiString& Ident,
                                const AnsiString& Default) = 0;
  virtual void WriteString(const AnsiString& Section, const AnsiString& Ident,
                           const AnsiString& Value) = 0;
  // A value starting with 0x or 0X is hexadecimal; an unreadable one gives Default.
  virtual Integer ReadInteger(const AnsiString& Section, const AnsiString& Ident, Integer Default);
  virtual void WriteInteger(const AnsiString& Section, const AnsiString& Ident, Integer Value);
  // The integer value is not 0.
  virtual bool ReadBool(const AnsiString& Section, const AnsiString& Ident, bool Default);
  // "1" or "0".
  virtual void WriteBool(const AnsiString& Section, const AnsiString& Ident, bool Value);
  // The texts are read with the process's current formats; an empty or unreadable text gives
  // Default.
  virtual TDateTime ReadDate(const AnsiString& Section, const AnsiString& Ident, TDateTime Default);
  virtual TDateTime ReadDateTime(const AnsiString& Section, const AnsiString& Ident, TDateTime Default);
  virtual Double ReadFloat(const AnsiString& Section, const AnsiString& Ident, Double Default);
  virtual TDateTime ReadTime(const AnsiString& Section, const AnsiString& Ident, TDateTime Default);
  virtual void WriteDate(const AnsiString& Section, const AnsiString& Ident, TDateTime Value);
  virtual void WriteDateTime(const AnsiString& Section, const AnsiString& Ident, TDateTime Value);
  virtual void WriteFloat(const AnsiString& Section, const AnsiString& Ident, Double Value);
  virtual void WriteTime(const AnsiString& Section, const AnsiString& Ident, TDateTime Value);

  virtual void ReadSection(const AnsiString& Section, TStrings* Strings) = 0;
  virtual void ReadSections(TStrings* Strings) = 0;
  virtual void ReadSectionValues(const AnsiString& Section, TStrings* Strings) = 0;
  virtual void EraseSection(const AnsiString& Section) = 0;
  virtual void DeleteKey(const AnsiString& Section, const AnsiString& Ident) = 0;
  virtual void UpdateFile() = 0;

 private:
  AnsiString fileName_;
};
