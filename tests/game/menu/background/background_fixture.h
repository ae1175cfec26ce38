/*
 * Builds the world the background tests share: a scene tree with services, content, settings of
 * its own and a bare menu node that add_background can hang the town under. Registration happens
 * once per process, everything else once per Town. Nothing of the town exists until add_background
 * has run.
 */
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

#include "engine/canvas/viewport.h"
#include "engine/core/scene_tree.h"
#include "engine/io/content.h"
#include "engine/tiles/tile_map_layer.h"
#include "game/core/global.h"
#include "game/core/services.h"
#include "game/core/settings_data.h"
#include "game/menu/background/menu_background.h"
#include "game/world/chunk.h"
#include "game/world/world_scene.h"

namespace background_test {
using namespace engine;
using namespace game;

// A tree with the core services and the generated content, and the main
// menu's town under a stand-in menu root in the group "main_menu".
struct Town {
  Town() {
    // content() outlives each Town, so a static initialiser registers its scenes only once.
    static bool registered = [] {
      MenuBackground::register_scenes(content());
      return WorldScene::register_content(content());
    }();
    EXPECT_TRUE(registered) << "generated content missing under " << content().get_root();
    content().install(tree);
    static int serial = 0;
    // Process id and serial keep parallel runs and successive Towns from sharing a settings file;
    // a leftover one is deleted next.
    std::string cfg = ::testing::TempDir() + "ht_bg_" + std::to_string(::getpid()) + "_" +
                      std::to_string(++serial) + ".cfg";
    std::remove(cfg.c_str());
    install_core_services(tree, {cfg});
    // A fixed seed makes draws from the tree's generator repeat between runs.
    tree.rng().set_seed(11);
    menu = tree.get_root()->create_child<Node>("main_menu");
    menu->add_to_group("main_menu");
  }
  MenuBackground* add_background() {
    auto made = tree.instantiate(MenuBackground::SCENE);
    // Taken before ownership moves to the menu; it is null if the scene has another type.
    background = dynamic_cast<MenuBackground*>(made.get());
    menu->add_child_node(std::move(made));
    tree.advance_frames(1);
    return background;
  }
  Chunk* chunk() const { return background ? background->get_chunk() : nullptr; }
  bool expanded(Chunk::Layer l) const {
    // Needs a loaded chunk. A hidden layer stays visible but changes scale, so both are checked.
    const TileMapLayer* t = chunk()->get_layer(l);
    return t->is_visible() && t->get_scale() == Chunk::SCALE_VISIBLE;
  }
  int expanded_count() const {
    int n = 0;
    for (int i = 0; i < Chunk::ORDINARY_LAYER_COUNT; ++i) n += expanded(Chunk::Layer(i)) ? 1 : 0;
    return n;
  }
  SceneTree tree;
  Node* menu = nullptr;
  MenuBackground* background = nullptr;
};

}  // namespace background_test
