// One host frame of a full match: 12 survivors, the zombies (a tenth
// chasing, the rest patrolling 450 to 550 from the survivors, at the levels
// of detail that gives them), 50 chickens, and the position stream to 11
// loopback peers. The other peers' frames run outside the timing.
//
// Aims: 500 zombies under 2 ms a frame (the goal), 80 under 0.5 ms (a first
// aim); at most 12 bytes a position update ("bytes_per_update").
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "bench/game/zombie/horde.h"
#include "game/animals/animal_scenes.h"
#include "game/animals/chicken.h"
#include "tests/support/loopback_cluster.h"

namespace {
using namespace engine;

std::vector<int> twelve() {
  std::vector<int> ids;
  for (int i = 1; i <= 12; ++i) ids.push_back(i);
  return ids;
}

void BM_HostFrame(benchmark::State& state) {
  if (!std::getenv("HT_BUILD_DIR")) setenv("HT_BUILD_DIR", HT_BENCH_BUILD_DIR, 0);
  game::register_animal_scenes();
  test::LoopbackCluster cluster(twelve());
  std::vector<std::unique_ptr<zombie_test::Town>> peers;
  for (int id = 2; id <= 12; ++id)
    peers.push_back(std::make_unique<zombie_test::Town>(cluster.tree(id), "bench_peer"));
  zombie_bench::Horde h(int(state.range(0)), &cluster.tree(1));
  Node* hens = cluster.tree(1).get_root()->create_child<Node2D>("chickens");
  for (int i = 0; i < 50; ++i)
    game::Chicken::spawn(hens, "c1_" + std::to_string(i), "0_0", h.survivors[size_t(i) % 12] + Vector2(300, 40.0f * float(i % 5)),
                         1, true);
  cluster.frame(30);
  game::ZombieManager* m = h.town.manager();
  uint64_t bytes0 = m->stream_bytes_sent(), sent0 = m->stream_positions_sent();
  for (auto _ : state) {
    cluster.tree(1).iteration(1.0 / 60.0);
    state.PauseTiming();
    for (int id = 2; id <= 12; ++id) cluster.tree(id).iteration(1.0 / 60.0);
    state.ResumeTiming();
  }
  uint64_t updates = m->stream_positions_sent() - sent0;
  state.counters["chasing"] = h.chasing();
  state.counters["bytes_per_update"] =
      updates ? double(m->stream_bytes_sent() - bytes0) / double(updates) : 0.0;
  state.SetLabel(state.range(0) == 500 ? "aim < 2 ms" : "aim < 0.5 ms");
}
BENCHMARK(BM_HostFrame)->Arg(80)->Arg(500)->Unit(benchmark::kMicrosecond);

}  // namespace
