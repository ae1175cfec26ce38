// The remote-call path: codec cost per call, calls through the loopback peer
// and through a real WebRTC pair on 127.0.0.1.

#include <benchmark/benchmark.h>

#include "engine/core/scene_tree.h"
#include "engine/net/network_multiplayer.h"
#include "engine/net/rpc_batch_reader.h"
#include "engine/net/rpc_batch_writer.h"
#include "engine/net/variant_codec.h"
#include "tests/support/loopback_cluster.h"
#include "tests/support/rtc_signalling.h"

namespace engine {
namespace {

class Target : public Node {
  HT_OBJECT(Target, Node)
 public:
  explicit Target(std::string name = "Zombie_1") : Node(std::move(name)) {}
  static void _bind_members(ClassInfo& info) {
    info.bind_rpc("rpc_sync", &Target::rpc_sync, {RpcCaller::ANY_PEER, false, RpcTransfer::RELIABLE});
  }
  void rpc_sync(int64_t state, Vector2 position) {
    last_state = state;
    last_position = position;
    ++received;
  }
  int64_t last_state = 0;
  Vector2 last_position;
  uint64_t received = 0;
};

// One call with two small arguments into a frame's batch (the path and name
// already in the batch's table, as for every call after the first).
void BM_EncodeCall(benchmark::State& state) {
  RpcBatchWriter batch;
  std::vector<uint8_t> args;
  const std::string path = "/root/main_menu/Main/World/Zombie_1", method = "rpc_sync";
  Variant a(int64_t(3)), b(Vector2(120.5f, -48.25f));
  int64_t n = 0;
  for (auto _ : state) {
    args.clear();
    VariantCodec::encode(a, args);
    VariantCodec::encode(b, args);
    batch.add_call(path, method, 2, args);
    if (++n % 1000 == 0) benchmark::DoNotOptimize(batch.take());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EncodeCall);

// Decoding the same call back out of a 1000-call batch, per call.
void BM_DecodeCall(benchmark::State& state) {
  RpcBatchWriter batch;
  std::vector<uint8_t> args;
  VariantCodec::encode(Variant(int64_t(3)), args);
  VariantCodec::encode(Variant(Vector2(120.5f, -48.25f)), args);
  for (int i = 0; i < 1000; ++i) batch.add_call("/root/main_menu/Main/World/Zombie_1", "rpc_sync", 2, args);
  std::vector<uint8_t> message = batch.take();
  RpcCall call;
  for (auto _ : state) {
    RpcBatchReader reader(message);
    while (reader.next(call)) benchmark::DoNotOptimize(call.args.data());
  }
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_DecodeCall);

// A frame with `range(0)` calls from peer 1 to peer 2, sent, delivered and run.
void BM_LoopbackCalls(benchmark::State& state) {
  test::LoopbackCluster cluster({1, 2});
  auto targets = cluster.add_everywhere<Target>([](int) { return std::make_unique<Target>(); });
  cluster.frame();
  const int calls = static_cast<int>(state.range(0));
  for (auto _ : state) {
    for (int i = 0; i < calls; ++i) targets[0]->rpc_id(2, "rpc_sync", int64_t(i), Vector2(float(i), 2.0f));
    cluster.frame();
  }
  if (targets[1]->received != uint64_t(state.iterations()) * calls) state.SkipWithError("calls lost");
  state.SetItemsProcessed(state.iterations() * calls);
  state.counters["bytes_per_call"] = double(cluster.hub().bytes_sent()) / double(targets[1]->received);
}
BENCHMARK(BM_LoopbackCalls)->Arg(1)->Arg(100)->Arg(2000);

class Walker : public Node {
  HT_OBJECT(Walker, Node)
 public:
  using Node::Node;
  static void _bind_members(ClassInfo& info) {
    info.bind_rpc("rpc_position", &Walker::rpc_position, {RpcCaller::ANY_PEER, false, RpcTransfer::RELIABLE});
    info.bind_rpc("rpc_position_fast", &Walker::rpc_position,
                  {RpcCaller::ANY_PEER, false, RpcTransfer::UNRELIABLE});
  }
  void rpc_position(Vector2 p) {
    position = p;
    ++received;
  }
  Vector2 position;
  uint64_t received = 0;
};

// 500 calls a frame from peer 1 to peer 2, each to a different node, as 500
// zombies each sending its position (paths of 45 bytes like the game's),
// reliable (0) or unreliable (1). Aim: under 16 bytes a call on the wire
// (each message spelling every path cost 57.8). The first frame defines the
// link's numbers; its bytes count in the mean.
void BM_LoopbackCallsToManyNodes(benchmark::State& state) {
  test::LoopbackCluster cluster({1, 2});
  constexpr int NODES = 500;
  std::vector<std::vector<Walker*>> walkers(2);
  for (int peer : {1, 2}) {
    Node* parent = cluster.tree(peer).get_root();
    for (const char* name : {"main_menu", "Main", "World", "zombies"}) parent = parent->create_child<Node>(name);
    for (int i = 0; i < NODES; ++i)
      walkers[size_t(peer - 1)].push_back(parent->create_child<Walker>("Zombie_" + std::to_string(100 + i)));
  }
  cluster.frame();
  const char* method = state.range(0) ? "rpc_position_fast" : "rpc_position";
  uint64_t bytes_before = cluster.hub().bytes_sent(), first_frame = 0;
  for (auto _ : state) {
    for (int i = 0; i < NODES; ++i) walkers[0][size_t(i)]->rpc_id(2, method, Vector2(float(i), 2.0f));
    cluster.frame();
    if (!first_frame) first_frame = cluster.hub().bytes_sent() - bytes_before;
  }
  uint64_t received = 0;
  for (Walker* w : walkers[1]) received += w->received;
  if (received != uint64_t(state.iterations()) * NODES) state.SkipWithError("calls lost");
  state.SetItemsProcessed(state.iterations() * NODES);
  state.counters["bytes_per_call"] = double(cluster.hub().bytes_sent() - bytes_before) / double(received);
  state.counters["first_frame_bytes_per_call"] = double(first_frame) / NODES;
}
BENCHMARK(BM_LoopbackCallsToManyNodes)->ArgName("unreliable")->Arg(0)->Arg(1);

// The same over a real WebRTC pair: frames run until the batch has arrived.
void BM_WebRtcCalls(benchmark::State& state) {
  SceneTree trees[2];
  auto meshes = std::array{std::make_shared<WebRtcMesh>(1), std::make_shared<WebRtcMesh>(2)};
  Target* targets[2];
  for (int i = 0; i < 2; ++i) {
    auto api = std::make_unique<NetworkMultiplayer>();
    api->set_multiplayer_peer(meshes[i]);
    trees[i].set_multiplayer(std::move(api));
    targets[i] = trees[i].get_root()->create_child<Target>();
  }
  test::link_meshes(*meshes[0], *meshes[1]);
  auto frames_until = [&](auto done) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (!done() && std::chrono::steady_clock::now() < deadline)
      for (SceneTree& t : trees) t.iteration(1.0 / 60.0);
    return done();
  };
  if (!frames_until([&] {
        return trees[0].get_multiplayer()->get_peers().size() == 1 &&
               trees[1].get_multiplayer()->get_peers().size() == 1;
      })) {
    state.SkipWithError("pair did not connect");
    return;
  }
  const int calls = static_cast<int>(state.range(0));
  uint64_t wire_before = meshes[0]->get_peer(2)->bytes_sent();
  for (auto _ : state) {
    uint64_t want = targets[1]->received + calls;
    for (int i = 0; i < calls; ++i) targets[0]->rpc_id(2, "rpc_sync", int64_t(i), Vector2(float(i), 2.0f));
    frames_until([&] { return targets[1]->received >= want; });
  }
  state.SetItemsProcessed(state.iterations() * calls);
  state.counters["wire_bytes_per_call"] =
      double(meshes[0]->get_peer(2)->bytes_sent() - wire_before) / double(state.iterations() * calls);
}
BENCHMARK(BM_WebRtcCalls)->Arg(1)->Arg(100)->Arg(2000)->UseRealTime();

}  // namespace
}  // namespace engine
