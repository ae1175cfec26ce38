/*
 * Checks transform inversion, floor division, and colour parsing and printing against fixed
 * values, each test standing alone.
 */
#include "engine/core/math.h"

#include <gtest/gtest.h>

#include "engine/core/color.h"

using namespace engine;

TEST(Math, ZeroScaleTransformIsNotInvertible) {
  Transform2D t(Vector2(0, 0), Vector2(0, 0), Vector2(5, 5));
  Transform2D inv;
  EXPECT_FALSE(t.affine_inverse(inv));
  Transform2D ok(0.5f, Vector2(2, 3), 0.0f, Vector2(10, -4));
  ASSERT_TRUE(ok.affine_inverse(inv));
  Vector2 p = inv.xform(ok.xform(Vector2(7, 9)));
  EXPECT_NEAR(p.x, 7, 1e-4);
  EXPECT_NEAR(p.y, 9, 1e-4);
}

// Plain C++ division truncates, so -1 / 1024 would be 0. Here -1024 to -1 must all share quotient
// -1, and -1025 starts -2.
TEST(Math, FloorDivRoundsTowardMinusInfinity) {
  EXPECT_EQ(floor_div(-1, 1024), -1);
  EXPECT_EQ(floor_div(1024, 1024), 1);
  EXPECT_EQ(floor_div(1023, 1024), 0);
  EXPECT_EQ(floor_div(-1024, 1024), -1);
  EXPECT_EQ(floor_div(-1025, 1024), -2);
}

TEST(Color, ParsesHexAndNames) {
  struct Case {
    const char* text;
    bool ok;
    Color want;
  } cases[] = {
      {"#ff0000", true, Color(1, 0, 0, 1)},
      {"00ff00", true, Color(0, 1, 0, 1)},
      {"#0000ff80", true, Color(0, 0, 1, 128 / 255.f)},
      {"YELLOW_GREEN", true, Color::from_rgba8(154, 205, 50)},
      {"cyan", true, Color(0, 1, 1, 1)},
      {"not a colour", false, Color(1, 1, 1, 1)},
      {"#12345", false, Color(1, 1, 1, 1)},
  };
  for (const auto& c : cases) {
    bool ok = false;
    Color got = Color::parse(c.text, &ok);
    EXPECT_EQ(ok, c.ok) << c.text;
    if (c.ok) {
      EXPECT_TRUE(got.is_equal_approx(c.want)) << c.text;
    } else {
      // from_string returns no success flag, so a caller gets opaque white for text that does not
      // parse.
      EXPECT_EQ(Color::from_string(c.text), Color(1, 1, 1, 1)) << c.text;
    }
  }
}

TEST(Color, WritesLowercaseHex) {
  // Half of 255 is 127.5 and the expected byte is 80 hex, or 128, so channels round instead of
  // truncating.
  EXPECT_EQ(Color(1, 0.5f, 0, 1).to_html(false), "ff8000");
  EXPECT_EQ(Color(0, 0, 0, 0).to_html(true), "00000000");
}
