// A peer joining a running match on the generated town: from the host's
// peer-connected to its `player_sync_completed` (the 0.6 s wait included),
// with the town's doors, containers and stoves, 300 items on the ground, 20
// traps, 11 survivors and 500 zombies: over the loopback hub (frames on a
// simulated clock of 60 a second) and over real WebRTC links on 127.0.0.1
// (frames paced at 60 a second of real time).
//
// Aims: under 1 s to the completed sync; the host's worst frame meanwhile
// under 4 ms above its idle frame. Reported: bytes sent both ways, the
// joiner's worst frame, the categories' counts; and apart, the host's frame
// of the pass itself, and that work again timed apart from its frame
// (host_pass_work_ms), as the host's answers to the joiner's slots, each of
// which asks once at its start (host_slot_answers_ms, loopback only). The
// host's town has run past its loot's first draw, as a running match has.
// The window also holds what the link brings beside this
// exchange: the joiner's survivor made on the host (its first frame) and
// the zombie spawn manager's own sync to the joiner (HT_SYNC_TRACE=1 prints
// each host frame over idle + 2 ms). The link's first two frames are the
// window's worst: the survivor is added (host_make_player_ms) and the
// routines waiting for the next frame run.
//
// The zombies stand still (their processing is not this exchange's); both
// peers hold them, as the spawn manager's own sync brings them beside.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <thread>
#include <vector>

#include "bench/support/bench_setup.h"
#include "engine/core/log.h"
#include "engine/io/content.h"
#include "engine/net/loopback_hub.h"
#include "engine/net/loopback_peer.h"
#include "engine/net/network_multiplayer.h"
#include "engine/tiles/tile_map_layer.h"
#include "game/animals/animal_scenes.h"
#include "game/core/services.h"
#include "game/items/inventory_scene.h"
#include "game/items/item_record.h"
#include "game/lobby/lobby_system.h"
#include "game/loot/loot_scenes.h"
#include "game/player/player.h"
#include "game/world/world.h"
#include "game/world/world_scene.h"
#include "game/zombie/zombie.h"
#include "game/zombie/zombie_services.h"
#include "tests/support/rtc_signalling.h"

namespace {
using namespace engine;
using namespace game;
using bench::Clock;
using bench::ms_since;

const char* APPLE = "itens/textures/food/apple.png";

Variant lobby_of(const std::vector<int>& ids) {
  Array players;
  for (int id : ids)
    players.push_back(Dictionary{{"id", std::to_string(id)}, {"username", "P" + std::to_string(id)}});
  return Dictionary{{"id", "L1"}, {"players", players}};
}

struct Town {
  LobbySystem* lobby = nullptr;
  World* world = nullptr;
};

Town make_town(SceneTree& t, int id, const std::vector<int>& ids) {
  Town town;
  content().install(t);
  install_core_services(
      t, {(std::filesystem::temp_directory_path() /
           ("ht_bench_late_join_" + std::to_string(getpid()) + "_" + std::to_string(id) + ".cfg"))
              .string()});
  install_zombie_services(t);
  town.lobby = t.get_root()->create_child<LobbySystem>(LobbyConfig{});
  town.lobby->signal_lobby_changed.emit(lobby_of(ids));
  LobbySystem* l = town.lobby;
  t.get_multiplayer()->peer_connected.connect(l, [l](int peer) { l->add_player_to_game(peer); });
  Node* main = t.get_root()->create_child<Node>("main_menu")->create_child<Node>("Main");
  town.world = dynamic_cast<World*>(main->add_child_node(t.instantiate(World::SCENE)));
  return town;
}

// The same still zombies on both peers, the host their authority.
void add_zombies(World* w, int count) {
  Node2D* container = w->create_child<Node2D>("bench_zombies");
  for (int i = 0; i < count; ++i) {
    Vector2 at(float((i % 25) * 90 - 1100), float((i / 25) * 70 + 200));
    if (Zombie* z = Zombie::spawn(container, "b_" + std::to_string(i), "civil", at, 1))
      z->set_process_mode(ProcessMode::DISABLED);
  }
}

// One peer's process: its tree on its own multiplayer API.
struct Peer {
  SceneTree tree;
  NetworkMultiplayer* api = nullptr;
  Town town;
  explicit Peer(std::shared_ptr<MultiplayerPeer> link) {
    auto net = std::make_unique<NetworkMultiplayer>();
    api = net.get();
    api->set_host_id(1);
    api->set_multiplayer_peer(std::move(link));
    tree.set_multiplayer(std::move(net));
  }
};

void BM_LateJoinOnTheTown(benchmark::State& state) {
  if (!std::getenv("HT_BUILD_DIR")) setenv("HT_BUILD_DIR", HT_BENCH_BUILD_DIR, 0);
  static bool registered = [] {
    if (!WorldScene::register_content(content())) return false;
    World::register_scene();
    register_item_scenes();
    register_zombie_scenes();
    register_animal_scenes();
    LootScenes::register_scenes();
    return true;
  }();
  if (!registered) {
    state.SkipWithError("generated content missing");
    return;
  }
  const bool webrtc = state.range(0) == 1;
  set_log_level(LogLevel::Warning);
  double pass_ms = 0, after_pass_worst = 0, make_player_ms = 0, pass_work_ms = 0, answer_ms = 0;
  double sync_ms = 0, host_worst = 0, host_idle = 0, joiner_worst = 0, bytes = 0;
  size_t doors = 0, slots = 0, stoves = 0, items = 0, traps = 0, players = 0;
  for (auto _ : state) {
    std::shared_ptr<LoopbackHub> hub = webrtc ? nullptr : LoopbackHub::create(1);
    std::shared_ptr<WebRtcMesh> host_mesh = webrtc ? std::make_shared<WebRtcMesh>(1) : nullptr;
    std::shared_ptr<WebRtcMesh> joiner_mesh = webrtc ? std::make_shared<WebRtcMesh>(2) : nullptr;
    std::shared_ptr<MultiplayerPeer> host_link = webrtc
                                                     ? std::shared_ptr<MultiplayerPeer>(host_mesh)
                                                     : std::shared_ptr<MultiplayerPeer>(hub->create_peer(1));
    Peer host(host_link);
    host.town = make_town(host.tree, 1, {1, 2});
    // Ten more survivors on the host, as peers whose own links are not part
    // of this measure.
    for (int id = 3; id <= 12; ++id) host.town.world->add_player_to_world(id, Vector2(float(id * 60), 0));
    add_zombies(host.town.world, 500);
    host.tree.advance_frames(30);
    for (int i = 0; i < 300; ++i)
      host.town.world->drop_item(ItemRecord::make(APPLE, int64_t(0), int64_t(1 + i % 3)),
                                 Vector2(float(i % 30) * 48 - 700, float(i / 30) * 48 - 200));
    // Traps on free cells of the object layer.
    auto* objects = host.town.world->get_node<TileMapLayer>("floor_object_layer");
    int placed = 0;
    for (int x = 0; objects && placed < 20 && x < 400; ++x) {
      Vector2i cell(x * 3, 5);
      if (objects->get_cell_source_id(cell) != -1 || !host.town.world->is_trap_cell(cell)) continue;
      host.town.world->rpc("spawn_bear_trap_tile", cell, int64_t(0));
      ++placed;
    }
    // A running match: the furniture has drawn its loot (a host alone waits
    // up to 5 s for a first peer before it draws).
    host.tree.advance(6.0);
    // The host's frame without a join, paced as the window's frames are:
    // over WebRTC those follow real time, and a frame after a sleep finds
    // its caches cold, which frames run back to back do not.
    std::vector<double> idle;
    for (int i = 0; i < 60; ++i) {
      auto t0 = Clock::now();
      host.tree.iteration(1.0 / 60);
      idle.push_back(ms_since(t0));
      if (webrtc) std::this_thread::sleep_until(t0 + std::chrono::microseconds(16667));
    }
    std::nth_element(idle.begin(), idle.begin() + long(idle.size() / 2), idle.end());
    host_idle = idle[idle.size() / 2];

    // What making a joiner's survivor costs the host alone (the first frame
    // of the link), for comparison.
    {
      auto t0 = Clock::now();
      Node* probe = host.town.world->add_player_to_world(99);
      make_player_ms = ms_since(t0);
      if (probe) probe->queue_free();
      host.tree.iteration(1.0 / 60);
    }
    // The joiner's town loads first, as on its own machine; then the link.
    std::shared_ptr<MultiplayerPeer> joiner_link =
        webrtc ? std::shared_ptr<MultiplayerPeer>(joiner_mesh)
               : std::shared_ptr<MultiplayerPeer>(hub->create_peer(2));
    Peer joiner(joiner_link);
    joiner.town = make_town(joiner.tree, 2, {1, 2});
    for (int id = 3; id <= 12; ++id) joiner.town.world->add_player_to_world(id, Vector2(float(id * 60), 0));
    add_zombies(joiner.town.world, 500);
    if (webrtc && !test::link_meshes(*host_mesh, *joiner_mesh)) {
      state.SkipWithError("no WebRTC link");
      return;
    }
    Clock::time_point connected{};
    bool done = false;
    host.tree.get_multiplayer()->peer_connected.connect([&](int peer) {
      if (peer == 2) connected = Clock::now();
    });
    host.town.world->player_sync_completed.connect([&](int64_t peer) { done = done || peer == 2; });
    host_worst = joiner_worst = pass_ms = after_pass_worst = 0;
    bool passed = false;
    int frames = 0;
    // Over WebRTC the frames follow real time, as the game's loop does: both
    // peers share this thread, so a frame's step is the time since that
    // peer's last one (at least 1/60 s).
    Clock::time_point next = Clock::now(), host_last = Clock::now(), joiner_last = Clock::now();
    auto step = [&](Clock::time_point& last) {
      Clock::time_point now = Clock::now();
      double dt = webrtc ? std::max(1.0 / 60, std::chrono::duration<double>(now - last).count()) : 1.0 / 60;
      last = now;
      return dt;
    };
    for (int frame = 0; !done && frame < 60 * 30; ++frame) {
      auto t0 = Clock::now();
      host.tree.iteration(step(host_last));
      double h = ms_since(t0);
      if (!passed && host.town.world->is_syncing(2)) {
        passed = true;
        pass_ms = h;
      } else if (connected != Clock::time_point{}) {
        after_pass_worst = std::max(after_pass_worst, passed ? h : 0.0);
      }
      if (connected != Clock::time_point{}) {
        host_worst = std::max(host_worst, h);
        if (std::getenv("HT_SYNC_TRACE") && h > host_idle + 2)
          fprintf(stderr, "host frame %d after the link: %.2f ms [%.6f,%.6f]\n", frames, h,
                  std::chrono::duration<double>(t0.time_since_epoch()).count(),
                  std::chrono::duration<double>(t0.time_since_epoch()).count() + h / 1000);
        ++frames;
      }
      auto t1 = Clock::now();
      joiner.tree.iteration(step(joiner_last));
      if (connected != Clock::time_point{}) joiner_worst = std::max(joiner_worst, ms_since(t1));
      if (webrtc) {
        next = std::max(next + std::chrono::microseconds(16667), Clock::now());
        std::this_thread::sleep_until(next);
      }
    }
    if (!done) {
      state.SkipWithError("the joiner's sync never completed");
      return;
    }
    // Loopback: a match at 60 frames a second takes the frames' span (each
    // frame's work stays far below 1/60 s). WebRTC: the real time.
    sync_ms = webrtc ? ms_since(connected) : frames * 1000.0 / 60;
    bytes = webrtc ? double(host_mesh->get_peer(2)->bytes_sent() + joiner_mesh->get_peer(1)->bytes_sent())
                   : double(hub->bytes_sent());
    // The same work again, timed apart from the frame around it (a shared
    // machine makes single frames noisy): the host's pass of the nine
    // senders, and its answers to the joiner's slots, each of which asks the
    // host once at its start. Medians of a few repeats.
    std::vector<double> passes, answers;
    for (int i = 0; i < 15; ++i) {
      auto t0 = Clock::now();
      World* w = host.town.world;
      w->sync_time_for_player(2);
      w->sync_doors_for_player(2);
      w->sync_loot_for_player(2);
      w->sync_items_for_player(2);
      w->sync_clothing_for_player(2);
      w->sync_stoves_for_player(2);
      w->sync_zombie_colors_for_player(2);
      w->sync_weather_for_player(2);
      w->sync_bear_traps_for_player(2);
      host.api->flush();
      passes.push_back(ms_since(t0));
      // The hub hands the requests over at once (WebRTC: not timed).
      if (webrtc) continue;
      joiner.tree.for_each_in_group("slot_group", [&](Node* slot) {
        if (slot->has_method("request_sync")) slot->rpc_id(1, "request_sync");
      });
      joiner.api->flush();
      auto t1 = Clock::now();
      host.api->poll();
      host.api->flush();
      answers.push_back(ms_since(t1));
    }
    std::nth_element(passes.begin(), passes.begin() + long(passes.size() / 2), passes.end());
    pass_work_ms = passes[passes.size() / 2];
    if (!answers.empty()) {
      std::nth_element(answers.begin(), answers.begin() + long(answers.size() / 2), answers.end());
      answer_ms = answers[answers.size() / 2];
    }
    doors = host.tree.get_nodes_in_group("door").size();
    slots = host.tree.get_nodes_in_group("slot_group").size();
    stoves = host.tree.get_nodes_in_group("stove").size();
    items = size_t(host.town.world->get_node("item_container")->get_child_count());
    traps = host.tree.get_nodes_in_group("bear_trap").size();
    players = size_t(host.town.world->get_node("player_container")->get_child_count());
  }
  set_log_level(LogLevel::Info);
  state.counters["sync_ms"] = sync_ms;
  state.counters["host_idle_ms"] = host_idle;
  state.counters["host_worst_ms"] = host_worst;
  state.counters["host_worst_above_idle_ms"] = host_worst - host_idle;
  // The frame of the host's pass (all nine categories), and the worst one
  // after it while the acknowledgements come.
  state.counters["host_pass_frame_ms"] = pass_ms;
  state.counters["host_pass_above_idle_ms"] = pass_ms - host_idle;
  state.counters["host_after_pass_worst_ms"] = after_pass_worst;
  state.counters["host_make_player_ms"] = make_player_ms;
  state.counters["host_pass_work_ms"] = pass_work_ms;
  state.counters["host_slot_answers_ms"] = answer_ms;
  state.counters["joiner_worst_ms"] = joiner_worst;
  state.counters["bytes"] = bytes;
  state.counters["doors"] = double(doors);
  state.counters["slots"] = double(slots);
  state.counters["stoves"] = double(stoves);
  state.counters["items"] = double(items);
  state.counters["traps"] = double(traps);
  state.counters["players"] = double(players);
  state.SetLabel(std::string(webrtc ? "WebRTC 127.0.0.1" : "loopback hub") +
                 "; aims: sync < 1 s (0.6 s wait included), host worst frame < 4 ms above idle");
}
BENCHMARK(BM_LateJoinOnTheTown)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
