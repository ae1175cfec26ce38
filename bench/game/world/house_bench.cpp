/*
 * Times the coordinator's work when a player enters and leaves one big house of the real game
 * world. LargestHouse builds the tree, finds the house and brings the camera to it; a null area
 * afterwards means the setup failed. The benchmark then drives the house's enter and exit handlers
 * by hand and runs the coordinator until its queue is empty, keeping the handler's cost apart from
 * the queue frames' cost. Wall time and thread CPU time are both taken.
 */
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>

#include "bench/support/bench_setup.h"
#include "engine/canvas/camera_2d.h"
#include "engine/canvas/viewport.h"
#include "engine/core/scene_tree.h"
#include "engine/io/content.h"
#include "game/core/services.h"
#include "game/core/tile_coordinator.h"
#include "game/houses/house_wall_area.h"
#include "game/world/chunk.h"
#include "game/world/world_scene.h"

using namespace engine;
using namespace game;

namespace {
using bench::Clock;
using bench::ms_since;
using bench::thread_cpu_ms;

// The whole match world; the camera over the chunk of its largest house
// (the most wall cells), fully shown.
struct LargestHouse {
  // Owns the nodes behind the raw pointers below, which are valid only as long as this tree lives.
  SceneTree tree;
  Camera2D* camera = nullptr;
  TileCoordinator* coord = nullptr;
  HouseWallArea* area = nullptr;
  explicit LargestHouse() {
    // Registration goes into the shared content once per process; later instances reuse the stored
    // result.
    static bool ok = [] {
      if (!std::getenv("HT_BUILD_DIR")) setenv("HT_BUILD_DIR", HT_BENCH_BUILD_DIR, 0);
      return WorldScene::register_content(content());
    }();
    if (!ok) return;
    content().install(tree);
    install_core_services(tree, {std::filesystem::temp_directory_path() / "ht_bench_houses.cfg"});
    coord = tree.get_root()->get_node<TileCoordinator>("TileCoordinator");
    Viewport::of(&tree)->set_window_size({1280, 720});
    camera = tree.get_root()->create_child<Camera2D>("camera");
    camera->make_current();
    // Far from the town, so that the world loads without the camera standing over a house.
    camera->set_position({1e6f, 1e6f});
    Node* world = tree.get_root()->add_child_node(tree.instantiate(WorldScene::SCENE_PATH));
    tree.advance_frames(2);
    // The largest by its rectangle; then shown, its cells counted.
    float best = 0;
    for (Node* n : tree.get_nodes_in_group("chunk")) {
      if (!world->is_ancestor_of(n)) continue;
      for (Node* c : n->get_children()) {
        auto* a = c->get_node<HouseWallArea>("wall_area");
        if (!a) continue;
        auto pts = a->get_meta("polygon").as_vector2_array();
        // Only the extent along x is compared: points from -200 to 300 give 500. An empty polygon
        // gives a negative width and cannot win, and on a tie the first area stays.
        float lo = 1e9f, hi = -1e9f;
        for (Vector2 p : pts) lo = std::min(lo, p.x), hi = std::max(hi, p.x);
        if (hi - lo > best) best = hi - lo, area = a;
      }
    }
    if (!area) return;
    camera->set_position(area->get_global_position());
    camera->reset_smoothing();
    tree.advance(1.5);
  }
};

// This peer's survivor walks into the largest house and out again: the
// frame the votes turn (every cell at once) and each frame the queue opens
// or closes one. Aim: the coordinator under 0.05 ms in every such frame.
void BM_CoordinatorEntersTheLargestHouse(benchmark::State& state) {
  LargestHouse h;
  if (!h.area) {
    state.SkipWithError("content missing");
    return;
  }
  h.coord->set_process(false);  // its frames are run and timed here
  double vote_worst = 0, frame_worst = 0, frame_total = 0, vote_cpu_worst = 0, frame_cpu_worst = 0, vote_total = 0;
  int votes = 0;
  int frames = 0;
  for (auto _ : state) {
    // One iteration is a full visit, in and then out, so the next one starts from outside again.
    for (bool inside : {true, false}) {
      auto t = Clock::now();
      double cpu = thread_cpu_ms();
      if (inside)
        h.area->_on_player_entrou();
      else
        h.area->_on_player_saiu();
      double ms = ms_since(t);
      vote_cpu_worst = std::max(vote_cpu_worst, thread_cpu_ms() - cpu);
      vote_worst = std::max(vote_worst, ms);
      vote_total += ms;
      ++votes;
      // The queue is drained before the next vote, so two votes never overlap. The tree's own
      // frame runs before the timer starts.
      while (h.coord->pending_count() > 0) {
        h.tree.advance_frames(1);
        auto f = Clock::now();
        double fcpu = thread_cpu_ms();
        h.coord->_process(1.0 / 60.0);
        double ms = ms_since(f);
        frame_cpu_worst = std::max(frame_cpu_worst, thread_cpu_ms() - fcpu);
        frame_worst = std::max(frame_worst, ms);
        frame_total += ms;
        ++frames;
      }
    }
  }
  state.counters["cells"] = double(h.area->tile_count());
  state.counters["vote_frame_worst_ms"] = vote_worst;
  state.counters["vote_frame_mean_ms"] = votes ? vote_total / votes : 0;
  state.counters["vote_frame_worst_cpu_ms"] = vote_cpu_worst;
  state.counters["queue_frame_worst_cpu_ms"] = frame_cpu_worst;
  state.counters["queue_frame_worst_ms"] = frame_worst;
  state.counters["queue_frame_mean_ms"] = frames ? frame_total / frames : 0;
}

}  // namespace

// 20 iterations of two votes make 40 vote samples.
BENCHMARK(BM_CoordinatorEntersTheLargestHouse)->Unit(benchmark::kMillisecond)->Iterations(20);
