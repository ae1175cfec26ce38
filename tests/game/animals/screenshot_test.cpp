/*
 * Draws five chickens through the real renderer on a virtual X display and checks that each can be
 * seen against the grass. The scene is built and stepped one frame, four chickens are posed by
 * hand, the fifth is killed, and only then is the tree rendered into an image whose pixels are
 * read back. Without the display the test is skipped.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/backend/canvas_renderer.h"
#include "engine/canvas/animated_sprite_2d.h"
#include "engine/canvas/camera_2d.h"
#include "engine/io/image.h"
#include "tests/engine/backend/xvfb_display.h"
#include "tests/game/animals/chicken_fixture.h"
#include "tests/game/player/player_fixture.h"

using namespace engine;
using game::Chicken;

// Four chickens walking (right, down, mirrored left, up) and one dead.
TEST(ChickenScreenshot, ChickensWalkAndOneLiesDead) {
  XvfbDisplay& x = XvfbDisplay::shared();
  if (!x.ok()) GTEST_SKIP() << "Xvfb not available";
  zombie_test::OfflineTown t("chicken_shot");
  chicken_test::Farm farm(t);
  player_test::lay_grass(t.tree->get_root(), 8);
  auto* camera = t.tree->get_root()->create_child<Camera2D>("camera");
  camera->set_zoom({3, 3});
  camera->make_current();
  std::vector<Chicken*> chickens;
  for (int i = 0; i < 5; ++i) chickens.push_back(farm.chicken({(float(i) - 2) * 30, 0}));
  t.tree->advance_frames(1);
  const char* walks[] = {"right", "down", "left", "up"};
  for (int i = 0; i < 4; ++i) {
    Chicken* c = chickens[size_t(i)];
    const Chicken::Direction& d = Chicken::direction(walks[i]);
    c->wander_timer()->stop();
    // Idle and with its timer stopped, the chicken stays where it was put while the walk animation
    // set below plays.
    c->state = Chicken::State::IDLE;
    c->sprite()->set_flip_h(d.mirrored);
    c->sprite()->play(std::string("walk_") + d.suffix);
  }
  // 20 is more than the 10 health a chicken starts with, so one hit is enough.
  chickens[4]->receive_damage("", 20, {}, false);
  t.tree->advance(0.6);
  EXPECT_EQ(chickens[4]->sprite()->get_animation(), "dead");
  EXPECT_TRUE(chickens[2]->sprite()->is_flipped_h());

  CanvasRenderer r;
  auto shot = r.render_to_image(*t.tree, Vector2i(480, 160));
  ASSERT_TRUE(shot);
  if (const char* dir = std::getenv("HT_BUILD_DIR")) shot->save_png(std::string(dir) + "/chicken_screenshot.png");
  // Every chicken stands out from the grass behind it.
  auto px = [&](int xx, int yy) {
    const uint8_t* p = shot->data().data() + (size_t(yy) * size_t(shot->width()) + size_t(xx)) * 4;
    return int(p[0]) + int(p[1]) + int(p[2]);
  };
  for (Chicken* c : chickens) {
    // World to pixel at zoom 3 with the origin in the middle of 480x160: the first chicken at x =
    // -60 lands at 240 - 180 = 60.
    Vector2 s = c->get_global_position() * 3 + Vector2(240, 80);
    int brightest = 0;
    for (int dy = -40; dy <= 10; ++dy) brightest = std::max(brightest, px(int(s.x), int(s.y) + dy));
    EXPECT_GT(brightest, 500) << c->get_name();
  }
}
