#pragma once

#include <array>
#include <string>
#include <vector>

#include "engine/physics/area_2d.h"

namespace engine {
class CanvasItem;
}

namespace game {

// A house's light area (scene "map/house/light_house/light_house_player"):
// it marks the house (group "house", which the ambience, rain and music
// listen to; "light_house" for the spent shells), tells each survivor's
// Player whether it is indoors, and draws the survivors, zombies, bear traps
// and items inside without the 2D lights and the night's tint. A fire that
// reaches its "fire_check" takes the house light away for good. Every peer
// does this for every body; nothing is sent.
class HouseLightArea : public engine::Area2D {
  HT_OBJECT(HouseLightArea, engine::Area2D)
 public:
  static constexpr const char* SCENE = "map/house/light_house/light_house_player";
  static constexpr std::array<const char*, 10> PLAYER_SPRITES = {
      "head", "hair", "head_overlay", "body", "legs", "hands", "shoes", "backpack", "backpack_weapon", "weapons"};
  static constexpr std::array<const char*, 3> ZOMBIE_SPRITES = {"skin", "legs", "body"};
  // Fires are on layer 11.
  static constexpr int FIRE_LAYER = 11;

  explicit HouseLightArea(std::string name = "light_area");
  ~HouseLightArea() override;
  static void _bind_members(engine::ClassInfo& info);
  static std::unique_ptr<HouseLightArea> build();

  bool first_exit = false;
  engine::Signal<> player_entered;
  engine::Signal<> player_exited;

  void _ready() override;
  void _exit_tree() override;

  void _on_body_entered(engine::Node* body);
  void _on_body_exited(engine::Node* body);
  void _on_area_entered(engine::Area2D* area);
  void _on_area_exited(engine::Area2D* area);
  void _on_fire_check_area_entered(engine::Area2D* area);

  // How many drawables this area has switched so far.
  size_t switched_count() const { return material_cache_.size(); }

 private:
  void switch_sprite(engine::Node* sprite, bool on);
  void switch_body(engine::Node* body, bool on);
  void switch_trap(engine::Node* trap, bool on);
  static engine::Node* bear_trap_of(engine::Area2D* area);
  void tell_inside(engine::Node* body, bool inside);
  void stop_music();

  // The drawables this area has switched (their light mode is theirs alone).
  std::vector<engine::Ref<engine::CanvasItem>> material_cache_;
};

}  // namespace game
