#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "engine/core/math.h"
#include "game/items/slot_state.h"

namespace game {

// One take from a shared loot or stove slot: `amount` of the item the slot
// shows (named by path and id), into this peer's inventory, onto the ground
// at `ground`, or as a shell for the shotgun. `exchange` is what goes into
// the slot in its place (an inventory item swapped for it); empty for none.
struct LootTake {
  std::string texture_path;
  int64_t item_id = 0;
  int64_t amount = 0;
  SlotState exchange;
  std::optional<engine::Vector2> ground;
  // Called exactly once with the host's word: true when the take stands.
  // The taker shows the take at once and undoes it on false.
  std::function<void(bool granted)> settled;
};

// What the inventory needs of a slot whose contents the host keeps for every
// peer (loot and stove slots, built above this library): what it shows, what
// it takes back, and a take that the host settles, so no item is ever made
// twice or lost.
class LootSource {
 public:
  virtual ~LootSource() = default;
  // The state the slot shows on this peer.
  virtual SlotState shown_state() const = 0;
  // A take or a transfer of this slot is waiting for the host.
  virtual bool is_locked() const = 0;
  // Whether the slot takes this item (an exchange into it), and how many.
  virtual bool can_accept_item(const std::string& texture_path) const = 0;
  virtual int get_slot_capacity(const std::string& texture_path) const = 0;
  // Starts a take; `settled` runs now on the host (and when nothing can be
  // sent), else once the host answers, refuses, or is gone.
  virtual void take(LootTake take) = 0;
};

}  // namespace game
