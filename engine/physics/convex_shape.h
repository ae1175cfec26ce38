#pragma once

#include <array>
#include <cmath>

#include "engine/core/math.h"

namespace engine {

// A shape in world space as the solver sees it: a convex core (a point, a
// segment or a polygon of up to MAX_POINTS corners) grown by a radius.
// Circles, capsules, rectangles, polygons, segments and tile pieces all fit.
struct ConvexShape {
  static constexpr int MAX_POINTS = 16;
  // The count and radius first: with the first corners they share a cache
  // line, all a test of a small shape reads.
  int count = 0;
  float radius = 0;
  Rect2 aabb;
  std::array<Vector2, MAX_POINTS> points{};

  void set_polygon(const Vector2* pts, int n, const Transform2D& xform);
  void compute_aabb();
  void translate(Vector2 by);
  Vector2 center() const;
};

// How far `a` must move along `normal` (pointing from b toward a) to stop
// touching `b`; false when they do not overlap.
bool shape_penetration(const ConvexShape& a, const ConvexShape& b, Vector2& normal, float& depth);
bool shapes_overlap(const ConvexShape& a, const ConvexShape& b);
// False only when shape_penetration(a, b) surely finds no overlap deeper
// than `depth`: a cheap test without roots or divisions, with a margin far
// above the rounding of the full test, for a round `a` (one corner) against
// a corner or a polygon. Anything else answers true.
bool penetration_may_exceed(const ConvexShape& a, const ConvexShape& b, float depth);
bool shape_has_point(const ConvexShape& s, Vector2 p);
// The first hit of from + t * (to - from), t in [0, 1]. A start inside gives
// t = 0 and a zero normal when `hit_from_inside`, else no hit.
bool shape_raycast(const ConvexShape& s, Vector2 from, Vector2 to, bool hit_from_inside, float& t,
                   Vector2& normal);

// shape_raycast for a polygon of `count` >= 3 corners and no radius, on
// bare corners: rays over tile pieces test one per wall cell they reach.
inline bool polygon_raycast(const Vector2* pts, int count, Vector2 from, Vector2 to, bool hit_from_inside,
                            float& t, Vector2& normal) {
  // Inside when `from` is on one side of every edge (edges through it aside).
  int sign = 0;
  bool inside = true;
  for (int i = 0; i < count && inside; ++i) {
    Vector2 a = pts[i], b = pts[i + 1 == count ? 0 : i + 1];
    float c = (b - a).cross(from - a);
    if (c == 0) continue;
    int sg = c > 0 ? 1 : -1;
    if (sign == 0) sign = sg;
    inside = sg == sign;
  }
  if (inside) {
    if (!hit_from_inside) return false;
    t = 0;
    normal = Vector2();
    return true;
  }
  // The nearest edge crossed; only its normal is worked out.
  Vector2 d = to - from;
  float best = 2.0f;
  int edge = -1;
  for (int i = 0; i < count; ++i) {
    Vector2 p = pts[i], e = pts[i + 1 == count ? 0 : i + 1] - p;
    float den = d.cross(e);
    if (std::abs(den) < 1e-12f) continue;
    Vector2 w = p - from;
    // Where along the edge first: most edges are missed there, one division in.
    float u = w.cross(d) / den;
    if (u < 0 || u > 1) continue;
    float tt = w.cross(e) / den;
    if (tt < 0 || tt > 1) continue;
    if (tt < best) {
      best = tt;
      edge = i;
    }
  }
  if (edge < 0) return false;
  Vector2 n = (pts[edge + 1 == count ? 0 : edge + 1] - pts[edge]).orthogonal().normalized();
  t = best;
  normal = n.dot(d) > 0 ? -n : n;
  return true;
}

}  // namespace engine
