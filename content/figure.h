#pragma once

#include <functional>
#include <vector>

#include "content/image.h"

namespace content {

struct V3 {
  double x = 0, y = 0, z = 0;
  V3 operator+(V3 o) const { return {x + o.x, y + o.y, z + o.z}; }
  V3 operator-(V3 o) const { return {x - o.x, y - o.y, z - o.z}; }
  V3 operator*(double s) const { return {x * s, y * s, z * s}; }
  double dot(V3 o) const { return x * o.x + y * o.y + z * o.z; }
  V3 cross(V3 o) const { return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x}; }
  V3 normalized() const;
};

// What a part's surface looks like at one pixel: `local` is the point on the
// unit sphere of the part, `normal` the world normal. Returning alpha 0 leaves
// the pixel empty (hair only on top of the head, a band around it).
using Painter = std::function<Rgba(V3 local, V3 normal, double light)>;

// An ellipsoid in world space: X right, Y toward the viewer along the ground,
// Z up, in pixels. Capsules are sweeps of spheres.
struct Part {
  int layer = 0;
  V3 center;
  V3 axis[3];  // orthonormal
  double radius[3];
  Ramp ramp;
  Painter paint;  // optional; plain shaded ramp without it
  int id = 0;     // parts with different ids get a contour where they overlap
};

// Renders parts into one image per layer, seen from the game's 2:1 camera.
// A layer's pixel is dropped where an earlier, always-present layer is
// nearer, so that layers stacked in draw order still look right.
class FigureCanvas {
 public:
  FigureCanvas(int w, int h, double origin_x, double origin_y, int layers);
  void add(const Part& p) { parts_.push_back(p); }
  void add_sphere(int layer, V3 c, double r, const Ramp& ramp, int id, Painter paint = {});
  void add_ellipsoid(int layer, V3 c, V3 a0, V3 a1, V3 a2, double r0, double r1, double r2, const Ramp& ramp,
                     int id, Painter paint = {});
  void add_capsule(int layer, V3 a, V3 b, double r, const Ramp& ramp, int id, Painter paint = {});
  // `occluders[l]` tells whether layer l may hide later layers.
  std::vector<Image> render(const std::vector<bool>& occluders);

 private:
  int w_, h_;
  double ox_, oy_;
  int layers_;
  std::vector<Part> parts_;
};

V3 rotate_about(V3 v, V3 axis, double angle);

}  // namespace content
