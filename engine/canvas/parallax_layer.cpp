/*
 * Finds the shifts at which a repeating layer must be drawn to cover the view. The view's edges
 * are taken into the layer's space, each axis gives a first and last copy, and the grid of both
 * ranges becomes the list of shifts.
 */
#include "engine/canvas/parallax_layer.h"

#include <algorithm>
#include <cmath>

namespace engine {

void ParallaxLayer::_bind_members(ClassInfo& info) {
  info.bind_property("repeat_size", &ParallaxLayer::get_repeat_size, &ParallaxLayer::set_repeat_size);
  info.bind_property("scroll_scale", &ParallaxLayer::get_scroll_scale, &ParallaxLayer::set_scroll_scale);
}

namespace {
// The copies k * repeat whose span [k * repeat, (k + 1) * repeat) meets
// [lo, hi), in the layer's own space.
void axis_range(float lo, float hi, float repeat, int& first, int& last) {
  // An axis without repeat, or with an endless span, keeps just copy 0.
  if (repeat <= 0 || !std::isfinite(lo) || !std::isfinite(hi)) {
    first = last = 0;
    return;
  }
  // For a span of -50 to 250 and a repeat of 100 this gives copies -1 to 2.
  double a = std::floor(double(lo) / repeat), b = std::ceil(double(hi) / repeat) - 1;
  // An empty span on a boundary, 200 to 200, gives a = 2 and b = 1; one copy is kept.
  if (b < a) b = a;
  // The cap drops copies at the high end.
  if (b - a >= ParallaxLayer::MAX_REPEATS) b = a + ParallaxLayer::MAX_REPEATS - 1;
  first = int(std::clamp(a, -1e9, 1e9));
  last = int(std::clamp(b, -1e9, 1e9));
}
}  // namespace

std::vector<Vector2> ParallaxLayer::repeat_shifts(Vector2 view_size) const {
  if (repeat_size_.x <= 0 && repeat_size_.y <= 0) return {Vector2()};
  // The view in the layer's space: undo the offset and the scale.
  Vector2 s = get_scale(), o = get_offset();
  auto to_local = [&](float v, float off, float sc) { return sc != 0 ? (v - off) / sc : 0.0f; };
  float x0 = to_local(0, o.x, s.x), x1 = to_local(view_size.x, o.x, s.x);
  float y0 = to_local(0, o.y, s.y), y1 = to_local(view_size.y, o.y, s.y);
  int fx, lx, fy, ly;
  // A negative scale swaps the ends, so they are sorted first.
  axis_range(std::min(x0, x1), std::max(x0, x1), repeat_size_.x, fx, lx);
  axis_range(std::min(y0, y1), std::max(y0, y1), repeat_size_.y, fy, ly);
  std::vector<Vector2> shifts;
  shifts.reserve(size_t(lx - fx + 1) * size_t(ly - fy + 1));
  for (int j = fy; j <= ly; ++j)
    for (int i = fx; i <= lx; ++i) shifts.emplace_back(float(i) * repeat_size_.x, float(j) * repeat_size_.y);
  return shifts;
}

}  // namespace engine
