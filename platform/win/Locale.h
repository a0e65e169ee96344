// The system locale as the program asks for it. Tests put another answer in place of the
// system's to see the behaviour of other locales.
#pragma once

#include <windows.h>

#include <functional>

// The language of the system locale (GetSystemDefaultLangID, or the answer put in place).
LANGID SystemDefaultLangID();
// The primary language of it (LANG_KOREAN, LANG_GERMAN ...).
inline WORD SystemPrimaryLanguage() { return PRIMARYLANGID(SystemDefaultLangID()); }
// Puts Source in place of the system's answer; an empty one restores the system's.
void SetSystemDefaultLangIDSource(std::function<LANGID()> Source);
