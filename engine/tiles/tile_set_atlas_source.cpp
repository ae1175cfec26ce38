/*
 * Cuts tiles out of one texture and stores the data of each tile's alternatives, keyed by atlas
 * cell and then id. Adding or removing a tile or alternative goes through changed(), which renews
 * the owning set's versions so that map layers drop their old data pointers. The texture is loaded
 * on first request, and the test of how a region fills its diamond is cached until the texture or
 * its revision changes.
 */
#include "engine/tiles/tile_set_atlas_source.h"

#include <cmath>

#include "engine/io/content.h"
#include "engine/tiles/tile_set.h"

namespace engine {

namespace {
// A pixel is inside when its centre is: |dx| / (w / 2) + |dy| / (h / 2) < 1,
// from the rectangle's middle.
TileSetAtlasSource::DiamondFit classify(const Image& img, const Rect2& region) {
  TileSetAtlasSource::DiamondFit r;
  int x0 = int(region.position.x), y0 = int(region.position.y);
  int w = int(region.size.x), h = int(region.size.y);
  // A region that is empty or reaches outside the image fits neither way. The check also keeps the
  // pixel index below within the data.
  if (w <= 0 || h <= 0 || x0 < 0 || y0 < 0 || x0 + w > img.width() || y0 + h > img.height()) return r;
  r.clear_outside = r.opaque_inside = true;
  std::vector<float> dxs(static_cast<size_t>(w));
  // Horizontal distances are the same for each row, so they are worked out once. For a 32 x 16
  // region, x = 0 gives 15.5 / 16 = 0.96875 and x = 1 gives 0.90625.
  for (int x = 0; x < w; ++x) dxs[size_t(x)] = std::abs(float(x) + 0.5f - float(w) * 0.5f) / (float(w) * 0.5f);
  const std::vector<uint8_t>& px = img.data();
  for (int y = 0; y < h; ++y) {
    const float dy = std::abs(float(y) + 0.5f - float(h) * 0.5f) / (float(h) * 0.5f);
    // Pixels are four bytes with alpha last, hence the step of 4 and the offset of 3.
    const uint8_t* alpha = &px[(size_t(y0 + y) * size_t(img.width()) + size_t(x0)) * 4 + 3];
    for (int x = 0; x < w; ++x) {
      const uint8_t a = alpha[size_t(x) * 4];
      // In row 7 of a 32 x 16 region dy is 0.0625, so x = 1 is inside (0.96875) and x = 0 is
      // outside (1.03125). Row 0 has dy 0.9375 and only x = 15 and 16 inside.
      if (dxs[size_t(x)] + dy < 1) {
        r.opaque_inside = r.opaque_inside && a == 255;
      } else if (a != 0) {
        // One visible pixel outside settles both answers, so opaque_inside is never reported
        // without clear_outside.
        r.clear_outside = r.opaque_inside = false;
        return r;
      }
    }
  }
  return r;
}
}  // namespace

void TileSetAtlasSource::_set_tile_set(TileSet* set) {
  set_ = set;
  // Tiles made before the source joined a set hold a null set pointer, so the new one is passed
  // down to them.
  for (auto& [coords, tile] : tiles_)
    for (auto& [id, data] : tile.alternatives) data->_set_tile_set(set);
}

void TileSetAtlasSource::changed() {
  // Until the source joins a set there is nobody to tell; add_source renews the versions itself
  // when it does.
  if (set_) set_->_physics_changed();
}

bool TileSetAtlasSource::create_tile(Vector2i atlas_coords, Vector2i size_in_atlas) {
  if (atlas_coords.x < 0 || atlas_coords.y < 0 || tiles_.count(atlas_coords)) return false;
  Tile& t = tiles_[atlas_coords];
  // Sizes are raised to at least 1, so {0, 3} becomes {1, 3}; the negative size that
  // get_tile_size_in_atlas returns can therefore only mean a missing tile.
  t.size = {std::max(1, size_in_atlas.x), std::max(1, size_in_atlas.y)};
  t.alternatives[0] = std::make_unique<TileData>(set_);
  changed();
  return true;
}

void TileSetAtlasSource::remove_tile(Vector2i atlas_coords) {
  if (tiles_.erase(atlas_coords)) changed();
}

std::vector<Vector2i> TileSetAtlasSource::get_tile_ids() const {
  std::vector<Vector2i> out;
  for (const auto& [c, t] : tiles_) out.push_back(c);
  return out;
}

Vector2i TileSetAtlasSource::get_tile_size_in_atlas(Vector2i atlas_coords) const {
  auto it = tiles_.find(atlas_coords);
  return it == tiles_.end() ? Vector2i{-1, -1} : it->second.size;
}

const std::shared_ptr<Texture>& TileSetAtlasSource::get_texture() const {
  if (!texture_tried_) {
    // Set before loading, so a texture that fails to load is not tried again on each call; setting
    // a path allows a new try.
    texture_tried_ = true;
    if (!texture_path_.empty()) texture_ = content().load_texture(texture_path_);
  }
  return texture_;
}

Rect2 TileSetAtlasSource::get_tile_texture_region(Vector2i atlas_coords) const {
  Vector2i size = get_tile_size_in_atlas(atlas_coords);
  if (size.x < 0) return {};
  // With margins (1, 1), separation (2, 2) and 32 x 16 regions, a tile of size (2, 1) at (2, 1)
  // starts at x = 1 + 2 * 34 = 69, y = 1 + 18 = 19 and is 2 * 32 + 2 = 66 wide: the gap between
  // its own cells belongs to it.
  float x = float(margins_.x + atlas_coords.x * (region_size_.x + separation_.x));
  float y = float(margins_.y + atlas_coords.y * (region_size_.y + separation_.y));
  float w = float(size.x * region_size_.x + (size.x - 1) * separation_.x);
  float h = float(size.y * region_size_.y + (size.y - 1) * separation_.y);
  return {x, y, w, h};
}

TileSetAtlasSource::DiamondFit TileSetAtlasSource::get_diamond_fit(const Rect2& region) const {
  const std::shared_ptr<Texture>& texture = get_texture();
  if (!texture) return {};
  // The revision is compared too, because the same texture object can come to hold a different
  // picture.
  if (fits_texture_ != texture.get() || fits_revision_ != texture->get_revision()) {
    fits_.clear();
    fits_texture_ = texture.get();
    fits_revision_ = texture->get_revision();
  }
  const std::array<int, 4> key{int(region.position.x), int(region.position.y), int(region.size.x),
                               int(region.size.y)};
  auto it = fits_.find(key);
  if (it != fits_.end()) return it->second;
  DiamondFit fit;
  if (std::shared_ptr<const Image> img = texture->get_image()) fit = classify(*img, region);
  // A texture without an image is remembered as fitting neither way until its revision changes.
  fits_.emplace(key, fit);
  return fit;
}

int TileSetAtlasSource::create_alternative_tile(Vector2i atlas_coords, int id) {
  auto it = tiles_.find(atlas_coords);
  if (it == tiles_.end()) return -1;
  Tile& t = it->second;
  if (id < 0) {
    // Counting starts at 1, so an automatic id never takes the base tile's 0. After an explicit
    // 1000 the next one is 1001.
    id = t.next_alternative;
    while (t.alternatives.count(id)) ++id;
  } else if (t.alternatives.count(id)) {
    return -1;
  }
  t.alternatives[id] = std::make_unique<TileData>(set_);
  t.next_alternative = std::max(t.next_alternative, id + 1);
  changed();
  return id;
}

void TileSetAtlasSource::remove_alternative_tile(Vector2i atlas_coords, int id) {
  if (id == 0) return;  // the base tile goes with remove_tile
  auto it = tiles_.find(atlas_coords);
  if (it != tiles_.end() && it->second.alternatives.erase(id)) changed();
}

bool TileSetAtlasSource::has_alternative_tile(Vector2i atlas_coords, int id) const {
  auto it = tiles_.find(atlas_coords);
  return it != tiles_.end() && it->second.alternatives.count(id) != 0;
}

std::vector<int> TileSetAtlasSource::get_alternative_tile_ids(Vector2i atlas_coords) const {
  std::vector<int> out;
  auto it = tiles_.find(atlas_coords);
  if (it != tiles_.end())
    for (const auto& [id, d] : it->second.alternatives) out.push_back(id);
  return out;
}

TileData* TileSetAtlasSource::get_tile_data(Vector2i atlas_coords, int alternative) {
  auto it = tiles_.find(atlas_coords);
  if (it == tiles_.end()) return nullptr;
  auto a = it->second.alternatives.find(alternative);
  return a == it->second.alternatives.end() ? nullptr : a->second.get();
}

const TileData* TileSetAtlasSource::get_tile_data(Vector2i atlas_coords, int alternative) const {
  // The shared lookup only reads the maps, so casting const away here changes nothing.
  return const_cast<TileSetAtlasSource*>(this)->get_tile_data(atlas_coords, alternative);
}

}  // namespace engine
