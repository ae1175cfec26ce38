#pragma once

#include <cstddef>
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
//
// A search runs over dense scratch arrays spanning the walkable layers'
// chunks, kept between searches (so one grid is not for two threads at
// once); a grid whose chunks lie too far apart for that searches through
// hash maps instead, with the same result.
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

  // One cell of the dense scratch, eight bytes so a town's box stays in
  // cache. Everything in it, walkability included, belongs to the search
  // whose stamp it carries: worked out on first touch and never trusted by
  // a later search, so no change to the layers can leave it stale.
  struct Node {
    uint32_t tag = 0;  // the stamp << 8, then WALK_KNOWN, WALKABLE, CLOSED, the step from the parent
    float g = 0;
  };
  // A layer a search reads, with the last tile it looked at and the answer:
  // cells of one tile follow each other, and a tile's bits cost a loop.
  struct Reader {
    const TileMapLayer* layer = nullptr;
    uint32_t mask = 0;
    const TileData* last = nullptr;
    bool last_hit = false;
  };
  // The searches' binary heap (see the source for why it is written out).
  template <class T>
  struct OpenList {
    struct Item {
      float key;
      T value;
    };
    std::vector<Item> items;
    void push(float key, T value);
    T pop();  // the value of the least key
    void rise(ptrdiff_t hole, ptrdiff_t top, Item item);
  };
  struct Scratch {
    Vector2i lo{0, 0};  // the box, one cell of margin round every chunk
    int64_t w = 0, h = 0;
    uint32_t stamp = 0;  // below 2^24
    std::vector<Node> nodes;
    OpenList<int32_t> open;
    std::vector<Reader> floors, obstacles;
  };
  // Sets the scratch up for one search (or one path with its string
  // pulling); false when the box is too large and the sparse search runs.
  bool begin_search() const;
  // Walkability through the scratch, for a cell anywhere.
  bool cached_walkable(Vector2i cell) const;
  bool node_walkable(int64_t index, Vector2i cell) const;
  void work_out_walkable(Node& n, Vector2i cell) const;
  bool line_walkable(Vector2 a_local, Vector2 b_local, bool cached) const;
  std::vector<Vector2i> find_cell_path_dense(Vector2i from, Vector2i to) const;
  std::vector<Vector2i> find_cell_path_sparse(Vector2i from, Vector2i to) const;

  std::vector<Ref<TileMapLayer>> walkable_;
  std::vector<Obstacle> obstacles_;
  uint32_t nav_mask_ = 1;
  int max_visited_ = 200000;
  mutable Scratch scratch_;
};

}  // namespace engine
