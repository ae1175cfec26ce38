#pragma once

#include <gtest/gtest.h>

#include <string>

#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/input/input.h"
#include "engine/io/content.h"
#include "engine/io/os.h"
#include "engine/physics/character_body_2d.h"
#include "engine/physics/collision_shape_2d.h"
#include "engine/physics/rectangle_shape_2d.h"
#include "engine/physics/static_body_2d.h"
#include "engine/tiles/tile_map_layer.h"
#include "game/core/global.h"
#include "game/core/services.h"
#include "game/world/tools/chunk_pool_overlay.h"
#include "game/world/tools/chunk_pool_streamer.h"

namespace streamer_test {
using namespace engine;
using namespace game;

inline constexpr const char* FAKE_CHUNK = "test/streamer/chunk";

// A small chunk: one wall layer two levels down and one static body.
inline void register_fake_chunk() {
  static bool done = [] {
    content().register_scene(FAKE_CHUNK, []() -> std::unique_ptr<Node> {
      auto chunk = std::make_unique<Node2D>("fake_chunk");
      auto* maps = chunk->create_child<Node2D>("tilemaps");
      maps->create_child<TileMapLayer>("wall_layer");
      maps->create_child<TileMapLayer>("floor_layer");
      auto* body = chunk->create_child<StaticBody2D>("fence");
      body->create_child<CollisionShape2D>("shape")->set_shape(std::make_shared<RectangleShape2D>(Vector2(8, 8)));
      return chunk;
    });
    return true;
  }();
  (void)done;
}

inline double mib(double mb) { return mb * 1024.0 * 1024.0; }

// A tree with Global, a survivor's body in "player_body" and a streamer over
// the fake chunk for every table key; memory reads what the test sets.
struct StreamerFixture : ::testing::Test {
  void SetUp() override {
    register_fake_chunk();
    content().install(tree);
    std::string cfg = ::testing::TempDir() + "ht_streamer_" +
                      ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".cfg";
    std::remove(cfg.c_str());
    install_core_services(tree, {cfg});
    global = get_global(tree.get_root());
    os::set_memory_provider([this] { return os::MemoryFigures{uint64_t(mib(memory_mb)), 0}; });
  }
  void TearDown() override { os::set_memory_provider(nullptr); }

  // The middle of chunk (x, y) with the default sizes.
  static Vector2 middle(int x, int y) { return Vector2(float(1024 * (x - y)), float(512 * (x + y) + 512)); }

  ChunkPoolStreamer* start(const std::function<void(ChunkPoolStreamer&)>& configure = {}, bool with_body = true) {
    if (with_body) {
      body = tree.get_root()->create_child<CharacterBody2D>("body");
      body->add_to_group("player_body");
      body->set_global_position(middle(0, 0));
    }
    auto s = std::make_unique<ChunkPoolStreamer>();
    for (const std::string& key : ChunkPoolStreamer::table_keys()) s->chunk_scene_paths.emplace_back(key, FAKE_CHUNK);
    if (configure) configure(*s);
    streamer = tree.get_root()->add_child(std::move(s));
    return streamer;
  }
  // Physics steps until both queues are empty and nothing waits (at most `limit`).
  int settle(int limit = 2000) {
    for (int i = 0; i < limit; ++i) {
      if (streamer->load_queue().empty() && streamer->unload_queue().empty() && !streamer->processing_chunk)
        return i;
      tree.advance_frames(1);
    }
    return -1;
  }
  bool is_blocker(const std::string& key) const {
    Node2D* c = streamer->get_loaded_chunk(key);
    return c && c->get_name().starts_with("blocker_");
  }

  SceneTree tree;
  Global* global = nullptr;
  CharacterBody2D* body = nullptr;
  ChunkPoolStreamer* streamer = nullptr;
  double memory_mb = 50.0;
};

}  // namespace streamer_test
