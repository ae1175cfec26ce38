#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/canvas/sprite_2d.h"
#include "engine/core/scene_tree.h"
#include "engine/io/content.h"
#include "engine/input/input.h"
#include "game/core/services.h"
#include "game/player/player.h"
#include "game/player/player_body.h"
#include "game/player/player_scene.h"

namespace player_test {

// A fresh settings file for every tree (SettingsData writes its defaults).
inline std::filesystem::path temp_settings(const char* tag) {
  static int serial = 0;
  auto dir = std::filesystem::temp_directory_path() /
             ("ht_player_test_" + std::to_string(::getpid()) + tag + std::to_string(++serial));
  std::filesystem::create_directories(dir);
  return dir / "settings.cfg";
}

// Grass cells (atlas (2, 1)) around the origin, in the isometric layout:
// the ground of the screenshots.
inline void lay_grass(engine::Node* world, int reach) {
  auto floor = engine::content().load_texture("map/tilesets/floor_0.png");
  for (int i = -reach; i <= reach; ++i)
    for (int j = -reach; j <= reach; ++j) {
      auto* cell = world->create_child<engine::Sprite2D>("cell");
      cell->set_texture(floor);
      cell->set_region_enabled(true);
      cell->set_region_rect(engine::Rect2(2 * 32, 1 * 16, 32, 16));
      cell->set_position(engine::Vector2(float((i - j) * 16), float((i + j) * 8)));
      cell->set_z_index(-10);
    }
}

// One offline tree with the core services and the local survivor "1".
struct OfflinePlayer {
  engine::SceneTree tree;
  game::Player* player = nullptr;
  explicit OfflinePlayer(const char* tag = "") {
    game::install_core_services(tree, {temp_settings(tag)});
    auto p = game::build_player_scene();
    p->set_name("1");
    player = tree.get_root()->add_child(std::move(p));
    tree.advance_frames(1);
  }
  game::PlayerBody* body() const { return player->player_body; }
  engine::Input& input() { return *engine::Input::of(&tree); }
};

}  // namespace player_test
