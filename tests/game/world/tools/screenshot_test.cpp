/*
 * Builds the real test world on a virtual display and renders it twice, first plain and then with
 * the debug overlay and the survivor's panel open. Content is registered and installed before the
 * world is instantiated, and simulated time runs before each shot so that chunks, labels and the
 * report are there to be drawn. Both images are saved for a person to look at, while the test
 * itself judges them by average brightness, the second against the first.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "engine/backend/canvas_renderer.h"
#include "engine/canvas/viewport.h"
#include "engine/core/scene_tree.h"
#include "engine/input/input.h"
#include "engine/input/input_events.h"
#include "engine/io/content.h"
#include "engine/io/image.h"
#include "engine/tiles/tile_set_loader.h"
#include "engine/ui/text_label.h"
#include "game/core/services.h"
#include "game/items/inventory_scene.h"
#include "game/player/player_debug_panel.h"
#include "game/world/tools/chunk_pool_overlay.h"
#include "game/world/tools/chunk_pool_streamer.h"
#include "game/world/tools/map_world.h"
#include "game/world/tools/world_tools_scenes.h"
#include "game/world/world_scene.h"
#include "tests/engine/backend/xvfb_display.h"

using namespace engine;
using namespace game;

namespace {
// Averages the three colour channels over every fourth pixel in both directions, so a 300x200 area
// is judged from 75 * 50 = 3750 samples. An empty area gives 0 instead of dividing by zero. The
// rectangle is not clipped, so it has to lie inside the image.
float brightness(const Image& img, Rect2 r) {
  double sum = 0;
  int n = 0;
  for (int y = int(r.position.y); y < int(r.position.y + r.size.y); y += 4)
    for (int x = int(r.position.x); x < int(r.position.x + r.size.x); x += 4) {
      Color c = img.get_pixel(x, y);
      sum += (c.r + c.g + c.b) / 3.0;
      ++n;
    }
  return n ? float(sum / n) : 0.0f;
}
}  // namespace

// The streaming test world as a developer sees it at 1920x1080: the town
// around the survivor at (86, 610), then the streamer's overlay (F1) and the
// survivor's panel (F2) over it. The shots land in the build folder.
TEST(WorldToolsScreenshot, TestWorldWithOverlayAndPanel) {
  XvfbDisplay& x = XvfbDisplay::shared();
  // A machine without the virtual display skips the test instead of failing it.
  if (!x.ok()) GTEST_SKIP() << "Xvfb not available";
  ContentLibrary& lib = content();
  TileSetLoader::install(lib);
  ASSERT_TRUE(WorldScene::register_content(lib));
  register_item_scenes();
  register_world_tools_scenes();
  ASSERT_TRUE(lib.has_scene(ChunkPoolStreamer::CHUNK_SCENE));
  SceneTree tree;
  lib.install(tree);
  install_core_services(tree, {std::filesystem::temp_directory_path() / "ht_world_tools_shot.cfg"});
  Viewport::of(&tree)->set_window_size({1920, 1080});
  Node* world = tree.get_root()->add_child_node(tree.instantiate(MapWorld::SCENE_PATH));
  auto* map = dynamic_cast<MapWorld*>(world);
  ASSERT_TRUE(map && map->get_player());
  EXPECT_EQ(map->get_player()->get_global_position(), Vector2(86, 610));
  auto* streamer = world->get_node<ChunkPoolStreamer>("chunk_manager");
  ASSERT_TRUE(streamer && streamer->get_player_body());
  // Time for the streamer to work through its queue up to the 3x3 square around the survivor.
  tree.advance(3.0);
  EXPECT_EQ(streamer->loaded_count(), 9u);
  // Leave the overlay out of the first shot.
  streamer->get_overlay()->set_panel_visible(false);
  tree.advance_frames(2);
  CanvasRenderer renderer;
  auto plain = renderer.render_to_image(tree, {1920, 1080});
  ASSERT_TRUE(plain);
  const std::string dir = std::string(std::getenv("HT_BUILD_DIR")) + "/screenshots";
  std::filesystem::create_directories(dir);
  plain->save_png(dir + "/world_tools_test_world.png");
  // The town is drawn around the survivor: not a blank screen.
  EXPECT_GT(brightness(*plain, Rect2(600, 300, 700, 500)), 0.15f);

  Input* input = Input::of(&tree);
  input->action_press("debug_toggle");
  tree.advance_frames(1);
  input->action_release("debug_toggle");
  ASSERT_TRUE(streamer->debug_enabled);
  // This action travels through the tree as an event, whereas debug_toggle above is set on the
  // Input state and needs a frame to be noticed.
  InputEventAction f2("player_debug", true);
  tree.push_input(f2);
  // Longer than the five seconds between reports, so the log panel has text in the second shot.
  tree.advance(5.3);
  ChunkPoolOverlay* overlay = streamer->get_overlay();
  EXPECT_EQ(overlay->label("loaded")->get_text(), "Loaded Chunks: 9");
  EXPECT_FALSE(overlay->get_log_text().empty());
  auto* panel = map->get_player()->get_node<PlayerDebugPanel>("debug_ui/debug_panel");
  ASSERT_TRUE(panel);
  EXPECT_TRUE(panel->is_visible());
  auto shot = renderer.render_to_image(tree, {1920, 1080});
  ASSERT_TRUE(shot);
  shot->save_png(dir + "/world_tools_overlay.png");
  // The overlay's dark backdrop sits over the top left of the world.
  EXPECT_LT(brightness(*shot, Rect2(20, 20, 300, 200)), brightness(*plain, Rect2(20, 20, 300, 200)));
}
