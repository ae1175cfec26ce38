#pragma once

#include <memory>

#include "engine/canvas/node_2d.h"

namespace game {

// A short splash of blood where a survivor is wounded: its sprite
// ("AnimatedSprite2D") plays once and the splash frees itself.
class BloodSplash : public engine::Node2D {
  HT_OBJECT(BloodSplash, engine::Node2D)
 public:
  static constexpr const char* SCENE = "zombie/gore_effects/blood_splash/blood_splash";
  static constexpr const char* SPRITES = "zombie/gore_effects/blood_splash/blood_splash.sprites.json";
  explicit BloodSplash(std::string name = "blood_splash") : Node2D(std::move(name)) {}
  static void _bind_members(engine::ClassInfo&) {}
  static std::unique_ptr<BloodSplash> build();
  static void register_scene();
  void _ready() override;
};

}  // namespace game
