#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "engine/physics/area_2d.h"
#include "engine/physics/physics_space_2d.h"
#include "engine/physics/rectangle_shape_2d.h"
#include "horde.h"

using namespace engine;
using namespace engine::bench;

namespace {

// The town's walls with 4,000 still areas of 48 x 32 (as a town's houses
// carry wall and light areas) that see walls and bodies, most of them
// touching wall cells, and one body walking among them. Only the areas the
// walker comes near can change contacts, so a tick should cost next to
// nothing. Aim: under 0.05 ms a tick (one frame of the tree). With 1, every
// area's contacts are worked out at every tick, for comparison.
void BM_StillAreasOneMover(benchmark::State& state) {
  Town town;
  PhysicsSpace2D::get(&town.tree)->_set_full_contacts(state.range(0) != 0);
  Node* root = town.tree.get_root();
  auto box = std::make_shared<RectangleShape2D>(Vector2(48, 32));
  for (int k = 0; k < 4000; ++k) {
    auto* a = root->create_child<Area2D>("area_" + std::to_string(k));
    a->set_position(town.free_spot());
    a->set_collision_layer(0);
    a->set_collision_mask(WALLS | BODIES);
    a->add_shape(box);
  }
  std::mt19937 rng(7);
  auto* mover = root->create_child<Walker>("walker", &rng);
  mover->set_position(town.free_spot());
  mover->set_collision_layer(BODIES);
  mover->set_collision_mask(WALLS);
  mover->set_heading(0);
  town.tree.advance_frames(30);
  size_t touching = 0;
  for (Node* n : town.tree.get_nodes_in_group(Area2D::GROUP))
    if (auto* a = dynamic_cast<Area2D*>(n); a && !a->get_overlapping_bodies().empty()) ++touching;
  for (auto _ : state) town.tree.advance_frames(1);
  state.counters["areas_on_walls"] = double(touching);
  state.SetLabel("per tick");
}
BENCHMARK(BM_StillAreasOneMover)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->Iterations(600);

}  // namespace
