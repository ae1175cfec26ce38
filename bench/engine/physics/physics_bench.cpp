#include <benchmark/benchmark.h>

#include <random>

#include "engine/core/scene_tree.h"
#include "engine/physics/character_body_2d.h"
#include "engine/physics/circle_shape_2d.h"
#include "engine/physics/physics_space_2d.h"
#include "engine/tiles/tile_map_layer.h"

using namespace engine;

namespace {

constexpr uint32_t WALLS = 1u << 7;
constexpr int SIDE = 200;

// A 200 x 200 cell town with 30% wall cells, and bodies on free cells.
struct Town {
  SceneTree tree;
  TileMapLayer* walls = tree.get_root()->create_child<TileMapLayer>("wall_layer");
  std::vector<CharacterBody2D*> bodies;
  std::vector<Vector2i> free_cells;
  std::mt19937 rng{1234};

  Town() {
    auto set = std::make_shared<TileSet>();
    set->add_physics_layer();
    set->set_physics_layer_collision_layer(0, WALLS);
    auto atlas = std::make_unique<TileSetAtlasSource>();
    atlas->create_tile({0, 0});
    atlas->get_tile_data({0, 0}, 0)->add_collision_polygon(0, {{0, -8}, {16, 0}, {0, 8}, {-16, 0}});
    set->add_source(std::move(atlas), 0);
    walls->set_tile_set(set);
    std::uniform_real_distribution<float> chance(0, 1);
    for (int j = 0; j < SIDE; ++j)
      for (int i = 0; i < SIDE; ++i) {
        bool edge = i == 0 || j == 0 || i == SIDE - 1 || j == SIDE - 1;
        if (edge || chance(rng) < 0.3f)
          walls->set_cell({i, j}, 0, {0, 0}, 0);
        else
          free_cells.push_back({i, j});
      }
  }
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

void BM_RayCasts(benchmark::State& state) {
  Town town;
  town.add_bodies(2000);
  PhysicsSpace2D* space = PhysicsSpace2D::get(&town.tree);
  std::uniform_int_distribution<size_t> pick(0, town.free_cells.size() - 1);
  std::uniform_real_distribution<float> angle(0, 6.2831853f);
  std::vector<std::pair<Vector2, Vector2>> rays;
  for (int k = 0; k < 20000; ++k) {
    Vector2 from = town.walls->map_to_local(town.free_cells[pick(town.rng)]);
    rays.push_back({from, from + Vector2::from_angle(angle(town.rng)) * 300.0f});
  }
  size_t next = 0;
  int64_t hits = 0;
  for (auto _ : state) {
    // 1,000 rays per iteration against walls and bodies.
    for (int k = 0; k < 1000; ++k) {
      auto& r = rays[next];
      next = (next + 1) % rays.size();
      RayQuery q{r.first, r.second, WALLS | (1u << 1)};
      hits += space->cast_ray(q).has_value();
    }
  }
  benchmark::DoNotOptimize(hits);
  state.SetLabel("per 1,000 rays");
}
BENCHMARK(BM_RayCasts)->Unit(benchmark::kMicrosecond);

}  // namespace
