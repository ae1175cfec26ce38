#pragma once

#include <array>
#include <string>

#include "engine/core/color.h"
#include "engine/core/math.h"
#include "engine/core/random.h"

namespace engine {
class AnimatedSprite2D;
}

namespace game {

// How every zombie is drawn, in a match and behind the main menu: three
// animated layers (skin, shirt, trousers) that play one walk of eight
// directions together, the left-hand ones mirrored, and clothes tinted by a
// palette entry shaded a little lighter or darker.
struct ZombieLook {
  struct Entry {
    const char* base;
    bool flip;
  };
  // By sector of the direction, 45 degrees each from +x toward +y (down).
  static constexpr std::array<Entry, 8> ANIM_LOOKUP = {{{"right", false},
                                                        {"down_right", false},
                                                        {"down", false},
                                                        {"down_right", true},
                                                        {"right", true},
                                                        {"up_right", true},
                                                        {"up", false},
                                                        {"up_right", false}}};
  static constexpr std::array<const char*, 3> LAYERS = {"skin", "body", "legs"};
  static constexpr std::array<const char*, 3> SPRITE_SETS = {"zombie/sprites/skin/skin.sprites.json",
                                                             "zombie/sprites/body/shirt.sprites.json",
                                                             "zombie/sprites/legs/pants.sprites.json"};
  using Layers = std::array<engine::AnimatedSprite2D*, 3>;

  // The sector 0 to 7 of a direction, each centred on its axis; a direction
  // exactly on a border goes to the higher sector.
  static int octant(engine::Vector2 v);
  // One of the four diagonals, each as likely, turned by up to 0.26 radians
  // either way, of length 1.
  static engine::Vector2 random_diagonal(engine::RandomNumberGenerator& rng);
  // A palette colour with `shift` added to red, green and blue, each kept
  // within 0 to 1; alpha 1.
  static engine::Color shaded(engine::Color c, float shift);

  // Sets the horizontal flip of every present layer when it differs from
  // `current_flip` (which then takes it).
  static void apply_flip(const Layers& layers, bool flip, bool& current_flip);
  // Starts `name` on each present layer whose set has it; the others keep
  // what they play.
  static void play_parts(const Layers& layers, const std::string& name);
  // Faces the walk along `direction`: the sector's flip, and "walk_" with
  // its base name when that differs from `current_animation`. Nothing for a
  // direction shorter than 0.1.
  static void walk_towards(const Layers& layers, engine::Vector2 direction, std::string& current_animation,
                           bool& current_flip);
};

}  // namespace game
