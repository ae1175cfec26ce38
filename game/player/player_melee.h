#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/routine.h"

namespace engine {
class Node;
class Node2D;
class SceneTree;
class RayCast2D;
}  // namespace engine

namespace game {

class Player;

// The survivor's hammer and fists, and the attack press that the shotgun
// shares: a short press swings, a press held a full second swings charged
// (+10). The hit is decided on the attacker's own peer at the third frame
// of the swing, by a close-range test, then the melee ray, then a cone of
// proximity; zombies and chickens take it on every peer, survivors on their
// owner's. The `Player` holds one and forwards its attack calls here.
class PlayerMelee {
 public:
  // Every melee ray: all layers but the bullet hitboxes and the doors' areas.
  static constexpr uint32_t RAY_MASK = 0xFEFFFFF7u;
  static constexpr double SHORT_PRESS_TIME = 0.2;
  static constexpr double FULL_CHARGE_TIME = 1.0;
  static constexpr float BASIC_BONUS = 2.0f;
  static constexpr float CLOSE_RANGE = 20.0f;
  static constexpr float CLOSE_DOT = 0.3f;
  static constexpr float PROXIMITY_DOT = 0.2f;
  static constexpr float STAMINA_PER_SWING = 3.5f;
  static constexpr engine::Vector2 ORIGIN_OFFSET{0, -15};

  // Tuning (a scene may override each).
  float unarmed_punch_damage_zombie = 4.0f;
  float unarmed_charged_punch_damage_zombie = 8.0f;
  float unarmed_punch_damage_player = 12.0f;
  float unarmed_charged_punch_damage_player = 20.0f;
  float unarmed_punch_knockback_force = 220.0f;
  float unarmed_charged_punch_knockback_force = 340.0f;
  float unarmed_punch_knockback_duration = 0.25f;
  float meele_raycast_length = 27.0f;
  float unarmed_punch_raycast_length = 16.0f;
  float meele_raycast_width = 20.0f;

  // What one hit test did, for the developer's log and the tests.
  struct Hit {
    enum Kind { NONE, ZOMBIE, SURVIVOR } kind = NONE;
    enum Pass { NO_PASS, CLOSE, RAY, PROXIMITY } pass = NO_PASS;
    engine::Node* target = nullptr;
    float amount = 0, knockback = 0;
  };

  explicit PlayerMelee(Player& player) : p_(player) {}

  // The living members of "zombie" whose bodies or areas reach within
  // `radius` + SHAPE_MARGIN of `centre`, in group order: a horde is passed
  // over by the physics grid, not member by member.
  static constexpr float SHAPE_MARGIN = 48.0f;
  static std::vector<engine::Node2D*> creatures_near(engine::SceneTree* tree, engine::Vector2 centre, float radius);

  // Start-up: the melee ray detects areas only, disabled, and never the
  // survivor's own body and hit areas.
  void setup();
  // The press machine (owner only, shared with the shotgun).
  void start_charge();
  void release_charge();
  void cancel_charge();
  void reset_charge_state();
  // A press of either weapon: direction, flip, both timers with the given full time.
  void begin_press(double full_charge_time);
  void stop_timers();
  void on_short_press_timeout();
  void on_long_charge_timeout();
  // The press held: frame 0 of the swing toward the charge direction.
  void update_charge_animation();
  // Every fixed-rate step on the owner: the ray along the facing.
  void update_ray_direction();

  // The swings. Each keeps its bonus for its own hit: the survivor's
  // `weapon_damage` is never touched, so overlapping swings or a death in
  // the middle of one leave nothing behind.
  void perform_basic_attack();
  void perform_charged_attack();
  void perform_attack_hammer(const std::string& name, float speed);
  static float stamina_swing_factor(float stamina);
  // Death and respawn drop every swing still waiting for its animation.
  void cancel_swings();
  bool swing_pending() const { return swing_.active; }
  // The end of a swing's animation (its routine's last step).
  void finish_swing(uint64_t serial);

  // The hit test of the running swing (`bonus` on top of the survivor's
  // damage, `charged` for the punch values).
  Hit perform_hit_test(float bonus, bool charged);
  // The hit trigger: the body layer reached the third frame of an attack.
  void on_body_frame_changed();
  const Hit& last_hit() const { return last_hit_; }
  int hit_tests() const { return hit_tests_; }

 private:
  struct Swing {
    bool active = false, hit_done = false, charged = false;
    float bonus = 0;
    uint64_t serial = 0;
  };
  struct Amounts {
    float zombie = 0, survivor = 0, knockback = 0, reach = 0;
    bool unarmed = false;
  };
  Amounts amounts(float bonus, bool charged) const;
  engine::Vector2 attack_direction() const;
  engine::Vector2 body_position() const;
  Hit hit_zombie(engine::Node* zombie, engine::Vector2 dir, const Amounts& a, Hit::Pass pass);
  Hit hit_survivor(Player* victim, const Amounts& a, Hit::Pass pass);
  Hit apply_hammer_hit(engine::Node* collider, engine::Vector2 dir, const Amounts& a);
  Hit try_hit_by_proximity(engine::Vector2 origin, engine::Vector2 dir, const Amounts& a);
  engine::RayCast2D* ray() const;
  void connect_hit_trigger();

  Player& p_;
  Swing swing_;
  uint64_t next_serial_ = 0;
  Hit last_hit_;
  int hit_tests_ = 0;
  // The creatures near the body at the running hit test.
  std::vector<engine::Node2D*> nearby_;
};

}  // namespace game
