/*
 * Carries out the wrapping arithmetic and the longer vector, rectangle and transform operations.
 * wrapi and angle_difference build on posmod and fposmod, whose results take the divisor's sign;
 * inverting and combining transforms build on basis_xform, which applies the two columns without
 * the origin.
 */
#include "engine/core/math.h"

#include <algorithm>
#include <cstdio>

namespace engine {

// Takes off whole ranges, rounding down: wrapf(-10, 0, 360) subtracts -1 range and gives 350. An
// empty range gives min.
double wrapf(double value, double min, double max) {
  double range = max - min;
  if (range == 0) return min;
  double r = value - range * std::floor((value - min) / range);
  // Rounding can put a value just below min exactly on max, which the half-open range excludes.
  return r >= max ? min : r;
}

int64_t wrapi(int64_t value, int64_t min, int64_t max) {
  int64_t range = max - min;
  if (range == 0) return min;
  return min + posmod(value - min, range);
}

double fposmod(double a, double b) {
  double r = std::fmod(a, b);
  if ((r < 0 && b > 0) || (r > 0 && b < 0)) r += b;
  return r;
}

// From 350 to 10 degrees: 180 - (-340) is 520, which wraps to 160, and 180 - 160 is a turn of 20.
// A half turn comes out as +PI either way.
double angle_difference(double from, double to) { return PI - fposmod(PI - (to - from), TAU); }

int64_t posmod(int64_t a, int64_t b) {
  int64_t r = a % b;
  if ((r < 0 && b > 0) || (r > 0 && b < 0)) r += b;
  return r;
}

int64_t floor_div(int64_t a, int64_t b) {
  int64_t q = a / b;
  // C++ division drops the fraction toward zero, so -7 / 2 is -3 and needs one less to be -4.
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

Vector2 Vector2::normalized() const {
  float l = length_squared();
  if (l == 0) return {};
  l = std::sqrt(l);
  return {x / l, y / l};
}

Vector2 Vector2::rotated(float a) const {
  float s = std::sin(a), c = std::cos(a);
  return {x * c - y * s, x * s + y * c};
}

Vector2 Vector2::move_toward(Vector2 to, float delta) const {
  Vector2 d = to - *this;
  float len = d.length();
  // Returning the target itself avoids overshoot, and the 1e-6 test avoids dividing by a near-zero
  // length.
  return (len <= delta || len < 1e-6f) ? to : *this + d / len * delta;
}

Vector2 Vector2::limit_length(float len) const {
  float l = length();
  return (l > 0 && len < l) ? *this / l * len : *this;
}

static std::string fmt_float(float f) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", double(f));
  return buf;
}

std::string Vector2::to_string() const { return "(" + fmt_float(x) + ", " + fmt_float(y) + ")"; }
std::string Vector2i::to_string() const { return "(" + std::to_string(x) + ", " + std::to_string(y) + ")"; }
std::string Vector3i::to_string() const {
  return "(" + std::to_string(x) + ", " + std::to_string(y) + ", " + std::to_string(z) + ")";
}
std::string Vector4i::to_string() const {
  return "(" + std::to_string(x) + ", " + std::to_string(y) + ", " + std::to_string(z) + ", " +
         std::to_string(w) + ")";
}

Rect2 Rect2::merge(const Rect2& o) const {
  Vector2 p{std::min(position.x, o.position.x), std::min(position.y, o.position.y)};
  Vector2 e{std::max(end().x, o.end().x), std::max(end().y, o.end().y)};
  return {p, e - p};
}

Rect2 Rect2::expand(Vector2 pt) const {
  Vector2 p{std::min(position.x, pt.x), std::min(position.y, pt.y)};
  Vector2 e{std::max(end().x, pt.x), std::max(end().y, pt.y)};
  return {p, e - p};
}

std::string Rect2::to_string() const { return "[P: " + position.to_string() + ", S: " + size.to_string() + "]"; }

// The sine and cosine of an angle; an unrotated node (the common case) skips
// the library call, with the very same bits: sin(+-0) = +-0, cos(+-0) = 1.
static void sin_cos(float a, float& s, float& c) {
  if (a == 0) {
    s = a;
    c = 1;
  } else {
    s = std::sin(a);
    c = std::cos(a);
  }
}

Transform2D::Transform2D(float rotation, Vector2 position) {
  float c, s;
  sin_cos(rotation, s, c);
  x = {c, s};
  y = {-s, c};
  origin = position;
}

Transform2D::Transform2D(float rotation, Vector2 scale, float skew, Vector2 position) {
  float s, c, ks, kc;
  sin_cos(rotation, s, c);
  // Skew turns the y column alone, so with skew 0 the columns stay perpendicular.
  sin_cos(rotation + skew, ks, kc);
  x = Vector2(c, s) * scale.x;
  y = Vector2(-ks, kc) * scale.y;
  origin = position;
}

bool Transform2D::affine_inverse(Transform2D& out) const {
  float det = determinant();
  // Negating the comparison makes a NaN determinant fail too. On failure out is left as it was.
  if (!(std::abs(det) > 1e-12f) || !std::isfinite(det)) return false;
  float idet = 1.0f / det;
  // out must not be this same transform: x is read again after out.x is written.
  out.x = Vector2(y.y, -x.y) * idet;
  out.y = Vector2(-y.x, x.x) * idet;
  out.origin = -out.basis_xform(origin);
  return true;
}

Transform2D Transform2D::operator*(const Transform2D& o) const {
  return {basis_xform(o.x), basis_xform(o.y), xform(o.origin)};
}

Vector2 Transform2D::get_scale() const {
  // Lengths lose the sign, so a mirrored transform reports it on y: a scale of (-1, 1) reads back
  // as (1, -1).
  float det_sign = determinant() < 0 ? -1.0f : 1.0f;
  return {x.length(), det_sign * y.length()};
}

std::string Transform2D::to_string() const {
  return "[X: " + x.to_string() + ", Y: " + y.to_string() + ", O: " + origin.to_string() + "]";
}

}  // namespace engine
