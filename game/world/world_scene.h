#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/math.h"

namespace engine {
class ContentLibrary;
class Node;
}  // namespace engine

namespace game {

// The match's map as content: world.json lists the chunk maps and where
// they go. Registers each chunk scene by its path and the world scene, whose
// default root is a plain "World" node; the match root registers its own
// class over it and fills itself with `populate`.
class WorldScene {
 public:
  static constexpr const char* SCENE_PATH = "map/modular_chunks/world/world";
  static constexpr const char* DATA_PATH = "map/modular_chunks/world/world.json";
  static constexpr const char* MENU_CHUNK_SCENE = "map/modular_chunks/chunks/menu_chunk";

  struct ChunkEntry {
    std::string name;   // "chunk_<x>_<y>", the node's name
    std::string key;    // "<x>_<y>"
    std::string scene;  // the map's path without ".tmj"
    engine::Vector2 position;
  };
  struct Layout {
    std::vector<ChunkEntry> chunks;
    std::vector<std::pair<std::string, engine::Vector2>> spawn_points;
    std::string floor_object_tile_set;
    engine::Vector2 floor_object_position;
    std::string menu_chunk_scene;
    engine::Vector2 menu_chunk_position;
  };

  // world.json read and checked; empty (logged) when missing or malformed.
  static Layout read_layout(engine::ContentLibrary& lib);
  // The tile-set loader, every chunk scene of world.json, the menu chunk and
  // the world scene. False when world.json cannot be read.
  static bool register_content(engine::ContentLibrary& lib);
  // Under `world_root`: "chunks" with every chunk at its place, "SpawnPoints"
  // with markers in "spawn_point", and "floor_object_layer".
  static bool populate(engine::Node* world_root, engine::ContentLibrary& lib);
  static std::unique_ptr<engine::Node> build_default(engine::ContentLibrary& lib);
};

}  // namespace game
