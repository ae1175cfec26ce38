/*
 * Draws shapes on a grid of RGBA pixels and writes the result as PNG. Filled shapes test pixel
 * centres and go through blend, so translucent colours mix with what is there, while lines and
 * outlines overwrite. Shaded shapes turn a light value into a colour through a ramp, and ramps
 * themselves come from shade.
 */
#include "content/image.h"

#include <stb/stb_image_write.h>

#include <algorithm>
#include <cmath>

#include "content/output.h"

namespace content {

namespace {
// Rounds before limiting, so callers may overshoot: 255.6 gives 255 and -3 gives 0.
uint8_t clamp8(double v) { return uint8_t(std::clamp(std::lround(v), 0L, 255L)); }
}  // namespace

Rgba mix(Rgba a, Rgba b, double t) {
  return {clamp8(a.r + (b.r - a.r) * t), clamp8(a.g + (b.g - a.g) * t), clamp8(a.b + (b.b - a.b) * t),
          clamp8(a.a + (b.a - a.a) * t)};
}

// Factors up to 1 darken, larger ones mix toward a warm white, with 1.22 meaning 22 percent. A
// factor of exactly 1 still changes the colour: a red of 255 is first pulled to 201. Alpha is
// kept.
Rgba shade(Rgba c, double f) {
  if (f <= 1.0) {
    // Darker tones drift toward purple so shadows do not look muddy.
    Rgba d = mix(c, rgb(40, 30, 60, c.a), 0.25);
    return {clamp8(d.r * f), clamp8(d.g * f), clamp8(d.b * f), c.a};
  }
  return mix(c, rgb(255, 250, 235, c.a), std::min(1.0, f - 1.0));
}

Rgba with_alpha(Rgba c, int a) { return {c.r, c.g, c.b, uint8_t(a)}; }

Ramp ramp_from(Rgba base) { return {shade(base, 0.38), shade(base, 0.74), base, shade(base, 1.22)}; }

// Source-over mixing with colours not premultiplied by alpha. Pixels outside are ignored, so
// shapes may run past the edge. Alpha 128 over alpha 128 gives 192.
void Image::blend(int x, int y, Rgba c) {
  if (!inside(x, y) || c.a == 0) return;
  Rgba& d = px_[size_t(y) * w_ + x];
  // An empty target takes the colour as it is, so its leftover RGB does not tint the result.
  if (c.a == 255 || d.a == 0) {
    d = c;
    return;
  }
  double sa = c.a / 255.0, da = d.a / 255.0;
  double oa = sa + da * (1 - sa);
  auto ch = [&](uint8_t s, uint8_t dd) { return clamp8((s * sa + dd * da * (1 - sa)) / oa); };
  d = {ch(c.r, d.r), ch(c.g, d.g), ch(c.b, d.b), clamp8(oa * 255)};
}

void Image::fill(Rgba c) { std::fill(px_.begin(), px_.end(), c); }

void Image::rect(int x, int y, int w, int h, Rgba c) {
  for (int j = y; j < y + h; ++j)
    for (int i = x; i < x + w; ++i) blend(i, j, c);
}

void Image::rect_outline(int x, int y, int w, int h, Rgba c) {
  for (int i = x; i < x + w; ++i) set(i, y, c), set(i, y + h - 1, c);
  for (int j = y; j < y + h; ++j) set(x, j, c), set(x + w - 1, j, c);
}

// Stamps about every half pixel along the line. It uses set because the stamps overlap and
// blending would build up a translucent colour. A zero-length line still leaves a dot.
void Image::line(double x0, double y0, double x1, double y1, Rgba c, double width) {
  double len = std::hypot(x1 - x0, y1 - y0);
  int steps = std::max(1, int(len * 2));
  double r = width / 2.0;
  for (int s = 0; s <= steps; ++s) {
    double t = double(s) / steps;
    double x = x0 + (x1 - x0) * t, y = y0 + (y1 - y0) * t;
    if (width <= 1.0) {
      set(int(std::floor(x)), int(std::floor(y)), c);
    } else {
      for (int j = int(std::floor(y - r)); j <= int(std::ceil(y + r)); ++j)
        for (int i = int(std::floor(x - r)); i <= int(std::ceil(x + r)); ++i)
          if (std::hypot(i + 0.5 - x, j + 0.5 - y) <= r) set(i, j, c);
    }
  }
}

void Image::ellipse(double cx, double cy, double rx, double ry, Rgba c) {
  for (int y = int(cy - ry - 1); y <= int(cy + ry + 1); ++y)
    for (int x = int(cx - rx - 1); x <= int(cx + rx + 1); ++x) {
      double dx = (x + 0.5 - cx) / rx, dy = (y + 0.5 - cy) / ry;
      if (dx * dx + dy * dy <= 1.0) blend(x, y, c);
    }
}

namespace {
// Even-odd test that counts edges crossed to the right of the point. Comparing both ends with >
// skips horizontal edges, so the division never meets yj == yi. With no points the loop does not
// run and the result is false.
bool point_in(const std::vector<std::pair<double, double>>& p, double x, double y) {
  bool in = false;
  for (size_t i = 0, j = p.size() - 1; i < p.size(); j = i++) {
    auto [xi, yi] = p[i];
    auto [xj, yj] = p[j];
    if (((yi > y) != (yj > y)) && (x < (xj - xi) * (y - yi) / (yj - yi) + xi)) in = !in;
  }
  return in;
}
}  // namespace

void Image::polygon(const std::vector<std::pair<double, double>>& pts, Rgba c) {
  // Without points the bounds stay reversed and nothing is drawn.
  double minx = 1e9, miny = 1e9, maxx = -1e9, maxy = -1e9;
  for (auto [x, y] : pts)
    minx = std::min(minx, x), maxx = std::max(maxx, x), miny = std::min(miny, y), maxy = std::max(maxy, y);
  for (int y = int(std::floor(miny)); y <= int(std::ceil(maxy)); ++y)
    for (int x = int(std::floor(minx)); x <= int(std::ceil(maxx)); ++x)
      if (point_in(pts, x + 0.5, y + 0.5)) blend(x, y, c);
}

void Image::ball(double cx, double cy, double rx, double ry, const Ramp& r) {
  for (int y = int(cy - ry - 1); y <= int(cy + ry + 1); ++y)
    for (int x = int(cx - rx - 1); x <= int(cx + rx + 1); ++x) {
      double dx = (x + 0.5 - cx) / rx, dy = (y + 0.5 - cy) / ry;
      double d2 = dx * dx + dy * dy;
      if (d2 > 1.0) continue;
      // Height of a hemisphere over the ellipse, used as the part of the normal facing the viewer.
      // Light comes from the upper left; the centre gets (0.58 - 0.25) * 1.6, about 0.53.
      double nz = std::sqrt(1 - d2);
      double l = -0.55 * dx - 0.6 * dy + 0.58 * nz - 0.25;
      blend(x, y, r.tone(l * 1.6));
    }
}

void Image::shaded_polygon(const std::vector<std::pair<double, double>>& pts, const Ramp& r, double lx,
                           double ly) {
  double minx = 1e9, miny = 1e9, maxx = -1e9, maxy = -1e9;
  for (auto [x, y] : pts)
    minx = std::min(minx, x), maxx = std::max(maxx, x), miny = std::min(miny, y), maxy = std::max(maxy, y);
  // Half sizes of at least 1 keep very thin polygons from dividing by zero. The light is 0 at the
  // middle of the box, and lx = 0 with ly = -1 runs from about 1 at the top to -1 at the bottom.
  double cx = (minx + maxx) / 2, cy = (miny + maxy) / 2, hw = std::max(1.0, (maxx - minx) / 2),
         hh = std::max(1.0, (maxy - miny) / 2);
  for (int y = int(std::floor(miny)); y <= int(std::ceil(maxy)); ++y)
    for (int x = int(std::floor(minx)); x <= int(std::ceil(maxx)); ++x)
      if (point_in(pts, x + 0.5, y + 0.5)) {
        double l = (lx * (x + 0.5 - cx) / hw + ly * (y + 0.5 - cy) / hh);
        blend(x, y, r.tone(l));
      }
}

void Image::slab(int x, int y, int w, int h, const Ramp& r, int radius) {
  for (int j = 0; j < h; ++j)
    for (int i = 0; i < w; ++i) {
      bool corner = (i < radius || i >= w - radius) && (j < radius || j >= h - radius);
      if (corner && radius > 0) {
        // Distance from the centre of the corner's circle. With radius 2, pixel (0, 0) gives 4 + 4
        // > 4 and is dropped, while (1, 1) gives 2 and stays.
        int ci = i < radius ? radius - i : i - (w - 1 - radius);
        int cj = j < radius ? radius - j : j - (h - 1 - radius);
        if (ci * ci + cj * cj > radius * radius) continue;
      }
      Rgba c = r.base;
      if (j == 0 || i == 0) c = r.light;
      // Comes after the light edge, so shadow wins where the two meet.
      if (j == h - 1 || i == w - 1) c = r.shadow;
      blend(x + i, y + j, c);
    }
}

void Image::outline(Rgba c) {
  // Reads from a copy; otherwise fresh outline pixels would count as neighbours and the outline
  // would spread.
  Image copy = *this;
  for (int y = 0; y < h_; ++y)
    for (int x = 0; x < w_; ++x) {
      if (copy.get(x, y).a > 40) continue;
      const int dx[4] = {1, -1, 0, 0}, dy[4] = {0, 0, 1, -1};
      for (int k = 0; k < 4; ++k) {
        Rgba n = copy.get(x + dx[k], y + dy[k]);
        if (n.a > 40) {
          set(x, y, c.a ? c : with_alpha(shade(n, 0.35), 255));
          break;
        }
      }
    }
}

void Image::blit(const Image& src, int dx, int dy, bool alpha_blend) {
  for (int y = 0; y < src.h_; ++y)
    for (int x = 0; x < src.w_; ++x) {
      Rgba c = src.get(x, y);
      if (alpha_blend)
        blend(x + dx, y + dy, c);
      else
        set(x + dx, y + dy, c);
    }
}

void Image::flip_h() {
  for (int y = 0; y < h_; ++y) std::reverse(px_.begin() + size_t(y) * w_, px_.begin() + size_t(y + 1) * w_);
}

void Image::fade(double f) {
  for (auto& p : px_) p.a = clamp8(p.a * f);
}

bool Image::save(Output& out, const std::string& rel, const std::string& kind) const {
  // The path is prepared before writing, and the file is recorded only if writing succeeded. The
  // pixels are passed as raw bytes, so Rgba must stay four packed bytes in r, g, b, a order.
  std::string path = out.prepare(rel);
  int ok = stbi_write_png(path.c_str(), w_, h_, 4, px_.data(), w_ * 4);
  if (ok) out.record(rel, kind);
  return ok != 0;
}

}  // namespace content
