// Frames drawn per second for a busy match view: a full screen of floor
// tiles (a real tile layer), 120 survivor layers, 240 zombie sprites and 50
// chickens, y-sorted, under a private Xvfb with Mesa's software renderer.
// Each frame is split into its parts: the tree's step, building the frame
// (CPU), handing it to GL, the pixel fill (glFinish) and the present, and
// the CPU time all threads spent per frame.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <SFML/Graphics/RenderWindow.hpp>
#include <SFML/OpenGL.hpp>
#include <chrono>
#include <cstdlib>
#include <string>

#include "engine/backend/canvas_renderer.h"
#include "engine/canvas/animated_sprite_2d.h"
#include "engine/canvas/camera_2d.h"
#include "engine/canvas/canvas_modulate.h"
#include "engine/canvas/point_light_2d.h"
#include "engine/core/scene_tree.h"
#include "engine/io/image.h"
#include "engine/io/texture.h"
#include "engine/tiles/tile_map_layer.h"
#include "engine/tiles/tile_set.h"
#include "engine/tiles/tile_set_atlas_source.h"
#include "tests/engine/backend/xvfb_display.h"

using namespace engine;

namespace {
using Clock = std::chrono::steady_clock;
double ms_since(Clock::time_point t) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

// CPU time of the whole process (the renderer's threads included).
double cpu_ms() {
  rusage r{};
  getrusage(RUSAGE_SELF, &r);
  auto ms = [](const timeval& t) { return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3; };
  return ms(r.ru_utime) + ms(r.ru_stime);
}

std::shared_ptr<Texture> sheet(int w, int h, Color c) {
  auto img = Image::create(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) img->set_pixel(x, y, ((x / 4 + y / 4) % 2) ? c : c * 0.8f);
  return Texture::from_image(img, "bench.png");
}

// Four 32x16 floor diamonds side by side, clear outside the diamond like
// the game's floor art.
std::shared_ptr<Texture> diamonds() {
  auto img = Image::create(128, 16);
  for (int t = 0; t < 4; ++t)
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 32; ++x) {
        float dx = std::abs(float(x) + 0.5f - 16) / 16, dy = std::abs(float(y) + 0.5f - 8) / 8;
        float shade = ((x / 4 + y / 4) % 2) ? 1.0f : 0.85f;
        Color c((0.25f + 0.05f * float(t)) * shade, 0.5f * shade, 0.3f * shade, 1);
        img->set_pixel(t * 32 + x, y, dx + dy < 1 ? c : Color(0, 0, 0, 0));
      }
  return Texture::from_image(img, "bench_floor.png");
}

std::shared_ptr<SpriteFrames> frames(std::shared_ptr<Texture> tex, int size) {
  auto f = std::make_shared<SpriteFrames>();
  SpriteFrames::Animation a{"walk", 10, true, {}};
  for (int i = 0; i < 8; ++i)
    a.frames.push_back({tex, Rect2(float(i * size), 0, float(size), float(size)), 1.0});
  f->add_animation(a);
  return f;
}

void BM_DrawMatchView(benchmark::State& state) {
  XvfbDisplay& x = XvfbDisplay::shared();
  if (!x.ok()) {
    state.SkipWithError("Xvfb not available");
    return;
  }
  bool lights = state.range(0) != 0;
  SceneTree tree;
  Node* root = tree.get_root();

  auto set = std::make_shared<TileSet>();
  set->set_tile_size({32, 16});
  auto atlas = std::make_unique<TileSetAtlasSource>();
  atlas->set_texture(diamonds());
  atlas->set_texture_region_size({32, 16});
  for (int t = 0; t < 4; ++t) atlas->create_tile({t, 0});
  set->add_source(std::move(atlas), 0);
  auto* floor = root->create_child<TileMapLayer>("floor");
  floor->set_tile_set(set);
  floor->set_z_index(-1);
  // Every cell whose diamond reaches the 1920x1080 screen.
  for (int i = -2; i < 130; ++i)
    for (int j = -64; j < 72; ++j) {
      Vector2 c = IsoCell::to_local({i, j});
      if (c.x < -32 || c.x > 1952 || c.y < -16 || c.y > 1096) continue;
      floor->set_cell({i, j}, 0, {(i * 7 + j * 3) & 3, 0});
    }

  auto* world = root->create_child<Node2D>("world");
  world->set_y_sort_enabled(true);
  auto survivor = frames(sheet(8 * 48, 48, Color(0.8f, 0.6f, 0.5f, 1)), 48);
  auto zombie = frames(sheet(8 * 48, 48, Color(0.4f, 0.6f, 0.4f, 1)), 48);
  auto chicken = frames(sheet(8 * 24, 24, Color(0.9f, 0.9f, 0.9f, 1)), 24);
  RandomNumberGenerator rng(7);
  auto place = [&](const std::shared_ptr<SpriteFrames>& f, int layers) {
    auto* body = world->create_child<Node2D>();
    body->set_position(Vector2(float(rng.randf_range(0, 1920)), float(rng.randf_range(0, 1080))));
    for (int l = 0; l < layers; ++l) {
      auto* s = body->create_child<AnimatedSprite2D>();
      s->set_sprite_frames(f);
      s->play("walk");
    }
  };
  for (int p = 0; p < 12; ++p) place(survivor, 10);  // 120 survivor layers
  for (int z = 0; z < 80; ++z) place(zombie, 3);     // 240 zombie sprites
  for (int c = 0; c < 50; ++c) place(chicken, 1);
  auto* cam = root->create_child<Camera2D>("cam");
  cam->set_position(Vector2(960, 540));
  cam->make_current();
  if (lights) {
    root->create_child<CanvasModulate>()->set_color(Color(0.4f, 0.4f, 0.5f, 1));
    for (int i = 0; i < 4; ++i) {
      auto* l = root->create_child<PointLight2D>();
      l->set_position(Vector2(300.0f + 400.0f * float(i), 540));
      l->set_default_radius(300);
    }
  }
  sf::RenderWindow window(sf::VideoMode(1920, 1080), "bench", sf::Style::None);
  window.setVerticalSyncEnabled(false);
  CanvasRenderer renderer;
  // HT_BENCH_SHOT=<dir> keeps a picture of the first frame, to compare
  // what a change to the renderer does to the pixels.
  if (const char* dir = std::getenv("HT_BENCH_SHOT")) {
    tree.iteration(1.0 / 60.0);
    if (auto shot = renderer.render_to_image(tree, {1920, 1080}))
      shot->save_png(std::string(dir) + "/match_view_" + std::to_string(state.range(0)) + ".png");
  }
  double tree_ms = 0, build_ms = 0, submit_ms = 0, fill_ms = 0, present_ms = 0;
  double cpu0 = cpu_ms();
  for (auto _ : state) {
    auto t = Clock::now();
    tree.iteration(1.0 / 60.0);
    tree_ms += ms_since(t);
    renderer.render(tree, window);
    build_ms += renderer.get_build_ms();
    submit_ms += renderer.get_submit_ms();
    t = Clock::now();
    glFinish();
    fill_ms += ms_since(t);
    t = Clock::now();
    window.display();
    present_ms += ms_since(t);
  }
  double n = double(state.iterations());
  // Work the frame asks of the machine, less swayed than wall time by
  // other load: the software renderer's pixel fill runs on every core.
  state.counters["cpu_ms"] = (cpu_ms() - cpu0) / n;
  state.counters["draw_calls"] = renderer.get_draw_calls();
  state.counters["tree_ms"] = tree_ms / n;
  state.counters["build_ms"] = build_ms / n;
  state.counters["submit_ms"] = submit_ms / n;
  state.counters["fill_ms"] = fill_ms / n;
  state.counters["present_ms"] = present_ms / n;
  state.counters["fps"] = benchmark::Counter(n, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DrawMatchView)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
}  // namespace
