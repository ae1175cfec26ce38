// A horde's shape: each chaser steers toward its own slot around the target,
// away from crowding neighbours and toward its flank, and keeps apart.
#include <cmath>
#include <numbers>

#include "engine/core/scene_tree.h"
#include "game/zombie/zombie.h"
#include "game/zombie/zombie_manager.h"

namespace game {
using namespace engine;

namespace {
constexpr size_t MAX_NEIGHBOURS = 6;
constexpr float NEIGHBOUR_RADIUS = 120.0f;
constexpr float ORBIT_RADIUS = 55.0f;
constexpr float PUSH_RADIUS = 50.0f;
constexpr int MAX_SEPARATION_CONTRIBUTORS = 8;

float sign_of(float v) { return v > 0 ? 1.0f : (v < 0 ? -1.0f : 0.0f); }
}  // namespace

// Sets two things for the chase: a steering vector and a speed factor. With the horde off or the
// zombie at LOD_2 both go back to neutral, so no old steering lingers.
void Zombie::_update_horde_variations() {
  if (!horde_mode_enabled || current_lod == LOD_Level::LOD_2) {
    horde_speed_multiplier = 1.0;
    _horde_steering = Vector2();
    _flank_side = 0;
    return;
  }
  ZombieManager* m = manager();
  if (!m) return;
  // The shared list ages by calls, not by time: with the default interval
  // every second call of any zombie rebuilds it.
  m->_horde_chaser_cache_timer += horde_update_interval;
  if (m->_horde_chaser_cache_timer >= HORDE_CHASER_CACHE_INTERVAL - SceneTree::TIMER_EPSILON ||
      m->_horde_all_chasers_cache.empty()) {
    m->_horde_chaser_cache_timer = 0;
    m->rebuild_horde_chasers();
  }
  const auto& chasers = m->_horde_all_chasers_cache;
  Vector2 here = get_global_position();
  Zombie* neighbours[MAX_NEIGHBOURS];
  size_t count = 0;
  long own_index = -1;
  for (size_t i = 0; i < chasers.size(); ++i) {
    Zombie* z = chasers[i].get();
    // Tested before the neighbour limit below, so the own slot is found even when the six places
    // are already filled.
    if (z == this) own_index = long(i);
    if (!z || z == this || count == MAX_NEIGHBOURS) continue;
    // Takes the first six within 120 units in list order, not the six nearest.
    if (here.distance_squared_to(z->get_global_position()) <= NEIGHBOUR_RADIUS * NEIGHBOUR_RADIUS)
      neighbours[count++] = z;
  }
  if (count == 0) {
    _horde_steering = Vector2();
    horde_speed_multiplier = 1.0 + _chase_pressure;
    return;
  }
  size_t total = std::max<size_t>(chasers.size(), 1);
  // The place in the shared list gives each chaser its own angle around the target. Slot 2 of 8 is
  // a quarter turn, a spot 55 units along positive y from the target. A zombie not in the list
  // takes a slot from its instance id.
  size_t slot = own_index >= 0 ? size_t(own_index) : size_t(get_instance_id().value % total);
  double angle = 2 * std::numbers::pi / double(total) * double(slot);
  Vector2 orbit, push, flank;
  if (Node2D* t = target_player.get()) {
    Vector2 target = t->get_global_position();
    Vector2 spot = target + Vector2(float(std::cos(angle)), float(std::sin(angle))) * ORBIT_RADIUS;
    Vector2 to_spot = spot - here;
    // Within 2 units of the slot the pull stops, so the zombie does not jitter around it.
    if (to_spot.length_squared() > 4.0f) orbit = to_spot.normalized();
    Vector2 to_target = (target - here).normalized();
    Vector2 side(-to_target.y, to_target.x);
    for (size_t i = 0; i < count; ++i) {
      Vector2 off = here - neighbours[i]->get_global_position();
      float d2 = off.length_squared();
      if (d2 <= 0.01f || d2 >= PUSH_RADIUS * PUSH_RADIUS) continue;
      // Pushes sideways to the line toward the target, away from the neighbour's side, so crowding
      // does not drive a chaser back. The strength falls with distance: 0.5 at 25 units, nothing
      // at 50.
      push += side * sign_of(off.dot(side)) * ((PUSH_RADIUS - std::sqrt(d2)) / PUSH_RADIUS);
    }
    if (_flank_side != 0) flank = side * float(_flank_side) * 0.6f;
  }
  Vector2 raw = orbit * 0.5f + push * 0.3f + flank * 0.2f;
  // Moves a quarter of the way per update, which turns a sudden change of slot or neighbour into a
  // gradual curve.
  _horde_steering = _horde_steering.lerp(raw, 0.25f);
  double density = std::min(double(count) / double(MAX_NEIGHBOURS), 1.0);
  // Crowding slows a chaser by half the variation at most: with a variation of 0.4 and three
  // neighbours, density is 0.5 and the factor 0.9, before the pressure is added.
  horde_speed_multiplier = (1.0 + (1.0 - horde_speed_variation * density)) / 2.0 + _chase_pressure;
}

Vector2 Zombie::_calc_separation(double radius, double force) {
  // A memo shared by both chase steps, aged by the fixed step per call.
  _sep_timer += SceneTree::PHYSICS_STEP;
  // Between updates the stored result is returned whatever radius and force are passed in.
  if (_sep_timer < SEP_UPDATE_INTERVAL - SceneTree::TIMER_EPSILON) return _sep_last_result;
  _sep_timer = 0;
  ZombieManager* m = manager();
  if (!m) return _sep_last_result = Vector2();
  // With no chasers listed, the zombies of the manager's full list are kept apart instead.
  const auto& list = m->_horde_all_chasers_cache.empty() ? m->zombies() : m->_horde_all_chasers_cache;
  Vector2 here = get_global_position();
  float r = float(radius);
  Vector2 sum;
  int added = 0;
  for (const Ref<Zombie>& ref : list) {
    Zombie* z = ref.get();
    if (!z || z == this) continue;
    Vector2 off = here - z->get_global_position();
    float d2 = off.length_squared();
    if (d2 <= 0.01f || d2 >= r * r) continue;
    float d = std::sqrt(d2);
    sum += off / d * ((r - d) / r);
    if (++added == MAX_SEPARATION_CONTRIBUTORS) break;
  }
  // Neighbours decide the direction alone; the length is speed times force. A sum shorter than
  // 0.1, as when neighbours on both sides cancel out, gives no push.
  _sep_last_result =
      sum.length_squared() > 0.01f ? sum.normalized() * float(speed * force) : Vector2();
  return _sep_last_result;
}

}  // namespace game
