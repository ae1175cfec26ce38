/*
 * Overlap, point and ray tests on convex cores grown by a radius. shape_penetration rejects by
 * boxes, then looks for a separating axis between the bare cores (core_sat); when that finds no
 * core overlap, it compares their distance (core_distance) with the sum of the radii. The point
 * and ray tests work on the same corners and edges. Nothing is kept between calls, but the pair
 * tests rely on `aabb`, so compute_aabb must follow a change of points or radius made by hand.
 */
#include "engine/physics/convex_shape.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace engine {

namespace {

constexpr float INF = std::numeric_limits<float>::infinity();

// The corner after `i` of `n`, wrapping to the first: a compare, where `%`
// would divide on every edge of every test.
inline int next(int i, int n) { return i + 1 == n ? 0 : i + 1; }

// Closest points between segments p1-q1 and p2-q2 (either may be a point).
float segment_closest(Vector2 p1, Vector2 q1, Vector2 p2, Vector2 q2, Vector2& c1, Vector2& c2) {
  Vector2 d1 = q1 - p1, d2 = q2 - p2, r = p1 - p2;
  float a = d1.dot(d1), e = d2.dot(d2), f = d2.dot(r);
  float s = 0, t = 0;
  // These are squared lengths, so a segment shorter than about 1e-6 counts as a point. The checks
  // also keep the divisions by a and e off zero.
  if (a <= 1e-12f && e <= 1e-12f) {
    c1 = p1;
    c2 = p2;
    return (c1 - c2).length_squared();
  }
  if (a <= 1e-12f) {
    t = std::clamp(f / e, 0.0f, 1.0f);
  } else {
    float c = d1.dot(r);
    if (e <= 1e-12f) {
      s = std::clamp(-c / a, 0.0f, 1.0f);
    } else {
      float b = d1.dot(d2), denom = a * e - b * b;
      // For nearly parallel segments the division would blow up; s starts at 0 instead, and t is
      // worked out from it.
      s = denom > 1e-12f ? std::clamp((b * f - c * e) / denom, 0.0f, 1.0f) : 0.0f;
      t = (b * s + f) / e;
      // Past an end of the second segment, t stops there and s is solved again for that end. With
      // (0,0)-(10,0) and (4,3)-(4,1), s = 0.4 and t = 1.5; t becomes 1, s stays 0.4, and the
      // squared distance is 1.
      if (t < 0) {
        t = 0;
        s = std::clamp(-c / a, 0.0f, 1.0f);
      } else if (t > 1) {
        t = 1;
        s = std::clamp((b - c) / a, 0.0f, 1.0f);
      }
    }
  }
  c1 = p1 + d1 * s;
  c2 = p2 + d2 * t;
  return (c1 - c2).length_squared();
}

// The span of the bare core along `axis`; shape_penetration adds the radii later. Needs at least
// one corner.
void project(const ConvexShape& s, Vector2 axis, float& lo, float& hi) {
  lo = hi = s.points[0].dot(axis);
  for (int i = 1; i < s.count; ++i) {
    float d = s.points[size_t(i)].dot(axis);
    lo = std::min(lo, d);
    hi = std::max(hi, d);
  }
}

// Tests one axis; keeps the smallest overlap. False when it separates.
bool test_axis(const ConvexShape& a, const ConvexShape& b, Vector2 axis, float& best, Vector2& best_axis) {
  float len = axis.length();
  // Coincident corners give an axis without direction, which can't separate anything, so it is
  // skipped.
  if (len < 1e-9f) return true;
  axis = axis / len;
  float alo, ahi, blo, bhi;
  project(a, axis, alo, ahi);
  project(b, axis, blo, bhi);
  float overlap = std::min(ahi, bhi) - std::max(alo, blo);
  if (overlap < 0) return false;
  // Containment: the way out is the shorter side.
  float out_pos = bhi - alo, out_neg = ahi - blo;
  // With a at [2, 3] inside b at [0, 10] the spans share 1, yet a must move 8 forward or 3 back to
  // leave. So the depth is 3, along -axis.
  float o = std::min(out_pos, out_neg);
  if (o < best) {
    best = o;
    best_axis = out_pos < out_neg ? axis : -axis;
  }
  return true;
}

bool axes_of(const ConvexShape& s, const ConvexShape& a, const ConvexShape& b, float& best, Vector2& axis) {
  if (s.count == 2) {
    Vector2 d = s.points[1] - s.points[0];
    // A segment is also tested along its own direction: two segments end to end on one line
    // overlap on the normal and are told apart here alone.
    return test_axis(a, b, d.orthogonal(), best, axis) && test_axis(a, b, d, best, axis);
  }
  for (int i = 0; i < s.count; ++i) {
    Vector2 d = s.points[size_t(next(i, s.count))] - s.points[size_t(i)];
    if (!test_axis(a, b, d.orthogonal(), best, axis)) return false;
  }
  return true;
}

// Separating-axis test on the cores; on overlap gives the way out for `a`.
bool core_sat(const ConvexShape& a, const ConvexShape& b, Vector2& axis, float& depth) {
  float best = INF;
  if (a.count >= 2 && !axes_of(a, a, b, best, axis)) return false;
  if (b.count >= 2 && !axes_of(b, a, b, best, axis)) return false;
  // Two points have no axis to test. They, and cores whose axes were all skipped (best still INF),
  // are left to the distance test.
  if (a.count == 1 && b.count == 1) return false;
  if (best == INF) return false;
  depth = best;
  return true;
}

float core_distance(const ConvexShape& a, const ConvexShape& b, Vector2& ca, Vector2& cb) {
  float best = INF;
  // Two corners make one edge; wrapping round would test it again backwards. A single corner is
  // passed on as a segment of no length.
  int na = a.count == 2 ? 1 : a.count, nb = b.count == 2 ? 1 : b.count;
  for (int i = 0; i < na; ++i) {
    Vector2 p1 = a.points[size_t(i)], q1 = a.count == 1 ? p1 : a.points[size_t(next(i, a.count))];
    for (int j = 0; j < nb; ++j) {
      Vector2 p2 = b.points[size_t(j)], q2 = b.count == 1 ? p2 : b.points[size_t(next(j, b.count))];
      Vector2 c1, c2;
      float d = segment_closest(p1, q1, p2, q2, c1, c2);
      if (d < best) {
        best = d;
        ca = c1;
        cb = c2;
      }
    }
  }
  return std::sqrt(best);
}

bool polygon_has_point(const ConvexShape& s, Vector2 p) {
  if (s.count < 3) return false;
  int sign = 0;
  for (int i = 0; i < s.count; ++i) {
    Vector2 a = s.points[size_t(i)], b = s.points[size_t(next(i, s.count))];
    float c = (b - a).cross(p - a);
    // A point on an edge's line takes no side, so the outline itself counts as inside. Either
    // winding works, as the signs need only agree.
    if (c == 0) continue;
    int sg = c > 0 ? 1 : -1;
    if (sign == 0) sign = sg;
    if (sg != sign) return false;
  }
  return true;
}

// The ray tests give only t; the caller works out the normal of the nearest
// hit alone (ray_circle_normal, ray_segment_normal), as a ray meets several
// sides of a shape and a normal costs a square root.
bool ray_circle(Vector2 c, float r, Vector2 from, Vector2 d, float& t) {
  Vector2 m = from - c;
  float a = d.dot(d), b = m.dot(d), cc = m.dot(m) - r * r;
  if (a < 1e-12f) return false;
  float disc = b * b - a * cc;
  if (disc < 0) return false;
  // The smaller root is where the ray enters. From (0,0) to (10,0) against radius 2 at (6,0): a =
  // 100, b = -60, disc = 400, so t = 0.4, at x = 4.
  float tt = (-b - std::sqrt(disc)) / a;
  if (tt < 0 || tt > 1) return false;
  t = tt;
  return true;
}

Vector2 ray_circle_normal(Vector2 c, Vector2 from, Vector2 d, float t) {
  return (from + d * t - c).normalized();
}

bool ray_segment(Vector2 p, Vector2 q, Vector2 from, Vector2 d, float& t) {
  Vector2 e = q - p;
  float den = d.cross(e);
  // A ray parallel to the side, even one running along it, gives no hit.
  if (std::abs(den) < 1e-12f) return false;
  Vector2 w = p - from;
  float tt = w.cross(e) / den, u = w.cross(d) / den;
  if (tt < 0 || tt > 1 || u < 0 || u > 1) return false;
  t = tt;
  return true;
}

Vector2 ray_segment_normal(Vector2 p, Vector2 q, Vector2 d) {
  Vector2 n = (q - p).orthogonal().normalized();
  return n.dot(d) > 0 ? -n : n;
}

}  // namespace

void ConvexShape::set_polygon(const Vector2* pts, int n, const Transform2D& xform) {
  count = std::min(n, MAX_POINTS);
  for (int i = 0; i < count; ++i) points[size_t(i)] = xform.xform(pts[i]);
  // Cleared before compute_aabb, which would otherwise grow the box by the radius of the shape
  // held here before.
  radius = 0;
  compute_aabb();
}

void ConvexShape::compute_aabb() {
  if (count == 0) {
    aabb = Rect2();
    return;
  }
  Vector2 lo = points[0], hi = points[0];
  for (int i = 1; i < count; ++i) {
    lo = {std::min(lo.x, points[size_t(i)].x), std::min(lo.y, points[size_t(i)].y)};
    hi = {std::max(hi.x, points[size_t(i)].x), std::max(hi.y, points[size_t(i)].y)};
  }
  aabb = Rect2(lo - Vector2(radius, radius), hi - lo + Vector2(radius * 2, radius * 2));
}

void ConvexShape::translate(Vector2 by) {
  for (int i = 0; i < count; ++i) points[size_t(i)] += by;
  aabb.position += by;
}

Vector2 ConvexShape::center() const {
  Vector2 c;
  for (int i = 0; i < count; ++i) c += points[size_t(i)];
  // The mean of the corners, not the centre of area; an empty shape gives zero.
  return count ? c / float(count) : c;
}

bool shape_penetration(const ConvexShape& a, const ConvexShape& b, Vector2& normal, float& depth) {
  if (a.count == 0 || b.count == 0 || !a.aabb.intersects(b.aabb)) return false;
  float rr = a.radius + b.radius;
  Vector2 axis;
  float d;
  if (core_sat(a, b, axis, d)) {
    normal = axis;
    // Moving out by d only brings the cores to touch; the radii must be cleared as well.
    depth = d + rr;
    return true;
  }
  if (rr <= 0) return false;
  Vector2 ca, cb;
  float dist = core_distance(a, b, ca, cb);
  if (dist >= rr) return false;
  // Cores that meet in a point, such as circles with one centre, give no direction to divide out:
  // the line between centres serves, or a fixed direction if those coincide too.
  if (dist > 1e-6f) {
    normal = (ca - cb) / dist;
  } else {
    Vector2 dir = a.center() - b.center();
    normal = dir.length_squared() > 1e-12f ? dir.normalized() : Vector2(0, -1);
  }
  depth = rr - dist;
  return true;
}

bool penetration_may_exceed(const ConvexShape& a, const ConvexShape& b, float depth) {
  if (a.count != 1 || !(b.count == 1 || (b.count >= 3 && b.radius == 0))) return true;
  Vector2 c = a.points[0];
  // Rounding grows with the coordinates, so the margin does too. Radii of 10 and 10, depth 15 and
  // a largest coordinate of 99 give need = 5.01.
  float scale = std::max({std::abs(c.x), std::abs(c.y), std::abs(b.points[0].x), std::abs(b.points[0].y)});
  // The found depth is rr - (the distance between the cores) when they are
  // apart; it cannot beat `depth` if they are at least `need` apart.
  float need = a.radius + b.radius - depth + 1e-4f * (1.0f + scale);
  // A depth beyond both radii can still be passed if the centre lies inside the polygon, so a gap
  // is asked for even then.
  if (!(need > 0)) need = 1e-4f * (1.0f + scale);  // and apart for sure
  if (!std::isfinite(need)) return true;
  if (b.count == 1) return (c - b.points[0]).length_squared() < need * need;
  // Outside some edge's line by `need`: the polygon lies wholly on the
  // inner side of each of its edges.
  Vector2 p0 = b.points[0], p1 = b.points[1], p2 = b.points[2];
  float turn = (p1 - p0).cross(p2 - p0);
  // With the first three corners on one line the winding is unknown, so the full test decides.
  if (!(std::abs(turn) > 0)) return true;
  for (int i = 0; i < b.count; ++i) {
    Vector2 p = b.points[size_t(i)], e = b.points[size_t(next(i, b.count))] - p;
    float out = turn > 0 ? -e.cross(c - p) : e.cross(c - p);  // the distance times |e|
    if (out > 0 && out * out >= need * need * e.length_squared()) return false;
  }
  return true;
}

bool shapes_overlap(const ConvexShape& a, const ConvexShape& b) {
  Vector2 n;
  float d;
  // Shapes that merely touch, or overlap by rounding alone, don't count.
  return shape_penetration(a, b, n, d) && d > 1e-5f;
}

bool shape_has_point(const ConvexShape& s, Vector2 p) {
  if (s.count == 0) return false;
  if (s.count >= 3 && polygon_has_point(s, p)) return true;
  if (s.radius <= 0) return false;
  float best = INF;
  int n = s.count == 2 ? 1 : s.count;
  for (int i = 0; i < n; ++i) {
    Vector2 a = s.points[size_t(i)], b = s.count == 1 ? a : s.points[size_t(next(i, s.count))], c1, c2;
    best = std::min(best, segment_closest(a, b, p, p, c1, c2));
  }
  // Both sides are squared, which saves the root. A point exactly at the radius is outside.
  return best < s.radius * s.radius;
}

bool shape_raycast(const ConvexShape& s, Vector2 from, Vector2 to, bool hit_from_inside, float& t,
                   Vector2& normal) {
  if (s.count == 0) return false;
  if (s.radius <= 0 && s.count >= 3)
    return polygon_raycast(s.points.data(), s.count, from, to, hit_from_inside, t, normal);
  if (shape_has_point(s, from)) {
    if (!hit_from_inside) return false;
    t = 0;
    normal = Vector2();
    return true;
  }
  Vector2 d = to - from;
  // The nearest hit so far: a circle round `a`, or the segment a-b.
  float best = INF;
  bool circle = false;
  Vector2 ba, bb;
  auto take = [&](float tt, bool is_circle, Vector2 a, Vector2 b) {
    if (tt < best) {
      best = tt;
      circle = is_circle;
      ba = a;
      bb = b;
    }
  };
  float tt;
  if (s.radius > 0) {
    int n = s.count == 2 ? 1 : s.count;
    // The outline of a grown core is made of circles round its corners and its edges pushed out by
    // the radius.
    for (int i = 0; i < s.count; ++i)
      if (ray_circle(s.points[size_t(i)], s.radius, from, d, tt)) take(tt, true, s.points[size_t(i)], {});
    for (int i = 0; i < n && s.count >= 2; ++i) {
      Vector2 a = s.points[size_t(i)], b = s.points[size_t(next(i, s.count))];
      // Pushed to both sides, as the winding is not known. An inner copy lies within the grown
      // shape, so a ray from outside can't meet it before the outline.
      Vector2 off = (b - a).orthogonal().normalized() * s.radius;
      if (ray_segment(a + off, b + off, from, d, tt)) take(tt, false, a + off, b + off);
      if (ray_segment(a - off, b - off, from, d, tt)) take(tt, false, a - off, b - off);
    }
  } else if (s.count == 2) {
    if (ray_segment(s.points[0], s.points[1], from, d, tt)) take(tt, false, s.points[0], s.points[1]);
  }
  if (best == INF) return false;
  t = best;
  normal = circle ? ray_circle_normal(ba, from, d, best) : ray_segment_normal(ba, bb, d);
  return true;
}

}  // namespace engine
