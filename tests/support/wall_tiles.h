#pragma once

// A tile set of one solid diamond (16 by 8 units, on the solid-tile layer 8),
// for tests and benchmarks that need walls to block bodies and rays.

#include <memory>

#include "engine/physics/collision_object_2d.h"
#include "engine/tiles/tile_set.h"
#include "engine/tiles/tile_set_atlas_source.h"

namespace engine::test {

inline std::shared_ptr<TileSet> wall_tiles() {
  auto set = std::make_shared<TileSet>();
  set->add_physics_layer();
  set->set_physics_layer_collision_layer(0, layer_bit(8));
  auto atlas = std::make_unique<TileSetAtlasSource>();
  atlas->create_tile({0, 0});
  atlas->get_tile_data({0, 0}, 0)->add_collision_polygon(0, {{0, -8}, {16, 0}, {0, 8}, {-16, 0}});
  set->add_source(std::move(atlas), 0);
  return set;
}

}  // namespace engine::test
