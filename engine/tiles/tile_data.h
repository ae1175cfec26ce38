#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/core/color.h"
#include "engine/core/math.h"
#include "engine/core/variant.h"

namespace engine {

class TileSet;

// One convex piece of a tile's collision, relative to the cell centre, with
// the collision layer and mask bits of the tile set's physics layer it is on.
struct TileCollisionShape {
  std::vector<Vector2> points;
  uint32_t layer = 0;
  uint32_t mask = 0;
  int physics_layer = 0;
  Rect2 bounds;
};

// What one tile (an atlas cell with one alternative) carries: custom data by
// layer, collision polygons per physics layer, navigation polygons per
// navigation layer, and its look.
class TileData {
 public:
  explicit TileData(TileSet* set = nullptr) : set_(set) {}
  void _set_tile_set(TileSet* set) { set_ = set; }
  const TileSet* get_tile_set() const { return set_; }

  // --- custom data: the tile set's layer default when unset or unknown ---
  void set_custom_data(std::string_view layer_name, const Variant& value);
  Variant get_custom_data(std::string_view layer_name) const;
  bool has_custom_data(std::string_view layer_name) const;
  void set_custom_data_by_layer_id(int layer, const Variant& value);
  Variant get_custom_data_by_layer_id(int layer) const;

  // --- look ---
  void set_modulate(Color c) { modulate_ = c; }
  Color get_modulate() const { return modulate_; }
  void set_texture_origin(Vector2i o) { texture_origin_ = o; }
  Vector2i get_texture_origin() const { return texture_origin_; }
  void set_z_index(int z) { z_index_ = z; }
  int get_z_index() const { return z_index_; }
  void set_y_sort_origin(int y) { y_sort_origin_ = y; }
  int get_y_sort_origin() const { return y_sort_origin_; }
  void set_flip_h(bool on) { flip_h_ = on; }
  bool get_flip_h() const { return flip_h_; }
  void set_flip_v(bool on) { flip_v_ = on; }
  bool get_flip_v() const { return flip_v_; }
  void set_transpose(bool on) { transpose_ = on; }
  bool get_transpose() const { return transpose_; }
  void set_probability(float p) { probability_ = p; }
  float get_probability() const { return probability_; }

  // --- collision, per physics layer of the tile set ---
  int get_collision_polygons_count(int physics_layer) const;
  // Returns the new polygon's index.
  int add_collision_polygon(int physics_layer, std::vector<Vector2> points = {});
  void set_collision_polygon_points(int physics_layer, int index, std::vector<Vector2> points);
  const std::vector<Vector2>& get_collision_polygon_points(int physics_layer, int index) const;
  void remove_collision_polygon(int physics_layer, int index);
  void clear_collision_polygons(int physics_layer);
  // Every polygon as convex pieces with its layer bits (concave ones are
  // split into triangles). Rebuilt when the tile or its set's physics layers change.
  const std::vector<TileCollisionShape>& get_collision_shapes() const;
  // Union of the layer bits of every piece; 0 when the tile does not collide.
  uint32_t get_collision_layer_bits() const;
  // Union of the pieces' bounds around the cell centre.
  Rect2 get_collision_bounds() const;

  // --- navigation, per navigation layer: outlines of the walkable part ---
  void set_navigation_polygon(int nav_layer, std::vector<std::vector<Vector2>> outlines);
  const std::vector<std::vector<Vector2>>& get_navigation_polygon(int nav_layer) const;
  bool has_navigation(int nav_layer) const;
  // Union of the tile set's navigation layer bits this tile is walkable on.
  uint32_t get_navigation_layer_bits() const;

 private:
  void rebuild_shapes() const;

  TileSet* set_ = nullptr;
  std::vector<Variant> custom_;
  std::vector<std::vector<std::vector<Vector2>>> collision_;   // [physics layer][polygon]
  std::vector<std::vector<std::vector<Vector2>>> navigation_;  // [nav layer][outline]
  Color modulate_{1, 1, 1, 1};
  Vector2i texture_origin_;
  int z_index_ = 0;
  int y_sort_origin_ = 0;
  float probability_ = 1.0f;
  bool flip_h_ = false, flip_v_ = false, transpose_ = false;

  mutable std::vector<TileCollisionShape> shapes_;
  mutable uint32_t shape_bits_ = 0;
  mutable Rect2 shape_bounds_;
  mutable uint64_t shapes_version_ = 0;  // the set's physics version they were built for
  mutable bool shapes_dirty_ = true;
};

}  // namespace engine
