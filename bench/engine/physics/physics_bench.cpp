#include <benchmark/benchmark.h>

#include <random>

#include "engine/physics/physics_space_2d.h"
#include "town.h"

using namespace engine;
using engine::bench::WALLS;

namespace {

// The town with bodies that collide with walls only.
struct Town : engine::bench::Town {
  std::vector<CharacterBody2D*> bodies;

  void add_bodies(int n) {
    std::uniform_int_distribution<size_t> pick(0, free_cells.size() - 1);
    std::uniform_real_distribution<float> angle(0, 6.2831853f);
    for (int k = 0; k < n; ++k) {
      auto* b = tree.get_root()->create_child<CharacterBody2D>("zombie_" + std::to_string(bodies.size()));
      b->set_collision_layer(1u << 1);
      b->set_collision_mask(WALLS);
      b->add_shape(std::make_shared<CircleShape2D>(4));
      b->set_position(walls->map_to_local(free_cells[pick(rng)]));
      b->set_velocity(Vector2::from_angle(angle(rng)) * 60.0f);
      bodies.push_back(b);
    }
    tree.advance_frames(1);
  }
};

void BM_SlideBodies(benchmark::State& state) {
  Town town;
  town.add_bodies(int(state.range(0)));
  PhysicsSpace2D* space = PhysicsSpace2D::get(&town.tree);
  for (auto _ : state) {
    // One physics step: every body moves, then the space's end-of-step work.
    for (CharacterBody2D* b : town.bodies) {
      Vector2 v = b->get_velocity();
      if (b->move_and_slide() && b->get_velocity().length_squared() < 400) b->set_velocity(-v);
    }
    space->step();
  }
  state.SetLabel("per physics step");
}
BENCHMARK(BM_SlideBodies)->Arg(500)->Arg(2000)->Unit(benchmark::kMicrosecond);

// Rays from free cells in random directions, through walls and 2,000 bodies.
struct RayTown : Town {
  std::vector<std::pair<Vector2, Vector2>> rays;
  size_t next = 0;
  explicit RayTown(float length) {
    add_bodies(2000);
    std::uniform_int_distribution<size_t> pick(0, free_cells.size() - 1);
    std::uniform_real_distribution<float> angle(0, 6.2831853f);
    for (int k = 0; k < 20000; ++k) {
      Vector2 from = walls->map_to_local(free_cells[pick(rng)]);
      rays.push_back({from, from + Vector2::from_angle(angle(rng)) * length});
    }
  }
  const std::pair<Vector2, Vector2>& ray() {
    auto& r = rays[next];
    next = (next + 1) % rays.size();
    return r;
  }
};

void BM_RayCasts(benchmark::State& state) {
  RayTown town(300.0f);
  PhysicsSpace2D* space = PhysicsSpace2D::get(&town.tree);
  int64_t hits = 0;
  for (auto _ : state) {
    // 1,000 rays per iteration against walls and bodies.
    for (int k = 0; k < 1000; ++k) {
      auto& r = town.ray();
      RayQuery q{r.first, r.second, WALLS | (1u << 1)};
      hits += space->cast_ray(q).has_value();
    }
  }
  benchmark::DoNotOptimize(hits);
  state.SetLabel("per 1,000 rays");
}
BENCHMARK(BM_RayCasts)->Unit(benchmark::kMicrosecond);

// The same 1,000 rays of 256 px through the two queries: `cast_ray` (arg 0)
// and `intersect_ray`, which hands back a result record (arg 1). Aim for the
// record: under 250 us per 1,000 rays, little above the plain cast.
void BM_RayQueries(benchmark::State& state) {
  RayTown town(256.0f);
  PhysicsSpace2D* space = PhysicsSpace2D::get(&town.tree);
  bool record = state.range(0) == 1;
  int64_t hits = 0;
  for (auto _ : state) {
    for (int k = 0; k < 1000; ++k) {
      auto& r = town.ray();
      if (record) {
        hits += !space->intersect_ray(r.first, r.second, WALLS | (1u << 1)).empty();
      } else {
        RayQuery q{r.first, r.second, WALLS | (1u << 1)};
        hits += space->cast_ray(q).has_value();
      }
    }
  }
  benchmark::DoNotOptimize(hits);
  state.SetLabel(record ? "intersect_ray, per 1,000 rays" : "cast_ray, per 1,000 rays");
}
BENCHMARK(BM_RayQueries)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
