// The chickens' share of a host frame: 50 chickens among the zombies'
// benchmark town (12 survivors, 80 or 500 zombies at full detail), some near
// survivors and zombies so they flee. Each iteration runs one frame of that
// town and one of the same town without chickens; the time reported is the
// difference: with the zombies hunting the chickens, and without (the
// chickens' own work).
//
// Aim: under 0.15 ms (a first aim). BM_ChickenCopies: 50 chickens shown on
// a client from the host's stream, one client frame (reported).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

#include "bench/game/zombie/horde.h"
#include "tests/game/animals/chicken_fixture.h"
#include "tests/support/loopback_cluster.h"

namespace {
using namespace engine;
using game::Chicken;
using game::Zombie;
using Clock = std::chrono::steady_clock;

constexpr int CHICKENS = 50;

void use_build_dir() {
  if (!std::getenv("HT_BUILD_DIR")) setenv("HT_BUILD_DIR", HT_BENCH_BUILD_DIR, 0);
}

// Chickens around the survivors, 40 to 300 away.
void scatter(chicken_test::Farm& farm, const std::vector<Vector2>& homes) {
  std::mt19937 rng(26);
  std::uniform_real_distribution<float> u(-1, 1);
  for (int i = 0; i < CHICKENS; ++i) {
    Vector2 dir = Vector2(u(rng), u(rng)).normalized();
    farm.chicken(homes[size_t(i) % homes.size()] + dir * (170 + 130 * u(rng)));
  }
}

double frame_seconds(SceneTree& tree) {
  auto t0 = Clock::now();
  tree.advance_frames(1);
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

void BM_ChickensHostFrame(benchmark::State& state) {
  use_build_dir();
  int zombies = int(state.range(0));
  bool hunted = state.range(1) != 0;
  zombie_bench::Horde with(zombies), without(zombies);
  // Unhunted: the zombies leave the chickens be, so only the chickens' own
  // work remains in the difference.
  for (zombie_bench::Horde* h : {&with, &without})
    for (Zombie* z : h->zombies) z->chicken_chase_enabled = hunted;
  chicken_test::Farm farm(with.town);
  scatter(farm, with.survivors);
  with.town.run(1.0);
  without.town.run(1.0);
  double sum_with = 0, sum_without = 0;
  for (auto _ : state) {
    double a = frame_seconds(*with.town.tree), b = frame_seconds(*without.town.tree);
    sum_with += a;
    sum_without += b;
    state.SetIterationTime(std::max(a - b, 0.0));
  }
  int running = 0;
  for (Node* n : with.town.tree->get_nodes_in_group("chicken"))
    running += static_cast<Chicken*>(n)->state == Chicken::State::RUN ? 1 : 0;
  double n = double(state.iterations());
  state.counters["frame_us"] = sum_with / n * 1e6;
  state.counters["without_us"] = sum_without / n * 1e6;
  state.counters["running"] = running;
  state.SetLabel(hunted ? "their share, hunted; aim < 0.15 ms" : "their own share; aim < 0.15 ms");
}
BENCHMARK(BM_ChickensHostFrame)
    ->ArgNames({"zombies", "hunted"})
    ->Args({80, 1})
    ->Args({500, 1})
    ->Args({80, 0})
    ->Args({500, 0})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

void BM_ChickenCopies(benchmark::State& state) {
  use_build_dir();
  test::LoopbackCluster cluster({1, 2});
  zombie_test::Town host(cluster.tree(1), "bench_host"), client(cluster.tree(2), "bench_client");
  chicken_test::Farm host_farm(host), client_farm(client);
  std::vector<Vector2> homes{{0, 0}, {1200, 0}, {0, 1200}};
  cluster.frame(2);
  scatter(host_farm, homes);
  scatter(client_farm, homes);
  cluster.frame(60);
  for (auto _ : state) {
    // The host's frame sends; only the client's is timed.
    cluster.tree(1).iteration(1.0 / 60.0);
    auto t0 = Clock::now();
    cluster.tree(2).iteration(1.0 / 60.0);
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - t0).count());
  }
  state.SetLabel("50 copies, one client frame");
}
BENCHMARK(BM_ChickenCopies)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
