#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/color.h"
#include "game/items/slot_state.h"

namespace engine {
class RandomNumberGenerator;
}

namespace game {

// What a loot slot draws from, and what it draws nothing for.
enum class LootSlotType { TABLE_FOOD, FRIDGE_FOOD, WEAPONS, MEDICAL, CLOTHES, GUNS, GENERIC, EMPTY };

// One row of a loot table, as loot behaviour reads it. A value of 0 in
// `max_drop_amount` or `max_stack` stands for a column the row lacks.
struct LootEntry {
  std::string path;
  bool can_drop = true;
  double drop_chance = 0;
  int max_drop_amount = 0;
  int max_stack = 0;
  std::vector<engine::Color> color_variants;
  std::string clothing_slot;

  // The most of this item one container gets from the draw.
  int drop_limit() const { return max_drop_amount > 0 ? max_drop_amount : max_stack > 0 ? max_stack : 1; }
  int stack() const { return max_stack > 0 ? max_stack : 1; }
};

// The six loot tables (food on tables, food in fridges, weapons, medicine,
// clothes, guns) in their fixed row order, and the merged table of all
// their rows that every look-up reads: a path keeps the place of its first
// row and the values of its last. Shared and read-only, like the item
// catalogue.
class LootTables {
 public:
  static const LootTables& get();

  // The rows a slot of this type draws from (GENERIC: the merged table;
  // EMPTY: none).
  const std::vector<LootEntry>& table(LootSlotType type) const;
  const std::vector<LootEntry>& merged() const { return merged_; }
  // The merged row of a path; null for a path in no loot table.
  const LootEntry* find(std::string_view path) const;
  // Stack size inside loot slots (1 for a path in no table).
  int get_max_stack(std::string_view path) const;
  // Whether the path's row takes part in draws (false for a path in no table).
  bool can_drop_item(std::string_view path) const;
  // A row of the clothes table, and its slot ("" otherwise).
  bool is_clothes_row(std::string_view path) const;
  const std::string& clothing_slot(std::string_view path) const;

  // Paths that may lie in loot and stove slots: the loot tables' and the
  // item catalogue's.
  static bool is_item(std::string_view path);

  // One draw for a slot of `type`, its random steps from `rng` in order: the
  // fill roll, the pick, the amount, the item id and, for a row with
  // colours, the colour. `in_container` counts what the slot's container
  // already holds of a path (null: a slot without a container, no limit).
  // An empty state when the slot stays empty.
  static SlotState draw(LootSlotType type, engine::RandomNumberGenerator& rng,
                        const std::function<int(const std::string&)>* in_container);

 private:
  LootTables();
  std::vector<LootEntry> tables_[6];
  std::vector<LootEntry> merged_;
  struct Hash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
  };
  std::unordered_map<std::string, size_t, Hash, std::equal_to<>> index_;
  std::unordered_map<std::string, std::string, Hash, std::equal_to<>> clothes_;
};

}  // namespace game
