// Real WebRTC meshes of local players on 127.0.0.1, formed through the
// stand-in lobby server as in play. Every game runs in this process on one
// thread, so a frame here is a frame of all of them.

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/io/content.h"
#include "game/core/services.h"
#include "game/lobby/lobby_services.h"
#include "game/lobby/lobby_system.h"
#include "game/lobby/multiplayer_overlay.h"
#include "tests/apps/hollowtown-lobby/support/lobby_server_harness.h"
#include "tests/game/lobby/harness_config.h"

using namespace engine;
using namespace game;
using Clock = std::chrono::steady_clock;

namespace {

// The same node in every game, counting the calls it is sent.
class BenchSink : public Node {
  HT_OBJECT(BenchSink, Node)
 public:
  BenchSink() : Node("BenchSink") {}
  static void _bind_members(ClassInfo& info) {
    info.bind_rpc("rpc_bench_note", &BenchSink::rpc_bench_note,
                  {RpcCaller::ANY_PEER, false, RpcTransfer::RELIABLE});
  }
  void rpc_bench_note(int64_t) { ++received; }
  uint64_t received = 0;
};

struct Game {
  Game(const LobbyConfig& config, int index) {
    tree.use_real_clock(true);
    auto dir = std::filesystem::temp_directory_path() / "ht_mesh_bench";
    std::filesystem::create_directories(dir);
    install_core_services(tree, {dir / ("game_" + std::to_string(index) + ".cfg")});
    install_lobby_services(tree, &config);
    content().install(tree);
    lobby = tree.get_root()->get_node<LobbySystem>("LobbySystem");
    sink = tree.get_root()->create_child<BenchSink>();
    Node* menu = tree.get_root()->create_child<Node>("main_menu");
    tree.set_current_scene(menu);
    menu->add_child_node(content().instantiate(MultiplayerOverlay::SCENE));
  }
  void frame() {
    auto now = Clock::now();
    tree.iteration(std::chrono::duration<double>(now - last).count());
    last = now;
  }
  size_t peers() const { return tree.get_multiplayer()->get_peers().size(); }
  size_t lobby_size() const {
    const Array* p = lobby->current_lobby.get_ref("players").array_ptr();
    return p ? p->size() : 0;
  }
  SceneTree tree;
  LobbySystem* lobby = nullptr;
  BenchSink* sink = nullptr;
  Clock::time_point last = Clock::now();
};

// A lobby server and `n` games, all in one lobby made by the first.
struct Match {
  explicit Match(int n) {
    static bool registered = (register_lobby_scenes(content()), true);
    (void)registered;
    LobbyConfig config = game::testing::harness_config(server);
    for (int i = 0; i < n; ++i) games.push_back(std::make_unique<Game>(config, i));
  }
  bool frames_until(const std::function<bool()>& done, double seconds) {
    auto end = Clock::now() + std::chrono::duration<double>(seconds);
    while (Clock::now() < end) {
      for (auto& g : games) g->frame();
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    return done();
  }
  bool all(const std::function<bool(const Game&)>& f) const {
    for (const auto& g : games)
      if (!f(*g)) return false;
    return true;
  }
  bool meet() {
    for (size_t i = 0; i < games.size(); ++i) games[i]->lobby->user_connect("P" + std::to_string(i));
    if (!frames_until([&] { return all([](const Game& g) { return g.lobby->web_rtc_peer != nullptr; }); },
                      20))
      return false;
    games[0]->lobby->lobby_create();
    if (!frames_until([&] { return games[0]->lobby_size() == 1; }, 10)) return false;
    // Room for everyone: a lobby takes 4 players unless told otherwise.
    games[0]->lobby->lobby_update_data(Dictionary{{"player_limit", int64_t(games.size())}});
    if (!frames_until(
            [&] {
              const Dictionary* data = games[0]->lobby->current_lobby.get_ref("lobbyData").dictionary_ptr();
              return data && data->get("player_limit").as_int() == int64_t(games.size());
            },
            10))
      return false;
    std::string id = games[0]->lobby->current_lobby.get("id").as_string();
    for (size_t i = 1; i < games.size(); ++i) games[i]->lobby->lobby_join(id);
    return frames_until([&] { return all([&](const Game& g) { return g.lobby_size() == games.size(); }); },
                        20);
  }
  // Seconds from the host's GameStarted to every game holding every other
  // as a connected peer; < 0 when that did not happen within 30 s.
  double start() {
    Clock::time_point started{};
    games[0]->lobby->signal_lobby_game_started.connect([&](const Variant&) { started = Clock::now(); });
    games[0]->lobby->lobby_start_game();
    bool ok =
        frames_until([&] { return all([&](const Game& g) { return g.peers() == games.size() - 1; }); }, 30);
    if (!ok || started == Clock::time_point{}) return -1;
    return std::chrono::duration<double>(Clock::now() - started).count();
  }
  game::lobby_server::testing::LobbyServerHarness server;
  std::vector<std::unique_ptr<Game>> games;
};

// Aim: 12 peers fully meshed in under 5 s. Manual time: only the start
// counts, not the meeting or the teardown.
void BM_MeshFromGameStarted(benchmark::State& state) {
  LogCapture quiet;
  for (auto _ : state) {
    Match match(static_cast<int>(state.range(0)));
    double seconds = match.meet() ? match.start() : -1;
    if (seconds < 0) {
      state.SkipWithError("the mesh did not form");
      break;
    }
    state.SetIterationTime(seconds);
  }
}
BENCHMARK(BM_MeshFromGameStarted)
    ->Arg(4)
    ->Arg(12)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// Small reliable calls from one game to each of the 11 others: a frame's
// worth of `range(0)` calls per receiver, then frames until all arrived.
// items_per_second counts calls out of the sender; aim: at least 20,000.
void BM_CallsFromOnePeerToEleven(benchmark::State& state) {
  LogCapture quiet;
  static std::unique_ptr<Match> match;
  if (!match) {
    match = std::make_unique<Match>(12);
    if (!match->meet() || match->start() < 0) {
      match.reset();
      state.SkipWithError("the mesh did not form");
      return;
    }
  }
  const int per_peer = static_cast<int>(state.range(0));
  Game& sender = *match->games[0];
  std::vector<int> targets = sender.tree.get_multiplayer()->get_peers();
  for (auto _ : state) {
    std::vector<uint64_t> wanted;
    for (auto& g : match->games) wanted.push_back(g->sink->received + (g.get() == &sender ? 0 : per_peer));
    for (int peer : targets)
      for (int i = 0; i < per_peer; ++i) sender.sink->rpc_id(peer, "rpc_bench_note", int64_t(i));
    bool ok = match->frames_until(
        [&] {
          for (size_t i = 0; i < match->games.size(); ++i)
            if (match->games[i]->sink->received < wanted[i]) return false;
          return true;
        },
        30);
    if (!ok) {
      state.SkipWithError("calls went missing");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * per_peer * static_cast<int64_t>(targets.size()));
}
BENCHMARK(BM_CallsFromOnePeerToEleven)->Arg(100)->Arg(1000)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
