/*
 * Checks the integer helpers from geometry.h. They find a rectangle's centre, test a point against
 * a rectangle with all four edges counted, wrap any int into 0..n-1, and turn wheel deltas into
 * whole notches while keeping the remainder.
 */
#include <climits>
#include <vector>

#include <gtest/gtest.h>

#include "toolkit/geometry.h"

namespace pelora {
namespace {

TEST(Geometry, RectCenterTruncatesTowardZero) {
  struct Case {
    TRect r;
    TPoint center;
  };
  // (-3 + 0) / 2 is -1.5, which truncates toward zero to -1. The INT_MAX case requires the centre
  // to be found without the sum overflowing.
  const std::vector<Case> cases = {
      {Rect(-3, -3, 0, 0), {-1, -1}},
      {Rect(0, 0, 3, 3), {1, 1}},
      {Rect(10, 20, 30, 41), {20, 30}},
      {Rect(INT_MAX, INT_MAX, INT_MAX, INT_MAX), {INT_MAX, INT_MAX}},
  };
  for (const Case& c : cases) EXPECT_EQ(RectCenter(c.r), c.center);
}

TEST(Geometry, PtInRectInclusiveCountsAllEdges) {
  const TRect r = Rect(10, 20, 30, 40);
  struct Case {
    int x, y;
    bool inside;
  };
  const std::vector<Case> cases = {{10, 20, true}, {30, 40, true},  {30, 20, true},
                                   {20, 30, true}, {31, 40, false}, {30, 41, false},
                                   {9, 20, false}, {10, 19, false}};
  for (const Case& c : cases) EXPECT_EQ(PtInRectInclusive(r, c.x, c.y), c.inside);
  EXPECT_EQ(Rect(1, 2, 3, 4), (TRect{1, 2, 3, 4}));
}

TEST(Geometry, CyclicIXWrapsIntoRange) {
  struct Case {
    int i;
    unsigned n;
    unsigned result;
  };
  // -1 wraps to 2 with n 3. INT_MIN is -2147483648, which leaves -2 modulo 7 and wraps to 5.
  // INT_MAX modulo 10 gives 7.
  const std::vector<Case> cases = {{5, 3, 2}, {-1, 3, 2}, {-3, 3, 0},      {0, 1, 0},
                                   {2, 3, 2}, {-4, 3, 2}, {INT_MIN, 7, 5}, {INT_MAX, 10, 7}};
  for (const Case& c : cases) EXPECT_EQ(CyclicIX(c.i, c.n), c.result) << c.i << " " << c.n;
  try {
    // n = 0 has no valid range and raises ECyclicIXError with a message naming n.
    CyclicIX(1, 0);
    ADD_FAILURE() << "no error for n = 0";
  } catch (const ECyclicIXError& e) {
    EXPECT_STREQ(e.what(), "CyclicIX: 0");
  }
}

TEST(Geometry, WheelNotchesKeepTheRemainder) {
  int acc = 0;
  // 120 units make one notch: three deltas of 40 add up to exactly one notch with nothing left
  // over. 250 gives two notches and keeps 10.
  EXPECT_EQ(WheelNotchesFromDelta(40, acc), 0);
  EXPECT_EQ(WheelNotchesFromDelta(40, acc), 0);
  EXPECT_EQ(WheelNotchesFromDelta(40, acc), 1);
  EXPECT_EQ(acc, 0);
  EXPECT_EQ(WheelNotchesFromDelta(-360, acc), -3);
  EXPECT_EQ(WheelNotchesFromDelta(250, acc), 2);
  EXPECT_EQ(acc, 10);
  acc = INT_MAX;
  // INT_MAX plus an accumulator of INT_MAX must be summed without overflow: 2 x INT_MAX / 120
  // notches.
  EXPECT_EQ(WheelNotchesFromDelta(INT_MAX, acc), static_cast<int>((2LL * INT_MAX) / 120));
}

}  // namespace
}  // namespace pelora
