#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/color.h"

namespace content {

class Output;

struct Rgba {
  uint8_t r = 0, g = 0, b = 0, a = 0;
  constexpr bool operator==(const Rgba&) const = default;
};
constexpr Rgba rgb(int r, int g, int b, int a = 255) {
  return {uint8_t(r), uint8_t(g), uint8_t(b), uint8_t(a)};
}
Rgba mix(Rgba a, Rgba b, double t);
Rgba shade(Rgba c, double f);  // f < 1 darkens, > 1 lightens toward white
Rgba with_alpha(Rgba c, int a);

// Four tones of one material: outline, shadow, base, light.
struct Ramp {
  Rgba dark, shadow, base, light;
  // A tone for a lighting term in [-1, 1].
  Rgba tone(double l) const { return l > 0.55 ? light : (l > -0.05 ? base : shadow); }
};
Ramp ramp_from(Rgba base);

// An RGBA8 picture with the drawing tools the generators share.
class Image {
 public:
  Image() = default;
  Image(int w, int h) : w_(w), h_(h), px_(size_t(w) * size_t(h)) {}
  int width() const { return w_; }
  int height() const { return h_; }
  bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < w_ && y < h_; }
  Rgba get(int x, int y) const { return inside(x, y) ? px_[size_t(y) * w_ + x] : Rgba{}; }
  void set(int x, int y, Rgba c) {
    if (inside(x, y)) px_[size_t(y) * w_ + x] = c;
  }
  void blend(int x, int y, Rgba c);  // source-over
  void fill(Rgba c);
  void rect(int x, int y, int w, int h, Rgba c);
  void rect_outline(int x, int y, int w, int h, Rgba c);
  void line(double x0, double y0, double x1, double y1, Rgba c, double width = 1.0);
  void ellipse(double cx, double cy, double rx, double ry, Rgba c);
  void polygon(const std::vector<std::pair<double, double>>& pts, Rgba c);
  // Shaded primitives: light comes from the upper left.
  void ball(double cx, double cy, double rx, double ry, const Ramp& r);
  void shaded_polygon(const std::vector<std::pair<double, double>>& pts, const Ramp& r, double lx = -0.7,
                      double ly = -0.7);
  // Rounded box shaded as a slab (lighter top and left, darker bottom and right).
  void slab(int x, int y, int w, int h, const Ramp& r, int radius = 1);
  // One-pixel outline around every opaque pixel, in `c` (or a darkened
  // version of the neighbour when c.a == 0).
  void outline(Rgba c = Rgba{});
  void blit(const Image& src, int dx, int dy, bool alpha_blend = true);
  void flip_h();
  // Multiplies every pixel's alpha by f.
  void fade(double f);
  bool save(Output& out, const std::string& rel, const std::string& kind = "texture") const;
  const std::vector<Rgba>& pixels() const { return px_; }

 private:
  int w_ = 0, h_ = 0;
  std::vector<Rgba> px_;
};

// The shared palette: muted, slightly warm, readable at zoom 2 to 6.
namespace pal {
constexpr Rgba OUTLINE = rgb(28, 24, 32);
constexpr Rgba WHITE = rgb(236, 234, 226);
constexpr Rgba GREY = rgb(150, 148, 150);
constexpr Rgba DARK = rgb(58, 54, 62);
constexpr Rgba RED = rgb(168, 48, 44);
constexpr Rgba BLOOD = rgb(122, 18, 24);
constexpr Rgba ORANGE = rgb(214, 122, 46);
constexpr Rgba YELLOW = rgb(226, 190, 78);
constexpr Rgba GREEN = rgb(92, 142, 64);
constexpr Rgba DARK_GREEN = rgb(52, 92, 50);
constexpr Rgba GRASS = rgb(96, 136, 66);
constexpr Rgba BLUE = rgb(66, 104, 160);
constexpr Rgba SKY = rgb(120, 168, 200);
constexpr Rgba BROWN = rgb(124, 84, 52);
constexpr Rgba WOOD = rgb(158, 112, 70);
constexpr Rgba TAN = rgb(200, 168, 120);
constexpr Rgba STEEL = rgb(150, 158, 166);
constexpr Rgba ASPHALT = rgb(72, 72, 78);
constexpr Rgba CONCRETE = rgb(150, 146, 138);
constexpr Rgba BRICK = rgb(150, 80, 62);
constexpr Rgba PURPLE = rgb(112, 72, 128);
constexpr Rgba PINK = rgb(214, 132, 140);
constexpr Rgba SKIN_GREY = rgb(198, 198, 204);  // tinted by the game
constexpr Rgba ZOMBIE_SKIN = rgb(128, 150, 112);
}  // namespace pal

}  // namespace content
