/*
 * Builds a repeatable walled map in a scene tree for physics benchmarks to place bodies in. The
 * constructor fills the wall layer and records the open cells, from which free_spot() later draws.
 * Map, spots and angles share one generator with a fixed seed, so the order of calls decides where
 * things land.
 */
#pragma once

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/core/scene_tree.h"
#include "engine/physics/character_body_2d.h"
#include "engine/physics/circle_shape_2d.h"
#include "engine/tiles/tile_map_layer.h"

namespace engine::bench {

constexpr uint32_t WALLS = 1u << 7;
constexpr uint32_t BODIES = 1u << 1;

// A town of SIDE x SIDE diamond cells with 30% wall cells (and a wall rim),
// for bodies to walk through.
struct Town {
  static constexpr int SIDE = 200;
  // Must stay declared before walls, whose initialiser uses it.
  SceneTree tree;
  TileMapLayer* walls = tree.get_root()->create_child<TileMapLayer>("wall_layer");
  std::vector<Vector2i> free_cells;
  std::mt19937 rng{1234};

  Town() {
    auto set = std::make_shared<TileSet>();
    set->add_physics_layer();
    set->set_physics_layer_collision_layer(0, WALLS);
    auto atlas = std::make_unique<TileSetAtlasSource>();
    atlas->create_tile({0, 0});
    // A diamond 32 wide and 16 high, set before the move below leaves atlas null.
    atlas->get_tile_data({0, 0}, 0)->add_collision_polygon(0, {{0, -8}, {16, 0}, {0, 8}, {-16, 0}});
    set->add_source(std::move(atlas), 0);
    walls->set_tile_set(set);
    std::uniform_real_distribution<float> chance(0, 1);
    for (int j = 0; j < SIDE; ++j)
      for (int i = 0; i < SIDE; ++i) {
        bool edge = i == 0 || j == 0 || i == SIDE - 1 || j == SIDE - 1;
        // Rim cells short-circuit, so only the 198 x 198 inner cells draw from rng.
        if (edge || chance(rng) < 0.3f)
          walls->set_cell({i, j}, 0, {0, 0}, 0);
        else
          free_cells.push_back({i, j});
      }
  }
  // The centre of a free cell picked at random.
  Vector2 free_spot() {
    // Cells aren't used up, so two calls can return the same spot.
    std::uniform_int_distribution<size_t> pick(0, free_cells.size() - 1);
    return walls->map_to_local(free_cells[pick(rng)]);
  }
  float random_angle() { return std::uniform_real_distribution<float>(0, 6.2831853f)(rng); }
};

}  // namespace engine::bench
