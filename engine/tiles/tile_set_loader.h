#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "engine/io/json.h"
#include "engine/tiles/tile_set.h"

namespace engine {

class ContentLibrary;

// Tile sets as the content generator writes them ("<name>.tileset.json"):
// atlas and scene sources, alternatives that inherit their tile's data and
// override what they list, custom data layers by name, collision polygons by
// physics layer number and walkable tiles.
class TileSetLoader {
 public:
  static constexpr const char* EXTENSION = ".tileset.json";

  // Null, with the reason in `error`, when the document is not a tile set.
  static std::shared_ptr<TileSet> from_json(const Json& doc, const std::string& path,
                                            std::string* error = nullptr);
  static std::shared_ptr<TileSet> from_file(const std::filesystem::path& file, const std::string& path);
  // Lets content().load("map/tilesets/walls.tileset.json") build tile sets.
  static void register_with(ContentLibrary& lib);
  // A tile set by its content path with or without the extension
  // ("map/tilesets/walls"); null (logged by the library) when missing.
  static std::shared_ptr<TileSet> load(ContentLibrary& lib, std::string_view path);
};

}  // namespace engine
