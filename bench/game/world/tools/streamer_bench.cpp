/*
 * Measures two world tools: the chunk streamer's physics step along a fixed walk, and the redraw
 * request of the debug chunk map. The streamer's own processing is switched off and its step
 * called by hand, so that the timer holds that call alone while the tree's frames run between the
 * samples. The map benchmark needs no game content, as a small manager node supplies its data. The
 * figures to read are the counters, since the library's time for the walk also covers building the
 * tree.
 */
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <numeric>

#include "engine/canvas/camera_2d.h"
#include "engine/canvas/viewport.h"
#include "engine/core/class_info.h"
#include "engine/core/scene_tree.h"
#include "engine/io/content.h"
#include "engine/physics/character_body_2d.h"
#include "game/core/services.h"
#include "game/world/tools/chunk_pool_streamer.h"
#include "game/world/tools/world_tools_scenes.h"
#include "game/world/world_scene.h"
#include "game/zombie/chunk_debug_draw.h"

using namespace engine;
using namespace game;

namespace {
using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

// Prepares the content on the first call and returns the stored answer afterwards. The answer
// rests on whether the chunk scene is present at the end, not on what the registration returns.
bool content_ready() {
  static bool ok = [] {
    if (!std::getenv("HT_BUILD_DIR")) setenv("HT_BUILD_DIR", HT_BENCH_BUILD_DIR, 0);
    WorldScene::register_content(content());
    register_world_tools_scenes();
    // What the test world's scene does while it is built.
    prepare_streamer_chunk_scene();
    return content().has_scene(ChunkPoolStreamer::CHUNK_SCENE);
  }();
  return ok;
}

// Centre of a chunk in the isometric layout: one step in x goes 1024 right and 512 down, one in y
// 1024 left and 512 down. (0, 0) gives (0, 512) and (-3, -5) gives (2048, -3584).
Vector2 middle(int x, int y) { return {float((x - y) * 1024), float((x + y) * 512 + 512)}; }
}  // namespace

// The streamer's physics step while a survivor walks across the town's key
// table at radius 3, the making of chunks from the town chunk scene
// included. Aim: no step over 4 ms, mean under 0.2 ms.
static void BM_StreamerStepWalkingTheTable(benchmark::State& state) {
  if (!content_ready()) {
    state.SkipWithError("generated content missing");
    return;
  }
  double worst = 0, total = 0;
  long steps = 0, over = 0;
  for (auto _ : state) {
    SceneTree tree;
    content().install(tree);
    install_core_services(tree, {std::filesystem::temp_directory_path() / "ht_bench_streamer.cfg"});
    auto* camera = tree.get_root()->create_child<Camera2D>("camera");
    camera->make_current();
    auto* body = tree.get_root()->create_child<CharacterBody2D>("body");
    body->add_to_group("player_body");
    body->set_global_position(middle(0, 0));
    auto s = std::make_unique<ChunkPoolStreamer>();
    // Set before the streamer enters the tree, so the radius already holds when it gets there.
    s->load_radius_chunks = 3;
    ChunkPoolStreamer* streamer = tree.get_root()->add_child(std::move(s));
    // Otherwise advance_frames below could run the step a second time, outside the timer.
    streamer->set_physics_process(false);
    // Across the table and back: (0, 0) to (-3, -5) and on to (1, 3).
    const Vector2i route[] = {{0, 0}, {-3, -5}, {1, -4}, {1, 3}, {-3, 1}, {0, 0}};
    const float speed = 300.0f;  // a sprinting survivor, in world units a second
    const double dt = 1.0 / 60.0;
    for (size_t leg = 0; leg + 1 < std::size(route); ++leg) {
      const Vector2 from = middle(route[leg].x, route[leg].y), to = middle(route[leg + 1].x, route[leg + 1].y);
      const Vector2 dir = (to - from).normalized();
      // At 5 units a step, the first leg of about 4579 units takes 915 steps; the fraction is
      // dropped.
      const int leg_steps = int((to - from).length() / (speed * float(dt)));
      // After the walk come 120 steps standing still, two seconds of game time, for work still
      // pending. The body is then put exactly on the leg's end, which makes up for the dropped
      // fraction.
      for (int i = 0; i <= leg_steps + 120; ++i) {
        body->set_velocity(i <= leg_steps ? dir * speed : Vector2());
        body->set_global_position(i <= leg_steps ? from + dir * (speed * float(dt) * float(i)) : to);
        camera->set_global_position(body->get_global_position());
        auto t = Clock::now();
        streamer->_physics_process(dt);
        const double ms = ms_since(t);
        // Keeps where the worst step fell, as a zero-based index over all legs, with the count of
        // chunks made as it stands once that step has returned.
        if (ms > worst) {
          worst = ms;
          state.counters["worst_at_step"] = double(steps);
          state.counters["worst_created_before"] = streamer->performance_stats.total_chunks_created;
        }
        total += ms;
        over += ms > 4.0;
        ++steps;
        tree.advance_frames(1);
      }
    }
    state.counters["made"] = streamer->performance_stats.total_chunks_created;
    const auto& times = streamer->performance_stats.chunk_load_times;
    // Without a recorded creation there is no maximum to read and no count to divide by, so both
    // counters are left out.
    if (!times.empty()) {
      state.counters["creation_worst_ms"] = *std::max_element(times.begin(), times.end());
      state.counters["creation_mean_ms"] = std::accumulate(times.begin(), times.end(), 0.0) / double(times.size());
    }
    state.counters["from_pool"] = streamer->performance_stats.total_chunks_from_pool;
  }
  state.counters["steps"] = double(steps);
  state.counters["mean_ms"] = total / double(std::max(steps, 1L));
  state.counters["worst_ms"] = worst;
  state.counters["steps_over_4ms"] = double(over);
}
BENCHMARK(BM_StreamerStepWalkingTheTable)->Iterations(1)->Unit(benchmark::kMillisecond);

namespace {
// A minimal manager holding the debug flag and the two chunk maps. The bound names differ from the
// C++ members, so a lookup by name must use the bound ones.
class BenchManager : public Node2D {
  HT_OBJECT(BenchManager, Node2D)
 public:
  static void _bind_members(ClassInfo& info) {
    info.bind_field("visual_debug_enabled", &BenchManager::visual_debug_enabled);
    info.bind_field("_constant_spawn_chunks_map", &BenchManager::zombie_chunks);
    info.bind_field("_constant_chicken_chunks_map", &BenchManager::chicken_chunks);
  }
  bool visual_debug_enabled = true;
  Dictionary zombie_chunks, chicken_chunks;
};
}  // namespace

// One redraw of the spawn manager's 41 by 41 chunk map. Aim: under 4 ms.
static void BM_SpawnChunkMapRedraw(benchmark::State& state) {
  SceneTree tree;
  auto* camera = tree.get_root()->create_child<Camera2D>("camera");
  camera->make_current();
  auto* manager = tree.get_root()->create_child<BenchManager>();
  // Fills two diagonals of 21 chunks each, with keys such as "3_-3" for zombies and "3_3" for
  // chickens. They cross at "0_0", which is in both maps.
  for (int i = -10; i <= 10; ++i) {
    manager->zombie_chunks.set(std::to_string(i) + "_" + std::to_string(-i), true);
    manager->chicken_chunks.set(std::to_string(i) + "_" + std::to_string(i), true);
  }
  tree.advance_frames(1);
  ChunkDebugDraw::setup_visual_debug(manager);
  ChunkDebugDraw* map = ChunkDebugDraw::of(manager);
  double worst = 0;
  for (auto _ : state) {
    auto t = Clock::now();
    map->queue_redraw();
    // Taken before the commands are read, so that reading counts in the library's time but not in
    // the worst.
    worst = std::max(worst, ms_since(t));
    benchmark::DoNotOptimize(map->recorded().commands().size());
  }
  state.counters["worst_ms"] = worst;
  state.counters["commands"] = double(map->recorded().commands().size());
}
BENCHMARK(BM_SpawnChunkMapRedraw)->Unit(benchmark::kMillisecond);
