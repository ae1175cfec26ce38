/*
 * Renders a chunk to one PNG, generating the tile art in memory. preview_chunk visits the cells in
 * three passes, and its draw lambda turns each TileRef into a picture through tile_image, cached
 * by the whole reference. The PNG goes straight to the given path and is not recorded in an
 * Output.
 */
#include <stb/stb_image_write.h>

#include <map>
#include <tuple>

#include "content/map_model.h"
#include "content/tiles_art.h"

namespace content {

namespace {

Image tile_image(const TileRef& t) {
  switch (t.set) {
    case TileSetId::FLOOR:
      return floor_tile(t.ax, t.ay);
    case TileSetId::WALLS:
      return wall_tile(t.ax, t.ay);
    case TileSetId::DOORS:
      return door_tile(t.ax);
    case TileSetId::FRAMES:
      return glass_tile(t.source == 1);
    case TileSetId::WINDOWS:
      return sill_tile();
    case TileSetId::ROOF:
      // The atlas row packs two values: the remainder by ROOF_LEVELS and the quotient.
      return roof_tile(t.ax, t.ay % ROOF_LEVELS, t.ay / ROOF_LEVELS);
    case TileSetId::PROPS:
      // Eight tiles per row: column 3, row 2 is index 19.
      return prop_tile(t.ay * 8 + t.ax);
    case TileSetId::OBJECTS:
      return object_tile(t.ay * 8 + t.ax);
    case TileSetId::GRASS:
      return t.source == 1 ? tree_tile(t.ax) : grass_tile(t.ax, t.ay);
    case TileSetId::GRAFFITI:
      return graffiti_tile(t.ax);
    case TileSetId::POWER_LIGHT:
      return lamp_tile(t.ax);
    case TileSetId::BLOOD_WALL:
      return blood_wall_tile(t.ax, t.ay);
    case TileSetId::BLOOD_FLOOR:
      return blood_floor_tile(t.ax, t.ay);
    default:
      return Image(32, 16);
  }
}

}  // namespace

void preview_chunk(const ChunkMap& m, const std::string& png_path) {
  const int margin = 160;
  // A 64x64 chunk gives 2048x1184; the margin leaves headroom for tall tiles.
  Image img((m.width + m.height) * 16, (m.width + m.height) * 8 + margin);
  img.fill(rgb(20, 20, 24));
  std::map<std::tuple<int, int, int, int, int>, Image> cache;
  auto draw = [&](int layer, int i, int j) {
    TileRef t = m.get(layer, i, j);
    if (t.empty()) return;
    auto key = std::make_tuple(int(t.set), t.source, t.ax, t.ay, t.alt);
    auto it = cache.find(key);
    if (it == cache.end()) {
      Image ti = tile_image(t);
      // Alternative 1000 is mirrored and darkened. The key includes alt, so both versions can be
      // cached.
      if (t.alt == 1000) {
        ti.flip_h();
        Image d = ti;
        for (int y = 0; y < d.height(); ++y)
          for (int x = 0; x < d.width(); ++x) d.set(x, y, shade(ti.get(x, y), 0.85));
        ti = d;
      }
      it = cache.emplace(key, std::move(ti)).first;
    }
    int offx = 0;
    for (auto& s : tile_sources())
      if (s.set == t.set && s.source == t.source) offx = s.offset_x;
    int cx = m.height * 16 + (i - j) * 16, cy = margin + (i + j) * 8 + 8;
    // Images are anchored at the bottom of the cell's diamond, so taller ones grow upward.
    img.blit(it->second, cx - 16 + offx, cy + 8 - it->second.height());
  };
  for (int j = 0; j < m.height; ++j)
    for (int i = 0; i < m.width; ++i) draw(FLOOR_L, i, j), draw(BLOOD_FLOOR_L, i, j);
  // Diagonals of equal i + j go back to front, letting nearer tiles cover farther ones.
  for (int s = 0; s < m.width + m.height; ++s)
    for (int i = 0; i <= s; ++i) {
      int j = s - i;
      if (!m.in(i, j)) continue;
      for (int l :
           {GRASS_L, PROPS_L, OBJECTS_L, WINDOWS_L, WALL_L, GRAFFITI_L, BLOOD_L, FRAMES_L, DOOR_L, POWER_L})
        draw(l, i, j);
    }
  // Roofs come last, over everything else.
  for (int s = 0; s < m.width + m.height; ++s)
    for (int i = 0; i <= s; ++i)
      if (m.in(i, s - i)) draw(ROOF_L, i, s - i);
  stbi_write_png(png_path.c_str(), img.width(), img.height(), 4, img.pixels().data(), img.width() * 4);
}

}  // namespace content
