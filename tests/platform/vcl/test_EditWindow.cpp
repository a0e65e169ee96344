// What the edit controls rely on of the system's edit window and of the class library: a
// one-line multi-line edit with a formatting rectangle, its dialog code, a control whose
// window changes class when it is made anew, and a replaceable drag detection.
#include <gtest/gtest.h>

#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/VclTestSupport.h"

namespace {

using vcltest::Pump;

// An edit whose window can be a multi-line edit or a plain window of its own class.
class SwitchingEdit : public TCustomEdit {
 public:
  using TCustomEdit::TCustomEdit;
  AnsiString ClassName() const override { return "TSwitchingEdit"; }
  bool plain = false;

 protected:
  void CreateParams(TCreateParams& p) override {
    TCustomEdit::CreateParams(p);
    p.Style |= ES_MULTILINE;
    if (!plain) return;
    p.Style = WS_CHILD | WS_CLIPSIBLINGS | WS_TABSTOP;
    p.WindowClass = WNDCLASSW{};
    p.WindowClass.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
    p.WindowClass.lpfnWndProc = DefWindowProcW;
    p.WindowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    p.WindowClass.hInstance = GetModuleHandleW(nullptr);
  }
};

class EditWindowTest : public testing::Test {
 protected:
  void SetUp() override {
    form_ = NewForm<TForm>(nullptr);
    form_->SetBounds(40, 40, 300, 120);
    form_->Show();
    Pump();
  }
  void TearDown() override {
    delete form_;
    Pump();
  }
  SwitchingEdit* New(bool plain) {
    auto* e = new SwitchingEdit(form_);
    e->plain = plain;
    e->SetParent(form_);
    e->SetBounds(10, 10, 150, 21);
    e->SetText("Text");
    return e;
  }
  TForm* form_;
};

TEST_F(EditWindowTest, MultiLineEditTakesAFormattingRectangleAndWantsEveryKeyButTab) {
  SwitchingEdit* e = New(false);
  RECT r{5, 0, 100, 22};
  SendMessageW(e->Handle(), EM_SETRECTNP, 0, reinterpret_cast<LPARAM>(&r));
  RECT got{};
  SendMessageW(e->Handle(), EM_GETRECT, 0, reinterpret_cast<LPARAM>(&got));
  // The client edge keeps one pixel inside the rectangle given, and the margins their own.
  const LRESULT margins = SendMessageW(e->Handle(), EM_GETMARGINS, 0, 0);
  EXPECT_EQ(got.left, 5 + 1 + LOWORD(margins));
  EXPECT_EQ(got.right, 100 - 1 - HIWORD(margins));
  const LRESULT code = SendMessageW(e->Handle(), WM_GETDLGCODE, 0, 0);
  EXPECT_NE(code & DLGC_WANTALLKEYS, 0);
  EXPECT_NE(code & DLGC_WANTCHARS, 0);
  EXPECT_EQ(code & DLGC_WANTTAB, 0);
}

TEST_F(EditWindowTest, WindowChangesClassAndKeepsItsTextWhenMadeAnew) {
  SwitchingEdit* a = New(true);
  SwitchingEdit* b = New(false);
  auto className = [](TWinControl* c) {
    wchar_t name[80];
    GetClassNameW(c->Handle(), name, 80);
    return std::wstring(name);
  };
  // Either order: each window gets the class it asked for (an edit needs the edit's bytes).
  EXPECT_NE(className(a), className(b));
  EXPECT_EQ(SendMessageW(b->Handle(), EM_GETLIMITTEXT, 0, 0) > 0, true);
  a->plain = false;
  a->RecreateWnd();
  b->plain = true;
  b->RecreateWnd();
  EXPECT_EQ(a->GetText(), "Text");
  EXPECT_EQ(b->GetText(), "Text");
  EXPECT_GT(SendMessageW(a->Handle(), EM_GETLIMITTEXT, 0, 0), 0);
  // A plain window leaves an edit message's answers alone.
  DWORD start = 7, end = 7;
  SendMessageW(b->Handle(), EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  EXPECT_EQ(start, 7u);
  EXPECT_EQ(end, 7u);
}

TEST(DragDetection, ReplacedDetectionDecides) {
  std::vector<TPoint> asked;
  controls::SetDragDetect([&](HWND, TPoint p) {
    asked.push_back(p);
    return p.x > 10;
  });
  EXPECT_TRUE(DetectDrag(nullptr, Point(20, 5)));
  EXPECT_FALSE(DetectDrag(nullptr, Point(5, 5)));
  EXPECT_EQ(asked.size(), 2u);
  controls::SetDragDetect(nullptr);
}

}  // namespace
