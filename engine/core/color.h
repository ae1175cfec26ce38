#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace engine {

struct Color {
  float r = 1, g = 1, b = 1, a = 1;
  constexpr Color() = default;
  constexpr Color(float pr, float pg, float pb, float pa = 1.0f) : r(pr), g(pg), b(pb), a(pa) {}
  constexpr bool operator==(const Color&) const = default;

  constexpr Color operator*(const Color& o) const { return {r * o.r, g * o.g, b * o.b, a * o.a}; }
  constexpr Color operator*(float s) const { return {r * s, g * s, b * s, a * s}; }
  constexpr Color operator+(const Color& o) const { return {r + o.r, g + o.g, b + o.b, a + o.a}; }
  constexpr Color operator-(const Color& o) const { return {r - o.r, g - o.g, b - o.b, a - o.a}; }
  Color lerp(const Color& to, float t) const {
    return {r + (to.r - r) * t, g + (to.g - g) * t, b + (to.b - b) * t, a + (to.a - a) * t};
  }
  bool is_equal_approx(const Color& o) const;
  // "rrggbb" when opaque... always lowercase; with_alpha writes "rrggbbaa".
  std::string to_html(bool with_alpha = true) const;

  // "#rgb", "#rrggbb", "#rrggbbaa" (the '#' optional) or an X11 colour name
  // ("YELLOW_GREEN", "cyan", "light blue"). `ok` tells whether it was understood.
  static Color parse(std::string_view text, bool* ok = nullptr);
  // Parses, or gives `fallback` (white unless asked otherwise) for unreadable text.
  static Color from_string(std::string_view text, Color fallback = Color(1, 1, 1, 1));
  static bool html_is_valid(std::string_view text);
  static bool named(std::string_view name, Color& out);
  static Color from_rgba8(int r, int g, int b, int a = 255) {
    return {float(r) / 255.f, float(g) / 255.f, float(b) / 255.f, float(a) / 255.f};
  }
  static Color from_hsv(float h, float s, float v, float a = 1.0f);
  std::string to_string() const;
};

// A colour ramp sampled at offsets in [0, 1], linear between points.
class Gradient {
 public:
  struct Point {
    float offset;
    Color color;
  };
  void add_point(float offset, Color color);
  Color sample(float offset) const;
  const std::vector<Point>& points() const { return points_; }

 private:
  std::vector<Point> points_;
};

}  // namespace engine
