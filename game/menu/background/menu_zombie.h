#pragma once

#include <array>
#include <memory>
#include <string>

#include "engine/core/color.h"
#include "engine/physics/character_body_2d.h"

namespace engine {
class AnimatedSprite2D;
}

namespace game {

// "menu/wallpaper/menu_zombie/menu_zombie": a zombie of the main menu's
// town in a random shirt and trousers, shambling at 10 units a second on a
// diagonal a little off true, turning every 3 seconds and on a 5 to 8
// second timer, drawn as the match's zombies are. Local only.
class MenuZombie : public engine::CharacterBody2D {
  HT_OBJECT(MenuZombie, engine::CharacterBody2D)
 public:
  static constexpr const char* SCENE = "menu/wallpaper/menu_zombie/menu_zombie";
  static const std::array<engine::Color, 10> SHIRT_COLORS;
  static const std::array<engine::Color, 7> PANTS_COLORS;

  MenuZombie();
  static void _bind_members(engine::ClassInfo& info);
  static std::unique_ptr<MenuZombie> build();
  void _ready() override;
  void _physics_process(double delta) override;

  float random_move_speed = 10.0f;
  double random_move_interval_min = 5.0, random_move_interval_max = 8.0;
  double fake_patrol_interval = 3.0;
  double animation_speed_min = 1.0;

  engine::Vector2 direction;
  double move_timer = 0;
  double fake_patrol_timer = 0;
  std::string current_animation;
  bool current_flip = false;

  engine::Vector2 random_diagonal();
  void update_walk_animation(engine::Vector2 velocity);
  void dress();

 private:
  engine::AnimatedSprite2D* layer(int i) const;
  std::array<engine::AnimatedSprite2D*, 3> layers() const;
};

}  // namespace game
