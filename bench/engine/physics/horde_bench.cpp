#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

#include "engine/physics/area_2d.h"
#include "engine/physics/physics_space_2d.h"
#include "engine/physics/rectangle_shape_2d.h"
#include "engine/physics/static_body_2d.h"
#include "horde.h"

using namespace engine;
using namespace engine::bench;

namespace {

// 12,500 static boxes of 32 px on a grid 64 px apart, and one body
// wandering between them. Nothing but that body changes, so a step should
// cost next to nothing. Aim: under 0.05 ms a tick (one frame of the tree).
void BM_StillWorldOneMover(benchmark::State& state) {
  SceneTree tree;
  Node2D* world = tree.get_root()->create_child<Node2D>("World");
  auto box = std::make_shared<RectangleShape2D>(Vector2(32, 32));
  for (int j = 0; j < 100; ++j)
    for (int i = 0; i < 125; ++i) {
      auto* b = world->create_child<StaticBody2D>("box_" + std::to_string(j * 125 + i));
      b->set_position({i * 64.0f, j * 64.0f});
      b->add_shape(box);
    }
  std::mt19937 rng(7);
  auto* mover = world->create_child<Walker>("walker", &rng);
  mover->set_position({3 * 64.0f, 5 * 64.0f + 30.0f});
  mover->set_collision_mask(1);
  mover->set_heading(0);
  tree.advance_frames(30);
  Vector2 start = mover->get_position();
  for (auto _ : state) tree.advance_frames(1);
  state.counters["walked_px"] = double((mover->get_position() - start).length());
  state.counters["in_contact"] = double(mover->contacts) / double(mover->moves);
  state.SetLabel("per tick");
}
BENCHMARK(BM_StillWorldOneMover)->Unit(benchmark::kMicrosecond)->Iterations(600);

// 30 ticks of warm-up, then one tick (a frame of the tree) per iteration.
void run_horde(benchmark::State& state, bool with_areas) {
  Horde horde(int(state.range(0)), with_areas);
  horde.tree.advance_frames(30);
  horde.reset_counts();
  for (auto _ : state) horde.tree.advance_frames(1);
  horde.report(state);
}

// N bodies of radius 8 walking at 120 px/s through the town, sliding along
// walls and each other and turning when blocked or every 2 s; 600 ticks.
// Aims: 500 bodies under 0.39 ms a tick, 2,000 under 1.8 ms.
void BM_CollidingBodies(benchmark::State& state) { run_horde(state, false); }
BENCHMARK(BM_CollidingBodies)->Arg(500)->Arg(2000)->Unit(benchmark::kMicrosecond)->Iterations(600);

// The same bodies, each carrying three areas (a hitbox, an attack and a
// panic area, radii 8, 16 and 48) that see bodies only. Aim: under 0.3 ms
// a tick above BM_CollidingBodies at 500, and the extra cost linear in N.
void BM_CollidingBodiesWithAreas(benchmark::State& state) { run_horde(state, true); }
BENCHMARK(BM_CollidingBodiesWithAreas)->Arg(500)->Arg(2000)->Unit(benchmark::kMicrosecond)->Iterations(600);

}  // namespace
