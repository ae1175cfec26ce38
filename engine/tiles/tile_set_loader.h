#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "engine/tiles/tile_set.h"

namespace engine {

class ContentLibrary;

// Tile sets as the content generator writes them ("<name>.tileset.json").
// A malformed file gives null with a log line; a malformed tile is skipped
// with a log line and the rest still loads.
class TileSetLoader {
 public:
  static std::shared_ptr<TileSet> parse(std::string_view json_text, const std::string& path);
  // Reads it under the library's root and puts it in the library's cache,
  // so later lookups by path find it; null (logged) when missing or bad.
  static std::shared_ptr<TileSet> load(ContentLibrary& lib, std::string_view path);
  // Lets lib.load("x.tileset.json") build tile sets.
  static void install(ContentLibrary& lib);
};

}  // namespace engine
