/*
 * Runs the life of a pop-up finder form and closes it when the user presses on the frame of
 * another window. The constructor ties the form events to virtual handlers: creation records the
 * finder as the open one and installs the thread's mouse hook, showing places the form, and
 * closing settles the result key. The hook procedure knows the finder only through the shared
 * pointer g_openFinder, so pointer and hook are set up and taken down together.
 */
#include "grids/UCustomGridFinderClass.h"

#include "core/UMonitors.h"
#include "look/zq.h"
#include "platform/vcl/TypInfo.h"

namespace {

TFCustomGridFinder* g_openFinder = nullptr;

// The window is the finder itself, one of its children, or a window it owns (a drop-down).
bool BelongsToFinder(HWND wnd, HWND finder) {
  // The walk starts at the top-level window and climbs the owner chain, so a press in a drop-down
  // list owned by the finder counts as its own.
  for (HWND w = GetAncestor(wnd, GA_ROOT); w; w = GetWindow(w, GW_OWNER))
    if (w == finder) return true;
  return false;
}

}  // namespace

TFCustomGridFinder::TFCustomGridFinder(TComponent* AOwner) : TForm(AOwner) {
  // The handler sees the keys of the controls descendants put on the form.
  SetKeyPreview(true);
  OnCreate = [this](TObject* s) { FormCreate(s); };
  OnDestroy = [this](TObject* s) { FormDestroy(s); };
  OnShow = [this](TObject* s) { FormShow(s); };
  OnKeyDown = [this](TObject* s, Word& k, TShiftState sh) { FormKeyDown(s, k, sh); };
  OnCloseQuery = [this](TObject* s, bool& c) { FormCloseQuery(s, c); };
}

TFCustomGridFinder::~TFCustomGridFinder() {
  BeforeDestruction();
  // Also when OnCreate never ran or a descendant's FormDestroy did not come here.
  RemoveMouseHook();
  // FormDestroy sets KeyLines to null after freeing it, so this second delete does nothing when
  // that handler has already run.
  delete KeyLines;
  KeyLines = nullptr;
}

void TFCustomGridFinder::RemoveMouseHook() {
  mouseHook_.reset();
  // The pointer is cleared only when it still names this form; a finder created later keeps its
  // registration.
  if (g_openFinder == this) g_openFinder = nullptr;
}

void TFCustomGridFinder::FormCreate(TObject*) {
  GetWorkArea(WorkArea);
  if (!KeyLines) KeyLines = new TStringList();
  ResultKey = 0;
  SetCaption("Suchen, Selektieren:");
  g_openFinder = this;
  mouseHook_ = std::make_unique<TThreadMouseHook>(FinderMouseHookProc);
}

void TFCustomGridFinder::FormDestroy(TObject*) {
  delete KeyLines;
  KeyLines = nullptr;
  RemoveMouseHook();
}

void TFCustomGridFinder::FormShow(TObject*) {
  SetLeft(Position.x);
  SetTop(Position.y);
  PlaceFormOnMonitor(this, false);
  // The lines are filled here and not in FormCreate because the opener sets KeyText after the form
  // has been created.
  if (KeyLines) KeyLines->SetText(KeyText);
  BringFinderToFront(Handle());
}

void TFCustomGridFinder::FormKeyDown(TObject*, Word&, TShiftState) {}

void TFCustomGridFinder::FormCloseQuery(TObject*, bool&) {
  if (ModalResult() != mrOk) ResultKey = static_cast<char>(VK_ESCAPE);
}

char TFCustomGridFinder::TakeResultKey() {
  const char key = ResultKey;
  ResultKey = 0;
  return key;
}

TFCustomGridFinder* OpenGridFinder() { return g_openFinder; }

bool FinderMouseHookProc(const TMouseHookMessage& Message) {
  if (Message.Msg != WM_NCLBUTTONDOWN && Message.Msg != WM_NCRBUTTONDOWN) return false;
  if (Message.HitTest == HTGROWBOX || Message.HitTest == HTVSCROLL || Message.HitTest == HTHSCROLL)
    return false;
  TFCustomGridFinder* finder = g_openFinder;
  if (!finder || !finder->HandleAllocated()) return false;
  if (BelongsToFinder(Message.Wnd, finder->Handle())) return false;
  // Posted, not sent, so the finder closes from its message loop after the hook has returned.
  // Forgetting it next lets a second press pass without posting another close.
  PostMessageW(finder->Handle(), WM_CLOSE, 0, 0);
  g_openFinder = nullptr;
  return true;
}

bool BringFinderToFront(HWND Wnd) { return ForceForegroundWindow(Wnd); }

TFCustomGridFinder* CreateGridFinder(const AnsiString& ClassName) {
  return CreateComponentAs<TFCustomGridFinder>(ClassName, nullptr);
}

namespace UCustomGridFinderClass {

void Initialize() {
  // Not made by name: without a layout of its own there is nothing to show.
  TClassBuilder<TFCustomGridFinder>("TFCustomGridFinder", "TForm")
      .Method("FormCreate", [](TFCustomGridFinder* f, TObject* s) { f->FormCreate(s); })
      .Method("FormDestroy", [](TFCustomGridFinder* f, TObject* s) { f->FormDestroy(s); })
      .Method("FormShow", [](TFCustomGridFinder* f, TObject* s) { f->FormShow(s); });
}

void Finalize() { UnRegisterClass("TFCustomGridFinder"); }

}  // namespace UCustomGridFinderClass
