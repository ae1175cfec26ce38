// Real webrtcbin links on 127.0.0.1 (no STUN), all in this process.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "tests/support/rtc_signalling.h"

namespace engine {
namespace {

using test::MeshPeer;

// Time from the first offer until every one of the 66 links of a 12-peer mesh
// has its three channels open on both ends.
void BM_WebRtcMeshFormation12(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    std::vector<std::unique_ptr<MeshPeer>> peers;
    std::vector<MeshPeer*> raw;
    for (int i = 0; i < n; ++i) {
      peers.push_back(std::make_unique<MeshPeer>(100 + i));
      raw.push_back(peers.back().get());
    }
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < n; ++i)
      for (int j = i + 1; j < n; ++j) test::link_meshes(*peers[i]->mesh, *peers[j]->mesh);
    bool ok = test::poll_until(
        raw,
        [&] {
          for (auto& p : peers)
            if (static_cast<int>(p->mesh->connected_peers().size()) != n - 1) return false;
          return true;
        },
        std::chrono::seconds(30));
    auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!ok) {
      for (auto& p : peers)
        for (int j = 0; j < n; ++j) {
          auto c = p->mesh->get_peer(100 + j);
          if (c && !p->mesh->is_peer_connected(100 + j))
            fprintf(stderr, "%d -> %d: state %d failed %d open %d\n", p->mesh->get_unique_id(), 100 + j,
                    int(c->get_state()), int(c->has_failed()), int(c->is_link_open()));
        }
      state.SkipWithError("mesh did not form");
    }
    if (std::getenv("HT_BENCH_VERBOSE")) fprintf(stderr, "formation %.3f s\n", seconds);
    state.SetIterationTime(seconds);
  }
}
BENCHMARK(BM_WebRtcMeshFormation12)->Arg(12)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// One frame of traffic: `range(0)` messages of 48 bytes each way on the
// reliable channel, then polling until all have arrived. Reports messages per
// second and bytes handed to the channel.
void BM_WebRtcPairMessages(benchmark::State& state) {
  MeshPeer a(1), b(2);
  test::link_meshes(*a.mesh, *b.mesh);
  if (!test::poll_until({&a, &b},
                        [&] { return a.mesh->is_peer_connected(2) && b.mesh->is_peer_connected(1); })) {
    state.SkipWithError("pair did not connect");
    return;
  }
  const int count = static_cast<int>(state.range(0));
  std::vector<uint8_t> message(48, 7);
  uint64_t sent_before = a.mesh->get_peer(2)->bytes_sent();
  for (auto _ : state) {
    a.events.clear();
    b.events.clear();
    for (int i = 0; i < count; ++i) a.mesh->send(2, TransferClass::RELIABLE, message);
    test::poll_until({&a, &b}, [&] { return static_cast<int>(b.events.size()) >= count; });
  }
  state.SetItemsProcessed(state.iterations() * count);
  state.counters["wire_bytes_per_msg"] =
      static_cast<double>(a.mesh->get_peer(2)->bytes_sent() - sent_before) / (state.iterations() * count);
}
BENCHMARK(BM_WebRtcPairMessages)->Arg(1)->Arg(100)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace engine
