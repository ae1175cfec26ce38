#pragma once

#include "engine/canvas/node_2d.h"

namespace engine {
class AnimatedSprite2D;
}

namespace game {

// "zombie/gore_effects/blood_splash/blood_splash": the burst of blood at a
// zombie's death. Its sprite plays "blood_splash" once on entering the tree
// and the splash frees itself when that ends.
class BloodSplash : public engine::Node2D {
  HT_OBJECT(BloodSplash, engine::Node2D)
 public:
  static constexpr const char* SCENE = "zombie/gore_effects/blood_splash/blood_splash";
  static constexpr const char* ANIMATION = "blood_splash";
  BloodSplash();
  void _ready() override;
  engine::AnimatedSprite2D* sprite() const;
  void _on_animated_sprite_2d_animation_finished();
  static void register_scene();
};

}  // namespace game
