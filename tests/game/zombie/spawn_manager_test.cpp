#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

#include "game/animals/animal_scenes.h"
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
  test::LoopbackCluster cluster{{1, 2, 3}};
  std::vector<std::unique_ptr<zombie_test::Town>> towns;
  std::vector<ZombieSpawnManager*> managers;
  Peers() {
    game::register_animal_scenes();
    for (int id : cluster.ids()) {
      towns.push_back(std::make_unique<zombie_test::Town>(cluster.tree(id), "peers"));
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
