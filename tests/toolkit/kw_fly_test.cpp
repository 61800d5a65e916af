/*
 * Tests KWFly, a numbered list shown on a parent widget. Rows are painted through a draw-item
 * handler, and a strip with a thumb appears when there are more items than rows. It also covers
 * hit tests, wheel scrolling, selection by mouse, and frame and row metrics. The fixture shows a
 * real parent, sends mouse and wheel events straight to the list's surface, and records every row
 * the handler draws. ShowNumbered returns 0x88 when the list is shown, -1 for no items and 0 for a
 * null parent.
 */
#include "toolkit/qt/kw_fly.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <QWheelEvent>
#include <QWidget>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../support/qt_app.h"

namespace pelora {
namespace {

using testing::EnsureApplication;

// One call of the draw-item handler: row index, state bits and row text.
struct Drawn {
  int index;
  uint8_t state;
  std::string text;
};

// A shown parent with a list on it: 200 pixels wide plus its frame, no top margin, rows of 15.
class FlyTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { EnsureApplication(); }
  void SetUp() override {
    parent.resize(400, 400);
    parent.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
    fly.SetListWidth(200).SetTopMargin(0);
  }

  // Closes first, as an owner does, since closing resets the visible rows.
  int Show(int count, int rows) {
    fly.Close();
    fly.SetVisibleRows(rows).SetStripWidth(10);
    fly.SetDrawItemHandler(
        [this](TCanvas&, int index, uint8_t state, const TRect&, const std::string& text) {
          drawn.push_back({index, state, text});
        });
    // Items 0..count-1 with step 1, placed at (10,10) on the parent.
    return fly.ShowNumbered(FlyNumbers{0, count, 1}, &parent, 10, 10);
  }

  // Paints what is pending and returns the rows painted.
  std::set<int> Painted() {
    // Clears the old record so only this round's paints count; processEvents delivers the pending
    // paint events.
    drawn.clear();
    QApplication::processEvents();
    std::set<int> rows;
    for (const Drawn& d : drawn) rows.insert(d.index);
    return rows;
  }

  void Move(int x, int y) {
    // Sent synchronously to the surface, so the handlers have run by the time the helper returns.
    QMouseEvent e(QEvent::MouseMove, QPointF(x, y), fly.Surface()->mapToGlobal(QPointF(x, y)),
                  Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(fly.Surface(), &e);
  }

  void Release(Qt::MouseButton button, int x, int y) {
    QMouseEvent e(QEvent::MouseButtonRelease, QPointF(x, y),
                  fly.Surface()->mapToGlobal(QPointF(x, y)), button, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(fly.Surface(), &e);
  }

  void Wheel(int delta) {
    const QPointF local(20, 20);
    // The vertical angle delta carries the wheel amount.
    QWheelEvent e(local, fly.Surface()->mapToGlobal(local), QPoint(), QPoint(0, delta),
                  Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(fly.Surface(), &e);
  }

  // The y of the middle of visible row r.
  int RowY(int r) const { return fly.ListTop() + r * fly.RowHeight() + fly.RowHeight() / 2; }

  QWidget parent;
  KWFly fly;
  std::vector<Drawn> drawn;
};

TEST_F(FlyTest, StripShownOnlyWhenItemsExceedTheRows) {
  // Five items do not fit in three rows, so the strip shows; three items fit, so it does not.
  ASSERT_EQ(Show(5, 3), 0x88);
  EXPECT_TRUE(fly.IsStripShown());
  ASSERT_EQ(Show(3, 3), 0x88);
  EXPECT_FALSE(fly.IsStripShown());
  // Without the strip the rows reach the frame; with it they stop at the strip.
  TRect row;
  ASSERT_TRUE(fly.ItemRect(0, row));
  // Without the strip, row 0 spans x 3..201 and is 15 pixels tall from y 1.
  EXPECT_EQ(row, Rect(2 + 1, 1, 202 - 1, 16));
}

TEST_F(FlyTest, VisibleRowsFollowTheItemCount) {
  struct Case {
    int rows, count, shown;
  };
  for (const Case c :
       {Case{0, 400, 255}, Case{2, 10, 3}, Case{5, 2, 2}, Case{2, 2, 2}, Case{4, 10, 4}}) {
    ASSERT_EQ(Show(c.count, c.rows), 0x88);
    EXPECT_EQ(fly.VisibleRows(), c.shown) << c.rows << " rows, " << c.count << " items";
    // The surface height is the list top plus the rows plus one, e.g. ten rows of 15 reach 151.
    EXPECT_EQ(fly.Surface()->height(), fly.ListTop() + c.shown * 15 + 1);
  }
}

TEST_F(FlyTest, StripEndsGiveTheFirstAndLastItem) {
  ASSERT_EQ(Show(100, 10), 0x88);
  const TRect strip = fly.StripRect();
  // The strip is 10 wide against the frame's inner right edge and as tall as the 10 rows, y
  // 1..151.
  EXPECT_EQ(strip, Rect(202 - 1 - 10, 1, 202 - 1, 1 + 150));
  // A hit on the strip also scrolls. The top end gives item 0 at top 0, the bottom end item 99
  // with top 90 for the last page, and the middle item 50 with top 45.
  EXPECT_EQ(fly.HitTest(strip.Left + 3, strip.Top + 2), 0);
  EXPECT_EQ(fly.TopIndex(), 0);
  EXPECT_EQ(fly.HitTest(strip.Right, strip.Bottom - 2), 99);
  EXPECT_EQ(fly.TopIndex(), 90);
  const int middle = fly.HitTest(strip.Left, strip.Top + 75);
  EXPECT_EQ(fly.TopIndex(), 100 / 2 - 10 / 2);
  EXPECT_EQ(middle, 50);
  // Outside the strip a point gives the row under it.
  EXPECT_EQ(fly.HitTest(20, RowY(2)), 45 + 2);
  // A point at the strip's bottom or left of the list hits nothing.
  EXPECT_EQ(fly.HitTest(20, strip.Bottom), -1);
  EXPECT_EQ(fly.HitTest(-1, RowY(0)), -1);
}

TEST_F(FlyTest, ThumbFollowsTheTopIndex) {
  ASSERT_EQ(Show(100, 10), 0x88);
  // Centre = trunc(150 x 5 / 100 + 1 + 0.5) = 9, length = 15.5: rows 1..16.
  EXPECT_EQ(fly.ThumbRect(), Rect(191 + 1, 1, 201 - 2, 16));
  fly.SetTopIndex(90);
  // Centre = trunc(150 x 95 / 100 + 1.5) = 144.
  EXPECT_EQ(fly.ThumbRect(), Rect(192, 136, 199, 151));
  ASSERT_EQ(Show(1000, 10), 0x88);
  // With 1000 items the proportional length would be tiny, so the thumb is held at 3 pixels.
  EXPECT_EQ(fly.ThumbRect().Height(), 3);  // never shorter than 3
}

TEST_F(FlyTest, WheelAccumulatesWholeNotches) {
  ASSERT_EQ(Show(20, 5), 0x88);
  // A positive delta scrolls up one row per 120. Half a notch does nothing, the second half moves
  // one row, 240 moves two. Thirty notches down stop at 20 - 5 = 15, and thirty up stop at 0.
  fly.SetTopIndex(10);
  Wheel(60);
  EXPECT_EQ(fly.TopIndex(), 10);
  Wheel(60);
  EXPECT_EQ(fly.TopIndex(), 9);
  Wheel(240);
  EXPECT_EQ(fly.TopIndex(), 7);
  Wheel(-120 * 30);
  EXPECT_EQ(fly.TopIndex(), 15);  // the last page
  Wheel(120 * 30);
  EXPECT_EQ(fly.TopIndex(), 0);  // the first page
}

TEST_F(FlyTest, LeftReleaseSelectsAndEveryReleaseReachesTheHandler) {
  std::vector<std::pair<Qt::MouseButton, bool>> seen;
  ASSERT_EQ(Show(10, 5), 0x88);
  // The tag given here comes back on every call.
  fly.SetButtonHandler(
      [&](KWFly&, Qt::MouseButton button, int tag, bool pressed, int, int, Qt::KeyboardModifiers) {
        EXPECT_EQ(tag, 7);
        seen.emplace_back(button, pressed);
      },
      7);
  EXPECT_EQ(fly.SelectedIndex(), -1);
  // Only a left release selects; the right release is still reported, and both arrive with pressed
  // false.
  Release(Qt::RightButton, 20, RowY(3));
  EXPECT_EQ(fly.SelectedIndex(), -1);
  Release(Qt::LeftButton, 20, RowY(3));
  EXPECT_EQ(fly.SelectedIndex(), 3);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0], std::make_pair(Qt::RightButton, false));
  EXPECT_EQ(seen[1], std::make_pair(Qt::LeftButton, false));
  // The selected row is drawn current; the others plain.
  Painted();
  fly.RepaintList();
  EXPECT_EQ(Painted().size(), 5u);
  // The selected row is drawn with state 0x11.
  for (const Drawn& d : drawn) EXPECT_EQ(d.state, d.index == 3 ? 0x11 : 0) << d.index;
}

TEST_F(FlyTest, PointerMoveRepaintsAtMostTwoRows) {
  std::vector<int> moves;
  ASSERT_EQ(Show(10, 5), 0x88);
  // The handler runs on every move, even within the same row, hence three calls.
  fly.SetMoveHandler([&](KWFly&, int, int y, int) { moves.push_back(y); }, 0);
  Painted();
  Move(20, RowY(1));
  // The hot row starts as row 0, so the first move repaints row 0 and row 1.
  EXPECT_EQ(Painted(), (std::set<int>{0, 1}));  // the old hot row (the top) and the new one
  Move(20, RowY(4));
  EXPECT_EQ(Painted(), (std::set<int>{1, 4}));
  Move(21, RowY(4));
  // A move within the hot row repaints just that row.
  EXPECT_EQ(Painted(), (std::set<int>{4}));
  EXPECT_EQ(fly.HotIndex(), 4);
  EXPECT_EQ(moves.size(), 3u);
}

TEST_F(FlyTest, FailingMoveHandlerIsRemoved) {
  int calls = 0;
  ASSERT_EQ(Show(10, 5), 0x88);
  // The exception does not reach the test, and the handler is dropped after its first call.
  fly.SetMoveHandler(
      [&](KWFly&, int, int, int) {
        ++calls;
        throw std::runtime_error("no");
      },
      0);
  Move(20, RowY(1));
  Move(20, RowY(2));
  EXPECT_EQ(calls, 1);
}

TEST_F(FlyTest, TopIndexMayReachTheLastItem) {
  ASSERT_EQ(Show(10, 4), 0x88);
  // The top index may be the last item. The rows after it are still drawn as indexes 10..12 with
  // empty text, and a negative top clamps to 0.
  fly.SetTopIndex(9);
  EXPECT_EQ(fly.TopIndex(), 9);
  EXPECT_EQ(fly.LastVisibleIndex(), 9);
  Painted();
  fly.RepaintList();
  EXPECT_EQ(Painted(), (std::set<int>{9, 10, 11, 12}));
  ASSERT_EQ(drawn.size(), 4u);
  EXPECT_EQ(drawn[0].index, 9);
  EXPECT_EQ(drawn[0].text, "9");
  for (size_t i = 1; i < drawn.size(); ++i) {
    EXPECT_EQ(drawn[i].index, 9 + static_cast<int>(i));
    EXPECT_EQ(drawn[i].text, "");
  }
  fly.SetTopIndex(-5);
  EXPECT_EQ(fly.TopIndex(), 0);
}

TEST_F(FlyTest, ItemTextsFollowFirstAndStep) {
  fly.SetVisibleRows(3);
  // Item i reads first + i x step: item 3 is 100 - 15 = 85. Indexes outside 0..3 give empty text.
  ASSERT_EQ(fly.ShowNumbered(FlyNumbers{100, 4, -5}, &parent, 0, 0), 0x88);
  EXPECT_EQ(fly.ItemText(0), "100");
  EXPECT_EQ(fly.ItemText(3), "85");
  EXPECT_EQ(fly.ItemText(4), "");
  EXPECT_EQ(fly.ItemText(-1), "");
  EXPECT_EQ(fly.ItemCount(), 4);
}

TEST_F(FlyTest, ClosedListAnswersWithNothing) {
  // Neither a list of no items nor a null parent is shown.
  EXPECT_EQ(fly.ShowNumbered(FlyNumbers{0, 0, 1}, &parent, 0, 0), -1);
  EXPECT_EQ(fly.ShowNumbered(FlyNumbers{0, 5, 1}, nullptr, 0, 0), 0);
  EXPECT_FALSE(fly.IsShowing());
  ASSERT_EQ(Show(10, 5), 0x88);
  fly.Close();
  TRect r;
  // After Close, queries answer -1 or false, SetTopIndex is ignored, and the rows and strip width
  // return to their defaults.
  EXPECT_EQ(fly.ItemCount(), -1);
  EXPECT_EQ(fly.HitTest(20, RowY(0)), -1);
  EXPECT_FALSE(fly.ItemRect(0, r));
  EXPECT_EQ(fly.LastVisibleIndex(), -1);
  fly.SetTopIndex(3);
  EXPECT_EQ(fly.TopIndex(), 0);
  EXPECT_EQ(fly.VisibleRows(), 255);
  EXPECT_EQ(fly.StripWidth(), KWFly::SystemStripWidth());
  EXPECT_FALSE(fly.Surface()->isVisible());
}

TEST_F(FlyTest, ShowingAgainClosesFirstAndListensAgain) {
  ASSERT_EQ(Show(10, 5), 0x88);
  fly.SetTopIndex(4);
  // Showing while shown closes first, resetting the top index and the visible rows.
  ASSERT_EQ(fly.ShowNumbered(FlyNumbers{0, 300, 1}, &parent, 0, 0), 0x88);
  EXPECT_EQ(fly.TopIndex(), 0);       // closing reset it
  EXPECT_EQ(fly.VisibleRows(), 255);  // and the visible rows
  Release(Qt::LeftButton, 20, RowY(2));
  EXPECT_EQ(fly.SelectedIndex(), 2);
  fly.SetSelectedIndex(9);
  ASSERT_EQ(Show(6, 5), 0x88);
  // A selection of 9 is beyond the 6 items of the new list, so it falls back to 0.
  EXPECT_EQ(fly.SelectedIndex(), 0);  // beyond the items
}

TEST_F(FlyTest, FrameAndRowMetrics) {
  KWFly list;
  list.SetListWidth(100);
  // With the default frame a list width of 100 gives a surface of 102. Style 0 gives 101, style 3
  // gives 103 with a frame width of 1, and style 7 reads as no frame.
  EXPECT_EQ(list.Surface()->width(), 102);
  list.SetFrameStyle(0);
  EXPECT_EQ(list.Surface()->width(), 101);
  EXPECT_EQ(list.FrameWidth(), 0);
  list.SetFrameStyle(7);
  EXPECT_EQ(list.FrameWidth(), 0);
  list.SetFrameStyle(3);
  EXPECT_EQ(list.Surface()->width(), 103);
  EXPECT_EQ(list.FrameWidth(), 1);
  // A row height of 3 is raised to 5, and the font follows it. Height 20 gives a font of 19. A
  // font height given explicitly, here -13, is kept as given.
  list.SetRowMetrics(3, 0);
  EXPECT_EQ(list.RowHeight(), 5);
  EXPECT_EQ(list.Font().Height, 5);
  list.SetRowMetrics(20, 0);
  EXPECT_EQ(list.Font().Height, 19);
  list.SetRowMetrics(13, -13);
  EXPECT_EQ(list.RowHeight(), 13);
  EXPECT_EQ(list.Font().Height, -13);
}

}  // namespace
}  // namespace pelora
