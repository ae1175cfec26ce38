// The per-frame and fixed-rate steps, the patrol walk and the chase run.
#include <algorithm>
#include <cmath>

#include "engine/core/scene_tree.h"
#include "engine/physics/area_2d.h"
#include "engine/physics/collision_shape_2d.h"
#include "engine/physics/ray_cast_2d.h"
#include "game/zombie/zombie.h"
#include "game/zombie/zombie_manager.h"

namespace game {
using namespace engine;

namespace {
// Callers set their timer back to zero once this returns true, so a period is measured from the
// frame or tick that completed the last one.
bool reached(double elapsed, double period) { return elapsed >= period - SceneTree::TIMER_EPSILON; }
}  // namespace

// --- per frame, on every peer ---

void Zombie::_process(double delta) {
  // As long as this returns true, the rest of the frame's work is skipped.
  if (drain_death_splats(delta)) return;
  // The cooldown gains the frame twice: here and in the poll.
  raycast_cooldown_timer += delta;
  // These steps stand before the death and authority returns, so dead zombies and copies go
  // through them too.
  _poll_vision(delta);
  _update_wall_watch(delta);
  _level_timer(delta);
  if (enable_debug) force_debug_update();
  if (is_dead) return;
  if (!is_multiplayer_authority()) {
    // A copy frightens this peer's survivor while that survivor sees it
    // near; the authority's near chase switches its own.
    set_area_shape(PANIC_AREA, current_lod == LOD_Level::LOD_0 && is_raycast_hitting);
    // During a replayed push the copy is moved by push_step in the physics step; interpolating as
    // well would have two writers fighting over its position.
    if (_remote_knockback_timer <= 0) {
      _interpolate_movement(delta);
      if (_is_on_screen && _extrapolate_velocity.length_squared() > 1.0f)
        _update_animation_from_direction(_extrapolate_velocity);
    }
    return;
  }
  // Off screen the step runs four times a second, with the time gathered
  // since its last run so its countdowns keep real time.
  if (!_is_on_screen) {
    _offscreen_accumulator += delta;
    if (_offscreen_accumulator < OFFSCREEN_PHYSICS_SKIP - SceneTree::TIMER_EPSILON) return;
    // The whole gathered time is handed on, overrun included, so zeroing the accumulator loses
    // nothing.
    delta = _offscreen_accumulator;
    _offscreen_accumulator = 0;
  }
  switch (current_lod) {
    case LOD_Level::LOD_0:
      if (!target_player || !target_player_status) update_target_player();
      _update_gunshot_override(delta);
      if (horde_mode_enabled) {
        horde_update_timer += delta;
        if (reached(horde_update_timer, horde_update_interval)) {
          horde_update_timer = 0;
          _update_horde_variations();
        }
      }
      sound_step(delta, true);
      _update_sprint_cache(delta);
      break;
    case LOD_Level::LOD_1:
      if (!is_chasing()) patrol_growl_step(delta);
      _check_lod1_chase(delta);
      break;
    case LOD_Level::LOD_2:
      fake_patrol_timer += delta;
      if (reached(fake_patrol_timer, fake_patrol_interval)) {
        fake_patrol_timer = 0;
        fake_patrol_direction = ZombieLook::random_diagonal(get_tree()->rng());
      }
      // This overwrites direction on every run, including a turn the patrol walk has just made;
      // _process_patrol_basic_simple therefore copies its turns into fake_patrol_direction.
      direction = fake_patrol_direction;
      if (is_raycast_hitting && _is_on_screen) _update_fake_animation();
      break;
    case LOD_Level::LOD_CHASING: {
      Node2D* t = target_player.get();
      if (!t) break;
      raycast_chasing_timer += delta;
      if (reached(raycast_chasing_timer, _personal_raycast_interval)) {
        raycast_chasing_timer = 0;
        // A failed evaluation leaves the branch at once, so visibility, animation speed, sound and
        // horde timing are skipped for this frame.
        if (!_evaluate_chase_raycast()) break;
        aim_ray(false);
        // Only a hit on the target itself counts as seeing it; anything else the ray meets first
        // clears the flag.
        can_see_player = ray_hit() == t;
      }
      _set_parts_visible(true);
      _set_parts_speed(_get_chase_scale());
      sound_step(delta, false);
      if (horde_mode_enabled) {
        horde_update_timer += delta;
        if (reached(horde_update_timer, horde_update_interval)) {
          horde_update_timer = 0;
          _update_horde_variations();
        }
      }
      break;
    }
  }
}

// --- fixed rate, on the authority ---

void Zombie::_physics_process(double) {
  if (is_dead) return;
  if (!is_multiplayer_authority()) {
    // A copy moves itself only to replay the authority's push.
    push_step(SceneTree::PHYSICS_STEP);
    return;
  }
  // A push moves the zombie and nothing else runs.
  if (push_step(SceneTree::PHYSICS_STEP)) return;
  // The offset spreads the work of far zombies over the ticks. At LOD_2 with offset 3, frames 1, 5
  // and 9 give 4, 8 and 12 and are processed; a zombie with offset 0 takes frames 4, 8 and 12.
  uint64_t tick = get_tree()->get_physics_frames() + uint64_t(_tick_offset);
  // Far zombies work on every second or fourth tick, phased by their
  // offsets, unless they still send at the chase rate.
  if (!_is_in_chase_sync) {
    if (current_lod == LOD_Level::LOD_1 && tick % 2 != 0) return;
    if (current_lod == LOD_Level::LOD_2 && tick % 4 != 0) return;
  }
  // A processed tick counts one tick's time, whatever was skipped.
  physics_step(SceneTree::PHYSICS_STEP);
}

void Zombie::physics_step(double step) {
  uint64_t tick = get_tree()->get_physics_frames() + uint64_t(_tick_offset);
  // The negative start value marks the period as not yet computed. It is kept at 1 or more because
  // it divides the tick below, where zero would be undefined.
  if (_target_update_frames < 0)
    _target_update_frames =
        std::max<int64_t>(1, std::llround(SceneTree::PHYSICS_TICKS_PER_SECOND * TARGET_UPDATE_INTERVAL));
  if (tick % uint64_t(_target_update_frames) == 0) update_target_player();
  // With IA set the step ends after the target update: no attack, movement or position sample.
  if (IA) return;
  _process_chicken_targeting(step);
  _process_chicken_attack(step);
  switch (current_lod) {
    case LOD_Level::LOD_CHASING:
      // This level calls move_and_slide itself, so it returns before the shared move_and_face,
      // which would move the zombie a second time in the tick.
      _physics_process_chasing(step);
      send_step(step);
      return;
    case LOD_Level::LOD_0: {
      if (!target_player || !target_player_status) update_target_player();
      // Nobody to hunt: it stands and sends nothing.
      if (!target_player) return;
      double adjusted = adjusted_follow_distance();
      raycast_update_timer += step;
      if (reached(raycast_update_timer, RAYCAST_UPDATE_INTERVAL)) {
        raycast_update_timer = 0;
        _update_raycast(adjusted);
      }
      // Tested before the branch below, so a zombie that spots its target can start running in
      // this same tick.
      if (can_see_player && distance_to_target() <= adjusted) _transition_to_global_chasing();
      if (is_chasing())
        _process_chasing_global(step);
      else
        _process_patrol(step);
      break;
    }
    case LOD_Level::LOD_1:
    case LOD_Level::LOD_2:
      if (is_chasing())
        _process_chasing_basic(step);
      else if (_is_on_screen)
        _process_patrol_basic(step);
      else
        _process_patrol_basic_simple(step);
      break;
  }
  move_and_face(step);
  send_step(step);
}

void Zombie::move_and_face(double) {
  // The limit is a squared speed: at 1 unit per second or less the zombie neither moves nor
  // changes its walk animation. Position samples still go out through send_step.
  if (get_velocity().length_squared() <= 1.0f) return;
  move_and_slide();
  if (_is_on_screen) _walk_animation();
}

void Zombie::send_step(double step) {
  sync_timer += step;
  if (!reached(sync_timer, sync_interval)) return;
  sync_timer = 0;
  _send_position_sample();
}

// --- patrol ---

void Zombie::_process_patrol(double step) {
  // The countdown uses processed ticks: a zombie working on every fourth tick takes about 8 s to
  // use up a 2 s interval.
  move_timer -= step;
  if (move_timer <= 0) {
    move_timer = get_tree()->rng().randf_range(random_move_interval_min, random_move_interval_max);
    direction = ZombieLook::random_diagonal(get_tree()->rng());
  }
  set_velocity(direction * float(random_move_speed));
}

void Zombie::_process_patrol_basic(double step) { _process_patrol(step); }

void Zombie::_process_patrol_basic_simple(double step) {
  // Worked out before the call, because _process_patrol refills move_timer when it turns. With
  // 0.01 left and a step of 0.02 the result is -0.01, so this tick turns.
  bool turns = move_timer - step <= 0;
  _process_patrol(step);
  if (turns) fake_patrol_direction = direction;
}

// --- chase ---

double Zombie::near_horde_weight(double distance) { return std::clamp((distance - 60.0) / 80.0, 0.0, 0.75); }

// The weight is 0 up to 40 units, 0.2 at 60 and 0.4 from 80 on, so the target always outweighs the
// horde. The near version starts at 60, gives 0.5 at 100 and stops at 0.75 from 120.
double Zombie::far_horde_weight(double distance) { return std::clamp((distance - 40.0) / 40.0, 0.0, 1.0) * 0.4; }

void Zombie::grow_pressure(double step) {
  _chase_pressure = std::min(_chase_pressure + CHASE_PRESSURE_RATE * step, MAX_CHASE_PRESSURE);
}

void Zombie::flip_flank(double step) {
  _flank_timer += step;
  if (!reached(_flank_timer, FLANK_CHANGE_INTERVAL)) return;
  _flank_timer = 0;
  double u = get_tree()->rng().randf();
  // The sides -1 and 1 come up 40% of the time each and 0 the remaining 20%: 0.5 gives 1, 0.85
  // gives 0.
  _flank_side = u < 0.4 ? -1 : (u < 0.8 ? 1 : 0);
}

namespace {
// The heading between the target and the horde's steering.
Vector2 blended(Vector2 to_target, Vector2 steering, double horde_weight) {
  // Opposite headings can cancel out: (1, 0) and (-1, 0) at weight 0.5 sum to zero, which has no
  // direction, so a sum no longer than 0.1 falls back to the target.
  Vector2 sum = to_target * float(1.0 - horde_weight) + steering * float(horde_weight);
  return sum.length_squared() > 0.01f ? sum.normalized() : to_target;
}
}  // namespace

// Sets only the velocity; physics_step moves the zombie afterwards through move_and_face.
void Zombie::_process_chasing_global(double step) {
  Node2D* t = target_player.get();
  if (!t) return;
  set_area_shape(ATTACK_AREA, can_see_player);
  set_area_shape(PANIC_AREA, is_raycast_hitting || can_see_player);
  set_area_shape(ENEMY_HITBOX, true);
  grow_pressure(step);
  flip_flank(step);
  Vector2 separation = target_is_dead() ? _calc_separation(30, 0.8) : _calc_separation(20, 0.5);
  Vector2 to = t->get_global_position() - get_global_position();
  float d = to.length();
  // Standing exactly on the target gives a zero heading instead of a division by zero, which would
  // put NaN into the velocity. Only the separation then moves the zombie.
  Vector2 to_target = d > 0 ? to / d : Vector2();
  direction = blended(to_target, _horde_steering, near_horde_weight(d));
  // Separation is added after the heading is scaled, so it can push the zombie faster or slower
  // than its chase speed.
  set_velocity(direction * float(speed * horde_speed_multiplier) + separation);
  _chase_upkeep(step);
}

void Zombie::_physics_process_chasing(double step) {
  Node2D* t = target_player.get();
  if (!t || is_dead) return;
  grow_pressure(step);
  flip_flank(step);
  Vector2 to = t->get_global_position() - get_global_position();
  float d = to.length();
  Vector2 to_target = d > 0 ? to / d : Vector2();
  Vector2 separation = _calc_separation(38, 0.5);
  direction = blended(to_target, _horde_steering, far_horde_weight(d));
  set_velocity(direction * float(speed * horde_speed_multiplier) + separation);
  // _process advances and resets this same timer at this level, so the two ray checks share one
  // clock.
  raycast_chasing_timer += step;
  if (reached(raycast_chasing_timer, RAYCAST_UPDATE_INTERVAL)) {
    raycast_chasing_timer = 0;
    if (ray_cast_2d) {
      // Losing the chase returns before the move, so the zombie stays put this tick; the caller
      // still runs send_step.
      if (!_evaluate_chase_raycast()) {
        _stop_chasing_return_patrol();
        return;
      }
      can_see_player = true;
    }
  }
  move_and_slide();
  if (_is_on_screen) _walk_animation();
}

void Zombie::_process_chasing_basic(double) {
  Node2D* t = target_player.get();
  if (!t) return;
  Vector2 to = t->get_global_position() - get_global_position();
  // Heads straight for the target, without separation, horde steering or flanking; normalizing is
  // skipped at zero distance.
  direction = to.length_squared() > 0 ? to.normalized() : Vector2();
  set_velocity(direction * float(speed));
}

}  // namespace game
