#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <numbers>

#include "engine/backend/canvas_renderer.h"
#include "engine/canvas/animated_sprite_2d.h"
#include "engine/canvas/camera_2d.h"
#include "engine/io/image.h"
#include "tests/engine/backend/xvfb_display.h"
#include "tests/game/player/player_fixture.h"
#include "tests/game/zombie/zombie_fixture.h"

using namespace engine;
using game::Zombie;

// Civil zombies (top row) and hunters (bottom row) walking the eight
// directions, right first and on clockwise, each in its own clothes.
TEST(ZombieScreenshot, BothKindsWalkEightWaysInTheirClothes) {
  XvfbDisplay& x = XvfbDisplay::shared();
  if (!x.ok()) GTEST_SKIP() << "Xvfb not available";
  zombie_test::OfflineTown t("shot");
  player_test::lay_grass(t.tree->get_root(), 16);
  auto* camera = t.tree->get_root()->create_child<Camera2D>("camera");
  camera->set_position({0, 10});
  camera->set_zoom({2, 2});
  camera->make_current();
  std::vector<Zombie*> zombies;
  for (int row = 0; row < 2; ++row)
    for (int i = 0; i < 8; ++i) {
      Zombie* z = t.zombie({(float(i) - 3.5f) * 40, float(row) * 60 - 20}, row ? "hunter" : "civil");
      zombies.push_back(z);
    }
  t.tree->advance_frames(1);
  for (size_t k = 0; k < zombies.size(); ++k) {
    Zombie* z = zombies[k];
    double a = double(k % 8) * std::numbers::pi / 4;
    z->_update_animation_from_direction(Vector2(float(std::cos(a)), float(std::sin(a))));
    // Nobody's sight fades them in here.
    z->set_modulate(Color(1, 1, 1, 1));
  }
  t.tree->advance(0.3);
  for (size_t k = 0; k < zombies.size(); ++k) {
    const auto& look = game::ZombieLook::ANIM_LOOKUP[k % 8];
    EXPECT_EQ(zombies[k]->current_animation, std::string("walk_") + look.base);
    EXPECT_EQ(zombies[k]->layer(1)->is_flipped_h(), look.flip);
  }

  CanvasRenderer r;
  auto shot = r.render_to_image(*t.tree, Vector2i(704, 288));
  ASSERT_TRUE(shot);
  if (const char* dir = std::getenv("HT_BUILD_DIR")) shot->save_png(std::string(dir) + "/zombie_screenshot.png");
  // Each figure differs from the grass around it, and shirts are tinted:
  // the 16 shirts do not all look alike.
  auto px = [&](int xx, int yy) {
    const uint8_t* p = shot->data().data() + (size_t(yy) * size_t(shot->width()) + size_t(xx)) * 4;
    return Color(p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, 1);
  };
  int distinct = 0;
  std::vector<Color> seen;
  for (Zombie* z : zombies) {
    Vector2 s = (z->get_global_position() - camera->get_position()) * 2 + Vector2(352, 144);
    Color c = px(int(s.x), int(s.y));
    bool is_new = true;
    for (Color o : seen) is_new = is_new && (std::abs(o.r - c.r) + std::abs(o.g - c.g) + std::abs(o.b - c.b)) > 0.03f;
    if (is_new) ++distinct;
    seen.push_back(c);
  }
  EXPECT_GE(distinct, 5);
}

// A zombie killed by a shot: it falls, its blood bursts beside it and the
// ground takes the first drops.
TEST(ZombieScreenshot, ADeathWithItsSplash) {
  XvfbDisplay& x = XvfbDisplay::shared();
  if (!x.ok()) GTEST_SKIP() << "Xvfb not available";
  zombie_test::OfflineTown t("death_shot");
  player_test::lay_grass(t.tree->get_root(), 16);
  auto* camera = t.tree->get_root()->create_child<Camera2D>("camera");
  camera->set_position({0, 0});
  camera->set_zoom({3, 3});
  camera->make_current();
  Zombie* z = t.still_zombie({0, -10});
  t.tree->advance_frames(1);
  z->set_modulate(Color(1, 1, 1, 1));
  z->receive_damage("x", 25, Vector2(1, 0), false);
  // A few frames in: the fall has begun and the splash plays.
  t.tree->advance_frames(6);
  ASSERT_TRUE(z->is_dead);
  EXPECT_EQ(z->layer(0)->get_animation(), "death_down");
  CanvasRenderer r;
  auto shot = r.render_to_image(*t.tree, Vector2i(320, 240));
  ASSERT_TRUE(shot);
  if (const char* dir = std::getenv("HT_BUILD_DIR")) shot->save_png(std::string(dir) + "/zombie_death_screenshot.png");
  // Red dominates somewhere near the zombie: the splash.
  int red = 0;
  for (int yy = 60; yy < 200; ++yy)
    for (int xx = 100; xx < 260; ++xx) {
      const uint8_t* p = shot->data().data() + (size_t(yy) * size_t(shot->width()) + size_t(xx)) * 4;
      if (p[0] > 120 && p[0] > p[1] * 2 && p[0] > p[2] * 2) ++red;
    }
  EXPECT_GT(red, 30);
}
