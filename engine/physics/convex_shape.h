#pragma once

#include <array>

#include "engine/core/math.h"

namespace engine {

// A shape in world space as the solver sees it: a convex core (a point, a
// segment or a polygon of up to MAX_POINTS corners) grown by a radius.
// Circles, capsules, rectangles, polygons, segments and tile pieces all fit.
struct ConvexShape {
  static constexpr int MAX_POINTS = 16;
  std::array<Vector2, MAX_POINTS> points{};
  int count = 0;
  float radius = 0;
  Rect2 aabb;

  void set_polygon(const Vector2* pts, int n, const Transform2D& xform);
  void compute_aabb();
  void translate(Vector2 by);
  Vector2 center() const;
};

// How far `a` must move along `normal` (pointing from b toward a) to stop
// touching `b`; false when they do not overlap.
bool shape_penetration(const ConvexShape& a, const ConvexShape& b, Vector2& normal, float& depth);
bool shapes_overlap(const ConvexShape& a, const ConvexShape& b);
bool shape_has_point(const ConvexShape& s, Vector2 p);
// The first hit of from + t * (to - from), t in [0, 1]. A start inside gives
// t = 0 and a zero normal when `hit_from_inside`, else no hit.
bool shape_raycast(const ConvexShape& s, Vector2 from, Vector2 to, bool hit_from_inside, float& t,
                   Vector2& normal);

}  // namespace engine
