// What a zombie hunts, whether it sees it, and how a chase starts and ends.
#include <cmath>
#include <limits>

#include "engine/audio/audio_stream_player_2d.h"
#include "engine/core/scene_tree.h"
#include "engine/physics/collision_shape_2d.h"
#include "engine/physics/ray_cast_2d.h"
#include "game/player/vision_system.h"
#include "game/zombie/zombie.h"
#include "game/zombie/zombie_manager.h"

namespace game {
using namespace engine;

namespace {
// Periods are reached like the engine's timers: a sum of steps of 1/60 s
// that falls a hair short of 0.1 s still counts (six steps, not seven).
bool reached(double elapsed, double period) { return elapsed >= period - SceneTree::TIMER_EPSILON; }

// Where a ray looks at a creature: the middle of its body's first shape
// (the feet, for survivors and zombies), else its origin.
Vector2 aim_point(const Node2D* target) {
  // The shape count is checked in the same condition because front() needs at least one shape. A
  // target that is no collision object, or has no shapes yet, is aimed at by its own origin.
  if (auto* body = dynamic_cast<const CollisionObject2D*>(target); body && body->get_shape_count() > 0)
    return body->get_shapes().front()->get_global_position();
  return target->get_global_position();
}
}  // namespace

// --- target refresh ---

void Zombie::update_target_player() {
  // The order of the tests is the priority: a gunshot override wins over a chicken, and a chicken
  // over the survivor the manager offers. A reference whose node is gone gives null and falls
  // through to the next choice.
  if (Node2D* shooter = _gunshot_target_override.get()) {
    target_player = shooter;
    return;
  }
  // A dead chicken is only passed over here; its override stays set until
  // _process_chicken_targeting finds it and ends the hunt.
  if (Node2D* chicken = _chicken_target_override.get(); chicken && !Mortal::is_dead_node(chicken)) {
    target_player = chicken;
    return;
  }
  _refresh_target_from_cache();
}

// Player and status are written as a pair. Without a manager both are cleared, so target_is_dead
// cannot read the status of a survivor who is no longer the target.
void Zombie::_refresh_target_from_cache() {
  ZombieManager* m = manager();
  if (!m) {
    target_player.reset();
    target_player_status.reset();
    return;
  }
  ZombieTarget t = m->get_zombie_target(this);
  target_player = t.player.get();
  target_player_status = t.status.get();
}

// With no target the distance is infinite, so a test such as "distance <= range" simply fails and
// needs no null check of its own.
double Zombie::distance_to_target() const {
  Node2D* t = target_player.get();
  return t ? double(get_global_position().distance_to(t->get_global_position()))
           : std::numeric_limits<double>::infinity();
}

// The status node is asked first and the target itself only if there is none. Only a boolean false
// counts as dead: with no node at all, or a "player_alive" that is not a boolean, the answer is
// "not dead".
bool Zombie::target_is_dead() const {
  Node* who = target_player_status.get();
  if (!who) who = target_player.get();
  if (!who) return false;
  Variant alive = who->get("player_alive");
  return alive.is(VariantType::BOOL) && !alive.as_bool();
}

// The sprint flag is the one _update_sprint_cache last stored, so the range can lag behind the
// survivor by up to one cache interval.
double Zombie::adjusted_follow_distance() const {
  return _cached_is_sprinting ? sprint_follow_distance : follow_distance;
}

// --- chickens ---

void Zombie::_process_chicken_targeting(double step) {
  if (!chicken_chase_enabled) return;
  auto clear_hunt = [this] {
    _chicken_target_override.reset();
    target_player.reset();
    target_player_status.reset();
    can_see_player = false;
  };
  // While a chicken is hunted this branch returns on every path, so no scan for another one runs.
  // The hunt ends by the chicken's death, a survivor coming near, or distance.
  if (Node2D* chicken = _chicken_target_override.get()) {
    if (Mortal::is_dead_node(chicken)) {
      clear_hunt();
      _stop_chasing_return_patrol();
      return;
    }
    // A survivor close by comes before any chicken.
    ZombieTarget t = manager() ? manager()->get_zombie_target(this) : ZombieTarget{};
    // Switching to the survivor leaves the state alone, so a running chase goes on with a new
    // target instead of ending and starting again.
    if (Node2D* p = t.player.get(); p && get_global_position().distance_to(p->get_global_position()) <= follow_distance) {
      _chicken_target_override.reset();
      target_player = p;
      target_player_status = t.status.get();
      return;
    }
    // The limit for giving up is the detection radius times its own multiplier, apart from the
    // plain radius used to find a chicken below.
    if (get_global_position().distance_to(chicken->get_global_position()) >
        chicken_detection_radius * CHICKEN_LOSE_RADIUS_MULTIPLIER) {
      clear_hunt();
      _stop_chasing_return_patrol();
    }
    return;
  }
  // This return comes before the timer is advanced, so scan time builds up only on patrol and
  // stands still in any other state.
  if (current_state != ZombieState::PATROL) return;
  _chicken_scan_timer += step;
  if (!reached(_chicken_scan_timer, CHICKEN_SCAN_INTERVAL)) return;
  _chicken_scan_timer = 0;
  Vector2 here = get_global_position();
  // Distances are compared squared, which saves the roots. Starting at the squared radius makes
  // one variable both range limit and best so far: with a radius of 100 it starts at 10000, a
  // chicken at 60 lowers it to 3600, and one at 80 (6400) is then refused. One exactly on the
  // radius is not taken.
  float best = float(chicken_detection_radius * chicken_detection_radius);
  Node2D* found = nullptr;
  get_tree()->for_each_in_group("chicken", [&](Node* n) {
    auto* c = dynamic_cast<Node2D*>(n);
    if (!c || Mortal::is_dead_node(c)) return;
    float d2 = here.distance_squared_to(c->get_global_position());
    if (d2 < best) {
      best = d2;
      found = c;
    }
  });
  if (!found) return;
  // The override has to be set along with target_player, or the next update_target_player would
  // put the manager's survivor back. Clearing the status makes target_is_dead ask the chicken
  // itself.
  _chicken_target_override = found;
  target_player = found;
  target_player_status.reset();
  lost_sight_timer = 0;
  wall_block_timer = 0;
  is_wall_blocking = false;
  _cached_should_chase = true;
  _transition_to_global_chasing();
}

// --- the per-frame checks ---

VisionSystem* Zombie::local_vision() {
  if (!vision_system) vision_system = VisionSystem::find_local(this);
  return vision_system.get();
}

void Zombie::_poll_vision(double delta) {
  raycast_cooldown_timer += delta;
  bool due = reached(raycast_cooldown_timer, RAYCAST_COOLDOWN);
  // A peer without its own survivor (a server) has no sight to ask; it
  // looks for one again only when a poll is due.
  VisionSystem* vs = vision_system.get();
  // The search is tied to the cooldown so that a peer that finds nothing does not repeat it every
  // frame.
  if (!vs && due) vs = local_vision();
  if (!vs) {
    is_raycast_hitting = false;
    if (due) raycast_cooldown_timer = 0;
    return;
  }
  if (due) {
    raycast_cooldown_timer = 0;
    is_raycast_hitting = vs->is_zombie_being_hit_by_raycast(this);
  }
  if (current_lod != LOD_Level::LOD_CHASING) return;
  chasing_last_lod0_check += delta;
  if (!reached(chasing_last_lod0_check, CHASING_LOD0_CHECK_INTERVAL)) return;
  chasing_last_lod0_check = 0;
  // _evaluate_chase_raycast only stores its verdict; here a negative one is acted on. State and
  // timers are back to patrol values before _update_lod_system runs.
  if (!_cached_should_chase) {
    current_state = ZombieState::PATROL;
    lost_sight_timer = 0;
    wall_block_timer = 0;
    is_wall_blocking = false;
    _update_lod_system();
  }
}

// Only an unbroken block counts: one call with the flag down puts the timer back to zero. The ray
// methods raise the flag, and wall_block_timer is shared with _evaluate_chase_raycast and
// _chase_upkeep, which add their own steps to it.
void Zombie::_update_wall_watch(double delta) {
  if (!is_chasing()) {
    is_wall_blocking = false;
    wall_block_timer = 0;
    return;
  }
  if (!is_wall_blocking) {
    wall_block_timer = 0;
    return;
  }
  wall_block_timer += delta;
  if (reached(wall_block_timer, WALL_BLOCK_TIME_THRESHOLD)) _bare_end_chase();
}

void Zombie::_update_sprint_cache(double delta) {
  Node2D* t = target_player.get();
  // With no target, or during a chicken hunt, neither timer nor flag changes, so the last sprint
  // answer stays in force.
  if (!t || _chicken_target_override.get()) return;
  _sprint_cache_timer += delta;
  if (!reached(_sprint_cache_timer, SPRINT_CACHE_INTERVAL)) return;
  _sprint_cache_timer = 0;
  ZombieManager* m = manager();
  _cached_is_sprinting = m && m->is_player_sprinting(t);
}

void Zombie::_update_gunshot_override(double delta) {
  // The id tells "never set" from "set, but the node is gone". In the second case get() gives null
  // below, and the override ends early instead of running out its time.
  if (!_gunshot_target_override.id().is_valid()) return;
  _gunshot_override_timer -= delta;
  if (_gunshot_override_timer > SceneTree::TIMER_EPSILON && _gunshot_target_override.get()) return;
  _gunshot_target_override.reset();
  _gunshot_override_timer = 0;
  _refresh_target_from_cache();
}

void Zombie::_check_lod1_chase(double delta) {
  if (!target_player.get()) return;
  _should_chase_cache_timer += delta;
  // The offset spreads a horde's checks over different frames. An offset of 7 waits 0.3 + 7 *
  // 0.015 = 0.405 s; offsets 0 to 19 give 0.3 to 0.585 s, and 20 starts over at 0.3.
  if (!reached(_should_chase_cache_timer, 0.3 + double(_tick_offset % 20) * 0.015)) return;
  _should_chase_cache_timer = 0;
  // The chase starts a little inside the follow distance: at 200 the target must come within 170.
  if (distance_to_target() <= 0.85 * follow_distance) _transition_to_global_chasing();
}

// --- rays ---

Node* Zombie::ray_hit() const {
  // Null stands for a missing ray as well as for one that touches nothing. Callers tell three
  // cases apart: the target, something else in the way, and nothing.
  RayCast2D* ray = ray_cast_2d.get();
  return ray && ray->is_colliding() ? ray->get_collider() : nullptr;
}

void Zombie::aim_ray(bool update_now) {
  RayCast2D* ray = ray_cast_2d.get();
  Node2D* t = target_player.get();
  if (!ray || !t) return;
  ray->set_enabled(true);
  // The ray wants an offset from its own position: a ray at (100, 50) and an aim point at (130,
  // 90) give (30, 40). Without update_now, ray_hit still reports the earlier cast.
  ray->set_target_position(aim_point(t) - ray->get_global_position());
  if (update_now) ray->force_raycast_update();
}

// _chase_upkeep takes a disabled ray as lost sight, so switching it off during a chase starts that
// countdown.
void Zombie::disable_ray() {
  if (RayCast2D* ray = ray_cast_2d.get()) {
    ray->set_enabled(false);
    ray->set_target_position(Vector2());
  }
}

void Zombie::_update_raycast(double adjusted_distance) {
  Node2D* t = target_player.get();
  if (!t || !ray_cast_2d) return;
  double d = distance_to_target();
  if (current_state == ZombieState::PATROL) {
    if (d > adjusted_distance) {
      disable_ray();
      can_see_player = false;
      return;
    }
    aim_ray(true);
    can_see_player = ray_hit() == t;
    // Beyond half the range an unseen target is not worth a ray between calls. With a range of
    // 300, a hidden target at 200 switches it off, while one at 120 keeps it on.
    if (!can_see_player && d > adjusted_distance / 2) disable_ray();
    return;
  }
  aim_ray(true);
  Node* hit = ray_hit();
  can_see_player = hit == t;
  // A ray that hits nothing is neither sight nor a wall, so both flags end up false.
  is_wall_blocking = hit && hit != t;
}

// Each call adds one whole _personal_raycast_interval to a timer, whatever time has really passed,
// so it must be called at that spacing. The state is left alone; the verdict is returned and
// cached.
bool Zombie::_evaluate_chase_raycast() {
  Node2D* t = target_player.get();
  if (!t) {
    _cached_should_chase = false;
    return false;
  }
  // Without a ray nothing can speak against the chase, so it goes on.
  if (!ray_cast_2d) {
    lost_sight_timer = 0;
    wall_block_timer = 0;
    _cached_should_chase = true;
    return true;
  }
  // The result of the last cast: the ray is re-aimed, not cast again.
  aim_ray(false);
  Node* hit = ray_hit();
  bool verdict = true;
  if (hit == t) {
    lost_sight_timer = 0;
    wall_block_timer = 0;
    is_wall_blocking = false;
  } else if (hit) {
    is_wall_blocking = true;
    wall_block_timer += _personal_raycast_interval;
    verdict = !reached(wall_block_timer, WALL_BLOCK_TIME_THRESHOLD);
  } else {
    lost_sight_timer += _personal_raycast_interval;
    is_wall_blocking = false;
    verdict = !reached(lost_sight_timer, LOST_SIGHT_TIME_LIMIT);
  }
  _cached_should_chase = verdict;
  return verdict;
}

void Zombie::_chase_upkeep(double step) {
  RayCast2D* ray = ray_cast_2d.get();
  if (!ray || !ray->is_enabled()) {
    lost_sight_timer += step;
    if (reached(lost_sight_timer, LOST_SIGHT_TIME_LIMIT)) _stop_chasing_return_patrol();
    return;
  }
  Node* hit = ray_hit();
  Node* t = target_player.get();
  // With no target any hit lands here and counts as a wall, since it cannot equal null.
  if (hit && hit != t) {
    is_wall_blocking = true;
    wall_block_timer += step;
    if (reached(wall_block_timer, WALL_BLOCK_TIME_THRESHOLD)) _stop_chasing_return_patrol();
  } else if (hit) {
    lost_sight_timer = 0;
    wall_block_timer = 0;
  } else {
    wall_block_timer = 0;
    lost_sight_timer += step;
    if (reached(lost_sight_timer, LOST_SIGHT_TIME_LIMIT)) _stop_chasing_return_patrol();
  }
}

// --- starts and ends ---

void Zombie::_transition_to_global_chasing() {
  // A zombie already chasing keeps its timers and sequence number, and is not queued a second
  // time.
  if (is_chasing()) return;
  current_state = ZombieState::CHASING_GLOBAL;
  lost_sight_timer = 0;
  wall_block_timer = 0;
  is_wall_blocking = false;
  _cached_should_chase = true;
  zombie_growling_chase_timer = 0;
  if (auto* growl = get_node<AudioStreamPlayer2D>("zombie_growling")) growl->stop();
  ZombieManager* m = manager();
  if (is_multiplayer_authority()) {
    // The number goes up before the entry is queued, so the entry carries the new one: after 4, it
    // says 5.
    ++_state_sequence;
    _is_in_chase_sync = true;
    sync_interval = SYNC_INTERVAL_CHASE;
    sync_timer = SYNC_INTERVAL_CHASE;
    if (m) m->_global_chase_queue.push_back({Ref<Zombie>(this), get_global_position(), _state_sequence});
    _play_zombie_growling_chase();
  }
  // Only a few of a horde that starts at once evaluate at once; the rest
  // wait for the end of the frame.
  if (!m || m->_global_lod_updates_this_frame < MAX_LOD_UPDATES_PER_FRAME) {
    if (m) ++m->_global_lod_updates_this_frame;
    _update_lod_system();
  } else {
    call_deferred(&Zombie::_update_lod_system);
  }
}

void Zombie::_stop_chasing_return_patrol() {
  _chicken_target_override.reset();
  current_state = ZombieState::PATROL;
  lost_sight_timer = 0;
  wall_block_timer = 0;
  is_wall_blocking = false;
  _cached_should_chase = false;
  _chase_pressure = 0;
  _flank_side = 0;
  _flank_timer = 0;
  _is_in_chase_sync = false;
  sync_interval = SYNC_INTERVAL_PATROL;
  _update_lod_system();
  // The ray goes off after the LOD update, so it ends up disabled whatever that update did with
  // it.
  disable_ray();
  if (is_multiplayer_authority()) ++_state_sequence;
}

// Unlike _stop_chasing_return_patrol, this leaves the chicken override, the cached verdict, the
// flanking values, the sync interval and the state sequence as they are.
void Zombie::_bare_end_chase() {
  current_state = ZombieState::PATROL;
  lost_sight_timer = 0;
  wall_block_timer = 0;
  is_wall_blocking = false;
  _update_lod_system();
  disable_ray();
}

}  // namespace game
