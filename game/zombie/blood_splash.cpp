/*
 * Shows one blood animation and then removes its own node. The registered scene supplies the
 * sprite child that _ready looks up by name.
 */
#include "game/zombie/blood_splash.h"

#include "engine/canvas/animated_sprite_2d.h"
#include "engine/io/content.h"

namespace game {
using namespace engine;

BloodSplash::BloodSplash() : Node2D("BloodSplash") {}

AnimatedSprite2D* BloodSplash::sprite() const { return get_node<AnimatedSprite2D>("AnimatedSprite2D"); }

void BloodSplash::_ready() {
  AnimatedSprite2D* s = sprite();
  if (!s || !s->has_animation(ANIMATION)) {
    // Nothing to show: the splash goes at once.
    queue_free();
    return;
  }
  s->animation_finished.connect(this, &BloodSplash::_on_animated_sprite_2d_animation_finished);
  s->play(ANIMATION);
}

void BloodSplash::_on_animated_sprite_2d_animation_finished() {
  AnimatedSprite2D* s = sprite();
  // The end of any other animation on this sprite leaves the splash in place.
  if (s && s->get_animation() == ANIMATION) queue_free();
}

void BloodSplash::register_scene() {
  content().register_scene(SCENE, [] {
    auto splash = std::make_unique<BloodSplash>();
    auto* s = splash->create_child<AnimatedSprite2D>("AnimatedSprite2D");
    // Without frames the sprite has no animation to play, so _ready frees the splash at once.
    if (auto frames = content().load_sprite_frames(std::string(SCENE) + ".sprites.json")) s->set_sprite_frames(frames);
    return std::unique_ptr<Node>(std::move(splash));
  });
}

}  // namespace game
