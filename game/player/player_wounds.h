#pragma once

#include <string>

#include "engine/core/math.h"

namespace game {

class Player;

// What hurts a survivor and how it bleeds: the hits and the two zombie
// bites, which land on the survivor's owner, wounds and the bleeding tick,
// the hit sounds, the critical bite's slowdown, and the blood every wound
// and tick leaves on walls and floors with a short splash. The `Player`
// holds one; its remote calls (player_wounds_calls.cpp) check who sent them
// and hand the work here.
class PlayerWounds {
 public:
  // The largest amount a peer may name (the shotgun's 110 at point blank).
  static constexpr double MAX_REMOTE_DAMAGE = 200.0;
  static constexpr const char* SPLASH_SCENE = "zombie/gore_effects/blood_splash/blood_splash";

  explicit PlayerWounds(Player& player) : p_(player) {}

  // Owner only. `punch`: an unarmed punch never opens a wound.
  void take_damage(float amount, bool punch);
  // A zombie's bite: fear whatever the drink; `critical` always wounds, sends
  // no hit sound and slows the survivor for 3 s.
  void take_bite(float amount, bool critical);
  // Owner only: 3 health, a wall decal, more bleeding, a floor stain, the
  // splash on every peer, the bleeding timer started from 20.
  void increase_bleed(int amount);
  // Each timeout of "bleed_timer" (owner only).
  void bleed_tick();

  // Opposite to the travel, else to the last motion, else (1, 0).
  engine::Vector2 blood_direction() const;
  void add_blood_hit();
  void spawn_immediate_stain();
  void spawn_bleed_blood(int stacks);

  // Every peer: the hit sound by its type, the splash where it is seen.
  void play_hit_sound(const std::string& type);
  void spawn_splash(engine::Vector2 pos, engine::Vector2 dir);
  // Owner: animations at 0.4 and sprint at 0.5, back to 1 and 2 over `duration`.
  void apply_slowdown(double duration);

 private:
  void wake();
  bool roll(float chance);
  engine::Vector2 stain_spot();
  Player& p_;
};

}  // namespace game
