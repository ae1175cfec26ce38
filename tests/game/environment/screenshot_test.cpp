#include <cstdlib>

#include "engine/backend/canvas_renderer.h"
#include "engine/canvas/point_light_2d.h"
#include "engine/canvas/viewport.h"
#include "engine/io/image.h"
#include "game/environment/rain_particles.h"
#include "game/player/player.h"
#include "game/items/inventory_scene.h"
#include "game/world/chunk.h"
#include "game/world/world_scene.h"
#include "tests/engine/backend/xvfb_display.h"
#include "tests/game/environment/environment_fixture.h"

using namespace env_test;

namespace {
double mean_brightness(const Image& img, int x0, int y0, int w, int h) {
  double sum = 0;
  for (int y = y0; y < y0 + h; ++y)
    for (int x = x0; x < x0 + w; ++x) {
      const uint8_t* p = img.data().data() + (size_t(y) * size_t(img.width()) + size_t(x)) * 4;
      sum += (p[0] + p[1] + p[2]) / 3.0;
    }
  return sum / (double(w) * h * 255.0);
}
}  // namespace

// A town street at 23:00 in the rain, drawn by the real renderer: the night
// tint, the street lamps and lit windows, the rain streaks and a survivor.
TEST_F(EnvironmentFixture, ScreenshotTownStreetAtElevenAtNightInTheRain) {
  XvfbDisplay& x = XvfbDisplay::shared();
  if (!x.ok()) GTEST_SKIP() << "Xvfb not available";
  static bool registered = WorldScene::register_content(content());
  ASSERT_TRUE(registered);
  static bool player_scene = (register_survivor_scene(), true);
  (void)player_scene;
  // The high-quality lamps on (the settings' default is off: then only the
  // glass and the lamp heads glow).
  settings->save_setting("gameplay", "window_lights_enabled", true);
  auto w = build(23.0);
  w->set_y_sort_enabled(true);
  auto chunk = content().instantiate("map/modular_chunks/chunks/chunk_0_0");
  ASSERT_TRUE(chunk);
  chunk->set_name("chunk_0_0");
  auto* chunks = w->create_child<Node2D>("chunks");
  chunks->set_y_sort_enabled(true);
  Chunk* c = dynamic_cast<Chunk*>(chunks->add_child_node(std::move(chunk)));
  auto* container = w->create_child<Node2D>("player_container");
  container->set_y_sort_enabled(true);
  start(std::move(w));
  show_weather(WeatherType::RAIN);

  // On the street beside the lamp of cell (20, 28).
  auto cell_point = [](int i, int j) {
    float x = float(16 * i + 8), y = float(16 * j + 8);
    return Vector2(x - y, (x + y) / 2);
  };
  Vector2 street = cell_point(21, 31);
  camera->queue_free();
  auto p = build_survivor_scene();
  p->set_name("1");
  p->set_player_name("Alice");
  p->set_position(street);
  Player* player = container->add_child(std::move(p));
  Viewport::of(&tree)->set_window_size({1920, 1080});
  c->start_initial_loading();
  for (int i = 0; i < 240 && !c->is_fully_shown(); ++i) tree.advance_frames(1);
  ASSERT_TRUE(c->is_fully_shown());
  player->player_camera->set_zoom(Vector2(2, 2));
  tree.advance(2.0);  // lamps faded in, rain falling
  EXPECT_EQ(clock->get_current_hour(), 23);
  EXPECT_TRUE(clock->light_enabled);
  EXPECT_TRUE(c->is_rain_shader_active());
  auto* rain = world->get_node<RainParticles>("RainLayer/rain");
  EXPECT_GT(rain->get_active_count(), 100);
  int lit = 0;
  for (Node* n : tree.get_nodes_in_group("light_floor"))
    lit += dynamic_cast<PointLight2D*>(n)->is_enabled() ? 1 : 0;
  EXPECT_GT(lit, 0);

  CanvasRenderer r;
  auto shot = r.render_to_image(tree, {1920, 1080});
  ASSERT_TRUE(shot);
  if (const char* dir = std::getenv("HT_BUILD_DIR")) shot->save_png(std::string(dir) + "/night_rain_street.png");
  // Night: the picture as a whole is dark, yet not black.
  double mean = mean_brightness(*shot, 0, 0, 1920, 1080);
  EXPECT_LT(mean, 0.35);
  EXPECT_GT(mean, 0.03);
}
