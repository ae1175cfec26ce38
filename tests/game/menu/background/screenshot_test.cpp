/*
 * Renders the real main menu at 1920 by 1080 and judges by pixel brightness whether the town is
 * drawn behind the carousel. It needs a virtual display and is skipped, not failed, without one.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/backend/canvas_renderer.h"
#include "engine/canvas/viewport.h"
#include "engine/io/image.h"
#include "game/lobby/lobby_services.h"
#include "game/menu/main_menu.h"
#include "game/menu/menu_scenes.h"
#include "tests/engine/backend/xvfb_display.h"
#include "tests/game/menu/background/background_fixture.h"

using namespace background_test;

TEST(MenuBackgroundScreenshot, TheTownShowsBehindTheCarousel) {
  XvfbDisplay& x = XvfbDisplay::shared();
  if (!x.ok()) GTEST_SKIP() << "Xvfb not available";
  Town t;
  static bool menus = [] {
    register_menu_scenes(content());
    register_lobby_scenes(content());
    return true;
  }();
  (void)menus;
  Viewport::of(&t.tree)->set_window_size({1920, 1080});
  t.tree.change_scene_to_file(MainMenu::SCENE);
  // Leaves time for the menu's intro to end and the town to load; the picture is taken only once
  // the chunk reports itself fully shown.
  t.tree.advance(6.0);
  auto* menu = dynamic_cast<MainMenu*>(t.tree.get_current_scene());
  ASSERT_TRUE(menu);
  auto* background = dynamic_cast<MenuBackground*>(menu->get_node_or_null("background"));
  ASSERT_TRUE(background);
  ASSERT_TRUE(background->get_chunk()->is_fully_shown());
  CanvasRenderer r;
  auto shot = r.render_to_image(t.tree, {1920, 1080});
  ASSERT_TRUE(shot);
  if (const char* dir = std::getenv("HT_BUILD_DIR")) shot->save_png(std::string(dir) + "/menu_background_1080.png");
  // The town fills most of the screen: grass, roads and houses, not the sky.
  int town = 0, samples = 0;
  for (int y = 100; y < 1000; y += 20)
    for (int xx = 100; xx < 1820; xx += 20) {
      Color c = shot->get_pixel(xx, y);
      // The grid has 86 columns and 45 rows, 3870 samples. A sample counts when its channels
      // average above 0.15, and more than 1935 must.
      town += (c.r + c.g + c.b) > 0.45f ? 1 : 0;
      ++samples;
    }
  EXPECT_GT(town, samples / 2);
}
