#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "engine/core/log.h"
#include "game/animals/animal_scenes.h"
#include "game/animals/chicken.h"
#include "game/lobby/lobby_system.h"
#include "game/player/player_debug_panel.h"
#include "game/zombie/chunk_debug_draw.h"
#include "game/zombie/zombie_spawn_manager.h"
#include "tests/game/zombie/zombie_fixture.h"
#include "tests/support/loopback_cluster.h"

using namespace engine;
using game::ZombieSpawnManager;

namespace {
// The world point at the middle of chunk `c`.
Vector2 middle_of(const ZombieSpawnManager& m, Vector2i c) {
  return m.map_to_world((c.x + 0.5) * m.chunk_size.x, (c.y + 0.5) * m.chunk_size.y);
}

std::set<std::string> names_under(Node* n, const std::string& prefix) {
  std::set<std::string> out;
  for (Node* c : n->get_children())
    if (c->get_name().starts_with(prefix)) out.insert(c->get_name());
  return out;
}

struct Host {
  zombie_test::OfflineTown town{"spawn"};
  ZombieSpawnManager* manager = nullptr;
  Host() {
    game::register_animal_scenes();
    manager = town.tree->get_root()->create_child<ZombieSpawnManager>();
    manager->chicken_in_zombie_chunk_chance = 0;
    town.tree->advance_frames(2);
  }
  void run(double seconds) { town.tree->advance_frames(int(seconds * 60)); }
};
}  // namespace

TEST(SpawnManagerTables, BudgetsLimitsKeysAndShapes) {
  Host h;
  ZombieSpawnManager& m = *h.manager;
  m.chunk_zombie_density["5x"] = 5.0;
  m.chunk_zombie_density["tiny"] = 0.01;
  EXPECT_EQ(m._get_budget_for_chunk("5x"), 50);
  EXPECT_EQ(m._get_budget_for_chunk("tiny"), 1);
  EXPECT_EQ(m._get_budget_for_chunk("-17_-2"), 10);
  EXPECT_EQ(m._get_zombie_type_for_chunk("-5_-2"), "hunter");
  EXPECT_EQ(m._get_zombie_type_for_chunk("-17_-2"), "civil");
  for (auto [bodies, limit] : std::vector<std::pair<int, int64_t>>{{0, 0}, {1, 25}, {5, 80}}) {
    zombie_test::OfflineTown t("limits");
    auto* mm = t.tree->get_root()->create_child<ZombieSpawnManager>();
    for (int i = 0; i < bodies; ++i) t.survivor("s" + std::to_string(i), {0, 0});
    EXPECT_EQ(mm->_get_global_player_limit(), limit) << bodies;
  }
  const auto list = ZombieSpawnManager::read_chunk_list({Variant(Vector2(1.7f, -2.2f)), Variant("x")});
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].x, 1);
  EXPECT_EQ(list[0].y, -2);
  Array huge(5000, Variant(Vector2i(1, 1)));
  EXPECT_EQ(ZombieSpawnManager::read_chunk_list(huge).size(), ZombieSpawnManager::MAX_CHUNK_LIST);
  EXPECT_TRUE(ZombieSpawnManager::valid_zombie_id("3_17"));
  EXPECT_FALSE(ZombieSpawnManager::valid_zombie_id("3_17/../x"));
  EXPECT_TRUE(ZombieSpawnManager::valid_chicken_id("c3_17"));
  EXPECT_FALSE(ZombieSpawnManager::valid_chicken_id("3_17"));
  EXPECT_TRUE(ZombieSpawnManager::valid_key("-5_-2"));
  EXPECT_FALSE(ZombieSpawnManager::valid_key("5-2"));
  EXPECT_FALSE(ZombieSpawnManager::valid_kind("seventeen_letters"));
  // The chunk of a chunk's middle is that chunk.
  const Vector2i back = m.world_to_chunk(middle_of(m, {-17, -2}));
  EXPECT_EQ(back.x, -17);
  EXPECT_EQ(back.y, -2);
  EXPECT_NEAR(m.keep_alive_distance(), 2172.2, 0.1);
  // The debug panel and the chunk map read this manager by name.
  EXPECT_NE(game::PlayerDebugPanel::spawn_manager_section(h.town.tree).find("ZOMBIE MANAGER"), std::string::npos);
  m.toggle_visual_debug();
  EXPECT_TRUE(m.visual_debug_enabled);
  EXPECT_TRUE(game::ChunkDebugDraw::of(&m));
}

TEST(SpawnManagerHost, FillsAroundOnePlayerUnderItsLimitAndDropsWhatIsLeft) {
  Host h;
  ZombieSpawnManager& m = *h.manager;
  ASSERT_TRUE(m.is_host);
  auto* s = h.town.survivor("ana", middle_of(m, {-17, -2}));
  h.run(8.0);
  // One body: 25 zombies, none where the player stands, the list's first chunks first.
  EXPECT_EQ(m.global_zombie_count, 25);
  EXPECT_EQ(m._count_all_zombies(), 25);
  EXPECT_EQ(m.registered(m.spawned_zombies, "-17_-2"), 0);
  EXPECT_EQ(m.registered(m.spawned_zombies, "-18_-1"), 10);
  EXPECT_EQ(m.registered(m.spawned_zombies, "-18_-2"), 10);
  EXPECT_EQ(m.registered(m.spawned_zombies, "-18_-3"), 5);
  EXPECT_EQ(names_under(&m, "Zombie_").size(), 25u);
  EXPECT_EQ(names_under(&m, "Zombie_").count("Zombie_1_0"), 1u);
  // Far away: everything beyond the keep-alive distance goes.
  s->body->set_position(middle_of(m, {0, -2}));
  h.run(1.0);
  EXPECT_EQ(m.global_zombie_count, 0);
  EXPECT_TRUE(names_under(&m, "Zombie_").empty());
  // The chicken chunks around the player got their chickens meanwhile.
  h.run(2.0);
  EXPECT_GT(m.global_chicken_count, 0);
  EXPECT_EQ(int64_t(names_under(&m, "Chicken_").size()), m.global_chicken_count);
  // Ids go on: the next zombie is not "1_0" again.
  s->body->set_position(middle_of(m, {-17, -2}));
  h.run(3.0);
  EXPECT_EQ(names_under(&m, "Zombie_").count("Zombie_1_0"), 0u);
  EXPECT_EQ(names_under(&m, "Zombie_").count("Zombie_1_25"), 1u);
}

TEST(SpawnManagerHost, AQueuedZombieIsPurgedAChickenIsNotAndANearZombieSurvives) {
  Host h;
  ZombieSpawnManager& m = *h.manager;
  m._active_chunks["-18_-1"] = {-18, -1};
  m._spawn_queue.push_back({{-18, -1}, "-18_-1", true, false, {}});
  m._spawn_queue.push_back({{-18, -1}, "-18_-1", false, false, {}});
  auto* z = m._spawn_zombie_local(middle_of(m, {-18, -1}), 1, "-18_-1", "1_900", "civil", true);
  ASSERT_TRUE(z);
  // A player in the next chunk keeps it alive, but not the queued zombie.
  h.town.survivor("ana", middle_of(m, {-17, -1}) + Vector2(0, 0));
  m._host_despawn_chunk({-18, -1}, "-18_-1");
  ASSERT_EQ(m._spawn_queue.size(), 1u);
  EXPECT_FALSE(m._spawn_queue.front().zombie);
  EXPECT_EQ(m.registered(m.spawned_zombies, "-18_-1"), 1);
}

namespace {
struct Peers {
  test::LoopbackCluster cluster;
  std::vector<std::unique_ptr<zombie_test::Town>> towns;
  std::vector<ZombieSpawnManager*> managers;
  std::vector<game::LobbySystem*> lobbies;
  // With `lobby`, each peer's lobby service holds that record first.
  explicit Peers(std::vector<int> ids = {1, 2, 3}, std::optional<Variant> lobby = {}) : cluster(ids) {
    game::register_animal_scenes();
    for (int id : cluster.ids()) {
      towns.push_back(std::make_unique<zombie_test::Town>(cluster.tree(id), "peers"));
      if (lobby) {
        lobbies.push_back(cluster.tree(id).get_root()->create_child<game::LobbySystem>(game::LobbyConfig{}));
        lobbies.back()->signal_lobby_changed.emit(*lobby);
      }
      managers.push_back(cluster.tree(id).get_root()->create_child<ZombieSpawnManager>());
      managers.back()->chicken_in_zombie_chunk_chance = 0;
    }
    cluster.frame(2);
  }
  void run(double s) { cluster.frame(int(s * 60)); }
  // `except`: a peer that forged calls, which its own run of them may spoil.
  void expect_equal(size_t except = 0) {
    for (size_t i = 1; i < managers.size(); ++i) {
      if (i == except) continue;
      EXPECT_EQ(names_under(managers[i], "Zombie_"), names_under(managers[0], "Zombie_")) << i;
      EXPECT_EQ(names_under(managers[i], "Chicken_"), names_under(managers[0], "Chicken_")) << i;
      EXPECT_EQ(managers[i]->global_zombie_count, managers[0]->global_zombie_count) << i;
      for (const auto& [key, list] : managers[i]->spawned_zombies)
        for (const auto& e : list) EXPECT_EQ(e.node->get_multiplayer_authority(), 1) << e.id;
    }
  }
};
}  // namespace

TEST(SpawnManagerPeers, EveryPeerHoldsTheHostsPopulationAndForgedCallsAreRefused) {
  Peers p;
  EXPECT_TRUE(p.managers[0]->is_host);
  EXPECT_FALSE(p.managers[1]->is_host);
  p.towns[0]->survivor("ana", middle_of(*p.managers[0], {-17, -2}));
  p.run(6.0);
  EXPECT_EQ(p.managers[0]->global_zombie_count, 25);
  p.expect_equal();
  // A client announces a zombie of its own and reports one of the host's dead.
  ZombieSpawnManager* client = p.managers[1];
  client->rpc("_sync_spawn_zombie_typed", Vector2(0, 0), int64_t(2), std::string("-17_-1"), std::string("2_1"),
              std::string("civil"));
  client->rpc_id(1, "_report_zombie_death", std::string("1_0"), std::string("-18_-1"));
  p.run(0.5);
  EXPECT_EQ(p.managers[0]->global_zombie_count, 25);
  EXPECT_TRUE(p.managers[0]->find_zombie("1_0"));
  EXPECT_FALSE(p.managers[2]->find_zombie("2_1"));
  p.expect_equal(1);
  // The host's own zombie dies on the host: gone everywhere.
  p.managers[0]->zombie_died(dynamic_cast<game::Zombie*>(p.managers[0]->find_zombie("1_0")), "", "");
  p.run(0.5);
  EXPECT_EQ(p.managers[0]->global_zombie_count, 24);
  EXPECT_FALSE(p.managers[2]->find_zombie("1_0"));
  p.expect_equal(1);
}

TEST(SpawnManagerPeers, AJoinerDuringSpawnsEndsEqualAndClearedNamesAreRemadeAtOnce) {
  Peers p;
  p.towns[0]->survivor("ana", middle_of(*p.managers[0], {-17, -2}));
  p.run(0.7);  // spawning under way
  // Peer 3 asks again while the spawns go on: one sync at a time, calls kept meanwhile.
  p.managers[2]->rpc_id(1, "_request_full_sync", int64_t(3));
  p.run(0.1);
  p.managers[2]->rpc_id(1, "_request_full_sync", int64_t(2));  // not its own id: refused
  p.run(6.0);
  p.expect_equal();
  EXPECT_EQ(p.managers[2]->held_live_calls(), 0u);
  // Clearing and re-creating one name in one frame keeps the name.
  ZombieSpawnManager* c = p.managers[2];
  c->_sync_in_progress = true;
  c->clear_all_zombies();
  c->_sync_existing_zombie_typed(Vector2(10, 10), 1, "-18_-1", "5_1", "civil");
  c->clear_all_zombies();
  c->_sync_existing_zombie_typed(Vector2(10, 10), 1, "-18_-1", "5_1", "civil");
  EXPECT_EQ(names_under(c, "Zombie_"), std::set<std::string>{"Zombie_5_1"});
  c->_sync_in_progress = false;
}

TEST(SpawnManagerPeers, TheNextHostTakesOverRebuildsEveryoneAndItsIdsGoOn) {
  Peers p;
  p.towns[0]->survivor("ana", middle_of(*p.managers[0], {-17, -2}));
  p.towns[1]->survivor("bo", middle_of(*p.managers[1], {-17, -2}));
  p.towns[2]->survivor("bo", middle_of(*p.managers[2], {-17, -2}));
  p.run(6.0);
  ASSERT_EQ(p.managers[0]->global_zombie_count, 25);
  // The host leaves; the others pick the lowest id left.
  p.cluster.peer(1).close();
  for (int id : {2, 3}) p.cluster.api(id).set_host_id(2);
  p.run(0.2);
  for (size_t i : {1u, 2u}) p.managers[i]->update_host_status();
  EXPECT_TRUE(p.managers[1]->is_host);
  EXPECT_FALSE(p.managers[2]->is_host);
  EXPECT_EQ(p.managers[2]->host_id, 2);
  p.run(2.0);
  // Every zombie is the new host's on both peers, with the old names.
  for (size_t i : {1u, 2u}) {
    EXPECT_EQ(p.managers[i]->_count_all_zombies(), 25) << i;
    for (const auto& [key, list] : p.managers[i]->spawned_zombies)
      for (const auto& e : list) EXPECT_EQ(e.node->get_multiplayer_authority(), 2) << e.id;
  }
  EXPECT_EQ(names_under(p.managers[1], "Zombie_"), names_under(p.managers[2], "Zombie_"));
  // Its own ids start from its own counter, under its own id: Bo walks
  // away (all despawn) and back (the chunks fill again).
  game::ZombieSpawnManager* h = p.managers[1];
  Node2D* bo = dynamic_cast<Node2D*>(p.cluster.tree(2).get_first_node_in_group("player_body"));
  bo->set_global_position(middle_of(*h, {0, -2}));
  p.run(1.0);
  EXPECT_EQ(h->_count_all_zombies(), 0);
  bo->set_global_position(middle_of(*h, {-17, -2}));
  p.run(4.0);
  EXPECT_EQ(h->global_zombie_count, 25);
  EXPECT_TRUE(h->find_zombie("2_0"));
  EXPECT_TRUE(p.managers[2]->find_zombie("2_24"));
  EXPECT_EQ(p.managers[2]->global_zombie_count, 25);
  EXPECT_EQ(names_under(p.managers[1], "Zombie_"), names_under(p.managers[2], "Zombie_"));
}

namespace {
Variant lobby_of(std::vector<int> players) {
  Array a;
  for (int id : players) a.push_back(Dictionary{{"id", std::to_string(id)}});
  return Dictionary{{"id", "L1"}, {"players", a}};
}
std::map<std::string, std::string> registry_of(const ZombieSpawnManager& m) {
  return {m._zombie_id_to_chunk.begin(), m._zombie_id_to_chunk.end()};
}
}  // namespace

TEST(SpawnManagerTables, TheHostIsTheLobbysFirstPlayerElseTheLowestPeer) {
  struct Case {
    std::vector<int> ids;
    std::optional<std::vector<int>> lobby;
    int host;
  };
  for (const Case& c : std::vector<Case>{{{3, 7}, {}, 3}, {{3, 7}, std::vector<int>{7, 3}, 7},
                                         {{3, 7, 9}, std::vector<int>{}, 3}}) {
    std::optional<Variant> record;
    if (c.lobby) record = lobby_of(*c.lobby);
    Peers p(c.ids, record);
    for (size_t i = 0; i < c.ids.size(); ++i) {
      EXPECT_EQ(p.managers[i]->host_id, c.host) << c.ids[i];
      EXPECT_EQ(p.managers[i]->is_host, c.ids[i] == c.host) << c.ids[i];
    }
  }
  // A lobby change from 7 to 9 as host: 3 stays a client that reports to 9.
  Peers p({3, 7, 9}, lobby_of({7, 3, 9}));
  ASSERT_TRUE(p.managers[1]->is_host);
  for (auto* l : p.lobbies) l->signal_lobby_changed.emit(lobby_of({9, 3}));
  p.run(0.2);
  EXPECT_FALSE(p.managers[0]->is_host);
  EXPECT_EQ(p.managers[0]->host_id, 9);
  EXPECT_FALSE(p.managers[1]->is_host);
  EXPECT_TRUE(p.managers[2]->is_host);
}

// What a client takes from the host in each of its roles: live calls only
// when ready (kept while in a sync), records only in a sync, counts always.
TEST(SpawnManagerPeers, TheRoleGate) {
  Peers p({1, 2});
  ZombieSpawnManager &host = *p.managers[0], &client = *p.managers[1];
  p.run(1.5);
  ASSERT_TRUE(client.multiplayer_sync_ready);
  struct Role {
    const char* name;
    bool ready, in_sync;
    bool live, record;
  };
  int serial = 0;
  for (const Role& r : std::vector<Role>{{"waiting", false, false, false, false},
                                         {"in sync", false, true, false, true},
                                         {"ready", true, false, true, false}}) {
    client.clear_all_zombies();
    client.multiplayer_sync_ready = r.ready;
    client._sync_in_progress = r.in_sync;
    client.waiting_full_sync = !r.ready && !r.in_sync;
    const std::string live = "1_" + std::to_string(500 + ++serial), record = "1_" + std::to_string(600 + serial);
    host.rpc_id(2, "_sync_spawn_zombie_typed", Vector2(0, 0), int64_t(1), std::string("-18_-1"), live,
                std::string("civil"));
    host.rpc_id(2, "_sync_existing_zombie_typed", Vector2(0, 0), int64_t(1), std::string("-18_-1"), record,
                std::string("civil"));
    host.rpc_id(2, "_sync_global_count", int64_t(serial));
    p.cluster.frame(2);
    EXPECT_EQ(client.find_zombie(live) != nullptr, r.live) << r.name;
    EXPECT_EQ(client.find_zombie(record) != nullptr, r.record) << r.name;
    EXPECT_EQ(client.global_zombie_count, serial) << r.name;
    // A client in a sync keeps the live call and runs it at the end.
    EXPECT_EQ(client.held_live_calls(), r.in_sync ? 1u : 0u) << r.name;
    if (r.in_sync) {
      host.rpc_id(2, "_complete_sync");
      p.cluster.frame(2);
      EXPECT_TRUE(client.find_zombie(live)) << r.name;
    }
  }
  // The host ignores a beginning of a sync and a client a report.
  host._spawn_zombie_local(Vector2(0, 0), 2, "-18_-1", "1_700", "civil", false);
  host._begin_sync();
  EXPECT_TRUE(host.find_zombie("1_700"));
  client._spawn_zombie_local(Vector2(0, 0), 1, "-18_-1", "1_701", "civil", false);
  host.rpc_id(2, "_report_zombie_death", std::string("1_701"), std::string("-18_-1"));
  // The report of a zombie by its authority is taken.
  client.rpc_id(1, "_report_zombie_death", std::string("1_700"), std::string("-18_-1"));
  p.cluster.frame(2);
  EXPECT_TRUE(client.find_zombie("1_701"));
  EXPECT_FALSE(host.find_zombie("1_700"));
}

// Every call that only the host sends, sent by a client, changes nothing on
// the others (the engine keeps it 2 s for a host change, then drops it; the
// client's own run of it spoils only the client); the host's own malformed
// words are refused with a line each.
TEST(SpawnManagerPeers, ForgedAndMalformedCallsCreateNothing) {
  Peers p;
  p.towns[0]->survivor("ana", middle_of(*p.managers[0], {-17, -2}));
  p.run(6.0);
  ZombieSpawnManager &host = *p.managers[0], &client = *p.managers[1], &third = *p.managers[2];
  ASSERT_EQ(host.global_zombie_count, 25);
  const auto zombies = names_under(&third, "Zombie_"), chickens = names_under(&third, "Chicken_");
  const size_t lists = third.constant_spawn_chunks.size();
  const std::string key = "-18_-1", id = "2_1", cid = "c2_1";
  const Vector2 at(0, 0);
  client.rpc("_sync_spawn_zombie_typed", at, int64_t(2), key, id, std::string("civil"));
  client.rpc("_sync_spawn_chicken", at, int64_t(2), key, cid);
  client.rpc("_sync_despawn_zombie", std::string("1_0"), key);
  client.rpc("_sync_despawn_chicken", std::string("c1_0"), std::string("0_-1"));
  client.rpc("_sync_global_count", int64_t(0));
  client.rpc("_sync_global_chicken_count", int64_t(0));
  client.rpc("_sync_constant_spawn_chunks", Array{});
  client.rpc("_sync_constant_chicken_spawn_chunks", Array{});
  client.rpc_id(3, "_begin_sync");
  client.rpc("_sync_existing_zombie_typed", at, int64_t(2), key, id, std::string("civil"));
  client.rpc("_sync_existing_chicken", at, int64_t(2), key, cid);
  client.rpc_id(3, "_complete_sync");
  p.run(2.5);
  for (ZombieSpawnManager* m : {&host, &third}) {
    EXPECT_EQ(names_under(m, "Zombie_"), zombies);
    EXPECT_EQ(names_under(m, "Chicken_"), chickens);
    EXPECT_EQ(m->global_zombie_count, 25);
    EXPECT_EQ(m->constant_spawn_chunks.size(), lists);
    EXPECT_FALSE(m->_sync_in_progress);
  }
  // From the host, but malformed: nothing made, one line each.
  LogCapture log;
  host.rpc("_sync_spawn_zombie_typed", at, int64_t(1), key, std::string("1_2/../../World"), std::string("civil"));
  host.rpc("_sync_spawn_zombie_typed", at, int64_t(1), std::string("5-2"), std::string("1_900"), std::string("civil"));
  host.rpc("_sync_spawn_zombie_typed", at, int64_t(1), key, std::string("1_901"), std::string("seventeen_letters"));
  host.rpc("_sync_spawn_zombie_typed", at, int64_t(3), key, std::string("1_903"), std::string("civil"));
  host.rpc("_sync_spawn_zombie", at, int64_t(1), std::string("../x"), std::string("1_904"));
  host.rpc("_sync_spawn_chicken", at, int64_t(1), key, std::string("1_905"));
  host.rpc("_sync_global_count", int64_t(-1));
  host.rpc_id(3, "_sync_existing_zombie_typed", at, int64_t(1), key, std::string("1_906"), std::string("civil"));
  p.cluster.frame(3);
  for (ZombieSpawnManager* m : {&host, &third}) {
    EXPECT_EQ(names_under(m, "Zombie_"), zombies);
    EXPECT_EQ(m->global_zombie_count, 25);
  }
  // Each refused on each of the three peers; the record outside a sync on 3.
  EXPECT_EQ(log.count("[ZombieManager] anúncio de zumbi malformado recusado"), 3u * 4);
  EXPECT_EQ(log.count("[ZombieManager] anúncio de zumbi recusado"), 3u);
  EXPECT_EQ(log.count("[ZombieManager] anúncio de galinha malformado recusado"), 3u);
  EXPECT_EQ(log.count("[ZombieManager] contagem de zumbis recusada: -1"), 3u);
  EXPECT_EQ(log.count("[ZombieManager] registro de zumbi fora de um sync recusado"), 1u);
}

TEST(SpawnManagerHost, AGroupComesFirstAndASmallNeedTriesNone) {
  Host h;
  ZombieSpawnManager& m = *h.manager;
  m.group_spawn_probability = 1.0;
  h.town.survivor("ana", middle_of(m, {-17, -2}));
  m._spawn_initial_zombies_in_chunk({-18, -1}, "-18_-1");
  ASSERT_EQ(m._spawn_queue.size(), 10u);
  size_t group = 0;
  while (group < m._spawn_queue.size() && m._spawn_queue[group].has_position) ++group;
  EXPECT_GE(group, 3u);
  EXPECT_LE(group, 8u);
  for (size_t i = group; i < 10; ++i) EXPECT_FALSE(m._spawn_queue[i].has_position) << i;
  for (size_t i = 1; i < group; ++i)
    EXPECT_LE(m._spawn_queue[i].position.distance_to(m._spawn_queue[0].position), 40.0f) << i;
  // Two short of the budget: two single entries.
  m._spawn_queue.clear();
  for (int i = 0; i < 8; ++i) m._spawn_queue.push_back({{-18, -2}, "-18_-2", true, false, {}});
  m._spawn_initial_zombies_in_chunk({-18, -2}, "-18_-2");
  ASSERT_EQ(m._spawn_queue.size(), 10u);
  for (const auto& e : m._spawn_queue) EXPECT_FALSE(e.has_position);
}

TEST(SpawnManagerHost, ANearZombieOfALeftChunkIsCleanedOnceThePlayersGo) {
  Host h;
  ZombieSpawnManager& m = *h.manager;
  auto* s = h.town.survivor("ana", middle_of(m, {-17, -1}));
  m._spawn_zombie_local(middle_of(m, {-18, -1}), 1, "-18_-1", "1_900", "civil", true);
  m.global_zombie_count = 1;
  m._cleanup_orphan_zombies();
  EXPECT_TRUE(m.find_zombie("1_900"));
  s->body->set_position(middle_of(m, {0, -2}));
  m._verify_global_count();
  EXPECT_FALSE(m.find_zombie("1_900"));
  EXPECT_EQ(m.global_zombie_count, 0);
  // A name of a zombie without id or metadata gives the id.
  m.spawned_zombies["-18_-1"].push_back({"3_17", {}});
  m._zombie_id_to_chunk["3_17"] = "-18_-1";
  auto* plain = h.town.tree->get_root()->create_child<Node2D>("Zombie_3_17");
  m.entity_died(plain, "-18_-1", "", true);
  EXPECT_EQ(m._count_all_zombies(), 0);
}

// Spawns and removals while a joiner's sync runs reach it after the sync.
TEST(SpawnManagerPeers, AJoinerDuringSpawnsAndRemovalsEndsEqualToTheHost) {
  Peers p;
  p.towns[0]->survivor("ana", middle_of(*p.managers[0], {-17, -2}));
  p.run(6.0);
  ZombieSpawnManager &host = *p.managers[0], &joiner = *p.managers[2];
  ASSERT_EQ(host.global_zombie_count, 25);
  joiner.rpc_id(1, "_request_full_sync", int64_t(3));
  p.cluster.frame(2);
  ASSERT_TRUE(host.sync_running_to(3));
  for (const char* id : {"1_0", "1_1", "1_2"})
    host.zombie_died(dynamic_cast<game::Zombie*>(host.find_zombie(id)), "", "");
  host._do_spawn_zombie_from_queue({{-18, -1}, "-18_-1", true, false, {}});
  host._do_spawn_zombie_from_queue({{-18, -1}, "-18_-1", true, false, {}});
  p.cluster.frame(1);
  EXPECT_TRUE(joiner._sync_in_progress);
  p.run(1.0);
  EXPECT_FALSE(host.sync_running_to(3));
  EXPECT_EQ(registry_of(joiner), registry_of(host));
  EXPECT_EQ(host.global_zombie_count, 24);
  p.expect_equal();
}

// Clearing detaches at once: a record of the same frame takes the name, and
// calls by that path reach the new node.
TEST(SpawnManagerPeers, AClearedNameRemadeInOneFrameTakesItsCalls) {
  Peers p;
  p.run(2.0);
  ZombieSpawnManager &host = *p.managers[0], &c = *p.managers[2];
  game::Zombie* original = dynamic_cast<game::Zombie*>(host._spawn_zombie_local(Vector2(10, 10), 1, "-18_-1", "5_1", "civil", true));
  c._sync_in_progress = true;
  c._sync_existing_zombie_typed(Vector2(10, 10), 1, "-18_-1", "5_1", "civil");
  c.clear_all_zombies();
  c._sync_existing_zombie_typed(Vector2(10, 10), 1, "-18_-1", "5_1", "civil");
  c._sync_in_progress = false;
  EXPECT_EQ(names_under(&c, "Zombie_"), std::set<std::string>{"Zombie_5_1"});
  auto* copy = dynamic_cast<game::Zombie*>(c.find_zombie("5_1"));
  ASSERT_TRUE(copy);
  p.cluster.frame(2);
  original->rpc("rpc_die");
  p.cluster.frame(2);
  EXPECT_TRUE(copy->is_dead);
}

// A dead zombie and a dead chicken report to the manager by themselves,
// which removes them on every peer.
TEST(SpawnManagerPeers, TheDeadGoOnEveryPeer) {
  Peers p;
  p.towns[0]->survivor("ana", middle_of(*p.managers[0], {-17, -2}));
  p.run(6.0);
  ZombieSpawnManager& host = *p.managers[0];
  host._do_spawn_chicken_from_queue({{-18, -1}, "-18_-1", false, false, {}});
  p.cluster.frame(3);
  const int64_t zombies = host.global_zombie_count, chickens = host.global_chicken_count;
  ASSERT_GT(chickens, 0);
  auto* zombie = dynamic_cast<game::Zombie*>(host.find_zombie("1_0"));
  auto* chicken = dynamic_cast<game::Chicken*>(host.find_chicken("c1_0"));
  ASSERT_TRUE(zombie && chicken);
  zombie->rpc("rpc_die");
  chicken->rpc("rpc_die");
  p.run(7.0);
  for (ZombieSpawnManager* m : p.managers) {
    EXPECT_FALSE(names_under(m, "Zombie_").count("Zombie_1_0"));
    EXPECT_FALSE(names_under(m, "Chicken_").count("Chicken_c1_0"));
    EXPECT_EQ(m->global_zombie_count, zombies - 1);
    EXPECT_EQ(m->global_chicken_count, chickens - 1);
  }
}
