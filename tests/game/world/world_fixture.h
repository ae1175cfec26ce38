/*
 * Gives each world test a fresh scene tree with services, chunk scenes and a current camera. A
 * test typically adds a chunk, aims the camera at it and steps frames until the chunk reaches the
 * state it wants, then checks its layers with the predicates and counters here.
 */
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "engine/canvas/camera_2d.h"
#include "engine/core/scene_tree.h"
#include "engine/io/content.h"
#include "engine/tiles/tile_map_layer.h"
#include "game/core/global.h"
#include "game/core/services.h"
#include "game/core/settings_data.h"
#include "game/world/chunk.h"
#include "game/world/world_scene.h"

namespace world_test {
using namespace engine;
using namespace game;

// The pointer leads into one static string that the next call overwrites, so use it before calling
// again.
inline const char* chunk_scene(const std::string& key) {
  static std::string s;
  s = "map/modular_chunks/chunks/chunk_" + key;
  return s.c_str();
}

// A tree with the core services, the generated content's chunk scenes and
// a camera the tests move about.
struct WorldFixture : ::testing::Test {
  void SetUp() override {
    // Static, so registration runs once per process and later tests reuse its result, a failure
    // included.
    static bool registered = WorldScene::register_content(content());
    ASSERT_TRUE(registered) << "generated content missing under " << content().get_root();
    content().install(tree);
    std::string cfg = ::testing::TempDir() + "ht_world_" +
                      ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".cfg";
    // A file left by an earlier run would carry its saved settings into this test.
    std::remove(cfg.c_str());
    install_core_services(tree, {cfg});
    global = get_global(tree.get_root());
    settings = tree.get_root()->get_node<SettingsData>("SettingsData");
    camera = tree.get_root()->create_child<Camera2D>("camera");
    camera->make_current();
    // Starts the camera far from the map, so chunks near the origin stay off screen until a test
    // calls look_at.
    look_away();
    tree.rng().set_seed(7);
  }

  // A chunk placed where the world puts it: its top corner.
  Chunk* add_chunk(const std::string& key, int x, int y) {
    auto node = content().instantiate(chunk_scene(key));
    auto* chunk = dynamic_cast<Chunk*>(node.get());
    EXPECT_TRUE(chunk) << key;
    if (!chunk) return nullptr;
    chunk->set_name("chunk_" + key);
    // Isometric grid: chunk (-8, -2) lands at (-6144, -5120). The position is set before the chunk
    // enters the tree, so it is already in place when it does.
    chunk->set_position(Vector2(float((x - y) * 1024), float((x + y) * 512)));
    tree.get_root()->add_child_node(std::move(node));
    // The tree owns the chunk now; the raw pointer is valid only while the chunk lives there.
    return chunk;
  }
  void look_at(Vector2 p) {
    camera->set_position(p);
    camera->reset_smoothing();
  }
  void look_away() { look_at({1e6f, 1e6f}); }

  static bool shown(const TileMapLayer* l) {
    return l->is_visible() && l->get_scale() == Vector2(1, 1) &&
           l->get_process_mode() == ProcessMode::INHERIT;
  }
  static bool hidden(const TileMapLayer* l) {
    return !l->is_visible() && l->get_scale() == Vector2(0, 0) &&
           l->get_process_mode() == ProcessMode::DISABLED;
  }
  // Differs from hidden only in the visibility flag, which stays on while zero scale and disabled
  // processing keep the layer out of play.
  static bool parked(const TileMapLayer* l) {
    return l->is_visible() && l->get_scale() == Vector2(0, 0) &&
           l->get_process_mode() == ProcessMode::DISABLED;
  }
  static int count_ordinary(const Chunk* c, bool (*pred)(const TileMapLayer*)) {
    int n = 0;
    for (int i = 0; i < Chunk::ORDINARY_LAYER_COUNT; ++i) n += pred(c->get_layer(Chunk::Layer(i))) ? 1 : 0;
    return n;
  }
  static int collision_on_count(const Chunk* c) {
    int n = 0;
    for (Chunk::Layer l : Chunk::COLLISION_LAYERS) n += c->get_layer(l)->is_collision_enabled() ? 1 : 0;
    return n;
  }
  // Frames until `done` holds, at most `limit`; -1 when it never did.
  template <class F>
  int frames_until(F done, int limit = 600) {
    // Asks before stepping, so 0 means `done` held at once, and a test that expects more than 0
    // also demands that it took at least a frame.
    for (int i = 0; i < limit; ++i) {
      if (done()) return i;
      tree.advance_frames(1);
    }
    return done() ? limit : -1;
  }

  SceneTree tree;
  Global* global = nullptr;
  SettingsData* settings = nullptr;
  Camera2D* camera = nullptr;
};

}  // namespace world_test
