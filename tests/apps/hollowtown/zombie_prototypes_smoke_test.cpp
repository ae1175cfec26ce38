// The zombie prototypes' playgrounds as `hollowtown --scene` opens them,
// in the game's own set-up but without a window: 300 frames each, no error
// line, and the line that shows each one at work.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "apps/hollowtown/game_app.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/io/os.h"
#include "game/zombie/prototypes/proximity_spawner.h"

using namespace engine;

TEST(ZombiePrototypesSmoke, EachSceneRunsThreeHundredHeadlessFramesWithoutAnError) {
  struct Case {
    const char* scene;
    const char* shows;
  } cases[] = {
      {"zombie/spawn_zombie/spawn_zombie", ""},
      {"map/performance_map/chunk_spawner", "[ZombieManager] Zumbi spawnado por 1"},
      {"zombie/global_navigation", "GlobalNavigation: Usando TileMapLayer floor"},
  };
  const auto dir = std::filesystem::path(testing::TempDir()) / "ht_zombie_prototypes";
  std::filesystem::create_directories(dir);
  os::set_user_data_dir(dir);
  // A player's game: a display name other than "headless" keeps it a client.
  os::set_display_server_name("none");
  for (const Case& c : cases) {
    LogCapture log;
    SceneTree tree;
    ASSERT_TRUE(hollowtown::set_up_game(tree, c.scene)) << c.scene;
    tree.use_real_clock(false);
    tree.advance_frames(300);
    for (const LogEntry& e : log.entries()) EXPECT_NE(e.level, LogLevel::Error) << c.scene << ": " << e.text;
    EXPECT_TRUE(log.contains(c.shows)) << c.scene;
    ASSERT_NE(tree.get_current_scene(), nullptr) << c.scene;
    EXPECT_EQ(tree.get_current_scene()->get_name(), std::filesystem::path(c.scene).filename().string()) << c.scene;
    if (auto* spawner = tree.get_current_scene()->get_node<game::ProximitySpawner>("ProximitySpawner")) {
      EXPECT_GT(spawner->total_zombies_spawned, 0);
    }
  }
}
