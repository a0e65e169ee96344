// Column-width files of the order-position grid: the bytes written, how each line is
// applied, streams that fail half-way, and a round trip through a file on a shown grid.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <memory>

#include "grids/DataGrid.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/VclTestSupport.h"
#include "platform/win/FileStream.h"
#include "platform/win/Files.h"

namespace DataGrid {
namespace {

AnsiString Bytes(TMemoryStream& s) {
  return AnsiString(static_cast<const char*>(s.Memory()), static_cast<size_t>(s.Size()));
}

void Fill(TMemoryStream& s, const AnsiString& text) {
  s.Clear();
  if (!text.empty()) s.WriteBuffer(text.data(), static_cast<Integer>(text.size()));
}

// A memory stream that stops after Limit bytes have gone through it: a read beyond raises,
// a write beyond writes what fits and reports the rest as not written.
class StreamFailingAt : public TMemoryStream {
 public:
  StreamFailingAt(Int64 limit, const AnsiString& content) : limit_(limit) {
    TMemoryStream::Write(content.data(), static_cast<Integer>(content.size()));
  }
  Integer Read(void* Buffer, Integer Count) override {
    if (Position() >= limit_) throw EReadError("Stream-Lesefehler");
    return TMemoryStream::Read(Buffer, static_cast<Integer>(std::min<Int64>(Count, limit_ - Position())));
  }
  Integer Write(const void* Buffer, Integer Count) override {
    return TMemoryStream::Write(Buffer, static_cast<Integer>(std::min<Int64>(Count, limit_ - Position())));
  }

 private:
  Int64 limit_;
};

// Columns "TColumn-1" (20), "Pos." (29) and "Rabatt" (hidden).
class ColumnWidths : public testing::Test {
 protected:
  void SetUp() override {
    grid_ = std::make_unique<TDataGrid>(nullptr);
    g().SetColCount(3);
    const char* names[] = {"TColumn-1", "Pos.", "Rabatt"};
    const int widths[] = {20, 29, -1};
    for (int i = 0; i < 3; ++i) {
      g().Columns()->Items(i)->SetFieldName(names[i]);
      g().Columns()->Items(i)->SetWidth(widths[i]);
    }
  }
  TDataGrid& g() { return *grid_; }
  int Width(int column) { return g().Columns()->Items(column)->Width(); }
  std::unique_ptr<TDataGrid> grid_;
};

TEST_F(ColumnWidths, SaveWritesOneLinePerFieldNameAtTheStreamsPosition) {
  g().Columns()->Items(0)->SetWidth(10);
  TMemoryStream s;
  g().Columns()->SaveWidths(&s);
  EXPECT_EQ(Bytes(s), "TColumn-1=10\r\nPos.=29\r\nRabatt=-1\r\n");

  Fill(s, "vorher|");
  g().Columns()->SaveWidths(&s);
  EXPECT_EQ(Bytes(s), "vorher|TColumn-1=10\r\nPos.=29\r\nRabatt=-1\r\n");

  // A name met again takes the earlier line, with its own spelling and width.
  g().SetColCount(4);
  g().Columns()->Items(3)->SetFieldName("pos.");
  g().Columns()->Items(3)->SetWidth(50);
  Fill(s, "");
  g().Columns()->SaveWidths(&s);
  EXPECT_EQ(Bytes(s), "TColumn-1=10\r\npos.=50\r\nRabatt=-1\r\n");
}

TEST_F(ColumnWidths, LoadAppliesEachLineByFieldName) {
  const struct {
    const char* text;
    bool visibleOnly;
    int pos, rabatt;
  } cases[] = {
      {"Pos.=44\r\n", true, 44, -1},
      {"pos.=33", true, 33, -1},  // case ignored, no line end
      {"Pos.=abc\r\n", true, 20, -1},
      {"Pos.=\r\n", true, 20, -1},
      {"Pos.=99999999999\r\n", true, 20, -1},
      {"Pos.=55=1\r\n", true, 20, -1},
      {"Pos.=3\r\n", true, 10, -1},
      {"Pos.=0\r\n", true, 10, -1},
      {"Pos.=-5\r\n", true, 10, -1},
      {"Pos.=-1\r\n", true, -1, -1},             // a shown column can be hidden
      {"Pos.=40\r\nPos.=60\r\n", true, 40, -1},  // the first line of a name counts
      {"Pos.=40\r\npos.=60\r\n", true, 40, -1},
      {"Unbekannt=70\r\nPos.=44\r\n", true, 44, -1},
      {"TColumn-1=50\r\nPos.\r\n=70\r\n", true, 29, -1},
      {"Rabatt=80\r\n", true, 29, -1},  // a hidden column stays hidden
      {"Rabatt=80\r\n", false, 29, 80},
      {"Rabatt=5\r\nPos.=-1\r\n", false, -1, 10},
      {"", false, 29, -1},
  };
  for (const auto& c : cases) {
    SetUp();
    TMemoryStream s;
    Fill(s, c.text);
    s.SetPosition(s.Size());
    g().Columns()->LoadWidths(&s, c.visibleOnly);
    EXPECT_EQ(Width(0), 20) << c.text;
    EXPECT_EQ(Width(1), c.pos) << c.text;
    EXPECT_EQ(Width(2), c.rabatt) << c.text;
    EXPECT_EQ(s.Position(), 0) << c.text;
    EXPECT_FALSE(g().Updating()) << c.text;
  }
}

TEST_F(ColumnWidths, LoadEndsABatchOpenedBefore) {
  g().BeginUpdate();
  TMemoryStream s;
  Fill(s, "Pos.=44\r\n");
  g().Columns()->LoadWidths(&s, true);
  EXPECT_FALSE(g().Updating());
  EXPECT_EQ(Width(1), 44);
}

TEST_F(ColumnWidths, StreamsFailingHalfWay) {
  const AnsiString full = "TColumn-1=20\r\nPos.=29\r\nRabatt=-1\r\n";
  StreamFailingAt written(17, "");
  EXPECT_NO_THROW(g().Columns()->SaveWidths(&written));
  EXPECT_EQ(Bytes(written), full.substr(0, 17));

  StreamFailingAt read(6, "Pos.=44\r\nRabatt=80\r\n");
  EXPECT_NO_THROW(g().Columns()->LoadWidths(&read, false));
  EXPECT_EQ(Width(1), 29);
  EXPECT_EQ(Width(2), -1);
  EXPECT_EQ(read.Position(), 0);
  EXPECT_FALSE(g().Updating());
}

// A file written from one shown grid and read into another: the columns show the widths.
TEST(ColumnWidthsShown, RoundTripThroughAFile) {
  const AnsiString file = CreateUniqueFile(GetTempPath(), "glw", ".txt");
  auto shownGrid = [](TForm*& form) {
    form = NewForm<TForm>(nullptr);
    form->SetBorderStyle(bsNone);
    form->SetBounds(20, 20, 420, 220);
    auto* grid = new TDataGrid(form);
    grid->SetParent(form);
    grid->SetBounds(0, 0, 400, 200);
    grid->SetColCount(4);
    const char* names[] = {"TColumn-1", "Pos.", "Bezeichnung1", "Rabatt"};
    for (int i = 0; i < 4; ++i) grid->Columns()->Items(i)->SetFieldName(names[i]);
    form->Show();
    vcltest::Pump();
    return grid;
  };
  TForm *first = nullptr, *second = nullptr;
  TDataGrid* source = shownGrid(first);
  source->Columns()->Items(1)->SetWidth(37);
  source->Columns()->Items(2)->SetWidth(150);
  source->Columns()->Items(3)->SetWidth(-1);
  {
    TFileStream out(file, fmCreate);
    source->Columns()->SaveWidths(&out);
  }
  TDataGrid* target = shownGrid(second);
  {
    TFileStream in(file, fmOpenRead | fmShareDenyNone);
    target->Columns()->LoadWidths(&in, false);
    EXPECT_EQ(in.Position(), 0);
  }
  vcltest::Pump();
  for (int col = 1; col < 4; ++col)
    EXPECT_EQ(target->Columns()->Items(col)->Width(), source->Columns()->Items(col)->Width()) << col;
  const TRect pos = target->CellRect(1, 1), text = target->CellRect(2, 1), hidden = target->CellRect(3, 1);
  EXPECT_EQ(pos.right - pos.left, 37);
  EXPECT_EQ(text.right - text.left, 150);
  EXPECT_LE(hidden.right - hidden.left, 0);  // no room on the screen
  EXPECT_FALSE(target->Updating());
  delete second;
  delete first;
  vcltest::Pump();
  DeleteFile(file);
}

}  // namespace
}  // namespace DataGrid
