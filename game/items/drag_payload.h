#pragma once

#include <string>

#include "engine/core/variant.h"

namespace engine {
class Object;
}

namespace game {

// What a slot hands over while its item is dragged, as a dictionary the
// drop targets read: "sprite" (the item's texture path, its identity),
// "amount" and "durability" (the slot's texts), "backup" (the source slot's
// object id), "slot_type", "is_consumable", "is_weapon", "damage",
// "weapon_type", "item_id", "is_clothing", "clothing_slot", "max_stack",
// "item_color", and for the shotgun "ammo" and "cocked".
class DragPayload {
 public:
  // The source slot while it still exists; null for a payload that is no
  // dictionary or names no live object.
  static engine::Object* source(const engine::Variant& payload);
  // The dragged item's texture path ("" when there is none).
  static std::string texture_path(const engine::Variant& payload);
  static const engine::Variant& get(const engine::Variant& payload, const char* key);
};

}  // namespace game
