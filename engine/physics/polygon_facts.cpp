#include "engine/physics/polygon_facts.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace engine {

// Every step below mirrors convex_shape.cpp for a single corner against a
// polygon without radius, down to the order of operands: keep them in step.
// Four lanes at a time make the same operations lane by lane; min and max
// take their operands swapped, which is how std::min and std::max choose
// (the first one on a tie or a NaN).

namespace {
constexpr float INF = std::numeric_limits<float>::infinity();
}

void PolygonFacts::reset(const ConvexShape& polygon) {
  count_ = polygon.count;
  has_axes_ = false;
  for (int i = 0; i < count_; ++i) {
    Vector2 p = polygon.points[size_t(i)];
    Vector2 e = polygon.points[size_t(i + 1 == count_ ? 0 : i + 1)] - p;
    px_[i] = p.x;
    py_[i] = p.y;
    ex_[i] = e.x;
    ey_[i] = e.y;
    len2_[i] = e.length_squared();
  }
  turn_ = (polygon.points[1] - polygon.points[0]).cross(polygon.points[2] - polygon.points[0]);
}

void PolygonFacts::find_axes() {
  usable_ = 0;
#if defined(__SSE2__)
  if (count_ == 4) {
    // Lane i: edge i's normal (ey, -ex) over its length, and the corners'
    // extent along it, corner after corner as below.
    __m128 sign = _mm_set1_ps(-0.0f);
    __m128 x = _mm_load_ps(ey_), y = _mm_xor_ps(_mm_load_ps(ex_), sign);
    __m128 len = _mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(x, x), _mm_mul_ps(y, y)));
    __m128 ok = _mm_cmpnlt_ps(len, _mm_set1_ps(1e-9f));
    __m128 ax = _mm_div_ps(x, len), ay = _mm_div_ps(y, len);
    __m128 lo = _mm_add_ps(_mm_mul_ps(_mm_set1_ps(px_[0]), ax), _mm_mul_ps(_mm_set1_ps(py_[0]), ay)), hi = lo;
    for (int k = 1; k < 4; ++k) {
      __m128 d = _mm_add_ps(_mm_mul_ps(_mm_set1_ps(px_[k]), ax), _mm_mul_ps(_mm_set1_ps(py_[k]), ay));
      lo = _mm_min_ps(d, lo);
      hi = _mm_max_ps(d, hi);
    }
    _mm_store_ps(ax_, _mm_and_ps(ok, ax));
    _mm_store_ps(ay_, _mm_and_ps(ok, ay));
    _mm_store_ps(lo_, _mm_and_ps(ok, lo));
    _mm_store_ps(hi_, _mm_and_ps(ok, hi));
    usable_ = uint32_t(_mm_movemask_ps(ok));
    has_axes_ = true;
    return;
  }
#endif
  for (int i = 0; i < count_; ++i) {
    ax_[i] = ay_[i] = lo_[i] = hi_[i] = 0;
    Vector2 axis = Vector2(ex_[i], ey_[i]).orthogonal();
    float len = axis.length();
    if (len < 1e-9f) continue;
    axis = axis / len;
    float lo = Vector2(px_[0], py_[0]).dot(axis), hi = lo;
    for (int k = 1; k < count_; ++k) {
      float d = Vector2(px_[k], py_[k]).dot(axis);
      lo = std::min(lo, d);
      hi = std::max(hi, d);
    }
    ax_[i] = axis.x;
    ay_[i] = axis.y;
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
  float need2 = need * need;
#if defined(__SSE2__)
  if (count_ == 4) {
    __m128 wx = _mm_sub_ps(_mm_set1_ps(c.x), _mm_load_ps(px_));
    __m128 wy = _mm_sub_ps(_mm_set1_ps(c.y), _mm_load_ps(py_));
    __m128 ex = _mm_load_ps(ex_), ey = _mm_load_ps(ey_);
    __m128 out = _mm_sub_ps(_mm_mul_ps(ex, wy), _mm_mul_ps(ey, wx));
    if (turn_ > 0) out = _mm_xor_ps(out, _mm_set1_ps(-0.0f));
    __m128 apart = _mm_and_ps(_mm_cmpgt_ps(out, _mm_setzero_ps()),
                              _mm_cmpge_ps(_mm_mul_ps(out, out), _mm_mul_ps(_mm_set1_ps(need2), _mm_load_ps(len2_))));
    return _mm_movemask_ps(apart) == 0;
  }
#endif
  for (int i = 0; i < count_; ++i) {
    Vector2 e(ex_[i], ey_[i]), w = c - Vector2(px_[i], py_[i]);
    float out = turn_ > 0 ? -e.cross(w) : e.cross(w);
    if (out > 0 && out * out >= need2 * len2_[i]) return false;
  }
  return true;
}

bool PolygonFacts::core_inside(Vector2 c, Vector2& axis, float& best) const {
#if defined(__SSE2__)
  if (count_ == 4) {
    // Most corners are outside: one normal parting them is enough to know.
    __m128 along = _mm_add_ps(_mm_mul_ps(_mm_set1_ps(c.x), _mm_load_ps(ax_)),
                              _mm_mul_ps(_mm_set1_ps(c.y), _mm_load_ps(ay_)));
    __m128 overlap = _mm_sub_ps(_mm_min_ps(_mm_load_ps(hi_), along), _mm_max_ps(_mm_load_ps(lo_), along));
    if (_mm_movemask_ps(_mm_cmplt_ps(overlap, _mm_setzero_ps())) & int(usable_)) return false;
  }
#endif
  best = INF;
  for (int i = 0; i < count_; ++i) {
    if (!((usable_ >> i) & 1)) continue;
    Vector2 a(ax_[i], ay_[i]);
    float alo = c.dot(a), ahi = alo;
    float overlap = std::min(ahi, hi_[i]) - std::max(alo, lo_[i]);
    if (overlap < 0) return false;
    float out_pos = hi_[i] - alo, out_neg = ahi - lo_[i];
    float o = std::min(out_pos, out_neg);
    if (o < best) {
      best = o;
      axis = out_pos < out_neg ? a : -a;
    }
  }
  return best != INF;
}

float PolygonFacts::nearest(Vector2 c, Vector2& ca, Vector2& cb) const {
  // The outline's nearest point as a segment test from the corner as a
  // segment of no length finds it (c1 = c + d1 * s with d1 = c - c, s = 0).
  Vector2 d1 = c - c;
  float s = 0;
  Vector2 c1_off = c + d1 * s;
  float best = INF;
  alignas(16) float d[MAX], c1x[MAX], c1y[MAX], c2x[MAX], c2y[MAX];
  int done = 0;
#if defined(__SSE2__)
  if (count_ == 4) {
    __m128 cx = _mm_set1_ps(c.x), cy = _mm_set1_ps(c.y);
    __m128 px = _mm_load_ps(px_), py = _mm_load_ps(py_);
    __m128 ex = _mm_load_ps(ex_), ey = _mm_load_ps(ey_), len2 = _mm_load_ps(len2_);
    __m128 f = _mm_add_ps(_mm_mul_ps(ex, _mm_sub_ps(cx, px)), _mm_mul_ps(ey, _mm_sub_ps(cy, py)));
    // std::clamp(f / e, 0, 1), which is std::min(std::max(f / e, 0), 1).
    __m128 t = _mm_min_ps(_mm_set1_ps(1.0f), _mm_max_ps(_mm_setzero_ps(), _mm_div_ps(f, len2)));
    // An edge of no length: its first corner, and the corner itself.
    __m128 none = _mm_cmple_ps(len2, _mm_set1_ps(1e-12f));
    __m128 ax = _mm_or_ps(_mm_and_ps(none, cx), _mm_andnot_ps(none, _mm_set1_ps(c1_off.x)));
    __m128 ay = _mm_or_ps(_mm_and_ps(none, cy), _mm_andnot_ps(none, _mm_set1_ps(c1_off.y)));
    __m128 bx = _mm_or_ps(_mm_and_ps(none, px), _mm_andnot_ps(none, _mm_add_ps(px, _mm_mul_ps(ex, t))));
    __m128 by = _mm_or_ps(_mm_and_ps(none, py), _mm_andnot_ps(none, _mm_add_ps(py, _mm_mul_ps(ey, t))));
    __m128 dx = _mm_sub_ps(ax, bx), dy = _mm_sub_ps(ay, by);
    __m128 dd = _mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dy, dy));
    // The first edge at the least distance, as the loop below picks it: a
    // NaN never is, nor is anything when all are infinite.
    __m128 num = _mm_cmpord_ps(dd, dd);
    __m128 low = _mm_or_ps(_mm_and_ps(num, dd), _mm_andnot_ps(num, _mm_set1_ps(INF)));
    low = _mm_min_ps(low, _mm_shuffle_ps(low, low, _MM_SHUFFLE(2, 3, 0, 1)));
    low = _mm_min_ps(low, _mm_shuffle_ps(low, low, _MM_SHUFFLE(1, 0, 3, 2)));
    float least = _mm_cvtss_f32(low);
    if (!(least < best)) return best;
    int j = std::countr_zero(unsigned(_mm_movemask_ps(_mm_cmpeq_ps(dd, low))));
    _mm_store_ps(c1x, ax);
    _mm_store_ps(c1y, ay);
    _mm_store_ps(c2x, bx);
    _mm_store_ps(c2y, by);
    ca = {c1x[j], c1y[j]};
    cb = {c2x[j], c2y[j]};
    return least;
  }
#endif
  for (int j = done; j < count_; ++j) {
    Vector2 p2(px_[j], py_[j]), d2(ex_[j], ey_[j]), r = c - p2;
    float e = len2_[j], f = d2.dot(r);
    Vector2 c1, c2;
    if (e <= 1e-12f) {
      c1 = c;
      c2 = p2;
    } else {
      float t = std::clamp(f / e, 0.0f, 1.0f);
      c1 = c1_off;
      c2 = p2 + d2 * t;
    }
    d[j] = (c1 - c2).length_squared();
    c1x[j] = c1.x;
    c1y[j] = c1.y;
    c2x[j] = c2.x;
    c2y[j] = c2.y;
  }
  for (int j = 0; j < count_; ++j)
    if (d[j] < best) {
      best = d[j];
      ca = {c1x[j], c1y[j]};
      cb = {c2x[j], c2y[j]};
    }
  return best;
}

bool PolygonFacts::penetration(const ConvexShape& round, const ConvexShape& polygon, Vector2& normal,
                               float& depth) {
  if (!round.aabb.intersects(polygon.aabb)) return false;
  float rr = round.radius + polygon.radius;
  Vector2 c = round.points[0];
  if (!has_axes_) find_axes();
  Vector2 axis;
  float best;
  if (core_inside(c, axis, best)) {
    normal = axis;
    depth = best + rr;
    return true;
  }
  if (rr <= 0) return false;
  Vector2 d1 = c - c;
  if (!(d1.dot(d1) <= 1e-12f)) return shape_penetration(round, polygon, normal, depth);  // a corner at infinity
  Vector2 ca, cb;
  float dist = std::sqrt(nearest(c, ca, cb));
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
