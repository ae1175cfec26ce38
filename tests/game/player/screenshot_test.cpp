#include <cstdlib>

#include "engine/backend/canvas_renderer.h"
#include "engine/canvas/animated_sprite_2d.h"
#include "engine/canvas/camera_2d.h"
#include "engine/canvas/sprite_2d.h"
#include "engine/io/content.h"
#include "engine/io/image.h"
#include "tests/game/player/player_fixture.h"
#include "tests/engine/backend/xvfb_display.h"

using namespace engine;

namespace {
int ch(const Image& img, int x, int y, int c) {
  return int(img.data()[(size_t(y) * size_t(img.width()) + size_t(x)) * 4 + size_t(c)]);
}
}  // namespace

// A survivor standing on a patch of grass, drawn by the real renderer from
// the generated content.
TEST(PlayerScreenshot, SurvivorStandsInTheWorld) {
  XvfbDisplay x;
  if (!x.ok()) GTEST_SKIP() << "Xvfb not available";
  auto floor = content().load_texture("map/tilesets/floor_0.png");
  ASSERT_TRUE(floor) << "generated content missing";

  SceneTree tree;
  game::install_core_services(tree, {player_test::temp_settings("shot")});
  Node* world = tree.get_root()->create_child<Node2D>("World");
  // Grass cells (atlas (2, 1)) around the origin, in the isometric layout.
  for (int i = -9; i <= 9; ++i)
    for (int j = -9; j <= 9; ++j) {
      auto* cell = world->create_child<Sprite2D>("cell");
      cell->set_texture(floor);
      cell->set_region_enabled(true);
      cell->set_region_rect(Rect2(2 * 32, 1 * 16, 32, 16));
      cell->set_position(Vector2(float((i - j) * 16), float((i + j) * 8)));
    }
  auto p = game::build_player_scene();
  p->set_name("1");
  p->set_player_name("Alice");
  game::Player* player = world->add_child(std::move(p));
  tree.advance_frames(2);
  ASSERT_TRUE(player->player_camera->is_current());
  player->player_camera->set_zoom(Vector2(2, 2));
  EXPECT_EQ(player->layer(game::Player::BODY)->get_animation(), "idle_down");

  CanvasRenderer r;
  auto shot = r.render_to_image(tree, Vector2i(256, 256));
  ASSERT_TRUE(shot);
  if (const char* dir = std::getenv("HT_BUILD_DIR"))
    shot->save_png(std::string(dir) + "/player_screenshot.png");
  const Image& img = *shot;
  // The grass at a corner is green-dominant; the survivor at the centre is not grass.
  EXPECT_GT(ch(img, 20, 240, 1), ch(img, 20, 240, 0));
  int figure = 0;
  for (int yy = 96; yy < 160; ++yy)
    for (int xx = 112; xx < 144; ++xx) {
      int rr = ch(img, xx, yy, 0), gg = ch(img, xx, yy, 1);
      figure += (rr >= gg) ? 1 : 0;
    }
  EXPECT_GT(figure, 80);
}
