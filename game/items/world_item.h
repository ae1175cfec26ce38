#pragma once

#include <memory>
#include <string>

#include "engine/core/color.h"
#include "engine/physics/area_2d.h"

namespace engine {
class Texture;
class Sprite2D;
class Label;
}  // namespace engine

namespace game {

class PlayerBody;

// An item lying in the world (scene "wip/itemworld/item"): a trigger area
// that shows the item's picture with its amount and durability. A local
// survivor standing on it takes it with "interact": the host decides who
// gets it (the match root's item road), then it goes from every peer.
class WorldItem : public engine::Area2D {
  HT_OBJECT(WorldItem, engine::Area2D)
 public:
  static constexpr const char* SCENE = "wip/itemworld/item";
  static std::unique_ptr<WorldItem> build();

  explicit WorldItem(std::string name = "item");
  static void _bind_members(engine::ClassInfo& info);
  void _ready() override;
  void _unhandled_input(engine::InputEvent& event) override;

  std::shared_ptr<engine::Texture> item_texture;
  int64_t item_durability = 0;
  int64_t item_amount = 1;
  int64_t item_id = -1;
  int64_t item_ammo = 0;
  bool item_cocked = true;
  engine::Color item_color{1, 1, 1, 1};
  engine::Vector2 target_position;
  bool item_range = false;
  engine::Ref<PlayerBody> player_in_area;
  bool can_pickup = true;
  // The drop this item came from ("" for one that came another way).
  std::string drop_id;

  void apply_item_data(std::string texture_path, int64_t durability, int64_t amount, engine::Vector2 position,
                       int64_t id = -1, int64_t ammo = 0, bool cocked = true,
                       engine::Color color = engine::Color(1, 1, 1, 1));
  int64_t get_item_id() const { return item_id; }
  int64_t get_ammo() const { return item_ammo; }
  bool is_cocked() const { return item_cocked; }
  std::string get_texture_path() const;
  // The record that travels: what a late joiner gets, what the taker receives.
  engine::Dictionary to_record() const;
  // A press of "interact" by the local survivor standing here.
  bool try_pickup();
  engine::Sprite2D* item_sprite() const;

 private:
  void refresh();
  void _on_body_entered(engine::Node* body);
  void _on_body_exited(engine::Node* body);
};

}  // namespace game
