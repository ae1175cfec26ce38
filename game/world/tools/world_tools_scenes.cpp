#include "game/world/tools/world_tools_scenes.h"

#include <filesystem>

#include "engine/core/log.h"
#include "engine/io/content.h"
#include "engine/io/json.h"
#include "game/world/chunk.h"
#include "game/world/chunk_map_loader.h"
#include "game/world/tools/chunk_pool_streamer.h"
#include "game/world/tools/distance_map_root.h"
#include "game/world/tools/map_world.h"

namespace game {
using namespace engine;

void register_world_tools_scenes() {
  ContentLibrary& lib = content();
  const std::string chunk = ChunkPoolStreamer::CHUNK_SCENE;
  // Only where the generator wrote the map, so a missing one reads as a
  // scene that does not load (and the streamer serves blockers).
  // The map is read once; every chunk the streamer makes shares the document.
  if (!lib.has_scene(chunk) && std::filesystem::exists(lib.resolve(chunk + ".tmj")))
    lib.register_scene(chunk, [chunk]() -> std::unique_ptr<Node> {
      static std::shared_ptr<const Json> doc = ChunkMapLoader::read_map(chunk);
      if (!doc) return nullptr;
      std::string err;
      auto made = ChunkMapLoader::from_json(*doc, chunk + ".tmj", &err);
      if (!made) print_error("[Chunk] map \"{}\": {}", chunk, err);
      return made;
    });
  lib.register_scene(DistanceMapRoot::SCENE_PATH, [] { return std::make_unique<DistanceMapRoot>(); });
  lib.register_scene(ChunkPoolStreamer::SCENE_PATH, []() -> std::unique_ptr<Node> {
    auto streamer = std::make_unique<ChunkPoolStreamer>();
    streamer->add_to_group("chunk_manager");
    return streamer;
  });
  lib.register_scene(MapWorld::SCENE_PATH, [&lib]() -> std::unique_ptr<Node> {
    prepare_streamer_chunk_scene();
    auto root = std::make_unique<MapWorld>();
    root->set_y_sort_enabled(true);
    // The survivor first: its body is in "player_body" by the time the
    // streamer, a later sibling, looks for it.
    if (auto player = lib.instantiate("player/player")) {
      player->set_name("player");
      root->add_child_node(std::move(player));
    }
    if (auto streamer = lib.instantiate(ChunkPoolStreamer::SCENE_PATH)) {
      streamer->set_name("chunk_manager");
      // Chunks under the streamer sort with the survivor among their standing art.
      if (auto* s = dynamic_cast<Node2D*>(streamer.get())) s->set_y_sort_enabled(true);
      root->add_child_node(std::move(streamer));
    }
    return root;
  });
}

void prepare_streamer_chunk_scene() {
  ContentLibrary& lib = content();
  if (lib.has_scene(ChunkPoolStreamer::CHUNK_SCENE)) (void)lib.instantiate(ChunkPoolStreamer::CHUNK_SCENE);
}

}  // namespace game
