// One host frame of a full match: 12 survivors, the zombies (a tenth
// chasing, the rest patrolling 450 to 550 from the survivors, at the levels
// of detail that gives them), 50 chickens, and the position stream to 11
// loopback peers. The other peers' frames run outside the timing.
//
// Aims: 500 zombies under 2 ms a frame (the goal), 80 under 0.5 ms (a first
// aim); a client's frame (peer 2, every zombie a copy) under 1 ms; at most
// 12 bytes a position update ("bytes_per_update", the message over the
// positions it carries). BM_ChaseSnaps reports how
// old the last of 500 chase-start fixes is when it leaves.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "bench/game/zombie/horde.h"
#include "game/animals/animal_scenes.h"
#include "game/animals/chicken.h"
#include "tests/support/loopback_cluster.h"

namespace {
using namespace engine;
using game::Zombie;

std::vector<int> twelve() {
  std::vector<int> ids;
  for (int i = 1; i <= 12; ++i) ids.push_back(i);
  return ids;
}

struct Match {
  test::LoopbackCluster cluster{twelve()};
  std::vector<std::unique_ptr<zombie_test::Town>> peers;
  std::unique_ptr<zombie_bench::Horde> horde;
  explicit Match(int zombies) {
    if (!std::getenv("HT_BUILD_DIR")) setenv("HT_BUILD_DIR", HT_BENCH_BUILD_DIR, 0);
    game::register_animal_scenes();
    for (int id = 2; id <= 12; ++id)
      peers.push_back(std::make_unique<zombie_test::Town>(cluster.tree(id), "bench_peer"));
    horde = std::make_unique<zombie_bench::Horde>(zombies, &cluster.tree(1));
    // Peer 2 holds a copy of every zombie, as the spawn manager would make it.
    for (Zombie* z : horde->zombies)
      game::Zombie::spawn(peers[0]->zombies, z->zombie_id, z->zombie_type, z->get_global_position(), 1);
    Node* hens = cluster.tree(1).get_root()->create_child<Node2D>("chickens");
    for (int i = 0; i < 50; ++i)
      game::Chicken::spawn(hens, "c1_" + std::to_string(i), "0_0",
                           horde->survivors[size_t(i) % 12] + Vector2(300, 40.0f * float(i % 5)), 1, true);
    cluster.frame(30);
  }
  // One frame of every peer; only `timed`'s is measured.
  void frame(benchmark::State& state, int timed) {
    for (int id = 1; id <= 12; ++id) {
      if (id != timed) state.PauseTiming();
      cluster.tree(id).iteration(1.0 / 60.0);
      if (id != timed) state.ResumeTiming();
    }
  }
};

void BM_HostFrame(benchmark::State& state) {
  Match m(int(state.range(0)));
  game::ZombieManager* zm = m.horde->town.manager();
  uint64_t bytes0 = zm->stream_bytes_sent(), sent0 = zm->stream_positions_sent();
  for (auto _ : state) m.frame(state, 1);
  uint64_t updates = zm->stream_positions_sent() - sent0;
  state.counters["chasing"] = m.horde->chasing();
  state.counters["bytes_per_update"] =
      updates ? double(zm->stream_bytes_sent() - bytes0) / double(updates) : 0.0;
  state.SetLabel(state.range(0) == 500 ? "aim < 2 ms" : "aim < 0.5 ms");
}

void BM_ClientFrame(benchmark::State& state) {
  Match m(int(state.range(0)));
  for (auto _ : state) m.frame(state, 2);
  state.SetLabel("aim < 1 ms");
}
BENCHMARK(BM_ClientFrame)->Arg(80)->Arg(500)->Unit(benchmark::kMicrosecond);

// 500 zombies start a chase in one tick: their fixes leave one a drain.
void BM_ChaseSnaps(benchmark::State& state) {
  double age = 0;
  for (auto _ : state) {
    state.PauseTiming();
    zombie_test::OfflineTown t("snaps");
    std::vector<Zombie*> zs;
    for (int i = 0; i < 500; ++i) zs.push_back(t.still_zombie({float(i % 25) * 30, float(i / 25) * 30}));
    t.run(0.1);
    state.ResumeTiming();
    for (Zombie* z : zs) z->_transition_to_global_chasing();
    double start = t.tree->get_time();
    while (!t.manager()->_global_chase_queue.empty()) t.tree->advance_frames(1);
    age = t.tree->get_time() - start;
  }
  state.counters["oldest_snap_age_s"] = age;
}
BENCHMARK(BM_ChaseSnaps)->Iterations(1)->Unit(benchmark::kMillisecond);

BENCHMARK(BM_HostFrame)->Arg(80)->Arg(500)->Unit(benchmark::kMicrosecond);

}  // namespace
