#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "tests/game/loot/loot_match.h"

using namespace loot_match;

namespace {
// The town's furniture: 233 containers of every kind and 55 stoves, four
// slots each (1,152 shared slots), on every peer at the same paths.
constexpr int CONTAINERS = 233, STOVES = 55;
const char* const KINDS[] = {"fridge", "cupboard", "wardrobe", "med_cabinet", "toolbox", "gun_locker", "crate"};

void furnish(LootMatch& m) {
  for (int id : m.ids_) {
    for (int i = 0; i < CONTAINERS; ++i)
      m.add_on(id, KINDS[i % 7], "c" + std::to_string(i), Vector2(float(i % 20) * 120, float(i / 20) * 120));
    for (int i = 0; i < STOVES; ++i)
      m.add_on(id, "stove", "s" + std::to_string(i), Vector2(float(i % 20) * 120, 2000 + float(i / 20) * 120));
  }
  m.cluster.frame(4);
}

std::vector<LootSlot*> slots_of(LootMatch& m, int id) {
  std::vector<LootSlot*> out;
  for (Node* n : m.cluster.tree(id).get_nodes_in_group("slot_group"))
    if (auto* s = dynamic_cast<LootSlot*>(n)) out.push_back(s);
  return out;
}

void quiet() {
  if (!std::getenv("HT_BUILD_DIR")) setenv("HT_BUILD_DIR", HT_BENCH_BUILD_DIR, 0);
  set_log_level(LogLevel::Warning);
}
}  // namespace

// The host's start-up draws for every slot of the town, each shown and sent
// to a connected client (the client's frames are not counted).
void BM_HostStartUpDraws(benchmark::State& state) {
  quiet();
  LootMatch m({1, 2});
  furnish(m);
  std::vector<LootSlot*> slots = slots_of(m, 1);
  uint64_t bytes = 0;
  for (auto _ : state) {
    uint64_t before = m.cluster.hub().bytes_sent();
    auto start = std::chrono::steady_clock::now();
    for (LootSlot* s : slots) s->generate_random_item();
    m.cluster.api(1).flush();
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    bytes += m.cluster.hub().bytes_sent() - before;
    m.cluster.frame(2);
  }
  state.counters["slots"] = double(slots.size());
  state.counters["KB_sent"] = double(bytes) / 1024.0 / double(state.iterations());
}
BENCHMARK(BM_HostStartUpDraws)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Name("BM_HostStartUpDraws (aim: under 5 ms for the 1,152 town slots)");

// A player joins a running match: its 1,152 slots ask the host, and the
// host pushes them all again as the late-join category. The worst host
// frame of the joiner's first second and a half, and everything the host
// sent meanwhile (every slot's path named in full once on the new link).
void BM_AJoinersWholeLootSync(benchmark::State& state) {
  quiet();
  double kb = 0;
  // The first match of the process pays for its cold caches; a host that
  // has been running does not.
  bool warm = false;
  for (auto _ : state) {
    if (!warm) {
      warm = true;
      LootMatch w({1});
      furnish(w);
    }
    LootMatch m({1});
    furnish(m);
    m.join(2);
    // The link comes up and the host makes the joiner's survivor; the
    // joiner's map (and so its slots) is there a moment later.
    m.cluster.frame(6);
    for (int i = 0; i < CONTAINERS; ++i) m.add_on(2, KINDS[i % 7], "c" + std::to_string(i), Vector2());
    for (int i = 0; i < STOVES; ++i) m.add_on(2, "stove", "s" + std::to_string(i), Vector2());
    SceneTree& host = m.cluster.tree(1);
    SceneTree& joiner = m.cluster.tree(2);
    double worst = 0;
    uint64_t sent = 0;
    for (int f = 0; f < 90; ++f) {
      joiner.iteration(1.0 / 60.0);
      uint64_t before = m.cluster.hub().bytes_sent();
      auto start = std::chrono::steady_clock::now();
      host.iteration(1.0 / 60.0);
      double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      worst = std::max(worst, took);
      sent += m.cluster.hub().bytes_sent() - before;
    }
    state.SetIterationTime(worst);
    kb += double(sent) / 1024.0;
    for (int i = 1; i <= 4; ++i)
      if (m.loot(2, "c6", i)->get_state().texture_path != m.loot(1, "c6", i)->get_state().texture_path)
        state.SkipWithError("the joiner's slots differ from the host's");
  }
  state.counters["KB_sent"] = kb / double(state.iterations());
}
BENCHMARK(BM_AJoinersWholeLootSync)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond)
    ->Name("BM_AJoinersWholeLootSync (aim: the worst host frame under 4 ms, 300 KB sent)");

