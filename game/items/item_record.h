#pragma once

#include <cstdint>
#include <string>

#include "engine/core/color.h"
#include "engine/core/variant.h"

namespace game {

// An item on its way into the world, as a dictionary that travels to the
// host's World: "texture_path" (the identity), "durability" and "amount"
// (integers, or the decimal texts a slot shows), "ammo" and "cocked" (the
// shotgun's), "item_color"; the host adds "position" and "item_id".
class ItemRecord {
 public:
  static engine::Dictionary make(std::string texture_path, engine::Variant durability, engine::Variant amount,
                                 int64_t ammo = 0, bool cocked = true,
                                 engine::Color color = engine::Color(1, 1, 1, 1));
  // How every receiver reads "durability" and "amount": integers as they
  // are, decimal text converted, empty or unreadable text 0; a missing or
  // null value gives `missing`. Reals are cut toward zero, out-of-range and
  // non-finite ones give 0.
  static int64_t read_int(const engine::Variant& value, int64_t missing = 0);
};

}  // namespace game
