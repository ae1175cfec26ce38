#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/variant.h"

namespace game {

// The item tables every inventory and hand slot consults. An item is known
// by the content path of its icon texture; two items are the same kind
// exactly when their paths are equal. Five tables (food and drink, medicine,
// weapons, clothing, ammunition) and the list of drinks; a path in none of
// them is a plain item that stacks to 1 and weighs nothing.
//
// One shared, read-only catalogue for the whole run (like the content
// library, it holds no state of a match).
class ItemCatalogue {
 public:
  static constexpr const char* SHOTGUN = "itens/textures/guns/shotgun.png";
  static constexpr const char* GREEN_SHELLS = "itens/textures/guns/ammo/green_shells.png";
  static constexpr const char* BEAR_TRAP = "map/placemente/bear_trap/beartrap_icon.png";
  static constexpr const char* BACKPACK = "itens/textures/backpack/backpack.png";

  static const ItemCatalogue& get();

  // --- the records, as the tables hold them ---
  // The food or medicine row, else {"is_consumable" false, restores 0, "max_stack" 1, "weight" 0}.
  engine::Dictionary get_consumable_effects(std::string_view path) const;
  // The weapon row, else {"is_weapon" false, "damage" 0, "durability" 0, "weapon_type" ""}.
  engine::Dictionary get_weapon_effects(std::string_view path) const;
  // The clothing row, else an empty dictionary.
  engine::Dictionary get_clothing_data(std::string_view path) const;

  // --- kinds ---
  // In the food or the medicine table (the bear trap included).
  bool is_consumable_item(std::string_view path) const;
  bool is_medical_item(std::string_view path) const;
  bool is_trap_item(std::string_view path) const;
  bool is_weapon_item(std::string_view path) const;
  bool is_clothing_item(std::string_view path) const;
  bool is_ammo_item(std::string_view path) const;
  bool is_drink_item(std::string_view path) const;
  // A weapon whose "weapon_type" is "Shotgun".
  bool is_shotgun(std::string_view path) const;
  // In any of the five tables.
  bool is_known(std::string_view path) const;

  // --- numbers ---
  // Food, drink and medicine 5, shells 8, everything else 1.
  int get_max_stack(std::string_view path) const;
  // One unit's weight: the first table in the order food, medicine, weapons,
  // clothing, ammunition that holds the path (shells weigh 0).
  int get_item_weight(std::string_view path) const;
  // The shotgun's magazine (8); 0 for every other item.
  int get_max_ammo(std::string_view path) const;
  const std::string& get_weapon_type(std::string_view path) const;
  // "head", "body", "legs" or "backpack"; "" for what is not worn.
  const std::string& get_clothing_slot(std::string_view path) const;
  // The sprite set the figure shows while the piece is worn; "" otherwise.
  const std::string& get_sprite_equipped(std::string_view path) const;
  // "shotgun" for the shells; "" otherwise.
  const std::string& get_ammo_type(std::string_view path) const;

  // Every path of the tables, in table order.
  const std::vector<std::string>& paths() const { return paths_; }

 private:
  ItemCatalogue();
  struct Entry {
    engine::Dictionary consumable, medical, weapon, clothing, ammo;
    bool in_consumable = false, in_medical = false, in_weapon = false, in_clothing = false, in_ammo = false;
    bool drink = false, trap = false, shotgun = false;
    int max_stack = 1, weight = 0, max_ammo = 0;
    std::string weapon_type, clothing_slot, sprite_equipped, ammo_type;
  };
  struct Hash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
  };
  const Entry* find(std::string_view path) const;
  bool flag(std::string_view path, bool Entry::*field) const;
  const std::string& text(std::string_view path, std::string Entry::*field) const;
  Entry& add(const std::string& path);
  std::unordered_map<std::string, Entry, Hash, std::equal_to<>> entries_;
  std::vector<std::string> paths_;
};

}  // namespace game
