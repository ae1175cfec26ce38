#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/canvas/node_2d.h"
#include "engine/tiles/iso_cell.h"
#include "engine/tiles/tile_set.h"

namespace engine {

// A rectangle of cells: `position` is the first cell, `size` the count.
struct CellRect {
  Vector2i position, size;
  bool operator==(const CellRect&) const = default;
};

// One layer of isometric cells. Cells are plain data kept in square chunks
// of 16 x 16 cells, each cell a 16-bit index into the layer's list of the
// distinct tiles it uses, so many mostly empty layers stay cheap. Reads are
// immediate; drawing and physics learn of changes through the signals and
// the chunk versions.
class TileMapLayer : public Node2D {
  HT_OBJECT(TileMapLayer, Node2D)
 public:
  static constexpr int CHUNK_SHIFT = 4;
  static constexpr int CHUNK_SIZE = 1 << CHUNK_SHIFT;
  static constexpr int CHUNK_CELLS = CHUNK_SIZE * CHUNK_SIZE;
  // Every layer is in this group, so services made later can find them.
  static constexpr const char* GROUP = "__tile_map_layers";

  TileMapLayer();
  explicit TileMapLayer(std::string name);
  ~TileMapLayer() override;
  static void _bind_members(ClassInfo& info);

  void set_tile_set(std::shared_ptr<TileSet> set);
  const std::shared_ptr<TileSet>& get_tile_set() const { return tile_set_; }
  Vector2i get_tile_size() const {
    return tile_set_ ? tile_set_->get_tile_size() : IsoCell::DEFAULT_TILE_SIZE;
  }

  // --- cells ---
  // A source of -1, an atlas cell of (-1, -1) or an alternative of -1 erases.
  void set_cell(Vector2i coords, int source_id = -1, Vector2i atlas_coords = {-1, -1}, int alternative = 0);
  void erase_cell(Vector2i coords) { set_cell(coords); }
  void clear();
  int get_cell_source_id(Vector2i coords) const;
  Vector2i get_cell_atlas_coords(Vector2i coords) const;
  int get_cell_alternative_tile(Vector2i coords) const;
  // Null for an empty cell, a scene cell or a tile the set lacks.
  const TileData* get_cell_tile_data(Vector2i coords) const;
  bool has_cell(Vector2i coords) const { return palette_index(coords) != 0; }
  // Chunk by chunk, rows of cells within each: a stable order.
  std::vector<Vector2i> get_used_cells() const;
  // -1 / (-1, -1) match anything.
  std::vector<Vector2i> get_used_cells_by_id(int source_id = -1, Vector2i atlas_coords = {-1, -1},
                                             int alternative = -1) const;
  size_t get_used_cells_count() const { return used_count_; }
  CellRect get_used_rect() const;

  // --- cell maths ---
  Vector2 map_to_local(Vector2i cell) const { return IsoCell::to_local(cell, get_tile_size()); }
  Vector2i local_to_map(Vector2 local) const;
  // The cell under a world point, or nothing when the layer has no inverse
  // (parked at scale 0) or the point is not finite.
  std::optional<Vector2i> world_to_map(Vector2 global) const;
  Vector2 map_to_world(Vector2i cell) const { return to_global(map_to_local(cell)); }
  // Collapsed to a point (scale 0): no cell answers.
  bool is_parked() const { return !get_global_transform().is_invertible(); }

  // --- switches ---
  // Disabled: neither drawn nor colliding.
  void set_enabled(bool on);
  bool is_enabled() const { return enabled_; }
  void set_collision_enabled(bool on);
  bool is_collision_enabled() const { return collision_enabled_; }
  // Whether this layer takes part in physics now.
  bool is_colliding() const { return enabled_ && collision_enabled_ && tile_set_ != nullptr; }
  void set_navigation_enabled(bool on);
  bool is_navigation_enabled() const { return navigation_enabled_; }
  // Batching hints only: cells keep their identity at any size.
  void set_rendering_quadrant_size(int size) { rendering_quadrant_size_ = size < 1 ? 1 : size; }
  int get_rendering_quadrant_size() const { return rendering_quadrant_size_; }
  void set_physics_quadrant_size(int size) { physics_quadrant_size_ = size < 1 ? 1 : size; }
  int get_physics_quadrant_size() const { return physics_quadrant_size_; }
  // Forces drawing and physics to rebuild what they cached.
  void update_internals();

  // --- change notices ---
  Signal<Vector2i> cell_changed;
  // Collision switched on or off (enabled, collision flag, tile set).
  Signal<> collision_changed;
  // Anything else drawing must rebuild (tile set swapped, forced rebuild).
  Signal<> changed;
  uint64_t get_version() const { return version_; }
  // Bumped when chunks appear or vanish (the layer's extent changes).
  uint64_t get_extent_version() const { return extent_version_; }

  // --- chunk access for drawing and physics ---
  static Vector2i chunk_of(Vector2i cell) { return {cell.x >> CHUNK_SHIFT, cell.y >> CHUNK_SHIFT}; }
  std::vector<Vector2i> get_chunk_coords() const;
  uint64_t get_chunk_version(Vector2i chunk) const;
  // Bounds of the used chunks in cells (inclusive); false when empty.
  bool get_chunk_cell_bounds(Vector2i& lo, Vector2i& hi) const;
  struct CellInfo {
    int source_id = -1;
    Vector2i atlas_coords{-1, -1};
    int alternative = -1;
    const TileData* data = nullptr;
  };
  void for_each_cell_in_chunk(Vector2i chunk, const std::function<void(Vector2i, const CellInfo&)>& fn) const;
  // The fast read physics uses: the tile data at a cell, or null.
  const TileData* tile_data_at(Vector2i cell) const {
    uint16_t p = palette_index(cell);
    if (p == 0) return nullptr;
    if (resolved_version_ != (tile_set_ ? tile_set_->get_version() : 0)) resolve_palette();
    return palette_[p].data;
  }

  // Physics names a touched cell by one integer shape index.
  static int64_t get_shape_index_for_coords(Vector2i cell) {
    return int64_t((uint64_t(uint32_t(cell.x)) << 32) | uint32_t(cell.y));
  }
  static Vector2i get_coords_for_shape_index(int64_t index) {
    return {int32_t(uint32_t(uint64_t(index) >> 32)), int32_t(uint32_t(uint64_t(index)))};
  }

  // --- scene cells ---
  // The instance placed for a scene cell, or null (not yet placed: that
  // happens at the end of the frame).
  Node* get_scene_node(Vector2i cell) const;

  // Draws the cells in view, back to front (by i + j, then i). A tile's
  // region has its bottom-left corner at the cell's left corner's x and
  // bottom corner's y, moved by the tile's texture origin, so tall art
  // rises above its diamond. Parked layers (scale 0) draw nothing.
  // Chunks keep their quads between frames (rebuilt when their cells, the
  // tile set or a tile's look change) and are drawn as whole batches: art
  // that stays inside its cell's column lets chunks draw one after another
  // by i + j with the same result, and art inside its diamond never
  // overlaps, so such a layer draws all its quads of one texture together.
  void _draw(DrawList& list) const override;
  // Y-sorted, the layer's cells in view sort one by one among the y-sorted
  // parent's other items, each at its cell's centre moved down by the
  // tile's y-sort origin; cells sorting level with another item follow it
  // in tree order, and cells of layers at one spot follow the layers' sort
  // bias (the stacking order of a wall, its decals and its door).
  bool _draw_pieces(DrawList& list, std::vector<DrawPiece>& pieces) const override;
  void set_y_sort_bias(double bias) { y_sort_bias_ = bias; }
  double get_y_sort_bias() const { return y_sort_bias_; }

  void _enter_tree() override;
  void _exit_tree() override;

 protected:
  void _global_transform_changed() override;

 private:
  struct DrawCell {
    int32_t s;  // i + j: rows from the back
    Vector2i cell;
    uint16_t palette;
  };
  void rebuild_draw_order() const;
  // What each distinct tile draws.
  struct Look {
    std::shared_ptr<const Texture> texture;
    uint64_t revision = 0;
    Rect2 region;
    Vector2 offset;
    Color modulate;
    bool flip_h = false, flip_v = false;
    bool in_column = false;   // within its cell's column: x in [0, tile width)
    bool in_diamond = false;  // clear outside its cell's diamond
    bool diamond = false;     // and opaque inside it (see QuadBatch::diamonds)
    bool same_as(const Look& o) const;
  };
  struct ChunkMesh {
    uint64_t version = 0;
    Rect2 bounds;
    // In drawing order; an order-free layer keeps one per texture and kind.
    std::vector<std::shared_ptr<QuadBatch>> runs;
  };
  // False when a look changed, which drops every cached chunk.
  bool update_looks() const;
  void draw_cells(DrawList& list, const Transform2D& inv, std::vector<DrawPiece>* pieces = nullptr) const;
  struct Chunk {
    std::array<uint16_t, CHUNK_CELLS> cells{};
    int used = 0;
    uint64_t version = 0;
  };
  struct PaletteKey {
    int source_id;
    Vector2i atlas;
    int alternative;
    bool operator==(const PaletteKey&) const = default;
  };
  struct PaletteKeyHash {
    size_t operator()(const PaletteKey& k) const {
      return std::hash<int64_t>()((int64_t(k.source_id) << 40) ^ (int64_t(k.atlas.x) << 24) ^
                                  (int64_t(k.atlas.y) << 12) ^ int64_t(k.alternative));
    }
  };
  static int cell_slot(Vector2i cell) {
    return ((cell.y & (CHUNK_SIZE - 1)) << CHUNK_SHIFT) | (cell.x & (CHUNK_SIZE - 1));
  }
  void build_chunk_mesh(Vector2i key, const Chunk& chunk, ChunkMesh& mesh) const;
  // Inline: physics and navigation read cells by the thousand.
  uint16_t palette_index(Vector2i cell) const {
    Vector2i key = chunk_of(cell);
    if (!(key == last_chunk_key_)) {
      last_chunk_ = find_chunk(key);
      last_chunk_key_ = key;
    }
    return last_chunk_ ? last_chunk_->cells[size_t(cell_slot(cell))] : 0;
  }
  uint16_t palette_for(int source_id, Vector2i atlas, int alternative);
  void resolve_palette() const;
  bool is_scene_tile(const CellInfo& info) const;
  void queue_scene_cell(Vector2i cell);
  void place_scene_cells();
  enum class Event { ENTERED, EXITED, MOVED };
  void notify_listeners(Event event);

  std::shared_ptr<TileSet> tile_set_;
  std::unordered_map<Vector2i, std::unique_ptr<Chunk>> chunks_;
  // Entry 0 is the empty cell.
  mutable std::vector<CellInfo> palette_;
  std::unordered_map<PaletteKey, uint16_t, PaletteKeyHash> palette_lookup_;
  mutable uint64_t resolved_version_ = 0;
  // One-chunk cache for the runs of reads physics makes.
  mutable const Chunk* last_chunk_ = nullptr;
  mutable Vector2i last_chunk_key_{INT32_MIN, INT32_MIN};
  // For reads: the chunks again in an open-addressed table (linear probing,
  // at most half full), where a lookup costs a multiply and a probe or two
  // instead of a division and a walk through the map's nodes. Kept in step
  // with chunks_ as chunks appear and vanish.
  struct ChunkSlot {
    Vector2i key;
    const Chunk* chunk = nullptr;  // null: the slot is free
  };
  const Chunk* find_chunk(Vector2i key) const;
  void index_chunk(Vector2i key, const Chunk* chunk);
  void unindex_chunk(Vector2i key);
  std::vector<ChunkSlot> chunk_index_;
  int chunk_index_shift_ = 64;
  size_t used_count_ = 0;
  uint64_t version_ = 1;
  uint64_t extent_version_ = 1;
  uint64_t chunk_seq_ = 0;

  // Used cells in drawing order, rebuilt on the first draw after a change.
  mutable std::vector<DrawCell> draw_order_;
  mutable uint64_t draw_order_version_ = 0;
  mutable std::vector<Look> looks_;
  mutable bool all_in_column_ = false, all_in_diamond_ = false;
  mutable std::unordered_map<Vector2i, ChunkMesh> meshes_;
  // Chunk keys by i + j of their first cell, then i: the drawing order.
  mutable std::vector<Vector2i> mesh_order_;
  mutable uint64_t mesh_order_version_ = 0;

  std::unordered_map<Vector2i, Ref<Node>> scene_nodes_;
  std::unordered_set<Vector2i> pending_scenes_;
  bool scene_flush_queued_ = false;

  double y_sort_bias_ = 0;
  int rendering_quadrant_size_ = 16;
  int physics_quadrant_size_ = 16;
  bool enabled_ = true;
  bool collision_enabled_ = true;
  bool navigation_enabled_ = true;
};

}  // namespace engine
