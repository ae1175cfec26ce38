#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/variant.h"
#include "engine/io/resource.h"
#include "engine/tiles/tile_set_atlas_source.h"
#include "engine/tiles/tile_set_scenes_collection_source.h"

namespace engine {

// Isometric diamond tiles (32 x 16 by default) grouped in sources, with the
// tile set's physics layers, navigation layers and named custom data layers.
class TileSet : public Resource {
 public:
  TileSet() = default;
  TileSet(const TileSet&) = delete;
  TileSet& operator=(const TileSet&) = delete;

  void set_tile_size(Vector2i size);
  Vector2i get_tile_size() const { return tile_size_; }

  // --- sources ---
  // Takes the source under `id` (or the next free id); -1 when `id` is taken.
  int add_source(std::unique_ptr<TileSetSource> source, int id = -1);
  void remove_source(int id);
  bool has_source(int id) const { return sources_.count(id) != 0; }
  TileSetSource* get_source(int id) const;
  TileSetAtlasSource* get_atlas_source(int id) const;
  TileSetScenesCollectionSource* get_scenes_source(int id) const;
  int get_source_count() const { return int(sources_.size()); }
  std::vector<int> get_source_ids() const;
  int get_next_source_id() const { return next_source_id_; }
  // The tile data at (source, atlas cell, alternative), or null.
  const TileData* find_tile_data(int source_id, Vector2i atlas_coords, int alternative) const;

  // --- physics layers: collision layer and mask bits of each ---
  int add_physics_layer();
  int get_physics_layers_count() const { return int(physics_.size()); }
  void set_physics_layer_collision_layer(int index, uint32_t bits);
  uint32_t get_physics_layer_collision_layer(int index) const;
  void set_physics_layer_collision_mask(int index, uint32_t bits);
  uint32_t get_physics_layer_collision_mask(int index) const;

  // --- navigation layers ---
  int add_navigation_layer();
  int get_navigation_layers_count() const { return int(navigation_.size()); }
  void set_navigation_layer_layers(int index, uint32_t bits);
  uint32_t get_navigation_layer_layers(int index) const;

  // --- custom data layers, read by name ---
  int add_custom_data_layer(std::string name = {}, VariantType type = VariantType::NIL);
  int get_custom_data_layers_count() const { return int(custom_.size()); }
  void set_custom_data_layer_name(int index, std::string name);
  std::string get_custom_data_layer_name(int index) const;
  void set_custom_data_layer_type(int index, VariantType type);
  VariantType get_custom_data_layer_type(int index) const;
  // -1 when no layer has that name.
  int get_custom_data_layer_by_name(std::string_view name) const;
  bool has_custom_data_layer_by_name(std::string_view name) const {
    return get_custom_data_layer_by_name(name) >= 0;
  }
  // The value an unset tile reads: false, 0, "", zero vectors, or nil.
  Variant get_custom_data_default(int index) const;

  // Bumped on any change that layers must re-read: tiles added or removed.
  uint64_t get_version() const { return version_; }
  // Changes when collision bits or polygons change; never the same for two
  // sets, so a layer given another set reads it afresh.
  uint64_t get_physics_version() const { return physics_version_; }
  void _changed() { ++version_; }
  void _physics_changed() {
    physics_version_ = fresh_physics_version();
    ++version_;
  }

 private:
  struct PhysicsLayer {
    uint32_t layer = 1, mask = 1;
  };
  struct CustomLayer {
    std::string name;
    VariantType type = VariantType::NIL;
  };
  Vector2i tile_size_{32, 16};
  std::map<int, std::unique_ptr<TileSetSource>> sources_;
  int next_source_id_ = 0;
  std::vector<PhysicsLayer> physics_;
  std::vector<uint32_t> navigation_;
  std::vector<CustomLayer> custom_;
  static uint64_t fresh_physics_version() {
    static std::atomic<uint64_t> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
  }
  uint64_t version_ = 1;
  uint64_t physics_version_ = fresh_physics_version();
};

}  // namespace engine
