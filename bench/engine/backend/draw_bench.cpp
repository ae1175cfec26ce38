// Frames drawn per second for a busy match view: a full screen of floor
// tiles, 120 survivor layers, 240 zombie sprites and 50 chickens, y-sorted,
// under a private Xvfb with Mesa's software renderer.
#include <benchmark/benchmark.h>

#include <SFML/Graphics/RenderWindow.hpp>

#include "engine/backend/canvas_renderer.h"
#include "engine/canvas/animated_sprite_2d.h"
#include "engine/canvas/camera_2d.h"
#include "engine/canvas/canvas_modulate.h"
#include "engine/canvas/point_light_2d.h"
#include "engine/core/scene_tree.h"
#include "engine/io/image.h"
#include "engine/io/texture.h"
#include "tests/engine/backend/xvfb_display.h"

using namespace engine;

namespace {
// Stands in for a tile layer: one atlas, a 32x16 diamond per cell.
class FloorLayer : public CanvasItem {
 public:
  std::shared_ptr<Texture> atlas;
  int cols = 0, rows = 0;
  void _draw(DrawList& list) const override {
    for (int j = 0; j < rows; ++j)
      for (int i = 0; i < cols; ++i) {
        float x = float(i * 32 + (j % 2) * 16), y = float(j * 8);
        list.add_texture_rect(atlas, Rect2(x - 16, y - 8, 32, 16), Rect2(float((i + j) % 4) * 32, 0, 32, 16));
      }
  }
};

std::shared_ptr<Texture> sheet(int w, int h, Color c) {
  auto img = Image::create(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) img->set_pixel(x, y, ((x / 4 + y / 4) % 2) ? c : c * 0.8f);
  return Texture::from_image(img, "bench.png");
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
  auto* floor = root->create_child<FloorLayer>();
  floor->atlas = sheet(128, 16, Color(0.3f, 0.5f, 0.3f, 1));
  floor->cols = 1920 / 32 + 2;
  floor->rows = 1080 / 8 + 2;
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
  for (auto _ : state) {
    tree.iteration(1.0 / 60.0);
    renderer.render(tree, window);
    window.display();
  }
  state.counters["draw_calls"] = renderer.get_draw_calls();
  state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DrawMatchView)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
}  // namespace
