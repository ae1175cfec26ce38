#pragma once

#include <memory>
#include <vector>

#include "engine/canvas/node_2d.h"
#include "engine/core/routine.h"

namespace engine {
class Area2D;
class InputEvent;
}  // namespace engine

namespace game {

class PlayerBody;
class TrapRoad;

// A placed bear trap (scene "map/placemente/bear_trap/bear_trap"), made on
// every peer by the object layer's scene tile at its cell and kept by the
// World under that cell. After a safe second, and once nobody stands in it,
// it is armed: the first survivor or living zombie that steps in springs it.
// Only the victim's owner (a survivor's own peer, the host for zombies)
// asks the host to spring it, and only the one the host grants hurts its
// victim: 20 damage, 40 more bleeding and a faint for a survivor (where the
// survivor offers them), a fall downward with blood for a zombie. Sprung,
// it shows its closed picture everywhere, and 2 s later a survivor standing
// on it takes it back as an item with "interact", again by the host's word.
class BearTrap : public engine::Node2D {
  HT_OBJECT(BearTrap, engine::Node2D)
 public:
  static constexpr const char* SCENE = "map/placemente/bear_trap/bear_trap";
  static constexpr const char* BEAR_TRAP_TEXTURE_PATH = "map/placemente/bear_trap/beartrap_icon.png";
  static constexpr double SAFE_TIME = 1.0;
  static constexpr double PICKUP_DELAY_AFTER_ACTIVATION = 2.0;
  static constexpr double DAMAGE = 20.0;
  static constexpr int64_t BLEED = 40;

  BearTrap();
  static void _bind_members(engine::ClassInfo& info);
  static std::unique_ptr<BearTrap> build();
  void _ready() override;
  void _unhandled_input(engine::InputEvent& event) override;

  engine::Vector2i cell;
  bool activated = false;
  bool is_functional = false;
  bool safe_time_elapsed = false;
  std::vector<engine::Ref<engine::Node>> players_overlapping;
  engine::Ref<PlayerBody> player_in_area;
  bool can_pickup = true;

  // Marks it sprung, once: the closed picture, no pick-up for 2 s.
  void apply_activated_state();
  // The arming clank and the snap, on this peer (silent on a server).
  void play_bear_trap_on();
  void play_bear_trap_actived();
  // "interact" by the local survivor standing on the sprung trap.
  bool try_pickup();

  // Which bodies count, entering and leaving alike: a survivor's body (the
  // moving body of a Player) or a zombie (group "zombie_ai"), dead or not.
  enum class Victim { NONE, PLAYER, ZOMBIE };
  static Victim victim_kind(const engine::Node* body);

  void _on_area_2d_body_entered(engine::Node* body);
  void _on_area_2d_body_exited(engine::Node* body);

 private:
  engine::Routine<> run_safe_time();
  engine::Routine<> allow_pickup_later();
  void trigger_trap(engine::Node* body, Victim kind);
  // The victim's owner, once the host granted the springing.
  void hurt(engine::Node* body, Victim kind);
  void arm(const char* line);
  bool is_server() const;
  static bool is_dead(const engine::Node* zombie);
  TrapRoad* road() const;
  bool spring_requested_ = false;
};

}  // namespace game
