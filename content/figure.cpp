/*
 * Ray-casts ellipsoids into one depth buffer per layer, then turns each buffer into an image with
 * outlines and contours. The add calls only collect parts, and spheres and capsules are reduced to
 * ellipsoids on the way. Drawing happens in render, which leaves the parts in place. Its second
 * pass looks at neighbouring pixels and at lower layers, so it starts only after the buffers hold
 * all parts.
 */
#include "content/figure.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace content {

V3 V3::normalized() const {
  double l = std::sqrt(dot(*this));
  return l > 0 ? *this * (1.0 / l) : *this;
}

// Rodrigues' rotation: the share of v along k stays and the rest turns by a radians. A quarter
// turn of (1, 0, 0) about (0, 0, 1) gives (0, 1, 0).
V3 rotate_about(V3 v, V3 k, double a) {
  k = k.normalized();
  double c = std::cos(a), s = std::sin(a);
  return v * c + k.cross(v) * s + k * (k.dot(v) * (1 - c));
}

FigureCanvas::FigureCanvas(int w, int h, double ox, double oy, int layers)
    : w_(w), h_(h), ox_(ox), oy_(oy), layers_(layers) {}

void FigureCanvas::add_sphere(int layer, V3 c, double r, const Ramp& ramp, int id, Painter paint) {
  add_ellipsoid(layer, c, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, r, r, r, ramp, id, std::move(paint));
}

void FigureCanvas::add_ellipsoid(int layer, V3 c, V3 a0, V3 a1, V3 a2, double r0, double r1, double r2,
                                 const Ramp& ramp, int id, Painter paint) {
  Part p;
  p.layer = layer;
  p.center = c;
  p.axis[0] = a0, p.axis[1] = a1, p.axis[2] = a2;
  p.radius[0] = r0, p.radius[1] = r1, p.radius[2] = r2;
  p.ramp = ramp;
  p.paint = std::move(paint);
  p.id = id;
  parts_.push_back(std::move(p));
}

void FigureCanvas::add_capsule(int layer, V3 a, V3 b, double r, const Ramp& ramp, int id, Painter paint) {
  double len = std::sqrt((b - a).dot(b - a));
  // Spheres sit at most 0.4 apart: a length of 1 gives n = 3, so four spheres. The minimum of 1
  // keeps the division by n valid when a equals b.
  int n = std::max(1, int(std::ceil(len / 0.4)));
  for (int i = 0; i <= n; ++i) add_sphere(layer, a + (b - a) * (double(i) / n), r, ramp, id, paint);
}

namespace {
// Moving +1 along the ground toward the viewer and +0.5 up lands on the same
// screen point: that is the view ray of the 2:1 projection.
const V3 VIEW{0, 1, 0.5};
const V3 LIGHT = V3{-0.5, 0.55, 0.75}.normalized();

struct Px {
  double depth = -std::numeric_limits<double>::infinity();
  Rgba color;
  int id = -1;
};
}  // namespace

std::vector<Image> FigureCanvas::render(const std::vector<bool>& occluders) {
  std::vector<std::vector<Px>> buf(layers_, std::vector<Px>(size_t(w_) * h_));
  for (const Part& p : parts_) {
    double rmax = std::max({p.radius[0], p.radius[1], p.radius[2]});
    double sx = ox_ + p.center.x, sy = oy_ - p.center.z + 0.5 * p.center.y;
    int x0 = int(std::floor(sx - rmax - 1)), x1 = int(std::ceil(sx + rmax + 1));
    // A sphere of radius r reaches r * sqrt(1.25), about 1.12 r, up and down the screen, so 1.2
    // covers it.
    int y0 = int(std::floor(sy - rmax * 1.2 - 1)), y1 = int(std::ceil(sy + rmax * 1.2 + 1));
    // Scales space so that the part becomes a unit sphere, which needs radii other than zero.
    auto to_local = [&](V3 v) {
      return V3{v.dot(p.axis[0]) / p.radius[0], v.dot(p.axis[1]) / p.radius[1],
                v.dot(p.axis[2]) / p.radius[2]};
    };
    V3 qd = to_local(VIEW);
    double a = qd.dot(qd);
    for (int y = std::max(0, y0); y <= std::min(h_ - 1, y1); ++y)
      for (int x = std::max(0, x0); x <= std::min(w_ - 1, x1); ++x) {
        V3 p0{x + 0.5 - ox_, 0, oy_ - (y + 0.5)};
        V3 q0 = to_local(p0 - p.center);
        double b = 2 * q0.dot(qd), c = q0.dot(q0) - 1;
        double disc = b * b - 4 * a * c;
        if (disc < 0) continue;
        // The larger root is the surface facing the viewer, because VIEW points toward them.
        double t = (-b + std::sqrt(disc)) / (2 * a);
        Px& dst = buf[p.layer][size_t(y) * w_ + x];
        if (t <= dst.depth) continue;
        V3 q = q0 + qd * t;
        V3 n = (p.axis[0] * (q.x / p.radius[0]) + p.axis[1] * (q.y / p.radius[1]) +
                p.axis[2] * (q.z / p.radius[2]))
                   .normalized();
        double l = n.dot(LIGHT);
        Rgba col = p.paint ? p.paint(q, n, l) : p.ramp.tone(l * 1.5 - 0.35);
        // Leaves before the depth is stored, so parts behind this one show through.
        if (col.a == 0) continue;
        dst.depth = t;
        dst.color = col;
        dst.id = p.id;
      }
  }
  auto hidden = [&](int layer, int x, int y, double depth) {
    for (int m = 0; m < layer; ++m) {
      if (!occluders[m]) continue;
      const Px& o = buf[m][size_t(y) * w_ + x];
      // The 0.6 margin keeps a surface that lies almost on the occluder visible.
      if (o.id >= 0 && o.depth > depth + 0.6) return true;
    }
    return false;
  };
  std::vector<Image> out;
  const int dx[4] = {1, -1, 0, 0}, dy[4] = {0, 0, 1, -1};
  for (int l = 0; l < layers_; ++l) {
    Image img(w_, h_);
    auto& b = buf[l];
    for (int y = 0; y < h_; ++y)
      for (int x = 0; x < w_; ++x) {
        const Px& px = b[size_t(y) * w_ + x];
        if (px.id < 0) {
          // Outline: take the nearest neighbour that is drawn.
          const Px* best = nullptr;
          for (int k = 0; k < 4; ++k) {
            int nx = x + dx[k], ny = y + dy[k];
            if (nx < 0 || ny < 0 || nx >= w_ || ny >= h_) continue;
            const Px& n = b[size_t(ny) * w_ + nx];
            if (n.id >= 0 && (!best || n.depth > best->depth)) best = &n;
          }
          // Tests with the neighbour's depth, since the empty pixel holds minus infinity and any
          // drawn occluder would hide it.
          if (best && !hidden(l, x, y, best->depth)) img.set(x, y, with_alpha(shade(best->color, 0.3), 255));
          continue;
        }
        if (hidden(l, x, y, px.depth)) continue;
        Rgba c = px.color;
        // Contour where a nearer part of another id overlaps this one.
        for (int k = 0; k < 4; ++k) {
          int nx = x + dx[k], ny = y + dy[k];
          if (nx < 0 || ny < 0 || nx >= w_ || ny >= h_) continue;
          const Px& n = b[size_t(ny) * w_ + nx];
          // Only the farther pixel darkens, so the line stays on one side of the edge.
          if (n.id >= 0 && n.id != px.id && n.depth > px.depth + 2.5) {
            c = shade(c, 0.55);
            break;
          }
        }
        img.set(x, y, c);
      }
    out.push_back(std::move(img));
  }
  return out;
}

}  // namespace content
