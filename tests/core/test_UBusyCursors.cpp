/*
 * Checks that the four busy cursors are loaded once from the resources, are real cursors, leave no
 * .ani file in the temporary folder and are gone after Finalize. One test runs the steps in a
 * fixed order, because the loaded state belongs to the process: the first assertion needs the
 * cursors still unloaded.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include "core/UBusyCursors.h"
#include "core/UFileTools.h"
#include "platform/vcl/Forms.h"
#include "platform/win/Files.h"

namespace {

int CountAniFiles() {
  WIN32_FIND_DATAW data;
  const std::wstring mask = ToWidePath(TempSubFolder("XCURSOR") + "*.ani");
  HANDLE find = FindFirstFileW(mask.c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return 0;
  int n = 0;
  do ++n;
  while (FindNextFileW(find, &data));
  FindClose(find);
  return n;
}

// An id without a cursor of its own yields this arrow, so comparing with it tells loaded ids from
// unset ones.
HCURSOR Arrow() { return LoadCursorW(nullptr, IDC_ARROW); }

}  // namespace

TEST(BusyCursorsTest, LoadedOnceFromTheResourcesWithoutLeavingFiles) {
  const int filesBefore = CountAniFiles();
  ASSERT_FALSE(BusyCursorsLoaded());
  ShowBusyCursor();
  EXPECT_TRUE(BusyCursorsLoaded());
  EXPECT_EQ(Screen->Cursor(), -4995);
  HCURSOR busy = Screen->Cursors(-4995);
  for (int id : {-4997, -4996, -4995, -4994}) {
    HCURSOR h = Screen->Cursors(id);
    EXPECT_NE(h, Arrow()) << id;
    ICONINFO info{};
    ASSERT_TRUE(GetIconInfo(h, &info)) << "a real cursor: " << id;
    EXPECT_FALSE(info.fIcon);
    // GetIconInfo creates these bitmaps for the caller, who has to delete them.
    if (info.hbmMask) DeleteObject(info.hbmMask);
    if (info.hbmColor) DeleteObject(info.hbmColor);
  }
  EXPECT_EQ(CountAniFiles(), filesBefore) << "no file is left in XCURSOR";

  // Again and again: no new load, and no nesting of Show and Hide.
  ShowBusyCursor();
  ShowBusyCursor();
  EXPECT_EQ(Screen->Cursors(-4995), busy);
  HideBusyCursor();
  EXPECT_EQ(Screen->Cursor(), crDefault);

  // A resource that is not there leaves its id unset.
  LoadAniCursorResource("crCursor_ajax99", -4990);
  EXPECT_EQ(Screen->Cursors(-4990), Arrow());
  EXPECT_EQ(CountAniFiles(), filesBefore);

  UBusyCursors::Finalize();
  EXPECT_FALSE(BusyCursorsLoaded());
  for (int id : {-4997, -4996, -4995, -4994}) EXPECT_EQ(Screen->Cursors(id), Arrow()) << id;
}
