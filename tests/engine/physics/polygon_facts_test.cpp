#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "engine/physics/polygon_facts.h"

using namespace engine;

namespace {

ConvexShape circle(Vector2 c, float r) {
  ConvexShape s;
  s.count = 1;
  s.points[0] = c;
  s.radius = r;
  s.compute_aabb();
  return s;
}

ConvexShape polygon(const std::vector<Vector2>& pts, Vector2 at) {
  ConvexShape s;
  s.count = int(pts.size());
  for (size_t i = 0; i < pts.size(); ++i) s.points[i] = pts[i] + at;
  s.compute_aabb();
  return s;
}

uint32_t bits(float f) { return std::bit_cast<uint32_t>(f); }

// The facts' tests against the general ones, to the last bit, for circles
// all around and inside wall pieces: diamonds at whole and odd places,
// triangles, a piece with a zero-length edge, an octagon; radii from zero
// up, circles at corners, on edges, inside, far away and at infinity.
TEST(PolygonFacts, AnswersAsTheGeneralTestsToTheLastBit) {
  const std::vector<std::vector<Vector2>> pieces{
      {{0, -8}, {16, 0}, {0, 8}, {-16, 0}},
      {{0, 8}, {16, 0}, {0, -8}, {-16, 0}},  // turning the other way
      {{-5, -3}, {7, -1}, {1, 6}},
      {{0, 0}, {10, 0}, {10, 0}, {0, 10}},  // an edge of no length
      {{0, 0}, {1e-5f, 0}, {0, 1e-5f}},     // small
      {{0, 0}, {1e-10f, 0}, {1e-10f, 1e-10f}, {0, 1e-10f}},  // too small for its normals
      {{10, 0}, {7, 7}, {0, 10}, {-7, 7}, {-10, 0}, {-7, -7}, {0, -10}, {7, -7}},
  };
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> spread(-30, 30), radius(0, 12), unit(0, 1);
  const float inf = std::numeric_limits<float>::infinity();
  int compared = 0, overlaps = 0;
  for (const auto& piece : pieces)
    for (Vector2 at : {Vector2(0, 0), Vector2(1616, 808), Vector2(-123.456f, 77.7f), Vector2(3e6f, -2e6f)}) {
      ConvexShape b = polygon(piece, at);
      ASSERT_TRUE(PolygonFacts::fits(b));
      // Worked out once, read by every test of the piece.
      PolygonFacts facts;
      facts.reset(b);
      std::vector<Vector2> centres;
      for (int k = 0; k < 3000; ++k) centres.push_back(at + Vector2(spread(rng), spread(rng)));
      for (int k = 0; k < b.count; ++k) {
        Vector2 p = b.points[size_t(k)], q = b.points[size_t((k + 1) % b.count)];
        centres.push_back(p);
        centres.push_back((p + q) * 0.5f);
      }
      centres.push_back({inf, at.y});
      for (Vector2 c : centres) {
        float r = rng() % 10 == 0 ? 0.0f : radius(rng);
        ConvexShape a = circle(c, r);
        for (float depth : {1e-4f, unit(rng) * r, -1.0f}) {
          ASSERT_EQ(facts.may_exceed(a, b, depth), penetration_may_exceed(a, b, depth));
          Vector2 n1, n2;
          float d1 = 0, d2 = 0;
          bool hit = facts.penetration(a, b, n1, d1);
          ASSERT_EQ(hit, shape_penetration(a, b, n2, d2)) << c.to_string() << " r " << r;
          ++compared;
          if (!hit) continue;
          ++overlaps;
          ASSERT_EQ(bits(d1), bits(d2)) << c.to_string() << " r " << r;
          ASSERT_EQ(bits(n1.x), bits(n2.x)) << c.to_string();
          ASSERT_EQ(bits(n1.y), bits(n2.y)) << c.to_string();
        }
      }
    }
  // Enough of both answers to mean something.
  EXPECT_GT(overlaps, compared / 10);
  EXPECT_LT(overlaps, compared * 9 / 10);
}

}  // namespace
