// The zombie prototypes' own work.
//
// BM_ProximitySpawnerStep: one fixed-rate step of the proximity spawner at
// its default level with 50 near zombies (plain points: the zombies' own
// work is not counted) round a survivor walking 100 units a second, so the
// lists are sorted again every 30 steps; spawn attempts, despawn checks and
// culling come on their own periods. Aim: under 0.1 ms a step.
// BM_SharedPathAndQueries: one path of the shared navigation over a 64 by
// 64 floor with a wall across it, for a group of 100 zombies, then the 100
// zombies' next-position queries. Aim: under 0.5 ms for the lot.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "engine/core/scene_tree.h"
#include "engine/io/content.h"
#include "engine/tiles/tile_map_layer.h"
#include "game/zombie/prototypes/global_navigation.h"
#include "game/zombie/prototypes/proximity_spawner.h"
#include "tests/support/navigation_tiles.h"

namespace {
using namespace engine;

void BM_ProximitySpawnerStep(benchmark::State& state) {
  content().register_scene("bench/point_zombie", [] { return std::make_unique<Node2D>("point"); });
  SceneTree tree;
  auto* world = tree.get_root()->create_child<Node2D>("world");
  auto* body = world->create_child<Node2D>("body");
  body->add_to_group("player_body");
  auto s = std::make_unique<game::ProximitySpawner>();
  s->zombie_scenes = {"bench/point_zombie"};
  game::ProximitySpawner* spawner = world->add_child(std::move(s));
  tree.advance_frames(1);
  for (int i = 0; i < 50; ++i) {
    const double a = 2 * M_PI * i / 50;
    spawner->_spawn_zombie_optimized(Vector2(float(std::cos(a)), float(std::sin(a))) * float(420 + (i % 5) * 15));
  }
  double x = 0;
  int64_t steps = 0;
  for (auto _ : state) {
    x += 100.0 / 60;
    if (x > 40) x = -40;  // stays within the ring's reach
    body->set_position(Vector2(float(x), 0));
    spawner->_physics_process(1.0 / 60);
    ++steps;
  }
  state.counters["near"] = double(spawner->zombies_near_player.size());
  state.counters["spawned"] = double(spawner->total_zombies_spawned);
  state.SetLabel("aim < 0.1 ms");
}
BENCHMARK(BM_ProximitySpawnerStep)->Unit(benchmark::kMicrosecond);

void BM_SharedPathAndQueries(benchmark::State& state) {
  SceneTree tree;
  auto* floor = tree.get_root()->create_child<TileMapLayer>("floor");
  floor->set_tile_set(test::navigation_tiles());
  for (int j = 0; j < 64; ++j)
    for (int i = 0; i < 64; ++i)
      if (!(i == 32 && j < 56)) floor->set_cell({i, j}, 0, {0, 0});
  auto* body = tree.get_root()->create_child<Node2D>("body");
  body->add_to_group("player_body");
  body->set_position(floor->map_to_world({50, 8}));
  auto* nav = tree.get_root()->create_child<game::GlobalNavigation>();
  std::vector<Node2D*> zombies;
  for (int k = 0; k < 100; ++k) {
    auto* z = tree.get_root()->create_child<Node2D>("z");
    z->set_position(floor->map_to_world({4 + k % 20, 4 + k / 20}));
    nav->register_zombie(z);
    zombies.push_back(z);
  }
  tree.advance_frames(1);
  bool east = false;
  double sum = 0;
  for (auto _ : state) {
    east = !east;
    body->set_position(floor->map_to_world({50, east ? 8 : 12}));  // about 70 units: a new path each time
    nav->force_update();
    for (Node2D* z : zombies) sum += nav->get_next_position(z).x;
  }
  benchmark::DoNotOptimize(sum);
  state.counters["path_points"] = double(nav->global_path.size());
  state.SetLabel("aim < 0.5 ms");
}
BENCHMARK(BM_SharedPathAndQueries)->Unit(benchmark::kMicrosecond);

}  // namespace
