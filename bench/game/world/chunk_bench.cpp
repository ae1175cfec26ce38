#include <benchmark/benchmark.h>
#include <malloc.h>

#include <SFML/Graphics/RenderTexture.hpp>
#include <SFML/OpenGL.hpp>
#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>

#include "bench/support/bench_setup.h"
#include "engine/backend/canvas_renderer.h"
#include "engine/canvas/camera_2d.h"
#include "engine/canvas/canvas_frame.h"
#include "engine/canvas/viewport.h"
#include "engine/core/scene_tree.h"
#include "engine/io/content.h"
#include "engine/io/image.h"
#include "game/core/services.h"
#include "game/core/settings_data.h"
#include "game/world/chunk.h"
#include "game/world/world_scene.h"
#include "tests/engine/backend/xvfb_display.h"

using namespace engine;
using namespace game;

namespace {
using bench::Clock;
using bench::ms_since;
using bench::thread_cpu_ms;

size_t heap_bytes() { return mallinfo2().uordblks; }

struct World {
  SceneTree tree;
  Camera2D* camera = nullptr;
  Node* world = nullptr;
  explicit World(Vector2i view = {1920, 1080}, bool vegetation = false) {
    static bool ok = [] {
      if (!std::getenv("HT_BUILD_DIR")) setenv("HT_BUILD_DIR", HT_BENCH_BUILD_DIR, 0);
      return WorldScene::register_content(content());
    }();
    if (!ok) return;
    content().install(tree);
    install_core_services(tree, {std::filesystem::temp_directory_path() / "ht_bench_world.cfg"});
    // The player's "High quality vegetation": shown chunks put out their plants.
    tree.get_root()->get_node<SettingsData>("SettingsData")->save_setting("gameplay", "high_quality_grass", vegetation);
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

// Renders into an off-screen target the size of the view, under a private
// X server, when a benchmark asks for drawing.
struct Drawing {
  std::unique_ptr<CanvasRenderer> renderer;
  std::unique_ptr<sf::RenderTexture> target;
  bool start(benchmark::State& state, Vector2i view) {
    // One X server for the whole process: SFML keeps its context there.
    if (!XvfbDisplay::shared().ok()) {
      state.SkipWithError("Xvfb not available");
      return false;
    }
    renderer = std::make_unique<CanvasRenderer>();
    target = std::make_unique<sf::RenderTexture>();
    target->create(unsigned(view.x), unsigned(view.y));
    return true;
  }
  void draw(SceneTree& tree) {
    if (!renderer) return;
    renderer->render(tree, *target);
    target->display();
    // What a window's present waits for: the pixels of the frame.
    glFinish();
  }
};

// Every row of chunks, back and forth, so each chunk is streamed in and out.
std::vector<Vector2> whole_map_route() {
  const int x_lo = -19, x_hi = 1, y_lo = -4, y_hi = 0;
  std::vector<Vector2> route;
  for (int y = y_lo; y <= y_hi; ++y) {
    bool forward = (y - y_lo) % 2 == 0;
    route.push_back(World::chunk_middle(forward ? x_lo : x_hi, y));
    route.push_back(World::chunk_middle(forward ? x_hi : x_lo, y));
  }
  return route;
}

// The middle row only: drawn by the software renderer the whole map takes
// minutes.
std::vector<Vector2> middle_row_route() { return {World::chunk_middle(-19, -2), World::chunk_middle(1, -2)}; }

// CPU time of the whole process, the renderer's threads included.
double process_cpu_ms() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Along the route at a running pace. Building the draw lists is timed on its
// own as well, in real and in CPU time. Aim: no frame over 4 ms for it.
void pan(benchmark::State& state, bool build_frame, bool render, const std::vector<Vector2>& route,
         bool vegetation = false) {
  Vector2i view{1280, 720};
  Drawing drawing;
  if (render && !drawing.start(state, view)) return;
  World w(view, vegetation);
  if (!w.world) {
    state.SkipWithError("content missing");
    return;
  }
  CanvasFrame frame;
  const float step = 600.0f / 60.0f;  // units a frame at 600 a second
  double worst = 0, total = 0, worst_tree = 0, worst_build = 0, worst_build_cpu = 0;
  int count = 0, build_over = 0, build_cpu_over = 0;
  std::vector<double> tree_times;
  for (auto _ : state) {
    for (size_t leg = 0; leg + 1 < route.size(); ++leg) {
      const Vector2 from = route[leg], to = route[leg + 1];
      const int frames = std::max(1, int(from.distance_to(to) / step));
      for (int f = 0; f < frames; ++f) {
        w.look_at(from.lerp(to, float(f) / float(frames)));
        auto t = Clock::now();
        w.tree.advance_frames(1);
        double tree_ms = ms_since(t);
        if (build_frame && !render) {
          auto b = Clock::now();
          double cpu = thread_cpu_ms();
          build_canvas_frame(w.tree, frame);
          double build_ms = ms_since(b), build_cpu = thread_cpu_ms() - cpu;
          worst_build = std::max(worst_build, build_ms);
          worst_build_cpu = std::max(worst_build_cpu, build_cpu);
          build_over += build_ms > 4.0;
          build_cpu_over += build_cpu > 4.0;
        }
        drawing.draw(w.tree);
        double ms = ms_since(t);
        worst = std::max(worst, ms);
        worst_tree = std::max(worst_tree, tree_ms);
        tree_times.push_back(tree_ms);
        total += ms;
        ++count;
      }
    }
  }
  state.counters["frames"] = count;
  state.counters["mean_ms"] = total / count;
  state.counters["worst_ms"] = worst;
  state.counters["worst_tree_ms"] = worst_tree;
  if (build_frame && !render) {
    state.counters["build_worst_ms"] = worst_build;
    state.counters["build_worst_cpu_ms"] = worst_build_cpu;
    state.counters["build_frames_over_4ms"] = build_over;
    state.counters["build_cpu_frames_over_4ms"] = build_cpu_over;
  }
  std::sort(tree_times.begin(), tree_times.end());
  state.counters["p99_tree_ms"] = tree_times[tree_times.size() * 99 / 100];
  state.counters["tree_frames_over_4ms"] =
      double(tree_times.end() - std::upper_bound(tree_times.begin(), tree_times.end(), 4.0));
}

void BM_PanWholeWorldHeadless(benchmark::State& s) { pan(s, false, false, whole_map_route()); }
void BM_PanWholeWorldDrawLists(benchmark::State& s) { pan(s, true, false, whole_map_route()); }
void BM_PanMiddleRowRendered(benchmark::State& s) { pan(s, true, true, middle_row_route()); }
// The same walks with the vegetation on: each chunk that comes on screen puts
// out its plants in one frame, and every plant sways each frame.
void BM_PanWholeWorldHeadlessVegetation(benchmark::State& s) { pan(s, false, false, whole_map_route(), true); }
void BM_PanWholeWorldDrawListsVegetation(benchmark::State& s) { pan(s, true, false, whole_map_route(), true); }
void BM_PanMiddleRowRenderedVegetation(benchmark::State& s) { pan(s, true, true, middle_row_route(), true); }

// One show and one hide of one chunk: the work of every frame they span.
// Aim, rendered at 1080p: no frame of a show over 16.7 ms.
void show_and_hide(benchmark::State& state, bool render) {
  Drawing drawing;
  if (render && !drawing.start(state, {1920, 1080})) return;
  World w;
  if (!w.world) {
    state.SkipWithError("content missing");
    return;
  }
  auto* chunk = dynamic_cast<Chunk*>(w.world->get_node_or_null("chunks/chunk_0_0"));
  double show_total = 0, show_worst = 0, hide_total = 0, hide_worst = 0;
  // The CPU time of the worst frames: this thread's, and the whole
  // process's (the software renderer fills on threads of its own).
  double show_worst_cpu = 0, show_worst_process_cpu = 0;
  int rounds = 0;
  const bool verbose = std::getenv("HT_BENCH_VERBOSE") != nullptr;
  const char* shot_dir = std::getenv("HT_BENCH_SHOT");
  for (auto _ : state) {
    w.look_at(World::chunk_middle(0, 0));
    for (int f = 0; f < 60 && !chunk->is_fully_shown(); ++f) {
      auto t = Clock::now();
      double cpu = thread_cpu_ms(), process_cpu = process_cpu_ms();
      w.tree.advance_frames(1);
      double tree_ms = ms_since(t);
      drawing.draw(w.tree);
      double ms = ms_since(t);
      cpu = thread_cpu_ms() - cpu;
      process_cpu = process_cpu_ms() - process_cpu;
      if (verbose && drawing.renderer)
        fprintf(
            stderr,
            "show %2d: %7.2f ms, cpu %.2f, process cpu %.2f (tree %.2f build %.2f submit %.2f, %d calls)\n",
            f, ms, cpu, process_cpu, tree_ms, drawing.renderer->get_build_ms(),
            drawing.renderer->get_submit_ms(), drawing.renderer->get_draw_calls());
      show_total += ms;
      show_worst = std::max(show_worst, ms);
      show_worst_cpu = std::max(show_worst_cpu, cpu);
      show_worst_process_cpu = std::max(show_worst_process_cpu, process_cpu);
      // HT_BENCH_SHOT=<dir> keeps pictures of a frame early in the show and
      // of the shown chunk, to compare what a change to the renderer does
      // to the pixels.
      if (shot_dir && rounds == 0 && f == 2 && drawing.target)
        drawing.target->getTexture().copyToImage().saveToFile(std::string(shot_dir) + "/chunk_showing.png");
    }
    if (shot_dir && rounds == 0 && drawing.renderer)
      if (auto shot = drawing.renderer->render_to_image(w.tree, {1920, 1080}))
        shot->save_png(std::string(shot_dir) + "/chunk_shown.png");
    w.look_at({1e6f, 1e6f});
    for (int f = 0; f < 60 && (chunk->is_visible || chunk->is_unloading); ++f) {
      auto t = Clock::now();
      w.tree.advance_frames(1);
      drawing.draw(w.tree);
      double ms = ms_since(t);
      hide_total += ms;
      hide_worst = std::max(hide_worst, ms);
    }
    ++rounds;
  }
  // Neighbours of 0_0 stream with it; the figures cover all of them.
  state.counters["show_ms"] = show_total / rounds;
  state.counters["show_worst_frame_ms"] = show_worst;
  state.counters["show_worst_cpu_ms"] = show_worst_cpu;
  state.counters["show_worst_process_cpu_ms"] = show_worst_process_cpu;
  state.counters["hide_ms"] = hide_total / rounds;
  state.counters["hide_worst_frame_ms"] = hide_worst;
}

void BM_ShowAndHideSequence(benchmark::State& s) { show_and_hide(s, false); }
void BM_ShowAndHideSequenceRendered(benchmark::State& s) { show_and_hide(s, true); }

// Frames of a fully shown chunk (and its neighbours) at 1080p, standing
// still: what every frame of a match costs once the show is over. The fill
// is the wait for the software renderer's pixels (glFinish).
void BM_ShownChunkFrameRendered(benchmark::State& state) {
  Drawing drawing;
  if (!drawing.start(state, {1920, 1080})) return;
  World w;
  if (!w.world) {
    state.SkipWithError("content missing");
    return;
  }
  auto* chunk = dynamic_cast<Chunk*>(w.world->get_node_or_null("chunks/chunk_0_0"));
  w.look_at(World::chunk_middle(0, 0));
  for (int f = 0; f < 120 && !chunk->is_fully_shown(); ++f) {
    w.tree.advance_frames(1);
    drawing.draw(w.tree);
  }
  for (int f = 0; f < 10; ++f) {
    w.tree.advance_frames(1);
    drawing.draw(w.tree);
  }
  double total = 0, worst = 0, fill = 0, submit = 0, build = 0;
  int frames = 0;
  double cpu0 = process_cpu_ms();
  for (auto _ : state) {
    auto t = Clock::now();
    w.tree.advance_frames(1);
    drawing.renderer->render(w.tree, *drawing.target);
    drawing.target->display();
    auto f = Clock::now();
    glFinish();
    fill += ms_since(f);
    double ms = ms_since(t);
    build += drawing.renderer->get_build_ms();
    submit += drawing.renderer->get_submit_ms();
    total += ms;
    worst = std::max(worst, ms);
    ++frames;
  }
  state.counters["mean_ms"] = total / frames;
  state.counters["worst_ms"] = worst;
  // Work a frame asks of the machine, all threads: less swayed by other
  // load than wall time (the software renderer fills on every core).
  state.counters["cpu_ms"] = (process_cpu_ms() - cpu0) / frames;
  state.counters["build_ms"] = build / frames;
  state.counters["submit_ms"] = submit / frames;
  state.counters["fill_ms"] = fill / frames;
  state.counters["draw_calls"] = drawing.renderer->get_draw_calls();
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
BENCHMARK(BM_PanMiddleRowRendered)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PanWholeWorldHeadlessVegetation)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PanWholeWorldDrawListsVegetation)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PanMiddleRowRenderedVegetation)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShowAndHideSequence)->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShowAndHideSequenceRendered)->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShownChunkFrameRendered)->Iterations(60)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AllChunksParkedMemory)->Iterations(1)->Unit(benchmark::kMillisecond);
