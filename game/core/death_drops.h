#pragma once

#include "engine/canvas/node_2d.h"
#include "engine/core/variant.h"

namespace game {

// What a dying creature leaves behind. Each entry of a drop table is a
// dictionary with "texture_path", "durability", "amount" and "chance" (0 to
// 1); the host rolls every entry on its own and hands each item that drops
// to the match root's `request_drop_item` (the first node of "world").
struct DeathDrops {
  static constexpr const char* RAW_DRUMSTICK = "itens/textures/food_cook/chicken_drumstick/chicken_drumstick_raw.png";

  // Rolls `drops` for a creature at `from`: each item lands at a random
  // angle, `min_distance` to `max_distance` away. Rows without a path or a
  // chance, and empty paths, are skipped; without a match root nothing
  // drops. Returns how many items were handed over.
  static int roll(const engine::Node2D* from, const engine::Array& drops, double min_distance,
                  double max_distance);
  // One table row.
  static engine::Dictionary entry(const char* texture_path, int64_t durability, int64_t amount, double chance);
};

}  // namespace game
