#include "game/zombie/prototypes/chunk_zombie_spawner.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "engine/core/log.h"
#include "game/zombie/prototypes/pallet_zombie.h"
#include "game/zombie/prototypes/prototype_scenes.h"
#include "tests/game/zombie/zombie_fixture.h"
#include "tests/support/loopback_cluster.h"

using namespace engine;
using game::ChunkZombieSpawner;

namespace {

std::set<std::string> names_under(Node* n) {
  std::set<std::string> out;
  for (Node* c : n->get_children())
    if (c->get_name().starts_with("Zombie_")) out.insert(c->get_name());
  return out;
}

// One peer: the zombies' town, the spawner at the same path everywhere and,
// when asked, a survivor body in the middle of chunk (1, 1).
struct Peer {
  std::unique_ptr<zombie_test::Town> town;
  ChunkZombieSpawner* spawner = nullptr;
  Peer(SceneTree& tree, bool body, int per_peer) : town(std::make_unique<zombie_test::Town>(tree, "chunks")) {
    game::register_zombie_prototype_scenes();
    auto s = std::make_unique<ChunkZombieSpawner>();
    s->set_name("ChunkSpawner");
    s->max_zombies_per_peer = per_peer;
    s->set_zombie_container(town->zombies);
    spawner = tree.get_root()->add_child(std::move(s));
    if (body) {
      auto* b = tree.get_root()->create_child<Node2D>("body");
      b->add_to_group("player_body");
      b->set_position(Vector2(0, 1536));
    }
  }
  std::set<std::string> zombies() const { return names_under(town->zombies); }
};

struct Mesh {
  test::LoopbackCluster cluster;
  std::vector<std::unique_ptr<Peer>> peers;
  Mesh(std::vector<int> ids, bool bodies, int per_peer = 6) : cluster(ids) {
    for (int id : ids) peers.push_back(std::make_unique<Peer>(cluster.tree(id), bodies, per_peer));
  }
  void run(double s) { cluster.frame(int(s * 60)); }
  ChunkZombieSpawner& at(size_t i) { return *peers[i]->spawner; }
  // A key whose owner by the hash is `owner` (peers 1, 2, 3).
  std::string key_owned_by(int owner) {
    for (int i = 0; i < 100; ++i) {
      const std::string key = std::to_string(i) + "_" + std::to_string(-i);
      if (at(0)._get_chunk_owner(key) == owner) return key;
    }
    return "";
  }
};

}  // namespace

// Every peer computes the same owner for every chunk of the window; each
// owner spawns its chunks' zombies as their authority, under its own ids,
// and every peer holds every zombie. A zombie's death reaches its spawner
// on every peer, and the owner's count drops.
TEST(ChunkSpawner, SameOwnersEverywhereAndDeathsReachTheSpawner) {
  Mesh m({1, 2, 3}, true);
  m.run(4.0);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(m.at(i).host_id, 1) << i;
    EXPECT_EQ(m.at(i).is_host, i == 0) << i;
    EXPECT_EQ(m.at(i).chunk_owners.size(), 9u) << i;
    EXPECT_EQ(m.at(i).chunk_owners, m.at(0).chunk_owners) << i;
    EXPECT_TRUE(m.at(i).multiplayer_sync_ready) << i;
  }
  // No top-ups from here on: the population stays put.
  for (size_t i = 0; i < 3; ++i) m.at(i).zombie_spawn_rate = 1e9;
  m.run(0.5);
  std::set<int> spawners;
  for (const auto& [key, list] : m.at(0).spawned_zombies)
    for (const auto& [id, ref] : list) {
      ASSERT_TRUE(ref) << id;
      EXPECT_EQ(ref->get_multiplayer_authority(), m.at(0).chunk_owners.at(key)) << id;
      EXPECT_EQ(ChunkZombieSpawner::id_prefix(id), ref->get_multiplayer_authority()) << id;
      spawners.insert(ref->get_multiplayer_authority());
    }
  EXPECT_GE(spawners.size(), 2u);
  EXPECT_FALSE(m.peers[0]->zombies().empty());
  for (size_t i = 1; i < 3; ++i) EXPECT_EQ(m.peers[i]->zombies(), m.peers[0]->zombies()) << i;
  for (size_t i = 0; i < 3; ++i) {
    int own = 0;
    for (const auto& [key, list] : m.at(i).spawned_zombies)
      for (const auto& [id, ref] : list) own += ref->get_multiplayer_authority() == int(i + 1);
    EXPECT_EQ(m.at(i).local_zombie_count, own) << i;
    EXPECT_LE(own, 6) << i;
  }
  // Peer 2's zombie dies on every peer; once the fall has played it is gone
  // everywhere and peer 2 counts one fewer.
  std::string victim;
  for (const auto& [key, list] : m.at(1).spawned_zombies)
    for (const auto& [id, ref] : list)
      if (victim.empty() && ref->get_multiplayer_authority() == 2) victim = "Zombie_" + id;
  ASSERT_FALSE(victim.empty());
  const int before = m.at(1).local_zombie_count;
  auto* z = dynamic_cast<game::PalletZombie*>(m.peers[1]->town->zombies->get_node_or_null(NodePath(victim)));
  ASSERT_NE(z, nullptr);
  EXPECT_TRUE(z->get_is_mine());
  z->rpc("rpc_die");
  m.run(6.0);
  for (size_t i = 0; i < 3; ++i) EXPECT_FALSE(m.peers[i]->zombies().count(victim)) << i;
  EXPECT_EQ(m.at(1).local_zombie_count, before - 1);
  for (size_t i = 1; i < 3; ++i) EXPECT_EQ(m.peers[i]->zombies(), m.peers[0]->zombies()) << i;
  // Peer 3 leaves: the host takes its zombies away everywhere.
  LogCapture log;
  m.cluster.peer(3).close();
  m.run(0.5);
  for (size_t i = 0; i < 2; ++i)
    for (const auto& [key, list] : m.at(i).spawned_zombies)
      for (const auto& [id, ref] : list) EXPECT_NE(ref->get_multiplayer_authority(), 3) << i << " " << id;
  EXPECT_EQ(m.peers[1]->zombies(), m.peers[0]->zombies());
  EXPECT_TRUE(log.contains("Host removeu")) << "the orphan clean-up's line";
  EXPECT_EQ(m.at(0).client_peer_ids, std::vector<int>{2});
}

// A peer that joins later gets the host's 25 zombies in pauses after the
// 1st, the 11th and the 21st: in four frames, 1, 10, 10 and 4.
TEST(ChunkSpawner, AJoinersSyncOfTwentyFivePausesThrice) {
  Mesh m({1, 2}, false);
  m.run(1.0);
  ChunkZombieSpawner& host = m.at(0);
  ASSERT_TRUE(host.is_host);
  host.active_spawn_chunks["5_5"] = Vector2i(5, 5);
  host.zombies_by_chunk["5_5"] = 8;
  for (int i = 0; i < 25; ++i)
    host._spawn_zombie_local(Vector2(float(i * 20), 0), 1, "5_5", "1_" + std::to_string(i), true);
  m.cluster.add_peer(3, 1);
  m.peers.push_back(std::make_unique<Peer>(m.cluster.tree(3), false, 6));
  ChunkZombieSpawner& joiner = m.at(2);
  int frame = 0;
  std::map<int, int> per_frame;
  joiner.zombie_spawned.connect([&](Node2D*, std::string) { ++per_frame[frame]; });
  for (frame = 0; frame < 180; ++frame) m.cluster.frame();
  std::vector<int> batches;
  for (const auto& [f, n] : per_frame) batches.push_back(n);
  EXPECT_EQ(batches, (std::vector<int>{1, 10, 10, 4}));
  EXPECT_EQ(m.peers[2]->zombies(), m.peers[0]->zombies());
  EXPECT_EQ(joiner.zombies_by_chunk.at("5_5"), 8);
  EXPECT_EQ(joiner.chunk_owners.at("5_5"), host._get_chunk_owner("5_5"));
  EXPECT_TRUE(joiner.multiplayer_sync_ready);
  EXPECT_FALSE(joiner.waiting_full_sync);
}

// Calls from the wrong sender, with bad ids, keys, counts or positions, or a
// sync asked for another peer: each dropped on receipt with a log line, and
// nothing changes on any peer.
TEST(ChunkSpawner, BadSendersIdsKeysCountsAndPositionsAreDroppedAndLogged) {
  Mesh m({1, 2, 3}, false);
  m.run(2.0);  // past the host's first syncs
  const std::string k1 = m.key_owned_by(1), k2 = m.key_owned_by(2);
  ASSERT_FALSE(k1.empty());
  ASSERT_FALSE(k2.empty());
  // What may be sent: the host's zombie in its chunk, peer 2's in its own.
  ChunkZombieSpawner& host = m.at(0);
  ChunkZombieSpawner& two = m.at(1);
  host.rpc("_sync_spawn_zombie", Vector2(10, 10), int64_t(1), k1, std::string("1_500"));
  two.rpc("_sync_spawn_zombie", Vector2(20, 20), int64_t(2), k2, std::string("2_500"));
  m.run(0.1);
  const auto agreed = m.peers[0]->zombies();
  ASSERT_EQ(agreed, (std::set<std::string>{"Zombie_1_500", "Zombie_2_500"}));
  for (size_t i = 1; i < 3; ++i) ASSERT_EQ(m.peers[i]->zombies(), agreed) << i;
  const Vector2 at(5, 5);
  const Vector2i coords1(std::stoi(k1.substr(0, k1.find('_'))), std::stoi(k1.substr(k1.find('_') + 1)));
  struct Case {
    const char* what;
    std::function<void()> send;
  } cases[] = {
      {"chunk state from a client", [&] { two.rpc_id(3, "_sync_chunk_state", k1, coords1, int64_t(3), int64_t(2)); }},
      {"existing zombie from a client",
       [&] { two.rpc_id(3, "_sync_existing_zombie", at, int64_t(2), k2, std::string("2_600")); }},
      {"sync end from a client", [&] { two.rpc_id(3, "_complete_sync"); }},
      {"spawn for another authority", [&] { two.rpc("_sync_spawn_zombie", at, int64_t(1), k2, std::string("1_601")); }},
      {"spawn under another's prefix", [&] { two.rpc("_sync_spawn_zombie", at, int64_t(2), k2, std::string("3_602")); }},
      {"spawn in a chunk it does not own",
       [&] { two.rpc("_sync_spawn_zombie", at, int64_t(2), k1, std::string("2_603")); }},
      {"spawn with a path in the id",
       [&] { two.rpc("_sync_spawn_zombie", at, int64_t(2), k2, std::string("2_6/../../x")); }},
      {"spawn with a bad key", [&] { two.rpc("_sync_spawn_zombie", at, int64_t(2), std::string("2-2"), std::string("2_604")); }},
      {"despawn of the host's zombie by a client", [&] { two.rpc("_sync_despawn_zombie", std::string("1_500"), k1); }},
      {"count above the chunk's maximum",
       [&] { host.rpc_id(3, "_sync_chunk_state", k1, coords1, int64_t(99), int64_t(1)); }},
      {"negative count", [&] { host.rpc_id(3, "_sync_chunk_state", k1, coords1, int64_t(-1), int64_t(1)); }},
      {"key and coordinates that disagree",
       [&] { host.rpc_id(3, "_sync_chunk_state", std::string("1_1"), Vector2i(2, 2), int64_t(1), int64_t(1)); }},
      {"non-finite position",
       [&] { host.rpc_id(3, "_sync_existing_zombie", Vector2(NAN, 0), int64_t(1), k1, std::string("1_605")); }},
      {"existing zombie under another's prefix",
       [&] { host.rpc_id(3, "_sync_existing_zombie", at, int64_t(1), k1, std::string("2_606")); }},
      {"sync asked for another peer", [&] { two.rpc_id(1, "_request_full_sync", int64_t(3)); }},
  };
  for (const Case& c : cases) {
    LogCapture log;
    const auto chunks3 = m.at(2).zombies_by_chunk;
    c.send();
    m.run(0.2);
    EXPECT_GE(log.count(LogLevel::Warning) + log.count(LogLevel::Error), 1u) << c.what;
    EXPECT_FALSE(log.contains("Sincronizando zumbis com peer")) << c.what;
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(m.peers[i]->zombies(), agreed) << c.what << " on " << i + 1;
    EXPECT_EQ(m.at(2).zombies_by_chunk, chunks3) << c.what;
  }
  // The requester itself is served.
  LogCapture log;
  m.at(2).rpc_id(1, "_request_full_sync", int64_t(3));
  m.run(0.2);
  EXPECT_TRUE(log.contains("Sincronizando zumbis com peer: 3"));
}
