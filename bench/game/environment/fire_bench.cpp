#include <benchmark/benchmark.h>

#include <algorithm>
#include <time.h>

#include <cstdlib>
#include <filesystem>

#include "engine/core/scene_tree.h"
#include "engine/io/content.h"
#include "engine/tiles/tile_map_layer.h"
#include "engine/tiles/tile_set_loader.h"
#include "game/core/services.h"
#include "game/environment/fire.h"
#include "game/world/chunk_map_loader.h"

using namespace engine;
using namespace game;

namespace {
// This thread's processor time: the frame's work, without the time the
// shared machine gave to other processes meanwhile.
double thread_seconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// A fire at the corner of a 40 by 40 hay field on a chunk's floor layer,
// burned from the first contact until every cell is scorched and every flame
// made; the flames burn for longer than that, so all 1600 are alive at the
// end. The tree holds nothing but the field, the fire and its flames, so
// each frame's time is the fire's work: its contacts, waves, flames made two
// a frame, and the flames' animations and timers. Reported: the worst frame
// (the manual time) and the mean, in this thread's processor time.
void BM_FireOver40x40FieldWorstFrame(benchmark::State& state) {
  if (!std::getenv("HT_BUILD_DIR")) setenv("HT_BUILD_DIR", HT_BENCH_BUILD_DIR, 0);
  static bool registered = (TileSetLoader::install(content()), Fire::register_scenes(), true);
  (void)registered;
  double worst_all = 0, total = 0;
  size_t frames_all = 0, flames = 0;
  for (auto _ : state) {
    SceneTree tree;
    content().install(tree);
    auto cfg = std::filesystem::temp_directory_path() / "ht_fire_bench.cfg";
    install_core_services(tree, {cfg});
    auto* chunk = tree.get_root()->create_child<Node2D>("chunk_0_0");
    chunk->add_to_group("chunk");
    auto* floor = chunk->create_child<Node2D>("tilemaps")->create_child<TileMapLayer>("floor_layer");
    floor->set_tile_set(ChunkMapLoader::load_tile_set(content(), "map/tilesets/floor"));
    if (!floor->get_tile_set()) {
      state.SkipWithError("generated content missing");
      return;
    }
    for (int j = 0; j < 40; ++j)
      for (int i = 0; i < 40; ++i) floor->set_cell({i, j}, 0, {7, 1});
    auto made = Fire::build();
    made->min_fire_lifetime = made->max_fire_lifetime = 10000;
    made->set_global_position(floor->map_to_world({0, 0}));
    Fire* fire = tree.get_root()->add_child(std::move(made));
    double worst = 0;
    int idle_after = 0;
    for (int frame = 0; frame < 60 * 400 && idle_after < 60; ++frame) {
      double t0 = thread_seconds();
      tree.iteration(1.0 / 60.0);
      double s = thread_seconds() - t0;
      worst = std::max(worst, s);
      if (std::getenv("FIRE_TRACE") && (s > 300e-6 || frame % 500 == 0 || idle_after > 50)) fprintf(stderr, "frame %d %.0f us pending %zu spawn %zu flames %zu\n", frame, s * 1e6, fire->get_pending_tiles().size(), fire->get_spawn_queue_size(), fire->get_active_fire_count());
      total += s;
      ++frames_all;
      bool done = frame > 60 && fire->get_pending_tiles().empty() && fire->get_spawn_queue_size() == 0;
      idle_after = done ? idle_after + 1 : 0;
    }
    flames = fire->get_active_fire_count();
    worst_all = std::max(worst_all, worst);
    state.SetIterationTime(worst);
  }
  state.counters["flames"] = double(flames);
  state.counters["worst_us"] = worst_all * 1e6;
  state.counters["mean_us"] = frames_all ? total / double(frames_all) * 1e6 : 0;
}
BENCHMARK(BM_FireOver40x40FieldWorstFrame)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMicrosecond)
    ->Name("BM_FireOver40x40FieldWorstFrame (aim: worst frame under 500 us)");
}  // namespace
