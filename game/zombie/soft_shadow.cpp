/*
 * Draws a flat shadow as three concentric 20-sided ellipses, stacking translucent black so that it
 * darkens towards the middle.
 */
#include "game/zombie/soft_shadow.h"

#include <cmath>
#include <numbers>
#include <vector>

namespace game {
using namespace engine;

SoftShadow::SoftShadow(Vector2 r, std::string name) : Node2D(std::move(name)), radii(r) {}

void SoftShadow::_draw(DrawList& list) const {
  constexpr int SEGMENTS = 20;
  constexpr int RINGS = 3;
  // Each ring adds a little darkness; the middle, under all three, is darkest.
  for (int ring = 0; ring < RINGS; ++ring) {
    // Scales run 1.0, 0.75, 0.5, so radii of 12 by 5 end in an inner ellipse of 6 by 2.5.
    float scale = 1.0f - float(ring) * 0.25f;
    std::vector<Vector2> points;
    points.reserve(SEGMENTS);
    for (int i = 0; i < SEGMENTS; ++i) {
      double a = 2 * std::numbers::pi * double(i) / SEGMENTS;
      points.emplace_back(float(std::cos(a)) * radii.x * scale, float(std::sin(a)) * radii.y * scale);
    }
    // Each ring gets a third of the opacity: 0.45 gives 0.15.
    list.add_polygon(std::move(points), Color(0, 0, 0, opacity / RINGS));
  }
}

}  // namespace game
