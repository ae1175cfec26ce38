#pragma once

#include <cmath>

#include "content/image.h"

namespace content {

// Drawing in one tile image whose bottom 32x16 is the cell's diamond.
// (u, v) run along the cell's i and j axes from its top corner (0..1), z is
// height in pixels.
struct Iso {
  Image& img;
  double ox = 16, oy;  // top corner of the diamond
  explicit Iso(Image& im) : img(im), oy(im.height() - 16) {}
  Iso(Image& im, double x, double y) : img(im), ox(x), oy(y) {}
  std::pair<double, double> p(double u, double v, double z) const {
    return {ox + 16 * (u - v), oy + 8 * (u + v) - z};
  }
  // Screen pixel to (u, v) on the ground plane at height z.
  void uv(double x, double y, double z, double& u, double& v) const {
    double sx = (x - ox) / 16, sy = (y + z - oy) / 8;
    u = (sx + sy) / 2;
    v = (sy - sx) / 2;
  }
  void quad(double u0, double v0, double z0, double u1, double v1, double z1, double u2, double v2, double z2,
            double u3, double v3, double z3, Rgba c) {
    img.polygon({p(u0, v0, z0), p(u1, v1, z1), p(u2, v2, z2), p(u3, v3, z3)}, c);
  }
  // An axis-aligned box: top light, +j face base, +i face shadow.
  void box(double u0, double u1, double v0, double v1, double z0, double z1, const Ramp& r) {
    quad(u0, v1, z0, u1, v1, z0, u1, v1, z1, u0, v1, z1, r.base);
    quad(u1, v0, z0, u1, v1, z0, u1, v1, z1, u1, v0, z1, r.shadow);
    quad(u0, v0, z1, u1, v0, z1, u1, v1, z1, u0, v1, z1, r.light);
  }
  // A vertical cylinder standing at (u, v).
  void cylinder(double u, double v, double radius, double z0, double z1, const Ramp& r) {
    auto [bx, by] = p(u, v, z0);
    auto [tx, ty] = p(u, v, z1);
    for (int y = int(ty - radius); y <= int(by + radius / 2); ++y)
      for (int x = int(bx - radius - 1); x <= int(bx + radius + 1); ++x) {
        double dx = (x + 0.5 - bx) / radius;
        if (std::abs(dx) > 1) continue;
        double yb = by + std::sqrt(1 - dx * dx) * radius / 2, yt = ty - std::sqrt(1 - dx * dx) * radius / 2;
        if (y + 0.5 < yt || y + 0.5 > yb) continue;
        img.set(x, y, dx < -0.35 ? r.light : (dx < 0.4 ? r.base : r.shadow));
      }
    img.ellipse(tx, ty, radius, radius / 2, r.light);
  }
};

}  // namespace content
