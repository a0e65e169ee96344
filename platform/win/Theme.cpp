/*
 * Forwards theme calls to uxtheme.dll, loaded when first needed, through a face that can be
 * replaced. The system's face checks that the library is complete before it calls into it;
 * otherwise it reports no theming, no theme data or E_FAIL.
 */
#include "platform/win/Theme.h"

namespace {

using THTheme = TThemeFace::HTHEME;

// The theme library's functions, looked up once; a system without it is never themed.
struct ThemeLibrary {
  BOOL(WINAPI* IsAppThemed)() = nullptr;
  THTheme(WINAPI* OpenThemeData)(HWND, LPCWSTR) = nullptr;
  HRESULT(WINAPI* DrawThemeBackground)(THTheme, HDC, int, int, const RECT*, const RECT*) = nullptr;
  HRESULT(WINAPI* CloseThemeData)(THTheme) = nullptr;

  ThemeLibrary() {
    HMODULE lib = LoadLibraryW(L"uxtheme.dll");
    if (!lib) return;
    Bind(IsAppThemed, lib, "IsAppThemed");
    Bind(OpenThemeData, lib, "OpenThemeData");
    Bind(DrawThemeBackground, lib, "DrawThemeBackground");
    Bind(CloseThemeData, lib, "CloseThemeData");
  }
  // One missing function counts as no library at all, so theme data is never opened without a way
  // to close it.
  bool Complete() const { return IsAppThemed && OpenThemeData && DrawThemeBackground && CloseThemeData; }

 private:
  template <typename F>
  static void Bind(F& f, HMODULE lib, const char* name) {
    f = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(lib, name)));
  }
};

const ThemeLibrary& Library() {
  // Built on the first call, and only once even when several threads ask; the library stays loaded
  // because the table keeps addresses inside it.
  static const ThemeLibrary lib;
  return lib;
}

TThemeFace g_systemFace;
TThemeFace* g_face = nullptr;

}  // namespace

bool TThemeFace::IsAppThemed() { return Library().Complete() && Library().IsAppThemed(); }

THTheme TThemeFace::OpenThemeData(HWND wnd, const wchar_t* classList) {
  return Library().Complete() ? Library().OpenThemeData(wnd, classList) : nullptr;
}

HRESULT TThemeFace::DrawThemeBackground(THTheme theme, HDC dc, int part, int state, const RECT* rect,
                                        const RECT* clip) {
  return Library().Complete() ? Library().DrawThemeBackground(theme, dc, part, state, rect, clip) : E_FAIL;
}

HRESULT TThemeFace::CloseThemeData(THTheme theme) {
  return Library().Complete() ? Library().CloseThemeData(theme) : E_FAIL;
}

TThemeFace& ThemeFace() { return g_face ? *g_face : g_systemFace; }

void SetThemeFace(TThemeFace* face) { g_face = face; }
