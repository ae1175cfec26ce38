#pragma once

#include <memory>
#include <string>

#include "engine/canvas/node_2d.h"
#include "engine/core/color.h"
#include "game/core/slot_type.h"
#include "game/player/held_item_slot.h"

namespace engine {
class Sprite2D;
class Texture;
}  // namespace engine

namespace game {

// Stand-in for the hand slots until the hand's own slot arrives: it shows
// one item by its texture path, tells the survivor when a hammer or shotgun
// arrives in or leaves the first hand, and answers the weapon queries from a
// small table of the three weapons.
class PlaceholderSlot : public engine::Node2D, public HeldItemSlot {
  HT_OBJECT(PlaceholderSlot, engine::Node2D)
 public:
  static constexpr const char* SHOTGUN_TEXTURE = "itens/textures/guns/shotgun.png";
  static constexpr const char* HAMMER_TEXTURE = "itens/textures/weapons/hammer.png";
  static constexpr const char* AXE_TEXTURE = "itens/textures/weapons/axe.png";

  explicit PlaceholderSlot(std::string name = "slot", SlotType type = SlotType::Inventory);
  static void _bind_members(engine::ClassInfo& info);

  SlotType slot_type = SlotType::Inventory;
  int amount = 0;
  int item_id = -1;
  int current_ammo = 0;
  bool shotgun_cocked = true;
  engine::Color item_color = engine::Color(1, 1, 1, 1);

  engine::Sprite2D* sprite() const;
  bool is_empty() const;
  std::string item_path() const;
  std::string get_item_path() const override { return item_path(); }
  // Shows the item (an empty path empties the slot); this peer only.
  void update_from_network(std::string texture_path, int64_t amount, int64_t item_id, int64_t ammo = 0,
                           bool cocked = true, engine::Color color = engine::Color(1, 1, 1, 1)) override;
  void set_empty_slot() override;
  void set_durability_text(std::string text) override;

  bool is_weapon_item(const std::string& texture_path) const override { return weapon_item(texture_path); }
  engine::Dictionary get_weapon_effects(const std::string& texture_path) const override {
    return weapon_effects(texture_path);
  }
  static bool weapon_item(const std::string& texture_path);
  // {"is_weapon", "damage", "durability", "weapon_type"}.
  static engine::Dictionary weapon_effects(const std::string& texture_path);

 private:
  void report_weapon_change(const std::string& old_type, const std::string& new_type);
};

}  // namespace game
