#include <benchmark/benchmark.h>
#include <malloc.h>

#include <SFML/Graphics/RenderTexture.hpp>
#include <algorithm>
#include <chrono>
#include <filesystem>

#include "engine/backend/canvas_renderer.h"
#include "engine/canvas/camera_2d.h"
#include "engine/canvas/canvas_frame.h"
#include "engine/canvas/viewport.h"
#include "engine/core/scene_tree.h"
#include "engine/io/content.h"
#include "game/core/services.h"
#include "game/world/chunk.h"
#include "game/world/world_scene.h"
#include "tests/engine/backend/xvfb_display.h"

using namespace engine;
using namespace game;

namespace {
using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point t) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

size_t heap_bytes() { return mallinfo2().uordblks; }

struct World {
  SceneTree tree;
  Camera2D* camera = nullptr;
  Node* world = nullptr;
  explicit World(Vector2i view = {1920, 1080}) {
    static bool ok = [] {
      if (!std::getenv("HT_BUILD_DIR")) setenv("HT_BUILD_DIR", HT_BENCH_BUILD_DIR, 0);
      return WorldScene::register_content(content());
    }();
    if (!ok) return;
    content().install(tree);
    install_core_services(tree, {std::filesystem::temp_directory_path() / "ht_bench_world.cfg"});
    Viewport::of(&tree)->set_window_size(view);
    camera = tree.get_root()->create_child<Camera2D>("camera");
    camera->make_current();
    look_at({1e6f, 1e6f});
    world = tree.get_root()->add_child_node(tree.instantiate(WorldScene::SCENE_PATH));
    tree.advance_frames(2);
  }
  void look_at(Vector2 p) {
    camera->set_position(p);
    camera->reset_smoothing();
  }
  static Vector2 chunk_middle(int x, int y) { return {float((x - y) * 1024), float((x + y) * 512 + 512)}; }
};

// Across the whole map along its middle row, at a running pace.
void pan(benchmark::State& state, bool build_frame, bool render) {
  std::unique_ptr<XvfbDisplay> x;
  if (render) {
    x = std::make_unique<XvfbDisplay>();
    if (!x->ok()) {
      state.SkipWithError("Xvfb not available");
      return;
    }
  }
  Vector2i view{1280, 720};
  World w(view);
  if (!w.world) {
    state.SkipWithError("content missing");
    return;
  }
  std::unique_ptr<CanvasRenderer> renderer;
  std::unique_ptr<sf::RenderTexture> target;
  if (render) {
    renderer = std::make_unique<CanvasRenderer>();
    target = std::make_unique<sf::RenderTexture>();
    target->create(unsigned(view.x), unsigned(view.y));
  }
  CanvasFrame frame;
  const Vector2 from = World::chunk_middle(-19, -2), to = World::chunk_middle(1, -2);
  const float speed = 600.0f;  // units a second
  const int frames = int(from.distance_to(to) / speed * 60.0f);
  double worst = 0, total = 0, worst_tree = 0;
  int count = 0;
  std::vector<double> tree_times;
  for (auto _ : state) {
    for (int f = 0; f <= frames; ++f) {
      w.look_at(from.lerp(to, float(f) / float(frames)));
      auto t = Clock::now();
      w.tree.advance_frames(1);
      double tree_ms = ms_since(t);
      if (build_frame && !render) build_canvas_frame(w.tree, frame);
      if (render) {
        renderer->render(w.tree, *target);
        target->display();
      }
      double ms = ms_since(t);
      worst = std::max(worst, ms);
      worst_tree = std::max(worst_tree, tree_ms);
      tree_times.push_back(tree_ms);
      total += ms;
      ++count;
    }
  }
  state.counters["frames"] = count;
  state.counters["mean_ms"] = total / count;
  state.counters["worst_ms"] = worst;
  state.counters["worst_tree_ms"] = worst_tree;
  std::sort(tree_times.begin(), tree_times.end());
  state.counters["p99_tree_ms"] = tree_times[tree_times.size() * 99 / 100];
  state.counters["tree_frames_over_4ms"] =
      double(tree_times.end() - std::upper_bound(tree_times.begin(), tree_times.end(), 4.0));
}

void BM_PanWholeWorldHeadless(benchmark::State& s) { pan(s, false, false); }
void BM_PanWholeWorldDrawLists(benchmark::State& s) { pan(s, true, false); }
void BM_PanWholeWorldRendered(benchmark::State& s) { pan(s, true, true); }

// One show and one hide of one chunk: the work of every frame they span.
void BM_ShowAndHideSequence(benchmark::State& state) {
  World w;
  if (!w.world) {
    state.SkipWithError("content missing");
    return;
  }
  auto* chunk = dynamic_cast<Chunk*>(w.world->get_node_or_null("chunks/chunk_0_0"));
  double show_total = 0, show_worst = 0, hide_total = 0, hide_worst = 0;
  int rounds = 0;
  for (auto _ : state) {
    w.look_at(World::chunk_middle(0, 0));
    for (int f = 0; f < 60 && !chunk->is_fully_shown(); ++f) {
      auto t = Clock::now();
      w.tree.advance_frames(1);
      double ms = ms_since(t);
      show_total += ms;
      show_worst = std::max(show_worst, ms);
    }
    w.look_at({1e6f, 1e6f});
    for (int f = 0; f < 60 && (chunk->is_visible || chunk->is_unloading); ++f) {
      auto t = Clock::now();
      w.tree.advance_frames(1);
      double ms = ms_since(t);
      hide_total += ms;
      hide_worst = std::max(hide_worst, ms);
    }
    ++rounds;
  }
  // Neighbours of 0_0 stream with it; the figures cover all of them.
  state.counters["show_ms"] = show_total / rounds;
  state.counters["show_worst_frame_ms"] = show_worst;
  state.counters["hide_ms"] = hide_total / rounds;
  state.counters["hide_worst_frame_ms"] = hide_worst;
}

void BM_AllChunksParkedMemory(benchmark::State& state) {
  for (auto _ : state) {
    size_t before = heap_bytes();
    auto t = Clock::now();
    World w;
    double load_ms = ms_since(t);
    size_t after = heap_bytes();
    state.counters["parked_MiB"] = double(after - before) / (1024.0 * 1024.0);
    state.counters["load_ms"] = load_ms;
    state.counters["chunks"] = double(w.tree.get_node_count_in_group("chunk"));
  }
}
}  // namespace

BENCHMARK(BM_PanWholeWorldHeadless)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PanWholeWorldDrawLists)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PanWholeWorldRendered)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShowAndHideSequence)->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AllChunksParkedMemory)->Iterations(1)->Unit(benchmark::kMillisecond);
