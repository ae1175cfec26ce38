#pragma once

#include <string>

#include "engine/core/math.h"

namespace game {

class PlayerAppearance;

// One pose on the survivor's ten layers: the walk, run or idle of one of
// eight directions from the body's motion, with the rifle pose on the upper
// layers while the shotgun is in hand, each layer falling back to
// "idle_down" where its set lacks a name. It asks only the appearance's
// cache of names, never a sprite set, so painting every step is cheap.
// The `Player` holds one over its appearance.
class PlayerAnimator {
 public:
  // What the choice reads of the survivor.
  struct Motion {
    engine::Vector2 velocity, previous_motion;
    bool sprint_held = false, consuming = false;
    bool shotgun = false, hammer = false;
  };
  struct State {
    std::string new_animation;   // legs, head, hair, overlay, shoes, the hammer
    std::string body_animation;  // the body; with the shotgun also hands, backpacks, the gun
    bool flip = false;
  };
  struct Direction {
    const char* anim_base;
    bool flip;
  };
  // The eight 45-degree sectors; left is its right mirror, flipped.
  static Direction direction_of(engine::Vector2 motion);

  explicit PlayerAnimator(const PlayerAppearance& looks) : looks_(looks) {}

  State compute(const Motion& m) const;
  // Plays the state on every layer; a speed of 0 or less leaves speeds alone.
  void paint(const State& s, bool shotgun, bool hammer, float speed = -1) const;
  // The body's animation from the motion alone, without asking the layers.
  static std::string body_animation(const Motion& m);
  // One name at one frame (clamped) on every layer; a name the body lacks
  // plays "idle_down".
  void apply_synced(const std::string& anim, int frame = 0) const;
  // One name on every layer, each falling back to "idle_down".
  void play_all(const std::string& name) const;
  // "idle_" toward the last motion, or "idle_down" where the body lacks it.
  std::string idle_animation(engine::Vector2 previous_motion) const;

 private:
  void play_with_fallback(int index, const std::string& name) const;
  const PlayerAppearance& looks_;
};

}  // namespace game
