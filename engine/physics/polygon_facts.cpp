#include "engine/physics/polygon_facts.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace engine {

// Every step below mirrors convex_shape.cpp for a single corner against a
// polygon without radius, down to the order of operands: keep them in step.

void PolygonFacts::reset(const ConvexShape& polygon) {
  count_ = polygon.count;
  has_axes_ = false;
  for (int i = 0; i < count_; ++i) {
    edge_[i] = polygon.points[size_t(i + 1 == count_ ? 0 : i + 1)] - polygon.points[size_t(i)];
    edge_len2_[i] = edge_[i].length_squared();
  }
  turn_ = (polygon.points[1] - polygon.points[0]).cross(polygon.points[2] - polygon.points[0]);
}

void PolygonFacts::find_axes(const ConvexShape& polygon) {
  usable_ = 0;
  for (int i = 0; i < count_; ++i) {
    Vector2 axis = edge_[i].orthogonal();
    float len = axis.length();
    if (len < 1e-9f) continue;
    axis = axis / len;
    float lo = polygon.points[0].dot(axis), hi = lo;
    for (int k = 1; k < count_; ++k) {
      float d = polygon.points[size_t(k)].dot(axis);
      lo = std::min(lo, d);
      hi = std::max(hi, d);
    }
    axis_[i] = axis;
    lo_[i] = lo;
    hi_[i] = hi;
    usable_ |= 1u << i;
  }
  has_axes_ = true;
}

bool PolygonFacts::may_exceed(const ConvexShape& round, const ConvexShape& polygon, float depth) const {
  Vector2 c = round.points[0];
  float scale = std::max(
      {std::abs(c.x), std::abs(c.y), std::abs(polygon.points[0].x), std::abs(polygon.points[0].y)});
  float need = round.radius + polygon.radius - depth + 1e-4f * (1.0f + scale);
  if (!(need > 0)) need = 1e-4f * (1.0f + scale);
  if (!std::isfinite(need)) return true;
  if (!(std::abs(turn_) > 0)) return true;
  for (int i = 0; i < count_; ++i) {
    Vector2 p = polygon.points[size_t(i)], e = edge_[i];
    float out = turn_ > 0 ? -e.cross(c - p) : e.cross(c - p);
    if (out > 0 && out * out >= need * need * edge_len2_[i]) return false;
  }
  return true;
}

bool PolygonFacts::penetration(const ConvexShape& round, const ConvexShape& polygon, Vector2& normal,
                               float& depth) {
  if (!round.aabb.intersects(polygon.aabb)) return false;
  float rr = round.radius + polygon.radius;
  Vector2 c = round.points[0];
  // The separating-axis test of the corner against the polygon's normals.
  if (!has_axes_) find_axes(polygon);
  constexpr float INF = std::numeric_limits<float>::infinity();
  float best = INF;
  Vector2 axis;
  bool apart = false;
  for (int i = 0; i < count_ && !apart; ++i) {
    if (!((usable_ >> i) & 1)) continue;
    float alo = c.dot(axis_[i]), ahi = alo;
    float overlap = std::min(ahi, hi_[i]) - std::max(alo, lo_[i]);
    if (overlap < 0) {
      apart = true;
      break;
    }
    float out_pos = hi_[i] - alo, out_neg = ahi - lo_[i];
    float o = std::min(out_pos, out_neg);
    if (o < best) {
      best = o;
      axis = out_pos < out_neg ? axis_[i] : -axis_[i];
    }
  }
  if (!apart && best != INF) {
    normal = axis;
    depth = best + rr;
    return true;
  }
  if (rr <= 0) return false;
  // The nearest point of the outline.
  Vector2 d1 = c - c;
  float a = d1.dot(d1);
  if (!(a <= 1e-12f)) return shape_penetration(round, polygon, normal, depth);  // a corner at infinity
  float best_d = INF;
  Vector2 ca, cb;
  for (int j = 0; j < count_; ++j) {
    Vector2 p2 = polygon.points[size_t(j)], d2 = edge_[j], r = c - p2;
    float e = edge_len2_[j], f = d2.dot(r);
    Vector2 c1, c2;
    if (e <= 1e-12f) {
      c1 = c;
      c2 = p2;
    } else {
      float s = 0, t = std::clamp(f / e, 0.0f, 1.0f);
      c1 = c + d1 * s;
      c2 = p2 + d2 * t;
    }
    float d = (c1 - c2).length_squared();
    if (d < best_d) {
      best_d = d;
      ca = c1;
      cb = c2;
    }
  }
  float dist = std::sqrt(best_d);
  if (dist >= rr) return false;
  if (dist > 1e-6f) {
    normal = (ca - cb) / dist;
  } else {
    Vector2 dir = round.center() - polygon.center();
    normal = dir.length_squared() > 1e-12f ? dir.normalized() : Vector2(0, -1);
  }
  depth = rr - dist;
  return true;
}

}  // namespace engine
