/*
 * Burns hay on a real farm chunk and looks at the result twice, first in the tiles and then in a
 * rendered picture. The chunk is loaded from generated content and has to be fully shown before
 * the fire is lit next to the hay. The fire then runs for a few waves, and the scorched cells are
 * compared with the active flames. Last, the tree is rendered to an image and its flame-coloured
 * pixels are counted. Without a display the test is skipped, not failed.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine/backend/canvas_renderer.h"
#include "engine/canvas/camera_2d.h"
#include "engine/canvas/viewport.h"
#include "engine/core/scene_tree.h"
#include "engine/io/content.h"
#include "engine/io/image.h"
#include "engine/tiles/tile_map_layer.h"
#include "game/core/services.h"
#include "game/environment/fire.h"
#include "game/world/chunk.h"
#include "game/world/world_scene.h"
#include "tests/engine/backend/xvfb_display.h"

using namespace engine;
using namespace game;

// The farm's twelve hay cells catch fire from their edge: a few waves in,
// part of the hay is scorched ground under flames and the rest still hay.
TEST(FireScreenshot, HayBurningOnTheFarm) {
  XvfbDisplay& x = XvfbDisplay::shared();
  if (!x.ok()) GTEST_SKIP() << "Xvfb not available";
  ASSERT_TRUE(WorldScene::register_content(content())) << "generated content missing";
  Fire::register_scenes();
  SceneTree tree;
  content().install(tree);
  std::string cfg = ::testing::TempDir() + "ht_fire_shot.cfg";
  std::remove(cfg.c_str());
  install_core_services(tree, {cfg});
  auto* camera = tree.get_root()->create_child<Camera2D>("camera");
  camera->make_current();
  camera->set_zoom(Vector2(2, 2));
  auto node = content().instantiate("map/modular_chunks/chunks/chunk_0_-2");
  auto* chunk = dynamic_cast<Chunk*>(node.get());
  ASSERT_TRUE(chunk);
  chunk->set_name("chunk_0_-2");
  chunk->set_position(Vector2(2 * 1024, -2 * 512));
  tree.get_root()->add_child_node(std::move(node));
  TileMapLayer* floor = chunk->get_layer(Chunk::FLOOR);
  const Vector2i HAY{7, 1}, SCORCHED{6, 2};
  // The upper bound used after the fire rests on this count, so a changed map fails here first.
  ASSERT_EQ(floor->get_used_cells_by_id(0, HAY).size(), 12u);
  // Hidden layers are collapsed to the chunk's corner: places come from the chunk.
  auto at = [&](Vector2i cell) { return chunk->get_position() + floor->map_to_local(cell); };
  camera->set_position(at({45, 47}));
  camera->reset_smoothing();
  // The chunk appears over several frames. The limit of 600 keeps a chunk that never finishes from
  // hanging the test, and the assertion after the loop reports it.
  for (int i = 0; i < 600 && !chunk->is_fully_shown(); ++i) tree.advance_frames(1);
  ASSERT_TRUE(chunk->is_fully_shown());

  auto fire = Fire::build();
  fire->set_global_position(at({43, 47}));
  Fire* f = tree.get_root()->add_child(std::move(fire));
  // Waves come 0.8 s apart, so at most three fit in (0.8, 1.6 and 2.4 s), too few to reach all
  // twelve cells.
  tree.advance(2.5);
  size_t scorched = floor->get_used_cells_by_id(0, SCORCHED).size();
  EXPECT_GT(scorched, 0u);
  EXPECT_LT(scorched, 12u);
  // Flames are made two a frame, after their cells have burned; the counts agree only because the
  // last wave's flames have caught up by now.
  EXPECT_EQ(f->get_active_fire_count(), scorched);

  const Vector2i size(480, 320);
  Viewport::of(&tree)->set_window_size(size);
  tree.advance_frames(2);
  CanvasRenderer r;
  auto shot = r.render_to_image(tree, size);
  ASSERT_TRUE(shot);
  // The picture is kept only when the variable is set; the checks below don't depend on it.
  if (const char* dir = std::getenv("HT_BUILD_DIR")) shot->save_png(std::string(dir) + "/fire_screenshot.png");
  // Flames show as bright orange.
  int flame = 0;
  for (int y = 0; y < size.y; ++y)
    for (int px = 0; px < size.x; ++px) {
      Color c = shot->get_pixel(px, y);
      // Adds 1 for each matching pixel. For example (0.95, 0.6, 0.2) counts, while a yellow with
      // green at 0.9 does not.
      flame += c.r > 0.85f && c.g > 0.45f && c.g < 0.75f && c.b < 0.35f;
    }
  EXPECT_GT(flame, 100);
}
