#pragma once

#include <memory>
#include <string>

#include "engine/core/color.h"
#include "engine/physics/character_body_2d.h"

namespace engine {
class Label;
class Texture;
}  // namespace engine

namespace game {

// What a picked-up item brings to the body: its loaded texture (whose path
// is the item's identity) and its state. Missing values keep these defaults.
struct PickupRecord {
  std::shared_ptr<engine::Texture> texture;
  int amount = 1;
  int durability = 0;
  int item_id = -1;
  int ammo = 0;
  bool cocked = true;
  engine::Color item_color = engine::Color(1, 1, 1, 1);
};

// The survivor's moving, colliding part, child of every Player. Registered
// with Global while in the tree, on every peer.
class PlayerBody : public engine::CharacterBody2D {
  HT_OBJECT(PlayerBody, engine::CharacterBody2D)
 public:
  explicit PlayerBody(std::string name = "body") : CharacterBody2D(std::move(name)) {}
  static void _bind_members(engine::ClassInfo& info);
  void _ready() override;
  void _exit_tree() override;
  void _physics_process(double delta) override;
  void _input(engine::InputEvent& event) override;

  // --- pickup ---
  static constexpr const char* SHOTGUN_TEXTURE = "itens/textures/guns/shotgun.png";
  bool add_item_inventory(const PickupRecord& record);
  // Whether a pick-up of this item would find a slot now (and the survivor
  // may take items at all).
  bool can_add_item(const std::string& texture_path) const;

  // --- debug label ---
  bool debug_enabled = false;
  bool debug_visible = true;
  engine::Label* debug_label() const { return debug_label_.get(); }
  std::string debug_text() const;

 private:
  void apply_debug_visibility();
  static bool fill_slot(engine::Node* slot, const std::string& path, const PickupRecord& r);
  static bool slot_is_free(engine::Node* slot);
  bool can_take_items() const;
  engine::Node* slot_for(const std::string& path) const;
  engine::Ref<engine::Label> debug_label_;
};

}  // namespace game
