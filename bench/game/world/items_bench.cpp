#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "engine/input/input_events.h"
#include "game/items/hand_slot.h"
#include "game/items/item_record.h"
#include "tests/game/world/items_match.h"

using namespace items_match;

namespace {
const char* APPLE = "itens/textures/food/apple.png";

// A row of ground items on the host, made as the host makes every drop.
void lay_items(ItemsMatch& m, int count, float y = 0) {
  for (int i = 0; i < count; ++i)
    m.world[1]->drop_item(ItemRecord::make(APPLE, int64_t(0), int64_t(1)),
                          Vector2(float(i % 50) * 40, y + float(i / 50) * 40));
}

// One press of "interact" reaching every one of 500 ground items while the
// local survivor stands on one of them with no room left.
void BM_InteractAmong500GroundItems(benchmark::State& state) {
  if (!std::getenv("HT_BUILD_DIR")) setenv("HT_BUILD_DIR", HT_BENCH_BUILD_DIR, 0);
  ItemsMatch m({1});
  lay_items(m, 500);
  m.cluster.frame(2);
  Player* p = m.player(1, 1);
  m.fill_inventory(1, "itens/textures/weapons/axe.png");
  m.stand_on(1, m.items(1).at(0));
  SceneTree& tree = m.cluster.tree(1);
  if (!m.items(1).at(0)->item_range) state.SkipWithError("the survivor is not on the item");
  (void)p;
  for (auto _ : state) {
    InputEventKey e(Key::E, true);
    tree.push_input(e);
    InputEventKey up(Key::E, false);
    tree.push_input(up);
  }
  state.counters["items"] = double(m.items(1).size());
}
BENCHMARK(BM_InteractAmong500GroundItems)
    ->Unit(benchmark::kMicrosecond)
    ->Name("BM_InteractAmong500GroundItems (aim: under 200 us)");

// The host's frame in which 50 pick-up requests of a client arrive: each
// is checked, the item removed everywhere and granted to the taker. (The
// client's own frames and the new items between rounds are not counted.)
void BM_HostSettles50PickUpsInAFrame(benchmark::State& state) {
  if (!std::getenv("HT_BUILD_DIR")) setenv("HT_BUILD_DIR", HT_BENCH_BUILD_DIR, 0);
  ItemsMatch m({1, 2});
  SceneTree& host = m.cluster.tree(1);
  SceneTree& client = m.cluster.tree(2);
  int granted = 0;
  for (auto _ : state) {
    lay_items(m, 50, 400);
    m.cluster.frame(2);
    // Raw requests: the taker's answer to the grants (no room for 50 items)
    // is not what is measured.
    for (WorldItem* item : m.items(2)) m.world[2]->rpc_id(1, "request_pickup_item", item->get_item_id());
    client.iteration(1.0 / 60.0);  // the requests leave
    auto start = std::chrono::steady_clock::now();
    host.iteration(1.0 / 60.0);
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    size_t left = m.items(1).size();
    m.cluster.frame(2);
    granted += int(50 - left);
  }
  state.counters["granted_per_round"] = double(granted) / double(state.iterations());
}
BENCHMARK(BM_HostSettles50PickUpsInAFrame)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Name("BM_HostSettles50PickUpsInAFrame (aim: under 500 us)");

// The same host frame with nothing arriving, for comparison.
void BM_HostIdleFrame(benchmark::State& state) {
  if (!std::getenv("HT_BUILD_DIR")) setenv("HT_BUILD_DIR", HT_BENCH_BUILD_DIR, 0);
  ItemsMatch m({1, 2});
  SceneTree& host = m.cluster.tree(1);
  for (auto _ : state) host.iteration(1.0 / 60.0);
}
BENCHMARK(BM_HostIdleFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
