#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/object.h"
#include "engine/tiles/tile_map_layer.h"

namespace engine {

// Paths over the walkable cells of tile layers that share one grid (the
// first walkable layer's cells and transform). A cell is walkable when some
// walkable layer has a tile there with a navigation polygon on the mask's
// navigation layers, and no obstacle layer has a tile there whose collision
// is on the obstacle mask (a closed door blocks, an open one does not).
// A* over the eight neighbours (no corner cutting), then string pulling
// with a line-of-sight test through the cells.
class NavigationGrid {
 public:
  void add_walkable_layer(TileMapLayer* layer);
  void add_obstacle_layer(TileMapLayer* layer, uint32_t collision_mask);
  void clear_layers();
  void set_navigation_layers(uint32_t mask) { nav_mask_ = mask; }
  uint32_t get_navigation_layers() const { return nav_mask_; }
  // Cells the search may visit before it gives up.
  void set_max_visited(int cells) { max_visited_ = cells < 1 ? 1 : cells; }

  bool is_walkable(Vector2i cell) const;
  // Cell centres from `from` to `to` along the grid; empty when none.
  std::vector<Vector2i> find_cell_path(Vector2i from, Vector2i to) const;
  // World points from `from` to `to` with the corners pulled tight; empty
  // when either end is off the walkable cells or nothing joins them.
  std::vector<Vector2> find_path(Vector2 from, Vector2 to) const;
  // Whether the straight segment (layer space) crosses only walkable cells.
  bool is_line_walkable(Vector2 a_local, Vector2 b_local) const;

 private:
  struct Obstacle {
    Ref<TileMapLayer> layer;
    uint32_t mask;
  };
  TileMapLayer* grid_layer() const;

  std::vector<Ref<TileMapLayer>> walkable_;
  std::vector<Obstacle> obstacles_;
  uint32_t nav_mask_ = 1;
  int max_visited_ = 200000;
};

}  // namespace engine
