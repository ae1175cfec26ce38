#pragma once

#include <string>

#include "engine/canvas/node_2d.h"

namespace game {

// The stairs of a two-floor house ("map/house/house_two_floor/stairway_new"):
// two collision bodies the floor switch turns on and off with its own shape.
// "staitway_down_collision" fills the stairwell on layer 8, so the ground
// floor walks round it to the stairs' foot; "stairway_up_collision" rims
// the upper floor on layer 20, so the upper floor holds whoever is on it.
// Shapes come from the marker: "polygon" (the stairwell) and
// "upper_polygon" (the upper floor's outline, JSON points around the node).
class Stairway : public engine::Node2D {
  HT_OBJECT(Stairway, engine::Node2D)
 public:
  static constexpr const char* SCENE = "map/house/house_two_floor/stairway_new";
  static constexpr int GROUND_LAYER = 8;
  static constexpr int UPPER_LAYER = 20;
  explicit Stairway(std::string name = "stairway_new");
  void _ready() override;
};

}  // namespace game
