/*
 * Builds the splash with its sprite, registers that builder under SCENE, and ties the node's life
 * to the end of its animation.
 */
#include "game/player/blood_splash.h"

#include "engine/canvas/animated_sprite_2d.h"
#include "engine/io/content.h"

namespace game {
using namespace engine;

std::unique_ptr<BloodSplash> BloodSplash::build() {
  auto splash = std::make_unique<BloodSplash>();
  auto* sprite = splash->create_child<AnimatedSprite2D>("AnimatedSprite2D");
  if (auto frames = content().load_sprite_frames(SPRITES)) {
    sprite->set_sprite_frames(frames);
    sprite->set_animation("blood_splash");
  }
  return splash;
}

void BloodSplash::register_scene() {
  content().register_scene(SCENE, [] { return std::unique_ptr<Node>(build()); });
}

void BloodSplash::_ready() {
  auto* sprite = get_node<AnimatedSprite2D>("AnimatedSprite2D");
  // Without frames there is no animation whose end could free the splash, so it goes at once
  // instead of lingering.
  if (!sprite || !sprite->get_sprite_frames()) {
    queue_free();
    return;
  }
  sprite->animation_finished.connect(this, &BloodSplash::queue_free);
}

}  // namespace game
