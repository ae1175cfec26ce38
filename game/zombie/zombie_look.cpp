/*
 * Turns a direction into what the sprite layers show: one of eight sectors picks an entry with a
 * base name and a flip, and both are applied to all layers together. The caller owns the current
 * animation and flip and passes them by reference, so unchanged looks are skipped and an animation
 * is not restarted at each step. Null layers are passed over.
 */
#include "game/zombie/zombie_look.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/canvas/animated_sprite_2d.h"

namespace game {
using namespace engine;

int ZombieLook::octant(Vector2 v) {
  double a = std::atan2(double(v.y), double(v.x));
  if (a < 0) a += 2 * std::numbers::pi;
  // Adding half a sector centres each one on its axis, and the mask wraps the last into the first:
  // 350 degrees gives 8.28, cut to 8, then 0.
  return int((a + 0.392699) / 0.785398) & 7;
}

Vector2 ZombieLook::random_diagonal(RandomNumberGenerator& rng) {
  static constexpr Vector2 DIAGONALS[4] = {{1, 1}, {-1, 1}, {1, -1}, {-1, -1}};
  Vector2 d = DIAGONALS[size_t(rng.randi_range(0, 3))];
  // Turns the diagonal by up to 0.26 radians, about 15 degrees, either way.
  float a = float(rng.randf_range(-0.26, 0.26));
  Vector2 turned(d.x * std::cos(a) - d.y * std::sin(a), d.x * std::sin(a) + d.y * std::cos(a));
  return turned.normalized();
}

Color ZombieLook::shaded(Color c, float shift) {
  return Color(std::clamp(c.r + shift, 0.0f, 1.0f), std::clamp(c.g + shift, 0.0f, 1.0f),
               std::clamp(c.b + shift, 0.0f, 1.0f), 1.0f);
}

void ZombieLook::apply_flip(const Layers& layers, bool flip, bool& current_flip) {
  if (flip == current_flip) return;
  current_flip = flip;
  for (AnimatedSprite2D* s : layers)
    if (s) s->set_flip_h(flip);
}

void ZombieLook::play_parts(const Layers& layers, const std::string& name) {
  for (AnimatedSprite2D* s : layers)
    if (s && s->has_animation(name)) s->play(name);
}

void ZombieLook::walk_towards(const Layers& layers, Vector2 direction, std::string& current_animation,
                              bool& current_flip) {
  // Too short to tell a direction, so the last look stays.
  if (direction.length_squared() < 0.01f) return;
  const Entry& look = ANIM_LOOKUP[size_t(octant(direction))];
  apply_flip(layers, look.flip, current_flip);
  std::string name = std::string("walk_") + look.base;
  if (name == current_animation) return;
  current_animation = std::move(name);
  play_parts(layers, current_animation);
}

}  // namespace game
