#pragma once

// A tile set of one walkable diamond (16 by 8 units, on navigation layer 0),
// for tests and benchmarks that lay out a floor for the pathfinder.

#include <memory>

#include "engine/tiles/tile_set.h"
#include "engine/tiles/tile_set_atlas_source.h"

namespace engine::test {

inline std::shared_ptr<TileSet> navigation_tiles() {
  auto set = std::make_shared<TileSet>();
  set->add_navigation_layer();
  auto atlas = std::make_unique<TileSetAtlasSource>();
  atlas->create_tile({0, 0});
  atlas->get_tile_data({0, 0}, 0)->set_navigation_polygon(0, {{{0, -8}, {16, 0}, {0, 8}, {-16, 0}}});
  set->add_source(std::move(atlas), 0);
  return set;
}

}  // namespace engine::test
