#pragma once

namespace game {

// The kinds of inventory, hand, body and loot slots, in their fixed order.
enum class SlotType { Hand, Hand2, Inventory, BODY, HEAD, LEGS, BACKPACK, BACKPACK_SLOT, GUN_SLOT };

}  // namespace game
