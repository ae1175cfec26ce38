// The bite: survivors whose hitboxes stay in the attack area are bitten
// every one to three seconds, four bites in ten critical; the hunted
// chicken is bitten within reach.
#include <algorithm>

#include "engine/core/multiplayer.h"
#include "engine/core/scene_tree.h"
#include "engine/core/timer.h"
#include "engine/physics/area_2d.h"
#include "game/zombie/zombie.h"
#include "game/zombie/zombie_look.h"
#include "game/zombie/zombie_manager.h"

namespace game {
using namespace engine;

namespace {
// Climbs from the area's parent to the nearest ancestor in "player_body". A null area, or a chain
// without such a node, gives null.
Node* body_of(Area2D* area) {
  for (Node* n = area ? area->get_parent() : nullptr; n; n = n->get_parent())
    if (n->is_in_group("player_body")) return n;
  return nullptr;
}
}  // namespace

// The status node's word goes before the body's own property. A body that carries the property in
// neither place counts as alive; a null body counts as dead.
bool Zombie::body_alive(const Node* body) const {
  if (!body) return false;
  Node* status = ZombieManager::find_player_status(body);
  if (status && status->has_property("player_alive")) return status->get("player_alive").as_bool(true);
  if (body->has_property("player_alive")) return body->get("player_alive").as_bool(true);
  return true;
}

void Zombie::_on_attack_area_area_entered(Area2D* area) {
  if (current_lod != LOD_Level::LOD_0 || !area || !area->is_in_group("player_hitbox")) return;
  Node* body = body_of(area);
  // Each survivor is bitten by its own peer's copy alone, so a bite lands
  // once however many peers show the zombie.
  MultiplayerApi* mp = get_multiplayer();
  bool ours = body && mp && body->get_multiplayer_authority() == mp->get_unique_id();
  if (ours && body_alive(body) &&
      std::none_of(players_in_attack_range.begin(), players_in_attack_range.end(),
                   [&](const Ref<Node>& r) { return r.get() == body; }))
    players_in_attack_range.emplace_back(body);
  // Runs even when nobody was added: try_attack itself turns away an empty list or a running
  // cooldown.
  try_attack();
}

void Zombie::_on_attack_area_area_exited(Area2D* area) {
  // No level test here, unlike on entry, so a survivor who leaves is struck off at any level of
  // detail.
  if (!area || !area->is_in_group("player_hitbox")) return;
  Node* body = body_of(area);
  std::erase_if(players_in_attack_range, [&](const Ref<Node>& r) { return !r.get() || r.get() == body; });
}

// attack_cooldown is true when the zombie is ready and false while the timer runs. The bite comes
// at the timeout, so the first survivor to enter has one random delay before being bitten.
void Zombie::try_attack() {
  if (current_lod != LOD_Level::LOD_0 || players_in_attack_range.empty() || !attack_cooldown) return;
  auto* timer = get_node<Timer>("attack_cooldown");
  if (!timer) return;
  attack_cooldown = false;
  timer->start(get_tree()->rng().randf_range(min_attack_delay, max_attack_delay));
}

void Zombie::_on_attack_cooldown_timeout() {
  auto* timer = get_node<Timer>("attack_cooldown");
  // body_alive is false for null, so this drops vanished survivors together with dead ones before
  // a victim is picked.
  std::erase_if(players_in_attack_range, [&](const Ref<Node>& r) { return !body_alive(r.get()); });
  if (players_in_attack_range.empty() || is_dead) {
    // Ready again, so the next entry can start a new round through try_attack.
    attack_cooldown = true;
    if (timer) timer->stop();
    return;
  }
  // The list is in order of entry: the survivor longest in the area takes the bites, and the
  // others wait until that one leaves or dies.
  Node* victim = players_in_attack_range.front().get();
  bool critical = get_tree()->rng().randf() < critical_hit_chance;
  const char* call = critical ? "take_damage_zombie_critical" : "take_damage_zombie";
  Node* status = ZombieManager::find_player_status(victim);
  // The status node receives the bite if it has the method, else the body. With neither, no bite
  // is sent, yet the timer below still starts the next round.
  Node* to = status && status->has_method(call) ? status : (victim->has_method(call) ? victim : nullptr);
  if (to) {
    to->rpc_id(to->get_multiplayer_authority(), call, double(damage), int64_t(-1));
    rpc("rpc_play_zombie_sound", std::string("bite"));
    ++bites_sent;
  }
  if (timer) timer->start(get_tree()->rng().randf_range(min_attack_delay, max_attack_delay));
}

void Zombie::_attack_animation_direction() {
  Node2D* t = target_player.get();
  if (!t) return;
  Vector2 to = t->get_global_position() - get_global_position();
  // Squared reach of 100 units: an offset of (60, 80) is exactly 100 long and still plays the
  // attack.
  if (to.length_squared() > 10000.0f) return;
  const ZombieLook::Entry& e = ZombieLook::ANIM_LOOKUP[size_t(_dir_to_octant(to))];
  _apply_flip(e.flip);
  // Storing the attack's name makes the next walk_towards see a different animation and start the
  // walk again.
  current_animation = std::string("attack_") + e.base;
  _play_parts(current_animation);
}

void Zombie::_on_enemy_attack_animation_area_entered(Area2D* area) {
  if (current_lod != LOD_Level::LOD_0 || !area || !area->is_in_group("player_hitbox")) return;
  _attack_animation_direction();
}

void Zombie::_process_chicken_attack(double) {
  Node2D* chicken = _chicken_target_override.get();
  if (!chicken || !chicken_attack_ready || chicken->get("is_dead").as_bool(false)) return;
  double r = chicken_attack_range;
  if (double(get_global_position().distance_squared_to(chicken->get_global_position())) <= r * r)
    _attack_chicken(chicken);
}

void Zombie::_attack_chicken(Node2D* chicken) {
  // Cleared before anything else, so later steps cannot bite again until chicken_bite_rest has
  // waited out its random delay and set it back.
  chicken_attack_ready = false;
  Vector2 to = chicken->get_global_position() - get_global_position();
  // A chicken on the very same spot gives a zero direction, since there is nothing to normalise.
  Vector2 dir = to.length_squared() > 0 ? to.normalized() : Vector2();
  int owner = chicken->get_multiplayer_authority();
  if (chicken->has_method("receive_damage")) chicken->rpc_id(owner, "receive_damage", get_name(), chicken_bite_damage, dir, false);
  _attack_animation_direction();
  rpc("rpc_play_zombie_sound", std::string("bite"));
  (void)chicken_bite_rest();
}

Routine<> Zombie::chicken_bite_rest() {
  co_await get_tree()->wait(get_tree()->rng().randf_range(min_attack_delay, max_attack_delay));
  chicken_attack_ready = true;
}

}  // namespace game
