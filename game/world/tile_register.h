#pragma once

#include <cstdint>

#include "engine/tiles/tile_map_layer.h"

namespace game {

// A chunk's wall layer with its start-up ("map/chunk/tile_register"): when
// ready it hides itself and its sibling layers (the chunk parks them again
// right after) and sets which lights reach the wall, floor, grass and props.
// Light-mask bits count from 0.
class TileRegister : public engine::TileMapLayer {
  HT_OBJECT(TileRegister, engine::TileMapLayer)
 public:
  static constexpr const char* SCRIPT = "map/chunk/tile_register";
  static constexpr uint32_t WALL_LIGHT_MASK = 1u << 18;
  static constexpr uint32_t FLOOR_LIGHT_MASK = 1u << 19;
  static constexpr uint32_t GRASS_LIGHT_MASK = 1u << 17;
  static constexpr uint32_t PROPS_LIGHT_MASK = 1u << 18;
  // The siblings it hides; the frames and the two blood layers are left alone.
  static constexpr const char* HIDDEN_SIBLINGS[9] = {"graffiti_layer", "grass_layer",    "roof_layer",
                                                     "door_layer",     "props_layer",    "floor_layer",
                                                     "objects_layer",  "power_light",    "windows_layer"};

  using engine::TileMapLayer::TileMapLayer;
  void _ready() override;
};

}  // namespace game
