#pragma once

#include <array>
#include <memory>
#include <string>

#include "engine/core/routine.h"
#include "engine/core/variant.h"
#include "engine/physics/character_body_2d.h"
#include "game/animals/chicken.h"

namespace engine {
class AnimatedSprite2D;
class Area2D;
class InputEvent;
class Timer;
}  // namespace engine

namespace game {

// "menu/wallpaper/menu_chicken/main_menu_chicken": the chicken of the main
// menu's town. It wanders (a new whim every 2 to 5 s), runs from a player
// body that comes near or from a click (until it is 400 units away, or for
// the click's 3 seconds), never faces diagonally upward, and dies of a hit.
// Local only: it sends nothing.
class MenuChicken : public engine::CharacterBody2D {
  HT_OBJECT(MenuChicken, engine::CharacterBody2D)
 public:
  static constexpr const char* SCENE = "menu/wallpaper/menu_chicken/main_menu_chicken";
  static constexpr const char* SPRITES = "animals/chicken/sprites/chicken_white";
  static constexpr float WALK_SPEED = 15.0f;
  static constexpr float RUN_SPEED = 120.0f;
  static constexpr double ANIM_SPEED_WALK = 1.0;
  static constexpr double ANIM_SPEED_RUN = 2.0;
  static constexpr float EXTRA_FLEE_DISTANCE = 400.0f;
  static constexpr double CLICK_MARKER_SECONDS = 3.0;
  enum class State { IDLE, WALK, RUN };
  // The match chicken's eight directions.
  using Direction = Chicken::Direction;

  MenuChicken();
  static void _bind_members(engine::ClassInfo& info);
  static std::unique_ptr<MenuChicken> build();
  void _ready() override;
  void _physics_process(double delta) override;

  State state = State::IDLE;
  engine::Ref<engine::Node2D> player_ref;
  engine::Vector2 current_direction;
  bool is_extra_flee = false;
  int health = 1;
  bool is_dead = false;
  bool can_take_damage = true;
  engine::Array death_drops;

  static const char* direction_key(engine::Vector2 v) { return Chicken::_vector_to_direction_key(v); }
  static const Direction& direction(const char* key) { return Chicken::direction(key); }

  void receive_damage(const std::string& attacker, double amount = 0.0, engine::Vector2 direction = {});
  void _on_chicken_hitbox_area_entered(engine::Area2D* area);
  void _on_player_detection_body_entered(engine::Node* body);
  void _on_player_detection_body_exited(engine::Node* body);
  void _on_timer_timeout();
  void _on_take_damage_cooldown_timeout();
  void _on_hitbox_input_event(const engine::InputEvent& event, int shape);
  void _flee_from_position(engine::Vector2 world_position);

 private:
  engine::AnimatedSprite2D* sprite() const;
  engine::Timer* wander_timer() const;
  void play(const std::string& prefix, const Direction& d, double speed);
  void choose_random_state();
  void restart_wander_timer();
  void start_running(engine::Node2D* threat);
  void stop_running();
  void die();
  void drop_items();
  engine::Routine<> lift_block_later();
};

}  // namespace game
