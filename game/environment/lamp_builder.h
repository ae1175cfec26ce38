#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/color.h"

namespace engine {
class Node;
}

namespace game {

// A lamp of the map as the clock switches it: a point light in its lamp
// groups ("light_floor", "light_window", "light_high"), off until the clock
// lights it, with a lamp-head glow in "light" and a window glow in
// "light_glass" where its marker names those groups.
struct LampSpec {
  std::string name;
  std::vector<std::string> groups;
  engine::Color color{1, 0.9f, 0.7f, 1};
  float energy = 1;     // scales the colour; the clock fades the light's own energy
  float range = 128;    // radius of the light in world units
  float height = 0;     // how far above its point the lamp head hangs
  uint32_t cull_mask = 1;
};

class LampBuilder {
 public:
  static constexpr const char* LIGHT_TEXTURE = "ui/lights/radial.png";
  static constexpr const char* LAMP_HEAD = "map/time_multiplayer/lights/lamp_head.png";
  static constexpr const char* WINDOW_GLOW = "map/time_multiplayer/lights/window_glow.png";
  // How far above the floor point a window's glass sits on the wall.
  static constexpr float WINDOW_HEIGHT = 26;
  static std::unique_ptr<engine::Node> build(const LampSpec& spec);
  // "18,19": the mask bits as the map numbers them, from 1 like the
  // layers' light masks; 0 when none reads.
  static uint32_t mask_from_bits(const std::string& bits);
};

}  // namespace game
