// A peer joining a running match on the generated town: from the host's
// peer-connected to its `player_sync_completed` (the 0.6 s wait included),
// with the town's doors, containers and stoves, 300 items on the ground, 20
// traps, 11 survivors and 500 zombies, over the loopback hub.
//
// Aims: under 1 s to the completed sync; the host's worst frame meanwhile
// under 4 ms above its idle frame. Reported: bytes sent both ways, the
// joiner's worst frame, the categories' counts.
//
// The zombies stand still (their processing is not this exchange's); both
// peers hold them, as the spawn manager's own sync brings them beside.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <vector>

#include "engine/core/log.h"
#include "engine/io/content.h"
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
#include "tests/support/loopback_cluster.h"

namespace {
using namespace engine;
using namespace game;
using Clock = std::chrono::steady_clock;

const char* APPLE = "itens/textures/food/apple.png";

Variant lobby_of(const std::vector<int>& ids) {
  Array players;
  for (int id : ids)
    players.push_back(Dictionary{{"id", std::to_string(id)}, {"username", "P" + std::to_string(id)}});
  return Dictionary{{"id", "L1"}, {"players", players}};
}

double ms_since(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

struct Town {
  LobbySystem* lobby = nullptr;
  World* world = nullptr;
};

Town make_town(SceneTree& t, int id, const std::vector<int>& ids) {
  Town town;
  content().install(t);
  install_core_services(t, {(std::filesystem::temp_directory_path() /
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
  set_log_level(LogLevel::Warning);
  double sync_ms = 0, wall_ms = 0, host_worst = 0, host_idle = 0, joiner_worst = 0, bytes = 0;
  size_t doors = 0, slots = 0, stoves = 0, items = 0, traps = 0, players = 0;
  for (auto _ : state) {
    test::LoopbackCluster cluster({1});
    Town host = make_town(cluster.tree(1), 1, {1, 2});
    // Ten more survivors on the host, as peers that have left their links
    // out of this measure.
    for (int id = 3; id <= 12; ++id) host.world->add_player_to_world(id, Vector2(float(id * 60), 0));
    add_zombies(host.world, 500);
    cluster.frame(30);
    for (int i = 0; i < 300; ++i)
      host.world->drop_item(ItemRecord::make(APPLE, int64_t(0), int64_t(1 + i % 3)),
                            Vector2(float(i % 30) * 48 - 700, float(i / 30) * 48 - 200));
    // Traps on free cells of the object layer.
    auto* objects = host.world->get_node<TileMapLayer>("floor_object_layer");
    int placed = 0;
    for (int x = 0; placed < 20 && x < 200; ++x) {
      Vector2i cell(x * 3, 5);
      if (!objects || objects->get_cell_source_id(cell) != -1 || !host.world->is_trap_cell(cell)) continue;
      host.world->rpc("spawn_bear_trap_tile", cell, int64_t(0));
      ++placed;
    }
    cluster.frame(30);
    // The host's frame without a join.
    std::vector<double> idle;
    for (int i = 0; i < 60; ++i) {
      auto t0 = Clock::now();
      cluster.tree(1).iteration(1.0 / 60);
      idle.push_back(ms_since(t0));
    }
    std::nth_element(idle.begin(), idle.begin() + long(idle.size() / 2), idle.end());
    host_idle = idle[idle.size() / 2];

    // The joiner comes: its town loads first (as on its own machine), then
    // its link opens.
    SceneTree& jt = cluster.add_peer(2, 1);
    Town joiner = make_town(jt, 2, {1, 2});
    for (int id = 3; id <= 12; ++id) joiner.world->add_player_to_world(id, Vector2(float(id * 60), 0));
    add_zombies(joiner.world, 500);
    Clock::time_point connected{};
    bool done = false;
    cluster.tree(1).get_multiplayer()->peer_connected.connect([&](int peer) {
      if (peer == 2) connected = Clock::now();
    });
    host.world->player_sync_completed.connect([&](int64_t peer) { done = done || peer == 2; });
    const uint64_t before = cluster.hub().bytes_sent();
    host_worst = joiner_worst = 0;
    int frames = 0;
    for (int frame = 0; !done && frame < 600; ++frame) {
      auto t0 = Clock::now();
      cluster.tree(1).iteration(1.0 / 60);
      double h = ms_since(t0);
      if (connected != Clock::time_point{}) {
        host_worst = std::max(host_worst, h);
        ++frames;
      }
      auto t1 = Clock::now();
      jt.iteration(1.0 / 60);
      joiner_worst = std::max(joiner_worst, ms_since(t1));
    }
    if (!done) {
      state.SkipWithError("the joiner's sync never completed");
      return;
    }
    // The frames run on a simulated clock of 60 a second: a match at 60
    // frames a second takes their span (each frame's work stays far below
    // 1/60 s); the wall time is both peers' work in one process.
    sync_ms = frames * 1000.0 / 60;
    wall_ms = ms_since(connected);
    bytes = double(cluster.hub().bytes_sent() - before);
    doors = cluster.tree(1).get_nodes_in_group("door").size();
    slots = cluster.tree(1).get_nodes_in_group("slot_group").size();
    stoves = cluster.tree(1).get_nodes_in_group("stove").size();
    items = host.world->get_node("item_container")->get_child_count();
    traps = cluster.tree(1).get_nodes_in_group("bear_trap").size();
    players = host.world->get_node("player_container")->get_child_count();
  }
  set_log_level(LogLevel::Info);
  state.counters["sync_ms"] = sync_ms;
  state.counters["wall_ms"] = wall_ms;
  state.counters["host_idle_ms"] = host_idle;
  state.counters["host_worst_ms"] = host_worst;
  state.counters["host_worst_above_idle_ms"] = host_worst - host_idle;
  state.counters["joiner_worst_ms"] = joiner_worst;
  state.counters["bytes"] = bytes;
  state.counters["doors"] = double(doors);
  state.counters["slots"] = double(slots);
  state.counters["stoves"] = double(stoves);
  state.counters["items"] = double(items);
  state.counters["traps"] = double(traps);
  state.counters["players"] = double(players);
  state.SetLabel("aims: sync < 1 s (0.6 s wait included); host worst frame < 4 ms above idle");
}
BENCHMARK(BM_LateJoinOnTheTown)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
