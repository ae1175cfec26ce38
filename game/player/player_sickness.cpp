/*
 * Carries the airborne virus from a survivor to those near it. Area entries and exits keep the
 * neighbour list on the owner's copy, the fast tick walks that list and hands out gains, and the
 * receiving owner adds them to air_virus until 100 turns into pre-sickness. The gain crosses by
 * remote call when another peer owns the receiver, because receive ignores a copy that is not the
 * owner's.
 */
#include "game/player/player_sickness.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "game/player/player.h"

namespace game {
using namespace engine;

Player* PlayerSickness::player_from_area(Node* area) {
  for (Node* n = area; n; n = n->get_parent())
    if (auto* p = dynamic_cast<Player*>(n)) return p;
  return nullptr;
}

float PlayerSickness::spread_rate(float sick) {
  if (sick >= 75) return 3.0f;
  if (sick >= 50) return 2.0f;
  if (sick >= 25) return 1.0f;
  return 0.5f;
}

void PlayerSickness::area_entered(Node* area) {
  if (!p_.is_owner() || p_.sick <= 0) return;
  Player* other = player_from_area(area);
  if (!other || other == &p_) return;
  auto& list = p_._nearby_players_for_virus;
  // One survivor may reach in with several areas; a second entry would double its gain on each
  // tick.
  for (const auto& r : list)
    if (r.get() == other) return;
  list.emplace_back(other);
}

void PlayerSickness::area_exited(Node* area) {
  if (!p_.is_owner()) return;
  Player* other = player_from_area(area);
  if (!other) return;
  auto& list = p_._nearby_players_for_virus;
  list.erase(std::remove_if(list.begin(), list.end(), [other](const Ref<Player>& r) { return r.get() == other; }),
             list.end());
}

void PlayerSickness::spread(double timer_delta) {
  if (!p_.is_owner()) return;
  auto& list = p_._nearby_players_for_virus;
  if (p_.sick <= 0) {
    list.clear();
    return;
  }
  list.erase(std::remove_if(list.begin(), list.end(),
                            [](const Ref<Player>& r) { return !r.get() || r->is_dead || r->is_queued_for_deletion(); }),
             list.end());
  if (list.empty()) return;
  // The rate is per second, so the tick's length scales it: at sick 80 a 0.2 s tick gives 3.0 *
  // 0.2 = 0.6.
  const float gain = spread_rate(p_.sick) * float(timer_delta);
  for (const auto& r : list) {
    Player* other = r.get();
    if (!other || other == &p_ || other->sick > 1.0f) continue;
    if (other->is_multiplayer_authority())
      other->sickness().receive(gain);
    else
      other->rpc_id(other->get_multiplayer_authority(), "receive_air_virus_rpc", double(gain));
  }
}

void PlayerSickness::receive(float amount) {
  if (!p_.is_owner() || !p_.player_alive || p_.sick > 1.0f) return;
  p_.air_virus = std::min(p_.air_virus + amount, 100.0f);
  // Tells the next fast tick to skip the decay of air_virus; that tick clears the flag.
  p_._air_virus_receiving_this_tick = true;
  if (p_.air_virus >= 100 && !p_._air_virus_delivery_pending) deliver();
}

void PlayerSickness::deliver() {
  // For one second a full air_virus cannot deliver again, though gains still add up to the cap of
  // 100.
  p_._air_virus_delivery_pending = true;
  p_.air_virus = 0;
  p_.pre_sick = std::min(p_.pre_sick + 20.0f, 100.0f);
  p_._start_pre_sick();
  if (p_.debug_status) print("{} infectado pelo ar! Pre_sick agora: {}", p_.get_player_name(), p_.pre_sick);
  Ref<Player> self(&p_);
  if (SceneTree* tree = p_.get_tree())
    tree->create_timer(1.0)->timeout.connect([self] {
      if (Player* p = self.get()) p->_air_virus_delivery_pending = false;
    });
}

}  // namespace game
