#pragma once

#include <array>
#include <string>
#include <vector>

#include "content/output.h"
#include "content/tileset_catalog.h"

namespace content {

// The thirteen tile layers of a chunk, in the node order under "tilemaps".
enum ChunkLayer {
  WALL_L,
  GRAFFITI_L,
  GRASS_L,
  FRAMES_L,
  ROOF_L,
  DOOR_L,
  PROPS_L,
  FLOOR_L,
  OBJECTS_L,
  POWER_L,
  WINDOWS_L,
  BLOOD_L,
  BLOOD_FLOOR_L,
  LAYER_COUNT
};

struct LayerInfo {
  const char* name;
  TileSetId set;
  int quadrant;
  bool collision;
  const char* register_group;  // the group the chunk registers the layer under
  const char* node_groups;
  int light_mask;  // 0: none given
};
const LayerInfo& layer_info(int layer);

struct MapObject {
  std::string name, type;
  double x = 0, y = 0;                             // map units (16 per cell), Tiled's isometric object space
  std::vector<std::pair<double, double>> polygon;  // relative to (x, y), map units
  Json properties = Json::object();
};

struct ObjectLayer {
  std::string name;
  std::vector<MapObject> objects;
  Json properties = Json::object();
};

// A tile layer beyond the thirteen, written after them inside "tilemaps":
// the upper storey of a two-floor house.
struct ExtraTileLayer {
  std::string name;
  TileSetId set;
  bool collision = false;
  int node_index = LAYER_COUNT;
  std::vector<TileRef> cells;  // width x height, row by row
  int z_index = 1;             // drawn over the ground floor and what stands on it
};

struct ChunkMap {
  std::string name;
  int width = 64, height = 64;
  std::array<std::vector<TileRef>, LAYER_COUNT> layers;
  std::vector<ObjectLayer> tilemap_objects;  // object layers inside "tilemaps" ("windows")
  std::vector<ObjectLayer> object_layers;    // house_<n> layers and the rest
  std::vector<ExtraTileLayer> extra_layers;
  Json properties = Json::object();

  ChunkMap(std::string n, int w, int h) : name(std::move(n)), width(w), height(h) {
    for (auto& l : layers) l.assign(size_t(w) * h, TileRef{});
  }
  bool in(int i, int j) const { return i >= 0 && j >= 0 && i < width && j < height; }
  void set(int layer, int i, int j, TileRef t) {
    if (in(i, j)) layers[layer][size_t(j) * width + i] = t;
  }
  TileRef get(int layer, int i, int j) const {
    return in(i, j) ? layers[layer][size_t(j) * width + i] : TileRef{};
  }
  ObjectLayer& objects(const std::string& layer_name);
};

// Serialises a chunk as a Tiled JSON map; `path` is its content path.
void write_tiled_map(Output& out, const std::string& path, const ChunkMap& m);
// Draws a chunk the way the game lays tiles out, for looking at the town.
void preview_chunk(const ChunkMap& m, const std::string& png_path);

}  // namespace content
