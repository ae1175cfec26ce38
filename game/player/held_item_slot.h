#pragma once

#include <string>

#include "engine/core/signal.h"
#include "engine/core/variant.h"
#include "game/player/item_slot.h"

namespace game {

// The first hand as the survivor sees it: a slot that says when a hammer or
// the shotgun comes into it or leaves it, and answers the weapon queries
// from the item tables.
class HeldItemSlot : public virtual ItemSlot {
 public:
  virtual bool is_weapon_item(const std::string& texture_path) const = 0;
  // {"is_weapon", "damage", "durability", "weapon_type"} (and "max_ammo" for the shotgun).
  virtual engine::Dictionary get_weapon_effects(const std::string& texture_path) const = 0;

  engine::Signal<> on_hammer_hand;
  engine::Signal<> off_hammer_hand;
  engine::Signal<> on_shotgun_hand;
  engine::Signal<> off_shotgun_hand;
};

}  // namespace game
