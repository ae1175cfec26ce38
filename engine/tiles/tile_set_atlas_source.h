#pragma once

#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/io/texture.h"
#include "engine/tiles/tile_data.h"
#include "engine/tiles/tile_set_source.h"

namespace engine {

// Tiles cut from one texture, addressed by their cell in the atlas, each with
// alternatives (0 is the base tile; the game uses 0, 1, 1000 and 1001).
class TileSetAtlasSource : public TileSetSource {
 public:
  Kind get_kind() const override { return Kind::ATLAS; }
  void _set_tile_set(TileSet* set) override;

  void set_texture_path(std::string path) {
    texture_path_ = std::move(path);
    texture_.reset();
    texture_tried_ = false;
  }
  const std::string& get_texture_path() const { return texture_path_; }
  // The picture the tiles are cut from: the one set, else loaded by path
  // from the content library on first use (null when it does not load).
  void set_texture(std::shared_ptr<Texture> texture) {
    texture_ = std::move(texture);
    texture_tried_ = true;
  }
  const std::shared_ptr<Texture>& get_texture() const;
  void set_texture_region_size(Vector2i s) { region_size_ = s; }
  Vector2i get_texture_region_size() const { return region_size_; }
  void set_margins(Vector2i m) { margins_ = m; }
  Vector2i get_margins() const { return margins_; }
  void set_separation(Vector2i s) { separation_ = s; }
  Vector2i get_separation() const { return separation_; }

  // Creates the base tile (alternative 0); false when the cell is taken.
  bool create_tile(Vector2i atlas_coords, Vector2i size_in_atlas = {1, 1});
  void remove_tile(Vector2i atlas_coords);
  bool has_tile(Vector2i atlas_coords) const { return tiles_.count(atlas_coords) != 0; }
  int get_tiles_count() const { return int(tiles_.size()); }
  std::vector<Vector2i> get_tile_ids() const;
  Vector2i get_tile_size_in_atlas(Vector2i atlas_coords) const;
  // The pixel rectangle of a tile in the texture.
  Rect2 get_tile_texture_region(Vector2i atlas_coords) const;

  // Adds an alternative, with `id` or the next free one; -1 when it fails.
  int create_alternative_tile(Vector2i atlas_coords, int id = -1);
  void remove_alternative_tile(Vector2i atlas_coords, int id);
  bool has_alternative_tile(Vector2i atlas_coords, int id) const;
  std::vector<int> get_alternative_tile_ids(Vector2i atlas_coords) const;

  // Null when the tile or the alternative does not exist.
  TileData* get_tile_data(Vector2i atlas_coords, int alternative);
  const TileData* get_tile_data(Vector2i atlas_coords, int alternative) const;

  // How a region of the texture fills the diamond of a tile its size: clear
  // outside the diamond on the rectangle's edge midpoints, and also fully
  // opaque inside it. Worked out once per region and picture (the
  // texture's revision), for every layer drawing from this source.
  struct DiamondFit {
    bool clear_outside = false;
    bool opaque_inside = false;
  };
  DiamondFit get_diamond_fit(const Rect2& region) const;

 private:
  struct Tile {
    Vector2i size{1, 1};
    std::map<int, std::unique_ptr<TileData>> alternatives;
    int next_alternative = 1;
  };
  void changed();

  std::string texture_path_;
  mutable std::shared_ptr<Texture> texture_;
  mutable bool texture_tried_ = false;
  Vector2i region_size_{32, 16};
  Vector2i margins_, separation_;
  std::map<Vector2i, Tile> tiles_;
  mutable std::map<std::array<int, 4>, DiamondFit> fits_;
  mutable const Texture* fits_texture_ = nullptr;
  mutable uint64_t fits_revision_ = 0;
};

}  // namespace engine
