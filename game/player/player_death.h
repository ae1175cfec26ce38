#pragma once

#include <initializer_list>
#include <memory>

#include "engine/core/routine.h"

namespace engine {
class Tween;
}

namespace game {

class Player;

// How a survivor dies: the owner turns the lost life into a death (the
// scream of a zombie's victim, `rpc_die` on every peer, the floor blood
// unless a fist did it, every item dropped, the fall, `player_died`, the
// eyes closing and the death screen), and every peer lays its copy down:
// hit areas off, the heartbeat stopping, "death_down". The `Player` holds one.
class PlayerDeath {
 public:
  // The longest wait for a sound or an animation of the fall.
  static constexpr double LONGEST_WAIT = 2.5;
  explicit PlayerDeath(Player& player) : p_(player) {}

  // Owner only; nothing once dying.
  void die();
  // `rpc_die` on every peer (the owner and a dedicated server too).
  void lay_down();
  void add_blood_death();
  void play_scream();
  // Both hit areas' shapes on or off.
  void set_hitboxes(bool on);

  struct EyeStep {
    double closure, seconds;
  };
  // The overlay's "eye_closure" through the steps, sine-shaped.
  static std::shared_ptr<engine::Tween> play_eyes(Player& p, const char* overlay, std::initializer_list<EyeStep> steps);
  static float eye_closure(Player& p, const char* overlay);

 private:
  static engine::Routine<> fall(Player* p);
  static engine::Routine<> close_eyes_death(Player* p);
  Player& p_;
};

}  // namespace game
