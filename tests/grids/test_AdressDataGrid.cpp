// The address grid on real windows: its columns from the address setup, width files, address
// texts in rows; the salutation lines as menu items of an edit's pop-up menu, opened and
// chosen with the real mouse and keys; the dialog "Auswahl" and its choice in the edit.
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <memory>
#include <vector>

#include "core/UAdressExtraSetup.h"
#include "core/UFormHooks.h"
#include "core/UMonitors.h"
#include "core/USalutationHooks.h"
#include "grids/UAdressDataGrid.h"
#include "grids/UmanySalutations.h"
#include "look/TFlatButtonUnit.h"
#include "platform/rtl/FileNames.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/MenuTestSupport.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/VclTestSupport.h"
#include "platform/win/ClipboardFormats.h"
#include "platform/win/FileStream.h"
#include "platform/win/TestFolder.h"

namespace {

using DataGrid::TDataGrid;
using menutest::OpenMenu;
using vcltest::Pump;

// The unit started and the address setup at its defaults for every test.
class AddressFixture : public TempFolderTest {
 protected:
  // The setup is shared by the process and is cleared before the unit starts, so no test sees
  // values of another. The mouse is parked outside the form, which ends at x = 580 and y = 380, so
  // that it hovers over nothing.
  void SetUp() override {
    TempFolderTest::SetUp();
    AdressExtraSetup()->Clear();
    UAdressDataGrid::Initialize();
    vcltest::MouseMoveTo(Point(1500, 950));
  }
  // The form goes first, with its grids and menus, so that none of them outlives the unit's
  // Finalize.
  void TearDown() override {
    form_.reset();
    Pump();
    UAdressDataGrid::Finalize();
    AdressExtraSetup()->Clear();
    TempFolderTest::TearDown();
  }
  // Made on first use, so a test without a window creates none; later calls return the same form
  // until TearDown.
  TForm* Form() {
    if (!form_) {
      form_.reset(NewForm<TForm>(nullptr));
      form_->SetBounds(60, 60, 520, 320);
    }
    return form_.get();
  }
  // Each call puts another grid at the same place, so two grids of one test lie on top of each
  // other. The form owns them all.
  TDataGrid* ShownGrid() {
    auto* grid = new TDataGrid(Form());
    grid->SetParent(Form());
    grid->SetBounds(8, 8, 480, 200);
    Form()->Show();
    Pump();
    return grid;
  }
  std::unique_ptr<TForm> form_;
};

// ---- Columns, widths, rows ------------------------------------------------------------------------

TEST_F(AddressFixture, ColumnsOfTheSetupOnAShownGrid) {
  const AnsiString widthFile = Path("Breiten\\adressen.txt");
  TDataGrid* grid = ShownGrid();
  // goRowMoving is switched on beforehand, so that finding it off later proves that
  // SetupAddressColumns removed it.
  _sgrids::TGridOptions before = grid->Options();
  before.Include(_sgrids::goRowMoving);
  grid->SetOptions(before);
  // A width file that hides "Fax" and widens "Telefon".
  CreateDirectoryW(reinterpret_cast<LPCWSTR>(AnsiToWide(Path("Breiten")).c_str()), nullptr);
  // Each line reads column=width, and -1 hides the column. Columns 0, 1 and 4 are not named.
  WriteFile("Breiten\\adressen.txt", "2=90\r\n3=-1\r\n");

  TAdressDataGrid address(grid);
  address.SetupAddressColumns(widthFile);
  EXPECT_FALSE(grid->Updating());
  ASSERT_EQ(address.ColumnCount(), 5);
  ASSERT_EQ(grid->ColCount(), 5);
  struct Expect {
    const char* field;
    const char* caption;
    bool bold;
  } expect[] = {{"0", "", false},
                {"1", "Name", true},
                {"2", "Telefon", false},
                {"3", "Fax", false},
                {"4", "Email", false}};
  for (int i = 0; i < 5; ++i) {
    DataGrid::TColumn* c = grid->Columns()->Items(i);
    SCOPED_TRACE(expect[i].field);
    EXPECT_EQ(c->FieldName(), expect[i].field);
    EXPECT_EQ(c->Title()->Caption(), expect[i].caption);
    EXPECT_EQ(c->Font()->Name(), "Tahoma");
    EXPECT_EQ(c->Title()->Font()->Name(), "Tahoma");
    EXPECT_EQ(c->Font()->Size(), ScaleTo96Dpi(8));
    EXPECT_EQ(c->Font()->Charset(), ANSI_CHARSET);
    EXPECT_EQ(ColorToRGB(c->Font()->Color()), ColorToRGB(clBlack));
    EXPECT_EQ(c->Font()->Style().Contains(fsBold), expect[i].bold);
    EXPECT_EQ(c->Title()->Font()->Style().Contains(fsBold), expect[i].bold);
    EXPECT_EQ(c->NumericKind(), DataGrid::deInteger);
    EXPECT_FALSE(c->ButtonExists());
    EXPECT_FALSE(c->CheckField());
    EXPECT_TRUE(c->LimitToList());
  }
  // Fitting the columns to the client width must leave the leading column at 15 and the hidden one
  // at -1.
  EXPECT_EQ(grid->Columns()->Items(0)->Width(), 15);
  EXPECT_EQ(grid->Columns()->Items(3)->Width(), -1);
  // The visible columns fill the client width.
  int total = 0;
  // A hidden column has the width -1 and would falsify the sum, so it is skipped; a visible one
  // takes its width plus a grid line.
  for (int i = 0; i < grid->ColCount(); ++i)
    if (grid->ColWidths(i) >= 0) total += grid->ColWidths(i) + grid->GridLineWidth();
  EXPECT_LE(total, grid->ClientWidth());
  // Rounding may leave a few pixels over: with 5 columns the sum must exceed the client width
  // minus 6, so at most 5 pixels stay unused.
  EXPECT_GT(total, grid->ClientWidth() - grid->ColCount() - 1);
  EXPECT_GT(grid->Columns()->Items(2)->Width(), grid->Columns()->Items(4)->Width());
  EXPECT_TRUE(grid->LayoutLocked());
  // Fields are parted by @|@, so @|@@|@ is two separators around an empty field, and the mail
  // address lands in column 4. Rows count from 1, below the titles.
  address.LoadAddressText("M\xFCller@|@0421 12345@|@@|@mueller@example.de\r\nSchmidt@|@040 987@|@@|@");
  EXPECT_EQ(grid->Cells(4, 1), "mueller@example.de");
  grid->Invalidate();
  Pump();
  if (const char* dir = std::getenv("GLAS_SHOT_DIR"))
    vcltest::PaintToBitmap(grid)->SaveToFile(AnsiString(dir) + "\\address_grid.bmp");
  EXPECT_FALSE(grid->Options().Contains(_sgrids::goRowMoving));
  EXPECT_TRUE(grid->Options().Contains(_sgrids::goColSizing));

  // The widths round trip through the file, and a file held open for writing elsewhere
  // (sharing read and write) is read.
  grid->Columns()->Items(4)->SetWidth(123);
  // The last argument gives the direction: true writes the grid's widths to the file, false reads
  // them into the grid.
  SaveOrLoadAddressWidths(grid, widthFile, true);
  const AnsiString saved = ReadFile("Breiten\\adressen.txt");
  EXPECT_NE(saved.find("4=123\r\n"), AnsiString::npos);
  EXPECT_NE(saved.find("3=-1\r\n"), AnsiString::npos);
  HANDLE held =
      CreateFileW(reinterpret_cast<LPCWSTR>(AnsiToWide(widthFile).c_str()), GENERIC_READ | GENERIC_WRITE,
                  FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  TDataGrid* second = ShownGrid();
  TAdressDataGrid other(second);
  // Set up without a width file, so this grid cannot have 123 yet and only the explicit load below
  // can bring it.
  other.SetupAddressColumns(AnsiString());
  EXPECT_NE(second->Columns()->Items(4)->Width(), 123);
  SaveOrLoadAddressWidths(second, widthFile, false);
  EXPECT_EQ(second->Columns()->Items(4)->Width(), 123);
  EXPECT_EQ(second->Columns()->Items(3)->Width(), -1);
  CloseHandle(held);

  // A save that cannot replace the file (held without sharing) keeps the old one whole.
  held = CreateFileW(reinterpret_cast<LPCWSTR>(AnsiToWide(widthFile).c_str()), GENERIC_READ, 0, nullptr,
                     OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  // A save that went through would write 4=77. The failing one does not throw, so the unchanged
  // file is the only sign of it.
  grid->Columns()->Items(4)->SetWidth(77);
  SaveOrLoadAddressWidths(grid, widthFile, true);
  CloseHandle(held);
  EXPECT_EQ(ReadFile("Breiten\\adressen.txt"), saved);
  // A save into a folder not there yet makes it.
  SaveOrLoadAddressWidths(grid, Path("Neu\\Tiefer\\adressen.txt"), true);
  // Column 0 is written first; "0=15" and its line break are 6 characters.
  EXPECT_EQ(ReadFile("Neu\\Tiefer\\adressen.txt").substr(0, 6), "0=15\r\n");
}

TEST_F(AddressFixture, AddressTextsFillTheRowsAndTheOwnGridMakesNoWindow) {
  // In the quoted form commas part the fields, %c%n stands for a line break and %% for a percent
  // sign. A record of six fields fills columns 1 to 4 and its last two are dropped; fields that
  // are missing, as for Lehmann, read as empty.
  struct Case {
    const char* name;
    const char* text;
    std::vector<std::vector<const char*>> rows;  // fields 1..4 of each row
  } cases[] = {
      {"at-bar form, last field kept",
       "M\xFCller@|@0421 1@|@@|@m@x.de\r\nSchmidt@|@040",
       {{"M\xFCller", "0421 1", "", "m@x.de"}, {"Schmidt", "040", "", ""}}},
      {"at-bar form with final line end and quotes",
       "Hans \"Hansi\" Berg@|@1\r\n",
       {{"Hans \"Hansi\" Berg", "1", "", ""}}},
      {"quoted, escaped, surplus fields",
       "\"Meier, Karl\",\"5%c%n6 %%\",7,8,9,10\r\nLehmann",
       {{"Meier, Karl", "5\r\n6 %", "7", "8"}, {"Lehmann", "", "", ""}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // With no grid handed in, the object makes its own, which takes columns and rows without ever
    // getting a window handle.
    TAdressDataGrid address(nullptr);
    address.SetupAddressColumns(AnsiString());
    address.LoadAddressText(c.text);
    EXPECT_FALSE(address.GridHandedIn());
    EXPECT_FALSE(address.Grid()->HandleAllocated());
    // An own grid only takes the columns: no fitting, no lock, no width file.
    EXPECT_FALSE(address.Grid()->LayoutLocked());
    EXPECT_EQ(address.ColumnCount(), 5);
    // The title row comes on top of the records, so two records need at least 3 rows. It is an
    // ASSERT because the cell reads below rely on those rows.
    ASSERT_GE(address.RowCount(), static_cast<int>(c.rows.size()) + 1);
    for (size_t r = 0; r < c.rows.size(); ++r)
      for (size_t f = 0; f < 4; ++f)
        EXPECT_EQ(address.Cells(static_cast<int>(f) + 1, static_cast<int>(r) + 1), c.rows[r][f])
            << r << "/" << f;
  }
  // A shown grid takes the rows the same way, and a second text replaces the first.
  TDataGrid* grid = ShownGrid();
  TAdressDataGrid shown(grid);
  shown.SetupAddressColumns(AnsiString());
  shown.LoadAddressText("A,1\r\nB,2\r\nC,3\r\n");
  // Row 2 held B after the first text, so an empty cell there shows that the old rows are gone and
  // not merely overwritten from the top.
  shown.LoadAddressText("Z,9");
  EXPECT_FALSE(grid->Updating());
  EXPECT_EQ(grid->Cells(1, 1), "Z");
  EXPECT_EQ(grid->Cells(2, 1), "9");
  EXPECT_EQ(grid->Cells(1, 2), "");
}

// ---- Lines, hooks, clipboard ------------------------------------------------------------------------

TEST_F(AddressFixture, LinesOnTheProcessSetupThroughTheUnitAndItsHook) {
  // Mode 0 puts the whole name behind the template, while mode 2 keeps only "von Berg" of "Hans
  // von Berg". The text "hr." alone gives no line.
  struct Case {
    const char* text;
    const char* templ;
    int mode;
    const char* line;  // nullptr: none
  } cases[] = {
      {"M\xFCller", "Sehr geehrter Herr", 0, "Sehr geehrter Herr M\xFCller,"},
      {"Hans von Berg", "Sehr geehrter Herr", 2, "Sehr geehrter Herr von Berg,"},
      {"hr.", "Sehr geehrter Herr", 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    AdressExtraSetup()->SalutationMode = c.mode;
    TStringList templates, lines, viaHook;
    templates.Add(c.templ);
    // The return value means something only without a list: then it tells whether there would be a
    // line. With a list the call fills it and returns false.
    EXPECT_FALSE(BuildSalutationLines(c.text, &lines, &templates));
    EXPECT_EQ(BuildSalutationLines(c.text, nullptr, &templates), c.line != nullptr);
    ASSERT_TRUE(SalutationLinesHook);
    SalutationLinesHook(c.text, &viaHook, &templates);
    EXPECT_EQ(viaHook.Text(), lines.Text());
    if (c.line) {
      ASSERT_EQ(lines.Count(), 1);
      EXPECT_EQ(lines.Strings(0), c.line);
    } else {
      EXPECT_EQ(lines.Count(), 0);
    }
  }
  TStringList lines;
  // The old entry must disappear although no templates are given: the list is emptied, not left as
  // it was.
  lines.Add("alt");
  EXPECT_FALSE(BuildSalutationLines("M\xFCller", &lines, nullptr));
  EXPECT_EQ(lines.Count(), 0);
  EXPECT_TRUE(SalutationMenuHook);
  // Finalize must take both hooks and the waiting lines with it. Initialize follows so that
  // TearDown finds the unit started.
  UAdressDataGrid::Finalize();
  EXPECT_FALSE(SalutationMenuHook);
  EXPECT_FALSE(SalutationLinesHook);
  EXPECT_EQ(ManySalutations(), nullptr);
  UAdressDataGrid::Initialize();
}

TEST_F(AddressFixture, TheClipboardFormatCarriesDataThroughTheClipboard) {
  // Windows returns 0 when a registration fails and the same number whenever the same name is
  // registered again, so registering twice must agree.
  ASSERT_NE(CF_ADRESSDATAGRIDDATA, 0u);
  EXPECT_EQ(ClipboardFormatName(CF_ADRESSDATAGRIDDATA), "CF_ADRESSDATAGRIDDATA");
  EXPECT_EQ(RegisterClipboardFormatName("CF_ADRESSDATAGRIDDATA"), CF_ADRESSDATAGRIDDATA);
  const char data[] = "M\xFCller,0421";
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  // The clipboard needs movable memory and owns the block once SetClipboardData succeeds, so it is
  // not freed here. sizeof counts the closing zero, which the string comparison needs.
  HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, sizeof(data));
  memcpy(GlobalLock(mem), data, sizeof(data));
  GlobalUnlock(mem);
  EXPECT_NE(SetClipboardData(CF_ADRESSDATAGRIDDATA, mem), nullptr);
  CloseClipboard();
  ASSERT_TRUE(OpenClipboard(nullptr));
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_ADRESSDATAGRIDDATA));
  // This handle still belongs to the clipboard: it is locked only for reading, and must be read
  // before EmptyClipboard frees it.
  HANDLE back = GetClipboardData(CF_ADRESSDATAGRIDDATA);
  ASSERT_NE(back, nullptr);
  EXPECT_STREQ(static_cast<const char*>(GlobalLock(back)), data);
  GlobalUnlock(back);
  EmptyClipboard();
  CloseClipboard();
}

// ---- Menus ----------------------------------------------------------------------------------------

// N address records "Name1".."NameN": one line each for the template "Sehr geehrter Herr".
AnsiString Addresses(int n) {
  AnsiString text;
  for (int i = 1; i <= n; ++i) text += "Name" + IntToStr(i) + ",0421\r\n";
  return text;
}
// The comma at the end is part of the line, as in "Sehr geehrter Herr Name11,".
AnsiString LineOf(int i) { return "Sehr geehrter Herr Name" + IntToStr(i) + ","; }

// Adds a control with a pop-up menu to the fixture. The menu stays empty until the handler set by
// BuildOnPopup runs, RightClick opens it, and the caption of the chosen item ends up in chosen_.
class SalutationMenu : public AddressFixture {
 protected:
  // Also sets menu_ and the template, so it must run before BuildOnPopup uses the menu.
  TEdit* NewEdit(bool readOnly) {
    auto* edit = new TEdit(Form());
    edit->SetParent(Form());
    edit->SetBounds(20, 230, 300, 22);
    edit->SetReadOnly(readOnly);
    menu_ = new TPopupMenu(Form());
    edit->SetPopupMenu(menu_);
    templates_.Add("Sehr geehrter Herr");
    Form()->Show();
    Pump();
    return edit;
  }
  // The menu is built when it pops up, as an editor does.
  void BuildOnPopup(const AnsiString& text, const AnsiString& defaultText) {
    // Both texts are captured by value, because the handler runs when the menu opens, long after
    // the caller's temporaries are gone.
    menu_->OnPopup = [this, text, defaultText](TObject*) {
      AddSalutationMenuItems(menu_, text, &templates_, defaultText, [this](TObject* Sender) {
        chosen_ = static_cast<TMenuItem*>(Sender)->Caption();
      });
    };
  }
  // The point (30, 8) lies inside both the edit and the label used by these tests. The rounds of
  // Sleep and Pump give the injected input time to be handled, so callers can check the outcome
  // right away.
  void RightClick(TControl* control) {
    vcltest::MouseMoveTo(control->ClientToScreen(Point(30, 8)));
    vcltest::MouseButton(true, true);
    vcltest::MouseButton(false, true);
    for (int i = 0; i < 3; ++i) {
      Sleep(20);
      Pump();
    }
  }
  TPopupMenu* menu_ = nullptr;
  TStringList templates_;
  AnsiString chosen_;
};

TEST_F(SalutationMenu, TenLinesTheDefaultFirstAndMoreNamesForTheRest) {
  TEdit* edit = NewEdit(false);
  BuildOnPopup(Addresses(12), "Sehr geehrte Damen und Herren,\r\n");
  std::vector<AnsiString> shown;
  // GetMenuDefaultItem answers -1 for a menu without a default, so -2 shows that the callback
  // never ran.
  int defaultPos = -2;
  bool allPictured = true, allEnabled = true;
  // Registered before the click, because an open menu runs its own message loop until it is
  // closed; what is to be known about it has to be read in here.
  menutest::WhenMenuOpen([&](const OpenMenu& open) {
    for (int i = 0; i < GetMenuItemCount(open.Menu); ++i) {
      shown.push_back(menutest::MenuText(open.Menu, i));
      // Windows needs cbSize set and fills only what fMask names. TRUE makes the index a position
      // instead of a command id.
      MENUITEMINFOW info{};
      info.cbSize = sizeof(info);
      info.fMask = MIIM_BITMAP | MIIM_STATE;
      GetMenuItemInfoW(open.Menu, static_cast<UINT>(i), TRUE, &info);
      allPictured = allPictured && info.hbmpItem != nullptr;
      allEnabled = allEnabled && (info.fState & MFS_GRAYED) == 0;
    }
    defaultPos = static_cast<int>(GetMenuDefaultItem(open.Menu, TRUE, 0));
    auto shot = menutest::ShootWindow(open.Window);
    menutest::KeepShot(*shot, "salutation_menu");
    // The picture's card frame is black on the menu, its magenta background is gone.
    EXPECT_EQ(menutest::CountColour(*shot, RECT{0, 0, shot->Width(), shot->Height()}, clFuchsia), 0);
    EXPECT_GT(menutest::CountColour(*shot, menutest::ItemRectInWindow(open.Window, open.Menu, 1), clNavy), 0);
    // A real click on the third line (the second salutation).
    menutest::QueueMouse(menutest::ItemCentre(open.Menu, 2), true);
  });
  RightClick(edit);
  ASSERT_EQ(shown.size(), 12u);
  EXPECT_EQ(shown[0], "Sehr geehrte Damen und Herren,");
  for (int i = 1; i <= 10; ++i) EXPECT_EQ(shown[static_cast<size_t>(i)], LineOf(i));
  EXPECT_EQ(shown[11], "Mehr Namen..");
  EXPECT_EQ(defaultPos, 0);
  EXPECT_TRUE(allPictured);
  EXPECT_TRUE(allEnabled);
  EXPECT_EQ(chosen_, LineOf(2));
  for (int i = 0; i < menu_->Items()->Count(); ++i) EXPECT_EQ(menu_->Items()->Items(i)->Tag(), 10);
  // Lines past the tenth wait for the choice, aimed at the edit.
  ASSERT_NE(ManySalutations(), nullptr);
  EXPECT_EQ(ManySalutations()->Target(), edit);
  ASSERT_EQ(ManySalutations()->Lines()->Count(), 2);
  EXPECT_EQ(ManySalutations()->Lines()->Strings(0), LineOf(11));
  EXPECT_EQ(ManySalutations()->Lines()->Strings(1), LineOf(12));
}

TEST_F(SalutationMenu, AReadOnlyEditGetsEveryItemDisabled) {
  TEdit* edit = NewEdit(true);
  // Built through the process's hook, as code below the grids would.
  menu_->OnPopup = [this](TObject*) {
    // A failing ASSERT leaves only this handler; the item count checked at the end then fails the
    // test as well.
    ASSERT_TRUE(SalutationMenuHook);
    SalutationMenuHook(menu_, Addresses(11), &templates_, "Guten Tag,", [](TObject*) {});
  };
  std::vector<UINT> states;
  menutest::WhenMenuOpen([&](const OpenMenu& open) {
    for (int i = 0; i < GetMenuItemCount(open.Menu); ++i)
      states.push_back(GetMenuState(open.Menu, static_cast<UINT>(i), MF_BYPOSITION));
    // Nothing is chosen here, so Esc has to close the menu, or its loop would not end.
    menutest::QueueKey(VK_ESCAPE);
  });
  RightClick(edit);
  ASSERT_EQ(states.size(), 12u);
  for (UINT s : states) EXPECT_NE(s & MF_GRAYED, 0u);
}

TEST_F(SalutationMenu, WithoutATargetWindowTheRestAreSubItemsUpToTheFiftyFirstLine) {
  Form();
  auto* label = new TLabel(Form());
  label->SetParent(Form());
  label->SetBounds(20, 230, 200, 20);
  label->SetCaption("Adresse");
  menu_ = new TPopupMenu(Form());
  label->SetPopupMenu(menu_);
  templates_.Add("Sehr geehrter Herr");
  Form()->Show();
  Pump();
  // An empty default text adds no first item, so ten lines and the entry for the rest make 11.
  BuildOnPopup(Addresses(60), AnsiString());
  std::vector<AnsiString> sub;
  // The sub-menu opened by keys: End selects "Mehr Namen..", Right opens it.
  menutest::WhenMenuOpen([&](const OpenMenu&) {
    menutest::QueueKey(VK_END);
    menutest::QueueKey(VK_RIGHT);
    // Registered from inside the first callback, since the sub-menu exists only after the two keys
    // have been handled.
    menutest::WhenMenuOpen(
        [&](const OpenMenu& open) {
          for (int i = 0; i < GetMenuItemCount(open.Menu); ++i)
            sub.push_back(menutest::MenuText(open.Menu, i));
          auto shot = menutest::ShootWindow(open.Window);
          menutest::KeepShot(*shot, "salutation_submenu");
          menutest::QueueMouse(menutest::ItemCentre(open.Menu, 0), true);
        },
        2);
  });
  RightClick(label);
  ASSERT_EQ(menu_->Items()->Count(), 11);
  EXPECT_EQ(menu_->Items()->Items(10)->Caption(), "Mehr Namen..");
  ASSERT_EQ(sub.size(), 41u);
  for (size_t i = 0; i < sub.size(); ++i) EXPECT_EQ(sub[i], LineOf(static_cast<int>(i) + 11));
  EXPECT_EQ(chosen_, LineOf(11));
  EXPECT_EQ(ManySalutations()->Target(), nullptr);
  EXPECT_EQ(ManySalutations()->Lines()->Count(), 0);
}

// ---- The dialog "Auswahl" ------------------------------------------------------------------------

// Runs Action from a timer once the shown dialog "Auswahl" is found.
std::function<void(HWND)> g_dialogAction;
// Remaining tries: 100 ticks of 30 ms give the dialog about three seconds to appear.
int g_dialogTicks = 0;
// A timer without a window is served by whichever message loop is running, so it also fires while
// a modal dialog waits. It returns early until the dialog is visible or the tries are used up.
void CALLBACK DialogTimer(HWND, UINT, UINT_PTR id, DWORD) {
  HWND dialog = FindWindowW(nullptr, L"Auswahl");
  if ((!dialog || !IsWindowVisible(dialog)) && --g_dialogTicks > 0) return;
  KillTimer(nullptr, id);
  // The action is moved out and the global cleared before it runs, so it can set up another wait
  // without losing it afterwards.
  auto action = std::move(g_dialogAction);
  g_dialogAction = nullptr;
  if (!dialog) {
    ADD_FAILURE() << "no dialog";
    return;
  }
  SetForegroundWindow(dialog);
  if (action) action(dialog);
}
// The action and the counter are global, so only one wait can be pending; a second call would
// replace the first action. With no window, SetTimer makes up a new id, which the callback
// receives and uses to stop the timer.
void WhenDialogShown(std::function<void(HWND)> action) {
  g_dialogAction = std::move(action);
  g_dialogTicks = 100;
  SetTimer(nullptr, 0, 30, DialogTimer);
}

// Searches the form objects, because DialogTimer finds only a window handle. Null means that no
// such dialog exists, which the test below takes as proof of its release.
TManySalutationsFrm* FindDialog() {
  for (int i = 0; i < Screen->FormCount(); ++i)
    if (auto* d = dynamic_cast<TManySalutationsFrm*>(Screen->Forms(i))) return d;
  return nullptr;
}

// Enter, DoubleClick and Button take a line and Escape takes none. EditFreed deletes the edit
// while the dialog is open, so the line has nowhere to go.
enum class How { Enter, DoubleClick, Button, Escape, EditFreed };
struct ChoiceCase {
  const char* name;
  How how;
  const char* result;  // the edit's text afterwards
};

class SalutationChoice : public SalutationMenu, public testing::WithParamInterface<ChoiceCase> {};

TEST_P(SalutationChoice, MoreNamesOpensTheChoiceAndTheLineReplacesTheSelection) {
  const ChoiceCase& c = GetParam();
  TEdit* edit = NewEdit(false);
  edit->SetText("Hallo XYZ!");
  // Positions count from 0, so 6 and 3 select "XYZ", and the exclamation mark must stay behind the
  // inserted line.
  edit->SetSelStart(6);
  edit->SetSelLength(3);
  BuildOnPopup(Addresses(13), AnsiString());
  menutest::WhenMenuOpen([&](const OpenMenu& open) {
    // Set up before the click on "Mehr Namen..", so the timer is already waiting when the dialog
    // appears.
    WhenDialogShown([&](HWND dialog) {
      TManySalutationsFrm* frm = FindDialog();
      ASSERT_NE(frm, nullptr);
      // Where the cursor was when the menu opened.
      EXPECT_EQ(frm->Left(), ManySalutations()->Position().x);
      EXPECT_EQ(frm->Top(), ManySalutations()->Position().y);
      EXPECT_EQ(frm->LB->Items()->Count(), 3);
      switch (c.how) {
        case How::Enter:
          menutest::QueueKey(VK_DOWN);
          menutest::QueueKey(VK_RETURN);
          break;
        case How::DoubleClick: {
          // Index 2 is the third row. Both clicks hit the same point, as Windows requires for a
          // double click.
          const TRect r = frm->LB->ItemRect(2);
          const TPoint p = frm->LB->ClientToScreen(Point(r.left + 10, (r.top + r.bottom) / 2));
          menutest::QueueMouse(POINT{p.x, p.y}, true);
          menutest::QueueMouse(POINT{p.x, p.y}, true);
          break;
        }
        case How::Button: {
          const TPoint p =
              frm->fclose->ClientToScreen(Point(frm->fclose->Width() / 2, frm->fclose->Height() / 2));
          menutest::QueueMouse(POINT{p.x, p.y}, true);
          break;
        }
        case How::Escape:
          menutest::QueueKey(VK_ESCAPE);
          break;
        case How::EditFreed:
          // Enter then accepts a line for an edit that no longer exists. The dialog must cope with
          // that, and Target must read as null afterwards.
          delete edit;
          edit = nullptr;
          menutest::QueueKey(VK_RETURN);
          break;
      }
      (void)dialog;
    });
    // Without a default text the ten lines sit at positions 0 to 9, so position 10 is the entry
    // for the rest.
    menutest::QueueMouse(menutest::ItemCentre(open.Menu, 10), true);
  });
  if (c.how == How::EditFreed) {
    // Opened for the edit from elsewhere (not from inside the edit's own window procedure,
    // which must not free its edit).
    menu_->SetPopupComponent(edit);
    const TPoint at = edit->ClientToScreen(Point(30, 8));
    vcltest::MouseMoveTo(at);
    menu_->Popup(at.x, at.y);
  } else {
    RightClick(edit);
  }
  for (int i = 0; i < 3; ++i) {
    Sleep(20);
    Pump();
  }
  EXPECT_EQ(FindDialog(), nullptr);  // released
  if (c.how == How::EditFreed) {
    EXPECT_EQ(ManySalutations()->Target(), nullptr);
    return;
  }
  EXPECT_EQ(edit->GetText(), c.result);
}

// The result of EditFreed is not compared, because that case returns before the check of the text.
const ChoiceCase kChoiceCases[] = {
    {"Enter", How::Enter, "Hallo Sehr geehrter Herr Name12,!"},
    {"DoubleClick", How::DoubleClick, "Hallo Sehr geehrter Herr Name13,!"},
    {"Button", How::Button, "Hallo Sehr geehrter Herr Name11,!"},
    {"Escape", How::Escape, "Hallo XYZ!"},
    {"EditFreed", How::EditFreed, ""},
};
INSTANTIATE_TEST_SUITE_P(RealInput, SalutationChoice, testing::ValuesIn(kChoiceCases),
                         [](const testing::TestParamInfo<ChoiceCase>& i) { return i.param.name; });

TEST_F(AddressFixture, TheDialogTakesTheWidthOfItsWidestLineAndAHeightWithinLimits) {
  // The allowance is eight times a dialog frame plus an edge: with 3 and 2 pixels it comes to 40.
  const int frameX = 8 * (GetSystemMetrics(SM_CXDLGFRAME) + GetSystemMetrics(SM_CXEDGE));
  const int frameY = 8 * (GetSystemMetrics(SM_CYDLGFRAME) + GetSystemMetrics(SM_CYEDGE));
  struct Case {
    int lines;
    const char* widest;
  } cases[] = {{2, "Sehr geehrte Frau Professor Dr. Wilhelmine von Hohenzollern,"},
               {6, "Hallo Welt, ein recht langer Gru\xDF,"},
               {60, "Liebe Leute,"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines);
    std::unique_ptr<TManySalutationsFrm> dlg(NewForm<TManySalutationsFrm>(nullptr));
    dlg->SetLeft(100);
    dlg->SetTop(100);
    // The widest text is the second line, so a width taken from the first line alone would be too
    // small.
    for (int i = 0; i < c.lines; ++i)
      dlg->LB->Items()->Add(i == 1 ? AnsiString(c.widest) : AnsiString("Hr. A,"));
    dlg->Show();
    Pump();
    EXPECT_EQ(dlg->Caption(), "Auswahl");
    EXPECT_EQ(dlg->LB->ItemIndex(), 0);
    // Measures with the list's own font on a screen device context, independently of the dialog,
    // to get the numbers it should arrive at.
    TCanvas measure;
    HDC dc = GetDC(nullptr);
    measure.SetHandle(dc);
    measure.Font()->Assign(*dlg->LB->Font());
    const int itemHeight = measure.TextHeight("Wg") + 3;
    const int widest = measure.TextWidth(c.widest);
    // The canvas gives up the handle before it is released, so it never holds a dead one.
    measure.SetHandle(nullptr);
    ReleaseDC(nullptr, dc);
    EXPECT_EQ(dlg->LB->ItemHeight(), itemHeight);
    // As wide as its widest line needs, and never so narrow that "Einfügen" is cut.
    EXPECT_GE(dlg->Width(), widest + frameX + GetSystemMetrics(SM_CXVSCROLL));
    // With 60 lines the widest text is short and the button may set the width instead, so only the
    // lower bound is checked there.
    if (c.lines < 60) {
      EXPECT_EQ(dlg->Width(), widest + frameX + GetSystemMetrics(SM_CXVSCROLL));
    }
    EXPECT_GE(dlg->fclose->Left(), 0);
    EXPECT_LE(dlg->fclose->Left() + dlg->fclose->Width(), dlg->Panel1->ClientWidth());
    const int natural = c.lines * itemHeight + dlg->Panel1->Height() + frameY;
    // The height is held between 150 and 600. With rows of 16 pixels, 60 lines alone would need
    // 960, so the dialog stops at 600.
    EXPECT_EQ(dlg->Height(), std::clamp(natural, 150, 600));
    // The widest line is drawn whole; the first line is the selected one.
    auto shot = vcltest::PaintToBitmap(dlg.get());
    if (const char* dir = std::getenv("GLAS_SHOT_DIR"))
      shot->SaveToFile(AnsiString(dir) + "\\auswahl_" + IntToStr(c.lines) + ".bmp");
    auto list = vcltest::PaintToBitmap(dlg->LB);
    const auto words = vcltest::InkLines(*list, dlg->LB->ItemRect(1));
    ASSERT_EQ(words.size(), 1u);
    ASSERT_FALSE(words[0].empty());
    // Compares the distance from the first to the last drawn pixel with that of the same text
    // drawn on its own; a line cut off at the edge would miss it by more than 3 pixels.
    const int span = words[0].back().right - words[0].front().left + 1;
    const auto drawn = vcltest::DrawnWords(dlg->LB->Font(), c.widest);
    ASSERT_FALSE(drawn.empty());
    EXPECT_NEAR(span, drawn.back().right - drawn.front().left + 1, 3);
    // The list's shot holds its border: the client's origin inside it.
    RECT window{};
    GetWindowRect(dlg->LB->Handle(), &window);
    const TPoint origin = dlg->LB->ClientToScreen(Point(0, 0));
    const TRect first = dlg->LB->ItemRect(0);
    // The point lies 10 pixels from the right end of the row, past the short text, so it hits the
    // plain selection colour and no letter.
    const int x = origin.x - window.left + first.right - 10,
              y = origin.y - window.top + (first.top + first.bottom) / 2;
    EXPECT_EQ(ColorToRGB(list->Pixel(x, y)), ColorToRGB(clHighlight));
  }
}

TEST_F(AddressFixture, TheDialogRunsTheFormHookAndOpensOnThePreferredMonitor) {
  // The look's hook sets a larger font: the rows follow it.
  int hooked = 0;
  SetFormHook([&hooked](TCustomForm* Form, int) {
    ++hooked;
    if (auto* d = dynamic_cast<TManySalutationsFrm*>(Form)) d->LB->Font()->SetHeight(-20);
  });
  // Two monitors of 800 pixels stand side by side and the dialog is placed at x = 100 on the
  // first. Ending between 800 and 1600 shows that it was moved to the preferred one.
  vcltest::InstallMonitors({vcltest::MakeMonitor(0, Rect(0, 0, 800, 600), 40, true),
                            vcltest::MakeMonitor(1, Rect(800, 0, 1600, 600), 0, false)});
  SetPreferredMonitor(1);
  std::unique_ptr<TManySalutationsFrm> dlg(NewForm<TManySalutationsFrm>(nullptr));
  // The hook refers to a local variable and applies to the whole process, so it is removed as soon
  // as the form is made.
  ClearFormHook();
  EXPECT_EQ(hooked, 1);
  TFont big;
  big.Assign(*dlg->LB->Font());
  TBitmap probe(4, 4);
  probe.Canvas()->Font()->Assign(big);
  EXPECT_EQ(dlg->LB->ItemHeight(), probe.Canvas()->TextHeight("Wg") + 3);
  dlg->SetLeft(100);
  dlg->SetTop(100);
  dlg->LB->Items()->Add("Sehr geehrter Herr M\xFCller,");
  dlg->Show();
  Pump();
  // The numbers are kept first, so the dialog can be freed and the real monitors restored before
  // the comparison.
  const int left = dlg->Left(), width = dlg->Width();
  dlg.reset();
  SetPreferredMonitor(-1);
  vcltest::RestoreMonitors();
  EXPECT_GE(left, 800);
  EXPECT_LE(left + width, 1600);
}

// Enter, a double click and "Einfügen" with no line selected cancel, as Esc does.
TEST_F(AddressFixture, WithoutASelectedLineTheDialogCancels) {
  for (How how : {How::Enter, How::Button, How::Escape}) {
    SCOPED_TRACE(static_cast<int>(how));
    // The list stays empty, so there is no line to select and even Enter and the button have
    // nothing to accept.
    std::unique_ptr<TManySalutationsFrm> dlg(NewForm<TManySalutationsFrm>(nullptr));
    dlg->SetLeft(200);
    dlg->SetTop(200);
    // Must come before ShowModal, which returns only when the dialog closes; the input that closes
    // it has to come from the timer.
    WhenDialogShown([&](HWND) {
      if (how == How::Button) {
        const TPoint p =
            dlg->fclose->ClientToScreen(Point(dlg->fclose->Width() / 2, dlg->fclose->Height() / 2));
        menutest::QueueMouse(POINT{p.x, p.y}, true);
      } else {
        menutest::QueueKey(how == How::Enter ? VK_RETURN : VK_ESCAPE);
      }
    });
    EXPECT_EQ(dlg->ShowModal(), mrCancel);
  }
}

}  // namespace
