// The visual-styles face: whether the application is themed, and the theme parts the class
// library draws itself (the edit border of rich edits and scroll boxes). The system's face
// loads the theme library on first use; tests put a face of their own in its place.
#pragma once

#include <windows.h>

class TThemeFace {
 public:
  using HTHEME = HANDLE;
  virtual ~TThemeFace() = default;
  // True while visual styles are active for this program.
  virtual bool IsAppThemed();
  // The theme data of a window class list ("EDIT"); nullptr when there is none.
  virtual HTHEME OpenThemeData(HWND Wnd, const wchar_t* ClassList);
  virtual HRESULT DrawThemeBackground(HTHEME Theme, HDC DC, int PartId, int StateId, const RECT* Rect,
                                      const RECT* Clip);
  virtual HRESULT CloseThemeData(HTHEME Theme);
};

// The face in use: the system's, unless a test set another.
TThemeFace& ThemeFace();
// Puts Face in place of the system's (not owned); nullptr gives the system's back.
void SetThemeFace(TThemeFace* Face);

// The edit part and its normal state as the theme library numbers them.
constexpr int kThemeEditPartText = 1;     // EP_EDITTEXT
constexpr int kThemeEditStateNormal = 1;  // ETS_NORMAL
