// The levels of detail: which level a zombie is at on this peer, what each
// level switches, and the shared budget of evaluations after chase starts.
#include <cmath>
#include <limits>

#include "engine/core/scene_tree.h"
#include "engine/physics/area_2d.h"
#include "engine/physics/collision_shape_2d.h"
#include "engine/physics/ray_cast_2d.h"
#include "game/zombie/zombie.h"
#include "game/zombie/zombie_manager.h"

namespace game {
using namespace engine;

// Distance is tested first, so a chaser within the near limit is at LOD_0. Past that limit a
// chaser stays at LOD_CHASING however far away it is.
Zombie::LOD_Level Zombie::lod_for(bool chasing, double distance, double near, double far) {
  if (distance <= near) return LOD_Level::LOD_0;
  if (chasing) return LOD_Level::LOD_CHASING;
  return distance <= far ? LOD_Level::LOD_1 : LOD_Level::LOD_2;
}

double Zombie::now_seconds() const { return double(get_tree()->get_ticks_msec()) / 1000.0; }

bool Zombie::knockback_active() const { return _knockback_timer > 0 || _remote_knockback_timer > 0; }

void Zombie::_update_lod_system() {
  // The flag turns away a second call made while an evaluation is still under way.
  if (_lod_updating || !get_tree()) return;
  double now = now_seconds();
  if (now - _lod_update_cooldown < LOD_UPDATE_MIN_INTERVAL - 1e-9) return;
  // Holds the time of the last evaluation, not a countdown. It is set before the distance is
  // known, so an evaluation that ends early still uses up the interval.
  _lod_update_cooldown = now;
  double d = get_closest_player_distance();
  if (!std::isfinite(d) || is_dead) return;
  _lod_updating = true;
  // A chase that is no longer wanted ends before the level is chosen; otherwise lod_for would
  // still see a chaser and keep it at LOD_CHASING.
  if (is_chasing() && !_cached_should_chase) {
    current_state = ZombieState::PATROL;
    lost_sight_timer = 0;
    wall_block_timer = 0;
    is_wall_blocking = false;
  }
  LOD_Level next = lod_for(is_chasing(), d, LOD_DISTANCE_0, LOD_DISTANCE_1);
  if (next != current_lod) {
    current_lod = next;
    _apply_lod_settings();
  }
  _lod_updating = false;
}

void Zombie::_level_timer(double delta) {
  lod_update_timer += delta;
  double period = is_raycast_hitting ? LOD_UPDATE_INTERVAL_RAYCAST_HIT : LOD_UPDATE_INTERVAL_NO_RAYCAST;
  if (lod_update_timer < period - SceneTree::TIMER_EPSILON) return;
  lod_update_timer = 0;
  // During a push the evaluation is skipped, as a new level could switch shapes off under the
  // moving body. The timer has already restarted, so the next try comes a full period later.
  if (!knockback_active()) _update_lod_system();
}

// Switches the body shapes by the argument, but the three attack and hit areas by the level: they
// work at LOD_0 alone. The wall collider stays enabled at all levels, so current_lod must be set
// before this is called.
void Zombie::_switch_collisions(bool on) {
  bool full = current_lod == LOD_Level::LOD_0;
  for (CollisionShape2D* shape : get_shapes())
    shape->set_disabled(shape->get_name() == "wall_collider" ? false : !on);
  set_area_shape(ENEMY_HITBOX, full);
  set_area_shape(ATTACK_AREA, full);
  set_area_shape(ENEMY_ATTACK_ANIMATION, full);
  set_area_shape(PANIC_AREA, false);
  if (ALWAYS_COLLIDE_WITH_WALLS) set_collision_mask_value(WALL_COLLISION_LAYER, true);
}

void Zombie::_apply_lod_settings() {
  bool knocked = knockback_active();
  switch (current_lod) {
    case LOD_Level::LOD_0:
      _switch_collisions(true);
      _set_parts_visible(_is_on_screen);
      _set_parts_speed(is_chasing() ? _get_chase_scale() : animation_speed_min);
      if (RayCast2D* ray = ray_cast_2d.get()) ray->set_enabled(is_chasing());
      break;
    case LOD_Level::LOD_1:
    case LOD_Level::LOD_2: {
      // Both levels drop the chase and stand still. LOD_1 keeps its body shapes and shows when on
      // screen; LOD_2 gives up its shapes and shows only during a push.
      bool far = current_lod == LOD_Level::LOD_2;
      _switch_collisions(!far);
      _set_parts_visible(far ? knocked : _is_on_screen);
      _set_parts_speed(animation_speed_min);
      current_state = ZombieState::PATROL;
      // A push drives the body through its velocity, so that is left alone until the push is over.
      if (!knocked) set_velocity(Vector2());
      is_wall_blocking = false;
      wall_block_timer = 0;
      disable_ray();
      break;
    }
    case LOD_Level::LOD_CHASING:
      _switch_collisions(true);
      _set_parts_visible(_is_on_screen);
      _set_parts_speed(is_raycast_hitting ? _get_chase_scale() : animation_speed_min);
      current_state = ZombieState::CHASING_GLOBAL;
      is_wall_blocking = false;
      wall_block_timer = 0;
      lost_sight_timer = 0;
      raycast_chasing_timer = 0;
      // Without this the next _update_lod_system would find a chase nobody wants and end it at
      // once.
      _cached_should_chase = true;
      if (RayCast2D* ray = ray_cast_2d.get()) ray->set_enabled(true);
      break;
  }
}

}  // namespace game
