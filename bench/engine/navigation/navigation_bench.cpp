/*
 * Times world-space path searches on a walled tile grid. Setup paints a floor layer and a wall
 * layer from one shared tile set, hands both to a NavigationGrid, and keeps only start and goal
 * pairs that a trial search can join. The timed loop then cycles through those pairs.
 */
#include <benchmark/benchmark.h>

#include <random>

#include "engine/core/scene_tree.h"
#include "engine/navigation/navigation_grid.h"

using namespace engine;

namespace {

// Ties the two ends together: the tile set's physics layer carries this bit, and the wall layer is
// registered as an obstacle with the same mask.
constexpr uint32_t WALLS = 1u << 7;

void BM_Path100Cells(benchmark::State& state) {
  SceneTree tree;
  auto* floor = tree.get_root()->create_child<TileMapLayer>("floor_layer");
  auto* walls = tree.get_root()->create_child<TileMapLayer>("wall_layer");
  auto set = std::make_shared<TileSet>();
  set->add_physics_layer();
  set->set_physics_layer_collision_layer(0, WALLS);
  set->add_navigation_layer();
  auto atlas = std::make_unique<TileSetAtlasSource>();
  const std::vector<Vector2> diamond{{0, -8}, {16, 0}, {0, 8}, {-16, 0}};
  atlas->create_tile({0, 0});
  atlas->create_tile({1, 0});
  atlas->get_tile_data({0, 0}, 0)->set_navigation_polygon(0, {diamond});
  atlas->get_tile_data({1, 0}, 0)->add_collision_polygon(0, diamond);
  set->add_source(std::move(atlas), 0);
  floor->set_tile_set(set);
  walls->set_tile_set(set);
  // 200 x 200 cells; walls in short runs (a town, not noise), 30% of cells.
  std::mt19937 rng(99);
  std::uniform_int_distribution<int> coord(0, 199), len(2, 8), dir(0, 1);
  for (int j = 0; j < 200; ++j)
    for (int i = 0; i < 200; ++i) floor->set_cell({i, j}, 0, {0, 0}, 0);
  // Counts cells rather than runs, because runs can overlap. A run from 199 with length 8 reaches
  // 206, beyond the floor.
  while (walls->get_used_cells_count() < 12000) {
    int i = coord(rng), j = coord(rng), n = len(rng), d = dir(rng);
    for (int k = 0; k < n; ++k) walls->set_cell(d ? Vector2i{i + k, j} : Vector2i{i, j + k}, 0, {1, 0}, 0);
  }
  NavigationGrid nav;
  nav.add_walkable_layer(floor);
  nav.add_obstacle_layer(walls, WALLS);
  // Pairs 100 cells apart along i that are joined.
  std::vector<std::pair<Vector2, Vector2>> pairs;
  // Tries rows 10, 15, up to 185, which is 36 candidates, and stops early at 32 pairs.
  for (int j = 10; j < 190 && pairs.size() < 32; j += 5) {
    Vector2i a{40, j}, b{140, j};
    if (!nav.is_walkable(a) || !nav.is_walkable(b)) continue;
    // An unreachable goal would time a failed search instead of a path.
    if (nav.find_cell_path(a, b).empty()) continue;
    pairs.push_back({floor->map_to_world(a), floor->map_to_world(b)});
  }
  size_t next = 0;
  size_t points = 0;
  for (auto _ : state) {
    auto& p = pairs[next];
    next = (next + 1) % pairs.size();
    points += nav.find_path(p.first, p.second).size();
  }
  benchmark::DoNotOptimize(points);
  state.SetLabel("one path across 100 cells");
}
BENCHMARK(BM_Path100Cells)->Unit(benchmark::kMicrosecond);

}  // namespace
