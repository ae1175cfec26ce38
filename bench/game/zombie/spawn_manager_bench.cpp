// The zombie spawn manager's own work on the host, and the full sync that
// brings a joiner up to date.
//
// BM_SpawnManagerHost: one host frame of the manager alone (chunk checks every
// 0.5 s, queue, verification every 10 s, averaged over frames) with its
// population full around 12 survivors, at the default caps (80) and at 500
// (caps raised). Aim: under 0.05 ms a frame (a first aim).
// BM_FullSync: the full sync of 80 or 500 zombies and 50 chickens to one
// joiner over the loopback link: frames it takes (37 and 196 expected), bytes
// sent, and the host's worst frame meanwhile (aim: within 2 ms; HT_SYNC_TRACE=1
// prints at which frame of the sync each new worst came).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "game/animals/animal_scenes.h"
#include "game/zombie/zombie_spawn_manager.h"
#include "tests/game/zombie/zombie_fixture.h"
#include "tests/support/loopback_cluster.h"

namespace {
using namespace engine;
using game::ZombieSpawnManager;

Vector2 middle_of(const ZombieSpawnManager& m, Vector2i c) {
  return m.map_to_world((c.x + 0.5) * m.chunk_size.x, (c.y + 0.5) * m.chunk_size.y);
}

void raise_caps(ZombieSpawnManager& m, int zombies) {
  m.max_zombies_global = zombies;
  m.zombies_per_player = zombies;
  m.max_zombies_per_chunk = zombies > 80 ? 50 : 10;
  m.chicken_in_zombie_chunk_chance = 0;
}

void BM_SpawnManagerHost(benchmark::State& state) {
  if (!std::getenv("HT_BUILD_DIR")) setenv("HT_BUILD_DIR", HT_BENCH_BUILD_DIR, 0);
  game::register_animal_scenes();
  const int zombies = int(state.range(0));
  zombie_test::OfflineTown town("spawn_bench");
  auto* m = town.tree->get_root()->create_child<ZombieSpawnManager>();
  raise_caps(*m, zombies);
  town.tree->advance_frames(2);
  // 12 survivors on the spawn map's edges, so no chunk holds one.
  ZombieSpawnManager& mm = *m;
  for (int i = 0; i < 12; ++i) {
    Vector2 at = (middle_of(mm, {-19 + (i % 6), 0}) + middle_of(mm, {-19 + (i % 6), 1})) * 0.5f;
    if (i >= 6) at = (middle_of(mm, {-19 + (i % 6), -4}) + middle_of(mm, {-19 + (i % 6), -5})) * 0.5f;
    town.survivor(std::to_string(i + 2), at);
  }
  for (int i = 0; i < 60 * 60 && m->global_zombie_count < zombies; ++i) m->_process(1.0 / 60);
  // Only the manager's frame is measured: the zombies stand still.
  for (auto* reg : {&m->spawned_zombies})
    for (auto& [key, list] : *reg)
      for (auto& e : list)
        if (e.node) e.node->set_process_mode(ProcessMode::DISABLED);
  for (auto _ : state) m->_process(1.0 / 60);
  state.counters["zombies"] = double(m->global_zombie_count);
  state.counters["active_chunks"] = double(m->_active_chunks.size());
  state.SetLabel("aim < 0.05 ms");
}
BENCHMARK(BM_SpawnManagerHost)->Arg(80)->Arg(500)->Unit(benchmark::kMicrosecond);

// Both peers share one heap here. When the joiner drops its 500 copies at
// the start of a sync, the allocator keeps their small blocks aside and sorts
// them in at the next large request, which would be the host's (about 6 ms,
// counted as the host's frame). In a match the joiner is its own process and
// pays that itself: a large request right after the joiner's frame puts the
// cost on the joiner's side of the loop.
void settle_heap() {
  void* volatile block = std::malloc(4096);
  std::free(block);
}

void BM_FullSync(benchmark::State& state) {
  if (!std::getenv("HT_BUILD_DIR")) setenv("HT_BUILD_DIR", HT_BENCH_BUILD_DIR, 0);
  game::register_animal_scenes();
  const int zombies = int(state.range(0));
  test::LoopbackCluster cluster({1, 2});
  zombie_test::Town host_town(cluster.tree(1), "sync_host"), joiner_town(cluster.tree(2), "sync_joiner");
  auto* host = cluster.tree(1).get_root()->create_child<ZombieSpawnManager>();
  auto* joiner = cluster.tree(2).get_root()->create_child<ZombieSpawnManager>();
  cluster.frame(90);
  for (int i = 0; i < zombies; ++i) {
    Vector2i c = host->constant_spawn_chunks[size_t(i) % 25];
    host->_spawn_zombie_local(middle_of(*host, c), 1, ZombieSpawnManager::chunk_key(c), "1_" + std::to_string(i),
                              "civil", true);
  }
  // A survivor in every chunk keeps the population from the host's clean-up
  // (and, over the caps, from new spawns) while the syncs run.
  for (int i = 0; i < 25; ++i) host_town.survivor(std::to_string(i + 2), middle_of(*host, host->constant_spawn_chunks[size_t(i)]));
  for (int i = 0; i < 50; ++i)
    host->_spawn_chicken_local(middle_of(*host, {0, -2}), 1, "0_-2", "c1_" + std::to_string(i), true);
  for (auto* reg : {&host->spawned_zombies, &host->spawned_chickens})
    for (auto& [key, list] : *reg)
      for (auto& e : list) e.node->set_process_mode(ProcessMode::DISABLED);
  cluster.frame(2);
  double frames = 0, bytes = 0, worst_ms = 0;
  std::vector<double> host_ms;
  for (auto _ : state) {
    const uint64_t before = cluster.hub().bytes_sent();
    (void)host->_sync_existing_zombies_to_peer(2);
    int n = 0;
    while (host->sync_running_to(2) && n < 1000) {
      auto t0 = std::chrono::steady_clock::now();
      cluster.tree(1).iteration(1.0 / 60);
      host_ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
      if (host_ms.back() > worst_ms && std::getenv("HT_SYNC_TRACE")) fprintf(stderr, "worst at frame %d: %.3f ms\n", n, host_ms.back());
      worst_ms = std::max(worst_ms, host_ms.back());
      cluster.tree(2).iteration(1.0 / 60);
      settle_heap();
      ++n;
    }
    cluster.frame(3);
    frames = n;
    bytes = double(cluster.hub().bytes_sent() - before);
    if (joiner->_count_all_zombies() != zombies || joiner->_count_all_chickens() != 50)
    {
      const std::string why = "the joiner holds " + std::to_string(joiner->_count_all_zombies()) + " zombies, " +
                              std::to_string(joiner->_count_all_chickens()) + " chickens";
      state.SkipWithError(why.c_str());
    }
  }
  state.counters["frames"] = frames;
  state.counters["bytes"] = bytes;
  state.counters["host_worst_ms"] = worst_ms;
  // The host's usual frame with this population, for comparison.
  std::nth_element(host_ms.begin(), host_ms.begin() + long(host_ms.size() / 2), host_ms.end());
  state.counters["host_median_ms"] = host_ms.empty() ? 0 : host_ms[host_ms.size() / 2];
  state.SetLabel("aim: host's worst frame within 2 ms");
}
BENCHMARK(BM_FullSync)->Arg(80)->Arg(500)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
