#pragma once

#include <cstdint>
#include <string>

#include "engine/core/color.h"

namespace game {

// What the survivor and its body need of any slot of the interface (general,
// backpack, gun, clothing or hand slot), whichever library builds it: the
// item it holds, named by its texture path, and the calls that fill and
// empty it on this peer.
class ItemSlot {
 public:
  virtual ~ItemSlot() = default;
  // The held item's texture path; "" when the slot is empty.
  virtual std::string get_item_path() const = 0;
  bool has_item() const { return !get_item_path().empty(); }
  // Puts the described item in (an empty path empties the slot); this peer only.
  virtual void update_from_network(std::string texture_path, int64_t amount, int64_t item_id,
                                   int64_t ammo = 0, bool cocked = true,
                                   engine::Color color = engine::Color(1, 1, 1, 1)) = 0;
  virtual void set_empty_slot() = 0;
  // The durability text travels with the item and is never computed.
  virtual void set_durability_text(std::string text) = 0;
  // A slot waiting for the host's word on a take keeps still: nothing is put in.
  virtual bool is_locked() const { return false; }
};

}  // namespace game
