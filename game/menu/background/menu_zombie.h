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
// second timer. Local only.
class MenuZombie : public engine::CharacterBody2D {
  HT_OBJECT(MenuZombie, engine::CharacterBody2D)
 public:
  static constexpr const char* SCENE = "menu/wallpaper/menu_zombie/menu_zombie";
  struct Look {
    const char* name;
    bool mirrored;
  };
  // By octant of the direction, in 45-degree steps from +x toward +y.
  static constexpr std::array<Look, 8> ANIM_LOOKUP = {{{"right", false},
                                                       {"down_right", false},
                                                       {"down", false},
                                                       {"down_right", true},
                                                       {"right", true},
                                                       {"up_right", true},
                                                       {"up", false},
                                                       {"up_right", false}}};
  static constexpr std::array<engine::Vector2, 4> DIAGONAL_DIRS = {
      engine::Vector2(1, 1), engine::Vector2(-1, 1), engine::Vector2(1, -1), engine::Vector2(-1, -1)};
  static const std::array<engine::Color, 10> SHIRT_COLORS;
  static const std::array<engine::Color, 7> PANTS_COLORS;
  static constexpr const char* SPRITE_LAYERS[3] = {"skin", "body", "legs"};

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

  // The octant (0..7) of a direction, each 45 degrees wide around its axis.
  static int octant(engine::Vector2 v);
  engine::Vector2 random_diagonal();
  void update_walk_animation(engine::Vector2 velocity);
  void dress();

 private:
  engine::AnimatedSprite2D* layer(int i) const;
};

}  // namespace game
