#pragma once

#include <cstdint>

#include "engine/physics/convex_shape.h"

namespace engine {

// What the tests of a round shape (one corner grown by a radius: a circle)
// against one polygon (3 to MAX corners, no radius: a wall piece) read of the
// polygon alone, worked out once for every test of a move instead of in
// each. The tests make the very same float operations as
// penetration_may_exceed and shape_penetration, operand for operand, so
// their answers are the same to the last bit; the edge normals, with their
// square roots and divisions, are the part worked out once. Four corners
// (a tile's diamond) are tested four edges at a time.
class PolygonFacts {
 public:
  static constexpr int MAX = 8;
  static bool fits(const ConvexShape& s) { return s.count >= 3 && s.count <= MAX && s.radius == 0; }
  static bool is_round(const ConvexShape& s) { return s.count == 1; }

  // For `polygon` (fits): its edges now, its normals at the first test that
  // needs them.
  void reset(const ConvexShape& polygon);

  // penetration_may_exceed(round, polygon, depth).
  bool may_exceed(const ConvexShape& round, const ConvexShape& polygon, float depth) const;
  // shape_penetration(round, polygon, normal, depth).
  bool penetration(const ConvexShape& round, const ConvexShape& polygon, Vector2& normal, float& depth);

 private:
  void find_axes();
  // The separating-axis test of the corner `c`: false when an edge's normal
  // parts them, else the way out and its length.
  bool core_inside(Vector2 c, Vector2& axis, float& best) const;
  // The squared distance of `c` from the outline and the nearest points.
  float nearest(Vector2 c, Vector2& ca, Vector2& cb) const;

  int count_ = 0;
  bool has_axes_ = false;
  uint32_t usable_ = 0;  // bit i: edge i's normal is long enough to test
  float turn_ = 0;
  // By edge i, from corner i to the next; side by side for four at a time.
  alignas(16) float px_[MAX], py_[MAX];  // the corners
  alignas(16) float ex_[MAX], ey_[MAX];  // the edges
  alignas(16) float len2_[MAX];          // their squared lengths
  alignas(16) float ax_[MAX], ay_[MAX];  // the unit normals (0 where not usable)
  alignas(16) float lo_[MAX], hi_[MAX];  // the polygon's extent along each
};

}  // namespace engine
