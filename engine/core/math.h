/*
 * Supplies scalar helpers and small value types for 2D work. Methods leave their object unchanged,
 * apart from the compound assignments of Vector2. Rect2 and Transform2D are built from Vector2,
 * whose == is exact, while is_equal_approx allows a tolerance. Angles are in radians, and a
 * positive turn goes from the x axis toward the y axis.
 */
#pragma once

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>

namespace engine {

constexpr double PI = 3.14159265358979323846;
constexpr double TAU = 2.0 * PI;
constexpr double CMP_EPSILON = 1e-5;

inline bool is_equal_approx(double a, double b, double eps = CMP_EPSILON) {
  // Equal infinities must be caught here, since their difference is NaN.
  if (a == b) return true;
  // The tolerance grows with a but doesn't fall below eps: at 100000 it is 1, at 0.5 it is
  // 0.00001.
  double tolerance = eps * std::abs(a);
  if (tolerance < eps) tolerance = eps;
  return std::abs(a - b) < tolerance;
}
template <class T>
constexpr T clamp(T v, T lo, T hi) {
  // Expects lo <= hi. A NaN fails both tests and comes back unchanged.
  return v < lo ? lo : (v > hi ? hi : v);
}
inline double lerp(double a, double b, double t) { return a + (b - a) * t; }
inline double deg_to_rad(double d) { return d * PI / 180.0; }
inline double rad_to_deg(double r) { return r * 180.0 / PI; }
// Moves `from` toward `to` by at most `delta`.
inline double move_toward(double from, double to, double delta) {
  // The last step returns the target itself: from 9 toward 10 by 3 gives 10. A negative delta
  // moves away from the target.
  return std::abs(to - from) <= delta ? to : from + (to > from ? delta : -delta);
}
// Wraps into [min, max) the way game code expects for angles and indices.
double wrapf(double value, double min, double max);
// Half-open as well: wrapi(-1, 0, 4) is 3 and wrapi(4, 0, 4) is 0.
int64_t wrapi(int64_t value, int64_t min, int64_t max);
// Positive modulo for floats (result has the sign of b).
double fposmod(double a, double b);
// The turn from angle `from` to angle `to` the short way, in (-PI, PI],
// however many whole turns either has made.
double angle_difference(double from, double to);
// The integer twin of fposmod: posmod(-1, 4) is 3, where -1 % 4 is -1. b must not be 0.
int64_t posmod(int64_t a, int64_t b);
// Integer division rounding toward minus infinity.
int64_t floor_div(int64_t a, int64_t b);

struct Vector2 {
  float x = 0, y = 0;
  constexpr Vector2() = default;
  constexpr Vector2(float px, float py) : x(px), y(py) {}

  constexpr Vector2 operator+(Vector2 o) const { return {x + o.x, y + o.y}; }
  constexpr Vector2 operator-(Vector2 o) const { return {x - o.x, y - o.y}; }
  constexpr Vector2 operator*(Vector2 o) const { return {x * o.x, y * o.y}; }
  constexpr Vector2 operator/(Vector2 o) const { return {x / o.x, y / o.y}; }
  constexpr Vector2 operator*(float s) const { return {x * s, y * s}; }
  constexpr Vector2 operator/(float s) const { return {x / s, y / s}; }
  constexpr Vector2 operator-() const { return {-x, -y}; }
  Vector2& operator+=(Vector2 o) { x += o.x; y += o.y; return *this; }
  Vector2& operator-=(Vector2 o) { x -= o.x; y -= o.y; return *this; }
  Vector2& operator*=(float s) { x *= s; y *= s; return *this; }
  Vector2& operator/=(float s) { x /= s; y /= s; return *this; }
  constexpr bool operator==(const Vector2&) const = default;

  float length() const { return std::sqrt(x * x + y * y); }
  // Spares the square root, which is enough for comparing distances.
  constexpr float length_squared() const { return x * x + y * y; }
  // A zero vector stays zero rather than dividing by 0, so direction_to between equal points is
  // zero too.
  Vector2 normalized() const;
  float distance_to(Vector2 o) const { return (o - *this).length(); }
  constexpr float distance_squared_to(Vector2 o) const { return (o - *this).length_squared(); }
  constexpr float dot(Vector2 o) const { return x * o.x + y * o.y; }
  // Positive when o lies on the turn from +x toward +y: (1, 0) cross (0, 1) is 1.
  constexpr float cross(Vector2 o) const { return x * o.y - y * o.x; }
  float angle() const { return std::atan2(y, x); }
  float angle_to_point(Vector2 to) const { return (to - *this).angle(); }
  Vector2 direction_to(Vector2 to) const { return (to - *this).normalized(); }
  Vector2 rotated(float angle) const;
  Vector2 lerp(Vector2 to, float t) const { return {x + (to.x - x) * t, y + (to.y - y) * t}; }
  Vector2 move_toward(Vector2 to, float delta) const;
  Vector2 limit_length(float len = 1.0f) const;
  Vector2 floor() const { return {std::floor(x), std::floor(y)}; }
  Vector2 round() const { return {std::round(x), std::round(y)}; }
  Vector2 abs() const { return {std::abs(x), std::abs(y)}; }
  // A quarter turn the opposite way to rotated(PI / 2): (1, 0) becomes (0, -1), not (0, 1).
  Vector2 orthogonal() const { return {y, -x}; }
  bool is_equal_approx(Vector2 o) const {
    return engine::is_equal_approx(x, o.x) && engine::is_equal_approx(y, o.y);
  }
  bool is_finite() const { return std::isfinite(x) && std::isfinite(y); }
  static Vector2 from_angle(float a) { return {std::cos(a), std::sin(a)}; }
  std::string to_string() const;
};
constexpr Vector2 operator*(float s, Vector2 v) { return v * s; }

struct Vector2i {
  int32_t x = 0, y = 0;
  constexpr Vector2i() = default;
  constexpr Vector2i(int32_t px, int32_t py) : x(px), y(py) {}
  constexpr Vector2i operator+(Vector2i o) const { return {x + o.x, y + o.y}; }
  constexpr Vector2i operator-(Vector2i o) const { return {x - o.x, y - o.y}; }
  constexpr Vector2i operator*(int32_t s) const { return {x * s, y * s}; }
  constexpr bool operator==(const Vector2i&) const = default;
  // Orders by x, then y.
  constexpr auto operator<=>(const Vector2i&) const = default;
  Vector2 to_vector2() const { return {float(x), float(y)}; }
  std::string to_string() const;
};

struct Vector3i {
  int32_t x = 0, y = 0, z = 0;
  constexpr bool operator==(const Vector3i&) const = default;
  std::string to_string() const;
};

struct Vector4i {
  int32_t x = 0, y = 0, z = 0, w = 0;
  constexpr bool operator==(const Vector4i&) const = default;
  std::string to_string() const;
};

struct Rect2 {
  Vector2 position, size;
  constexpr Rect2() = default;
  constexpr Rect2(Vector2 p, Vector2 s) : position(p), size(s) {}
  constexpr Rect2(float x, float y, float w, float h) : position(x, y), size(w, h) {}
  constexpr bool operator==(const Rect2&) const = default;
  constexpr Vector2 end() const { return position + size; }
  constexpr Vector2 get_center() const { return position + size * 0.5f; }
  // The far edges are outside, so of two rectangles side by side just one holds a point on the
  // shared edge. A negative size holds no point.
  constexpr bool has_point(Vector2 p) const {
    return p.x >= position.x && p.y >= position.y && p.x < position.x + size.x && p.y < position.y + size.y;
  }
  // Strict comparisons: rectangles that merely touch along an edge don't intersect.
  constexpr bool intersects(const Rect2& o) const {
    return position.x < o.position.x + o.size.x && o.position.x < position.x + size.x &&
           position.y < o.position.y + o.size.y && o.position.y < position.y + size.y;
  }
  constexpr bool encloses(const Rect2& o) const {
    return o.position.x >= position.x && o.position.y >= position.y && o.end().x <= end().x &&
           o.end().y <= end().y;
  }
  Rect2 merge(const Rect2& o) const;
  // Each side moves by the amount, so the size changes by twice that: a 10 by 10 rectangle grown
  // by 2 is 14 by 14.
  Rect2 grow(float by) const { return {position - Vector2(by, by), size + Vector2(by * 2, by * 2)}; }
  Rect2 expand(Vector2 p) const;
  float get_area() const { return size.x * size.y; }
  std::string to_string() const;
};

// A 2D affine transform: columns x, y (basis) and origin.
struct Transform2D {
  Vector2 x{1, 0}, y{0, 1}, origin{0, 0};
  constexpr Transform2D() = default;
  constexpr Transform2D(Vector2 px, Vector2 py, Vector2 o) : x(px), y(py), origin(o) {}
  Transform2D(float rotation, Vector2 position);
  Transform2D(float rotation, Vector2 scale, float skew, Vector2 position);
  constexpr bool operator==(const Transform2D&) const = default;

  // Leaves out the origin, for directions and offsets; xform is for points.
  constexpr Vector2 basis_xform(Vector2 v) const { return {x.x * v.x + y.x * v.y, x.y * v.x + y.y * v.y}; }
  constexpr Vector2 xform(Vector2 v) const { return basis_xform(v) + origin; }
  constexpr float determinant() const { return x.x * y.y - x.y * y.x; }
  bool is_invertible() const { return std::abs(determinant()) > 1e-12f && std::isfinite(determinant()); }
  // The inverse, or false when the transform collapses space (zero scale):
  // callers must not turn such a point into a cell or a pixel.
  bool affine_inverse(Transform2D& out) const;
  // The right-hand transform acts first: (a * b).xform(v) is a.xform(b.xform(v)), up to rounding.
  Transform2D operator*(const Transform2D& o) const;
  // Reads the x column alone, so skew doesn't alter it.
  float get_rotation() const { return std::atan2(x.y, x.x); }
  Vector2 get_scale() const;
  // The offset is added after the basis, so rotation and scale don't affect it.
  Transform2D translated(Vector2 offset) const { return {x, y, origin + offset}; }
  std::string to_string() const;
};

}  // namespace engine

template <>
struct std::hash<engine::Vector2i> {
  size_t operator()(const engine::Vector2i& v) const noexcept {
    // x fills the high half and y the low. Going through uint32_t keeps a negative y from
    // sign-extending over x, so distinct vectors give distinct keys before hashing.
    return std::hash<uint64_t>()((uint64_t(uint32_t(v.x)) << 32) | uint32_t(v.y));
  }
};
