// The main menu's town, per frame. Aims: under 0.3 ms a frame while it is
// shown with its six actors (chicken, door, four zombies); under 0.01 ms a
// frame while a match runs and it is stepped out; no frame of its staged
// load over 4 ms.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>

#include "engine/canvas/viewport.h"
#include "engine/core/scene_tree.h"
#include "engine/io/content.h"
#include "game/core/services.h"
#include "game/menu/background/menu_background.h"
#include "game/world/chunk.h"
#include "game/world/world_scene.h"

using namespace engine;
using namespace game;

namespace {
using Clock = std::chrono::steady_clock;
double ms_since(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }
// This thread's CPU time: a busy shared machine's preemptions left out.
double cpu_ms() {
  timespec ts;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) * 1e-6;
}

struct Town {
  SceneTree tree;
  MenuBackground* background = nullptr;
  Town() {
    static bool ok = [] {
      if (!std::getenv("HT_BUILD_DIR")) setenv("HT_BUILD_DIR", HT_BENCH_BUILD_DIR, 0);
      MenuBackground::register_scenes(content());
      return WorldScene::register_content(content());
    }();
    if (!ok) return;
    content().install(tree);
    install_core_services(tree, {std::filesystem::temp_directory_path() / "ht_bench_background.cfg"});
    Viewport::of(&tree)->set_window_size({1920, 1080});
    auto made = tree.instantiate(MenuBackground::SCENE);
    background = dynamic_cast<MenuBackground*>(made.get());
    tree.get_root()->add_child_node(std::move(made));
    tree.advance(1.5);
  }
};

void BM_MenuTownFrameShown(benchmark::State& state) {
  Town t;
  if (!t.background || !t.background->get_chunk()->is_fully_shown()) {
    state.SkipWithError("the town did not load");
    return;
  }
  for (auto _ : state) t.tree.iteration(SceneTree::PHYSICS_STEP);
  state.counters["actors"] = double(t.tree.get_node_count_in_group("chicken") + 5);
}

void BM_MenuTownFrameDuringAMatch(benchmark::State& state) {
  Town t;
  if (!t.background) {
    state.SkipWithError("the town did not load");
    return;
  }
  t.tree.get_root()->create_child<Node>("World")->add_to_group("World");
  t.tree.advance_frames(1);
  if (!t.background->is_stepped_out()) {
    state.SkipWithError("the town stayed in");
    return;
  }
  // What the town does in each of the match's frames.
  for (auto _ : state) t.background->_process(SceneTree::PHYSICS_STEP);
}

void BM_MenuTownStagedLoadWorstFrame(benchmark::State& state) {
  Town t;
  if (!t.background) {
    state.SkipWithError("the town did not load");
    return;
  }
  Chunk* chunk = t.background->get_chunk();
  double worst = 0, worst_cpu = 0, total = 0;
  int frames = 0;
  for (auto _ : state) {
    (void)chunk->on_screen_exited();
    t.tree.advance(1.0);
    (void)chunk->on_screen_entered();
    for (int i = 0; i < 90; ++i) {
      auto start = Clock::now();
      double cpu_start = cpu_ms();
      t.tree.iteration(SceneTree::PHYSICS_STEP);
      double ms = ms_since(start);
      worst = std::max(worst, ms);
      worst_cpu = std::max(worst_cpu, cpu_ms() - cpu_start);
      total += ms;
      ++frames;
    }
  }
  state.counters["worst_frame_ms"] = worst;
  state.counters["worst_frame_cpu_ms"] = worst_cpu;
  state.counters["mean_frame_ms"] = total / std::max(frames, 1);
}
}  // namespace

BENCHMARK(BM_MenuTownFrameShown)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MenuTownFrameDuringAMatch)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MenuTownStagedLoadWorstFrame)->Iterations(10)->Unit(benchmark::kMillisecond);
