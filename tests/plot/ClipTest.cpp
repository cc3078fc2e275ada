// Cutting segments to a box: each edge from both sides, parallel segments outside, corners
// and ends that are not finite.
#include "plot/Clip.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace torven;

TEST(ClipSegment, EachEdgeCutsFromBothSides) {
  const DBOX box{0, 0, 10, 10};  // left, top, right, bottom
  const double nan = NAN, inf = INFINITY;
  struct Case {
    DPOINT a, b;
    bool inside;
    DPOINT cutA, cutB;
  } cases[] = {
      {{-5, 5}, {5, 5}, true, {0, 5}, {5, 5}},      // the left edge, going right
      {{5, 5}, {-5, 5}, true, {5, 5}, {0, 5}},      // and going left
      {{5, 5}, {15, 5}, true, {5, 5}, {10, 5}},     // the right edge
      {{15, 5}, {5, 5}, true, {10, 5}, {5, 5}},
      {{5, -5}, {5, 5}, true, {5, 0}, {5, 5}},      // the top edge
      {{5, 5}, {5, -5}, true, {5, 5}, {5, 0}},
      {{5, 5}, {5, 15}, true, {5, 5}, {5, 10}},     // the bottom edge
      {{5, 15}, {5, 5}, true, {5, 10}, {5, 5}},
      {{-5, 5}, {15, 5}, true, {0, 5}, {10, 5}},    // through two edges
      {{-5, -5}, {15, 15}, true, {0, 0}, {10, 10}},  // corner to corner
      {{1, 2}, {3, 4}, true, {1, 2}, {3, 4}},       // inside: unchanged
      {{0, -1}, {10, -1}, false, {}, {}},           // parallel, above
      {{0, 11}, {10, 11}, false, {}, {}},           // below
      {{-1, 0}, {-1, 10}, false, {}, {}},           // left
      {{11, 0}, {11, 10}, false, {}, {}},           // right
      {{-5, 3}, {3, -5}, false, {}, {}},            // past the corner
      {{nan, 0}, {5, 5}, false, {}, {}},
      {{5, 5}, {5, inf}, false, {}, {}},
  };
  for (const Case& c : cases) {
    DPOINT a = c.a, b = c.b;
    const bool inside = ClipSegment(a, b, box);
    EXPECT_EQ(inside, c.inside) << c.a.x << "," << c.a.y << " " << c.b.x << "," << c.b.y;
    if (!inside || !c.inside) continue;
    EXPECT_DOUBLE_EQ(a.x, c.cutA.x) << c.a.x << "," << c.a.y;
    EXPECT_DOUBLE_EQ(a.y, c.cutA.y) << c.a.x << "," << c.a.y;
    EXPECT_DOUBLE_EQ(b.x, c.cutB.x) << c.b.x << "," << c.b.y;
    EXPECT_DOUBLE_EQ(b.y, c.cutB.y) << c.b.x << "," << c.b.y;
  }
}
