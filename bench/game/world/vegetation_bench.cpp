/*
 * Measures what vegetation costs a frame in three ways: many pieces swaying at once, the densest
 * chunk of the town coming on screen and leaving again, and a batch of pieces being created and
 * freed. The sway and batch runs place pieces under a small world with clock and weather, while
 * the chunk run shows a real chunk by moving the camera. Frames are advanced by hand and timed one
 * by one or in short groups, and the results are reported as counters. Content must be registered
 * before a tree is built, so each benchmark checks that first and skips if it fails.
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
#include "engine/tiles/tile_map_layer.h"
#include "game/core/services.h"
#include "game/core/settings_data.h"
#include "game/environment/environment_scene.h"
#include "game/vegetation/vegetation_scenes.h"
#include "game/world/chunk.h"
#include "game/world/world_scene.h"

using namespace engine;
using namespace game;

namespace {
using bench::Clock;
using bench::ms_since;
using bench::register_content;
using bench::thread_cpu_ms;

// A tree with the match's clock and weather under a "World".
struct Match {
  SceneTree tree;
  Node2D* world = nullptr;
  Match() {
    content().install(tree);
    install_core_services(tree, {std::filesystem::temp_directory_path() / "ht_bench_vegetation.cfg"});
    auto w = std::make_unique<Node2D>("World");
    // The environment is built while the node is still outside the tree, so the whole branch
    // enters in one go.
    EnvironmentScene::populate(w.get(), content());
    world = tree.get_root()->add_child(std::move(w));
    tree.advance_frames(2);
  }
};

// One frame of `pieces` vegetation pieces of every kind (each swaying on
// its own, none touched), against the same frame without them: the sway's
// share is the difference. Aim: 2,000 pieces under 0.5 ms a frame.
void BM_Sway2000Pieces(benchmark::State& state) {
  if (!register_content()) {
    state.SkipWithError("content missing");
    return;
  }
  const int pieces = int(state.range(0));
  Match m;
  // Runs n frames and overwrites both outputs with the mean per frame: 60 frames taking 30 ms
  // together give 0.5.
  auto frames = [&](int n, double& wall, double& cpu) {
    wall = cpu = 0;
    for (int f = 0; f < n; ++f) {
      auto t = Clock::now();
      double c = thread_cpu_ms();
      m.tree.advance_frames(1);
      cpu += thread_cpu_ms() - c;
      wall += ms_since(t);
    }
    wall /= n;
    cpu /= n;
  };
  double base_ms = 0, base_cpu = 0;
  // Has to run before any piece exists, as this is the baseline subtracted at the end.
  frames(120, base_ms, base_cpu);
  auto* holder = m.world->create_child<Node2D>("vegetation");
  for (int i = 0; i < pieces; ++i) {
    // The index wraps around the scene table, so the kinds are spread evenly over the pieces.
    auto node = content().instantiate(VegetationScenes::SCENES[i % VegetationScenes::COUNT].path);
    node->set_name("piece_" + std::to_string(i));
    // Rows of 50, 32 apart across and 16 down: piece 127 is column 27 of row 2, at (864, 32). A
    // scene whose root is not a Node2D is still added, only without a position.
    if (auto* n2 = dynamic_cast<Node2D*>(node.get())) n2->set_position(Vector2(float(i % 50) * 32, float(i / 50) * 16));
    holder->add_child_node(std::move(node));
  }
  // The first frames after the pieces are added stay out of the measure, which is about the steady
  // sway.
  m.tree.advance_frames(3);
  double with_ms = 0, with_cpu = 0, worst = 0;
  int rounds = 0;
  for (auto _ : state) {
    double w = 0, c = 0;
    frames(60, w, c);
    with_ms += w;
    with_cpu += c;
    worst = std::max(worst, w);
    ++rounds;
  }
  // Each round is already a mean of 60 frames, so this is the mean over all rounds' frames.
  with_ms /= rounds;
  with_cpu /= rounds;
  state.counters["pieces"] = pieces;
  state.counters["frame_ms"] = with_ms;
  state.counters["frame_cpu_ms"] = with_cpu;
  state.counters["base_frame_ms"] = base_ms;
  // For example, 2.4 ms with the pieces against a base of 2.0 ms is a sway of 0.4 ms. Noise can
  // push a small difference below zero.
  state.counters["sway_ms"] = with_ms - base_ms;
  state.counters["sway_cpu_ms"] = with_cpu - base_cpu;
}

// The chunk with the most grass markers comes on screen: every frame of its
// show, the one that puts out all its vegetation included. Aim: no frame
// over 4 ms.
void BM_DensestChunkShowWithVegetation(benchmark::State& state) {
  if (!register_content()) {
    state.SkipWithError("content missing");
    return;
  }
  SceneTree tree;
  content().install(tree);
  install_core_services(tree, {std::filesystem::temp_directory_path() / "ht_bench_vegetation.cfg"});
  // Vegetation is the player's choice ("High quality vegetation"): on here.
  tree.get_root()->get_node<SettingsData>("SettingsData")->save_setting("gameplay", "high_quality_grass", true);
  Viewport::of(&tree)->set_window_size({1920, 1080});
  auto* camera = tree.get_root()->create_child<Camera2D>("camera");
  camera->make_current();
  // Out of sight of the town, so the chunk added later starts hidden and its show falls inside the
  // timed loop.
  camera->set_position({1e6f, 1e6f});
  camera->reset_smoothing();
  // The densest chunk, by its markers.
  WorldScene::Layout layout = WorldScene::read_layout(content());
  std::string best_scene;
  Vector2 best_at;
  size_t best = 0;
  for (const auto& e : layout.chunks) {
    // Each chunk scene is instantiated only to count its markers and never enters the tree; the
    // winner is made anew below.
    auto node = content().instantiate(e.scene);
    auto* c = dynamic_cast<Chunk*>(node.get());
    TileMapLayer* grass = c ? c->get_node<TileMapLayer>("tilemaps/grass_layer") : nullptr;
    if (!grass) continue;
    size_t markers = 0;
    for (Vector2i cell : grass->get_used_cells())
      if (const TileData* d = grass->get_cell_tile_data(cell); d && d->get_custom_data("grass_high_quality").as_bool())
        ++markers;
    // A chunk without markers cannot win, and on a tie the earlier one in the layout stays.
    if (markers > best) best = markers, best_scene = e.scene, best_at = e.position;
  }
  auto node = content().instantiate(best_scene);
  // The typed pointer is taken before the node is moved into the tree, which owns it from then on.
  auto* chunk = dynamic_cast<Chunk*>(node.get());
  chunk->set_position(best_at);
  tree.get_root()->add_child_node(std::move(node));
  tree.advance_frames(2);
  double worst = 0, worst_cpu = 0;
  size_t spawned = 0;
  for (auto _ : state) {
    camera->set_position(best_at + Vector2(0, 512));
    camera->reset_smoothing();
    // Ends as soon as the chunk is fully shown; the limit of 60 frames keeps a chunk that never
    // gets there from hanging the run.
    for (int f = 0; f < 60 && !chunk->is_fully_shown(); ++f) {
      auto t = Clock::now();
      double c = thread_cpu_ms();
      tree.advance_frames(1);
      worst_cpu = std::max(worst_cpu, thread_cpu_ms() - c);
      worst = std::max(worst, ms_since(t));
      if (std::getenv("HT_BENCH_VERBOSE")) fprintf(stderr, "show %d: %.2f ms, %zu pieces\n", f, ms_since(t), chunk->high_quality_grass_instances.size());
    }
    // Read while the chunk is on screen, before the camera leaves; the last round's count is
    // reported.
    spawned = chunk->high_quality_grass_instances.size();
    // A few frames shown: the pieces load and sway.
    for (int f = 0; f < 5; ++f) {
      auto t = Clock::now();
      double c = thread_cpu_ms();
      tree.advance_frames(1);
      if (std::getenv("HT_BENCH_VERBOSE")) fprintf(stderr, "after %d: %.2f ms\n", f, ms_since(t));
      worst_cpu = std::max(worst_cpu, thread_cpu_ms() - c);
      worst = std::max(worst, ms_since(t));
    }
    camera->set_position({1e6f, 1e6f});
    camera->reset_smoothing();
    // The frames of hiding and unloading go into the same worst values as those of showing. The
    // chunk has to be gone before the next round can show it afresh.
    for (int f = 0; f < 60 && (chunk->is_visible || chunk->is_unloading); ++f) {
      auto t = Clock::now();
      double c = thread_cpu_ms();
      tree.advance_frames(1);
      worst_cpu = std::max(worst_cpu, thread_cpu_ms() - c);
      worst = std::max(worst, ms_since(t));
    }
    tree.advance_frames(2);
  }
  state.counters["markers"] = double(best);
  state.counters["pieces"] = double(spawned);
  state.counters["worst_frame_ms"] = worst;
  state.counters["worst_frame_cpu_ms"] = worst_cpu;
}
}  // namespace

// The argument is the piece count read through state.range(0); 5 iterations of 60 frames give 300
// measured frames.
BENCHMARK(BM_Sway2000Pieces)->Arg(2000)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DensestChunkShowWithVegetation)->Iterations(10)->Unit(benchmark::kMillisecond);

namespace {
// Put out 455 pieces, let them load, free them: the cost of one chunk's
// vegetation coming and going, frame by frame.
void BM_PutOutAndFree455Pieces(benchmark::State& state) {
  if (!register_content()) {
    state.SkipWithError("content missing");
    return;
  }
  Match m;
  double spawn = 0, load = 0, after = 0, free_ms = 0;
  int rounds = 0;
  for (auto _ : state) {
    // A new holder each round, so that freeing this one node takes all its pieces along.
    auto* holder = m.world->create_child<Node2D>("vegetation");
    auto t = Clock::now();
    for (int i = 0; i < 455; ++i) {
      auto node = content().instantiate(VegetationScenes::SCENES[i % VegetationScenes::COUNT].path);
      node->set_name("piece_" + std::to_string(i));
      if (auto* n2 = dynamic_cast<Node2D*>(node.get())) n2->set_position(Vector2(float(i % 50) * 32, float(i / 50) * 16));
      holder->add_child_node(std::move(node));
    }
    // Within the spawn time on purpose of the sum: creating the pieces and their first frame count
    // together.
    m.tree.advance_frames(1);
    spawn += ms_since(t);
    t = Clock::now();
    m.tree.advance_frames(1);
    load += ms_since(t);
    t = Clock::now();
    m.tree.advance_frames(1);
    after += ms_since(t);
    // One untimed frame between the last measured one and the freeing.
    m.tree.advance_frames(1);
    t = Clock::now();
    holder->queue_free();
    // queue_free only marks the holder; the deletion comes with the frame, so the frame belongs in
    // the timed span.
    m.tree.advance_frames(1);
    free_ms += ms_since(t);
    ++rounds;
  }
  state.counters["spawn_frame_ms"] = spawn / rounds;
  state.counters["load_frame_ms"] = load / rounds;
  state.counters["next_frame_ms"] = after / rounds;
  state.counters["free_frame_ms"] = free_ms / rounds;
}
}  // namespace

// Every round builds and frees its own pieces, so the 40 rounds are equal and the counters are
// plain means over them.
BENCHMARK(BM_PutOutAndFree455Pieces)->Iterations(40)->Unit(benchmark::kMillisecond);
