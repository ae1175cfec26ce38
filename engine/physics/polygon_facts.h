#pragma once

#include <cstdint>

#include "engine/physics/convex_shape.h"

namespace engine {

// What the tests of a round shape (one corner grown by a radius: a circle)
// against one polygon (3 to MAX corners, no radius: a wall piece) read of the
// polygon alone, worked out once for every test of a move instead of in
// each. The tests make the very same float operations as
// penetration_may_exceed and shape_penetration in the same order, so their
// answers are the same to the last bit; the edge normals, their square roots
// and divisions, are the part worked out once.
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
  void find_axes(const ConvexShape& polygon);

  int count_ = 0;
  bool has_axes_ = false;
  uint32_t usable_ = 0;  // bit i: edge i's normal is long enough to test
  float turn_ = 0;
  Vector2 edge_[MAX];
  float edge_len2_[MAX];
  Vector2 axis_[MAX];
  float lo_[MAX], hi_[MAX];  // the polygon's extent along each normal
};

}  // namespace engine
