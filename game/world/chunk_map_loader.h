#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/io/json.h"

namespace engine {
class ContentLibrary;
class TileSet;
}  // namespace engine

namespace game {

class Chunk;

// Builds a chunk scene from its Tiled map (".tmj", as the content generator
// writes them): the 13 tile layers under "tilemaps" with their tile sets,
// cells and switches, the object layers as nodes (scenes where one is
// registered, else marker nodes that carry the object's properties), and
// the on-screen notifier wired to the chunk.
class ChunkMapLoader {
 public:
  static constexpr uint32_t FLIP_H = 0x80000000u;
  static constexpr uint32_t GID_MASK = 0x1FFFFFFFu;
  // The alternative that stands for a mirrored tile.
  static constexpr int FLIPPED_ALTERNATIVE = 1000;

  // Null (logged) when the map is missing or is not a chunk map.
  static std::unique_ptr<Chunk> build(std::string_view map_path);
  // The map's document ("x/y" or "x/y.tmj"), read and parsed; null (logged)
  // when missing or not JSON. For a scene made many times from one map.
  static std::shared_ptr<const engine::Json> read_map(std::string_view map_path);
  static std::unique_ptr<Chunk> from_json(const engine::Json& doc, const std::string& map_path,
                                          std::string* error = nullptr);
  // The GIDs of a tile layer: base64 text, zlib-compressed (or not), exactly
  // `count` little-endian 32-bit numbers. False for anything else.
  static bool decode_layer_data(std::string_view base64, std::string_view compression, size_t count,
                                std::vector<uint32_t>& out);
  // A tile set by its path without the extension ("map/tilesets/walls"),
  // loaded once and shared by every layer that uses it.
  static std::shared_ptr<engine::TileSet> load_tile_set(engine::ContentLibrary& lib, std::string_view path);
  // "a/b/c.tmj" + "../../d/e.tsj" -> "a/d/e.tsj"; empty when it leaves the root.
  static std::string resolve_relative(std::string_view from_file, std::string_view relative);
};

}  // namespace game
