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
  float head_x = 0;     // and how far to the side (the lamp's arm)
  uint32_t cull_mask = 1;
  bool glass_west = false;  // the window is on the cell's west edge
};

class LampBuilder {
 public:
  static constexpr const char* LIGHT_TEXTURE = "ui/lights/radial.png";
  static constexpr const char* LAMP_HEAD = "map/time_multiplayer/lights/lamp_head.png";
  static constexpr const char* WINDOW_GLOW = "map/time_multiplayer/lights/window_glow.png";
  // Where a window's pane sits from its cell's centre (north edge; the west
  // edge mirrors it).
  static constexpr float GLASS_X = 4.5f, GLASS_Y = -31.5f;
  // The clock fades lamps to energies of 2 to 3.5; this scales a lamp's
  // colour so that full strength lights a pool at night, not daylight.
  static constexpr float COLOUR_SCALE = 0.22f;
  // The light stands this far below its cell's centre, so its glows sort
  // after the wall of their own cell.
  static constexpr float SORT_NUDGE = 1.0f;
  static std::unique_ptr<engine::Node> build(const LampSpec& spec);
  // "0,18,19": the mask bits as the map numbers them, from 0 like the
  // layers' light masks (bit 0 holds survivors and creatures); 0 when none
  // reads.
  static uint32_t mask_from_bits(const std::string& bits);
};

}  // namespace game
