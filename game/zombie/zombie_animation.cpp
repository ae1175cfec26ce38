// The three layers: one animation, one flip, one playback speed for all.
#include <algorithm>

#include "engine/canvas/animated_sprite_2d.h"
#include "game/zombie/zombie.h"

namespace game {
using namespace engine;

ZombieLook::Layers Zombie::present_layers() const { return {layer(0), layer(1), layer(2)}; }

void Zombie::_apply_flip(bool flip) { ZombieLook::apply_flip(present_layers(), flip, current_flip); }

void Zombie::_play_parts(const std::string& name) { ZombieLook::play_parts(present_layers(), name); }

void Zombie::_set_parts_speed(double factor) {
  for (AnimatedSprite2D* s : present_layers())
    if (s) s->set_speed_scale(factor);
}

void Zombie::_set_parts_visible(bool visible) {
  for (AnimatedSprite2D* s : present_layers())
    if (s) s->set_visible(visible);
}

// The is_dead test keeps a late call from replacing the death animation that _die starts with a
// walk.
void Zombie::_walk_animation() {
  if (is_dead) return;
  ZombieLook::walk_towards(present_layers(), get_velocity(), current_animation, current_flip);
}

// Takes fake_patrol_direction in place of the velocity, so the parts can walk while the body
// itself has none.
void Zombie::_update_fake_animation() {
  ZombieLook::walk_towards(present_layers(), fake_patrol_direction, current_animation, current_flip);
}

void Zombie::_update_animation_from_direction(Vector2 v) {
  if (is_dead) return;
  ZombieLook::walk_towards(present_layers(), v, current_animation, current_flip);
}

// Maps speed linearly onto the animation range: halfway between speed_min and speed_max gives the
// middle scale. The ratio is not clamped, so a slowed zombie below speed_min falls under
// animation_speed_min.
double Zombie::_get_chase_scale() const {
  // The floor of 0.001 keeps equal speed limits from dividing by zero.
  double t = (speed - speed_min) / std::max(speed_max - speed_min, 0.001);
  return animation_speed_min + t * (animation_speed_max - animation_speed_min);
}

}  // namespace game
