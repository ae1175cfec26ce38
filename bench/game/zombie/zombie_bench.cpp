// One host frame of the zombies at full detail (the worst case: every
// zombie thinks and moves every tick): 12 survivors spread over the town, a
// tenth of the zombies chasing them, the rest patrolling out of their reach.
//
// Aims: 500 zombies under 2 ms a frame, 80 under 0.4 ms (a first aim).
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "bench/game/zombie/horde.h"

namespace {
using namespace engine;

void BM_ZombieHostFrame(benchmark::State& state) {
  if (!std::getenv("HT_BUILD_DIR")) setenv("HT_BUILD_DIR", HT_BENCH_BUILD_DIR, 0);
  zombie_bench::Horde h(int(state.range(0)));
  for (auto _ : state) h.town.tree->advance_frames(1);
  state.counters["chasing"] = h.chasing();
  state.SetLabel(state.range(0) == 500 ? "aim < 2 ms" : "aim < 0.4 ms");
}
BENCHMARK(BM_ZombieHostFrame)->Arg(80)->Arg(500)->Unit(benchmark::kMicrosecond);

}  // namespace
