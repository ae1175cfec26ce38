#pragma once

// A chunk-shaped field for fires: a node of the group "chunk" holding its
// tile layers under "tilemaps", with the generated tile sets.

#include <gtest/gtest.h>

#include <string>

#include "engine/core/scene_tree.h"
#include "engine/io/content.h"
#include "engine/tiles/tile_map_layer.h"
#include "engine/tiles/tile_set_loader.h"
#include "game/core/game_mode.h"
#include "game/core/services.h"
#include "game/environment/fire.h"
#include "game/world/chunk_map_loader.h"

namespace fire_test {
using namespace engine;
using namespace game;

// Floor tiles of the generated set: hay burns to scorched ground; grass does not burn.
constexpr Vector2i HAY{7, 1};
constexpr Vector2i SCORCHED{6, 2};
constexpr Vector2i GRASS{2, 1};

struct FireField : ::testing::Test {
  void SetUp() override {
    static bool registered = (TileSetLoader::install(content()), Fire::register_scenes(), true);
    (void)registered;
    content().install(tree);
    std::string cfg = ::testing::TempDir() + "ht_fire_" +
                      ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".cfg";
    std::remove(cfg.c_str());
    install_core_services(tree, {cfg});
    chunk = tree.get_root()->create_child<Node2D>("chunk_0_0");
    chunk->add_to_group("chunk");
    chunk->set_position(Vector2(2048, 1024));
    maps = chunk->create_child<Node2D>("tilemaps");
    floor = layer("floor_layer", "map/tilesets/floor");
    ASSERT_TRUE(floor->get_tile_set()) << "generated content missing under " << content().get_root();
  }
  TileMapLayer* layer(const std::string& name, const char* set, Node* under = nullptr) {
    auto* l = (under ? under : maps)->create_child<TileMapLayer>(name);
    l->set_tile_set(ChunkMapLoader::load_tile_set(content(), set));
    return l;
  }
  void field(TileMapLayer* l, Vector2i from, Vector2i size, Vector2i tile = HAY) {
    for (int j = 0; j < size.y; ++j)
      for (int i = 0; i < size.x; ++i) l->set_cell(from + Vector2i(i, j), 0, tile);
  }
  Fire* add_fire(Vector2 at = Vector2(1e5f, 1e5f)) {
    auto f = Fire::build();
    f->set_global_position(at);
    return tree.get_root()->add_child(std::move(f));
  }
  // A cell of the layer touching the fire, as physics reports it.
  static void touch(Fire* f, TileMapLayer* l, Vector2i cell) {
    f->_on_body_shape_entered(l->get_instance_id(), l, TileMapLayer::get_shape_index_for_coords(cell), 0);
  }
  void set_server(bool on) { tree.get_root()->get_node<GameMode>("GameMode")->is_server = on; }

  SceneTree tree;
  Node2D* chunk = nullptr;
  Node2D* maps = nullptr;
  TileMapLayer* floor = nullptr;
};

}  // namespace fire_test
