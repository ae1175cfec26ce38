/*
 * Counts the items in a grid of loot slots and refills the grid some time after it was emptied.
 * _ready() ties the child slots to the container; each slot report then leads to
 * _on_any_slot_changed(), which starts the timer, and the timeout generates the new items. Both
 * steps run on the host only.
 */
#include "game/loot/loot_container.h"

#include "engine/core/log.h"
#include "engine/core/multiplayer.h"
#include "engine/core/timer.h"
#include "game/lobby/lobby_system.h"
#include "game/loot/loot_slot.h"

namespace game {
using namespace engine;

void LootContainer::_bind_members(ClassInfo& info) {
  info.bind_method("count_item_in_container", &LootContainer::count_item_in_container);
  info.bind_method("_on_respawn_timer_timeout", &LootContainer::_on_respawn_timer_timeout);
}

LootContainer::LootContainer(std::string name) : GridContainer(std::move(name)) {}

void LootContainer::_ready() {
  for (Node* c : get_children())
    if (auto* slot = dynamic_cast<LootSlot*>(c)) {
      // Slots are linked only here, so one added later does not report to this container.
      slot->parent_container = this;
      slot->slot_changed.connect(this, &LootContainer::_on_any_slot_changed);
    }
  if (auto* timer = get_node<Timer>("respawn_timer"))
    timer->timeout.connect(this, &LootContainer::_on_respawn_timer_timeout);
}

bool LootContainer::is_host() const {
  LobbySystem* lobby = get_lobby_system(this);
  // Without the test for 0, a lobby that has no host id yet could match a peer whose own id is 0.
  return lobby && lobby->get_host_id() != 0 && lobby->get_host_id() == get_multiplayer()->get_unique_id();
}

int LootContainer::count_item_in_container(const std::string& path) const {
  // Amounts are added up, not slots: two filled slots holding 3 and 5 of the item give 8.
  int n = 0;
  for (Node* c : get_children())
    if (auto* slot = dynamic_cast<LootSlot*>(c); slot && !slot->synced_is_empty && slot->synced_texture_path == path)
      n += int(slot->synced_amount);
  return n;
}

bool LootContainer::_all_slots_empty() const {
  for (Node* c : get_children())
    if (auto* slot = dynamic_cast<LootSlot*>(c); slot && !slot->synced_is_empty) return false;
  return true;
}

void LootContainer::_on_any_slot_changed(bool) {
  if (!_all_slots_empty() || !is_host()) return;
  // The countdown starts over at every report while all slots are empty.
  if (auto* timer = get_node<Timer>("respawn_timer")) timer->start();
}

void LootContainer::_on_respawn_timer_timeout() {
  // The timer is not stopped when an item is put back, and the host can change while it runs, so
  // both conditions are checked again here.
  if (!is_host() || !_all_slots_empty()) return;
  print("[LootContainer] {} vazio: novos itens", get_path_string());
  for (Node* c : get_children())
    if (auto* slot = dynamic_cast<LootSlot*>(c)) slot->generate_random_item();
}

}  // namespace game
