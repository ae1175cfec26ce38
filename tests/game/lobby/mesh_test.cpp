#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/io/content.h"
#include "engine/net/network_multiplayer.h"
#include "engine/net/webrtc_mesh.h"
#include "game/core/services.h"
#include "game/lobby/lobby_services.h"
#include "game/lobby/lobby_system.h"
#include "tests/apps/hollowtown-lobby/support/lobby_server_harness.h"
#include "tests/game/lobby/harness_config.h"
#include "tests/apps/hollowtown-lobby/support/test_certificate.h"

using namespace engine;
using namespace game;
using Harness = game::lobby_server::testing::LobbyServerHarness;

namespace {
// Stands in for the match root: records who joined the match.
class FakeWorld : public Node {
  HT_OBJECT(FakeWorld, Node)
 public:
  FakeWorld() : Node("World") { add_to_group("World"); }
  static void _bind_members(ClassInfo& info) { info.bind_method("add_player_to_game", &FakeWorld::add_player_to_game); }
  void add_player_to_game(int64_t id) {
    joined.push_back(id);
    auto* p = create_child<Node>(std::to_string(id));
    p->add_to_group("player");
  }
  std::vector<int64_t> joined;
};

struct MeshPeer {
  MeshPeer(const Harness& h, const std::string& tag) {
    install_core_services(tree, {::testing::TempDir() + "ht_mesh_" + tag + ".cfg"});
    LobbyConfig c = game::testing::harness_config(h);
    install_lobby_services(tree, &c);
    lobby = tree.get_root()->get_node<LobbySystem>("LobbySystem");
    lobby->signal_client_connection_started.connect([this] {
      if (!world) world = tree.get_root()->create_child<FakeWorld>();
    });
  }
  int64_t id() const { return std::stoll(lobby->ws_peer_id); }
  std::vector<int> peers() const { return tree.get_multiplayer()->get_peers(); }
  SceneTree tree;
  LobbySystem* lobby = nullptr;
  FakeWorld* world = nullptr;
};

bool pump(const std::vector<MeshPeer*>& peers, const std::function<bool()>& done, double seconds) {
  auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < end) {
    for (MeshPeer* p : peers) p->tree.iteration(SceneTree::PHYSICS_STEP);
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return done();
}
}  // namespace

TEST(Mesh, ThreePeersStartAMatchFormAFullMeshAndPing) {
  register_lobby_scenes(content());
  Harness server;
  ASSERT_TRUE(server.ok());
  auto a = std::make_unique<MeshPeer>(server, "a");
  auto b = std::make_unique<MeshPeer>(server, "b");
  auto c = std::make_unique<MeshPeer>(server, "c");
  std::vector<MeshPeer*> all{a.get(), b.get(), c.get()};
  a->lobby->user_connect("Ana");
  b->lobby->user_connect("Bo");
  c->lobby->user_connect("Cy");
  ASSERT_TRUE(pump(all, [&] {
    for (auto* p : all)
      if (p->lobby->ws_peer_id.empty()) return false;
    return true;
  }, 5));
  // The multiplayer layer's id is the lobby id.
  for (auto* p : all) EXPECT_EQ(p->tree.get_multiplayer()->get_unique_id(), p->id());

  Variant created;
  a->lobby->signal_lobby_created.connect([&](const Variant& l) { created = l; });
  a->lobby->lobby_create();
  ASSERT_TRUE(pump(all, [&] { return !created.is_nil(); }, 5));
  std::string lobby_id = created.as_dictionary().get("id").as_string();
  b->lobby->lobby_join(lobby_id);
  c->lobby->lobby_join(lobby_id);
  ASSERT_TRUE(pump(all, [&] {
    const Array* p = a->lobby->current_lobby.get_ref("players").array_ptr();
    return p && p->size() == 3;
  }, 5));
  bool finished = false;
  a->lobby->signal_game_connections_finished.connect([&] { finished = true; });
  a->lobby->lobby_start_game();
  ASSERT_TRUE(pump(all, [&] {
    for (auto* p : all)
      if (p->peers().size() != 2) return false;
    return true;
  }, 20)) << "mesh did not complete";
  EXPECT_TRUE(a->lobby->is_local_player_host());
  EXPECT_FALSE(b->lobby->is_local_player_host());
  EXPECT_EQ(b->lobby->get_host_id(), a->id());
  ASSERT_TRUE(pump(all, [&] { return finished; }, 5));
  // Each peer's world got the two others; pings flow both ways.
  for (auto* p : all) {
    ASSERT_TRUE(p->world);
    EXPECT_EQ(p->world->joined.size(), 2u);
  }
  ASSERT_TRUE(pump(all, [&] {
    return a->lobby->get_peer_ping(b->id()) >= 0 && b->lobby->get_peer_ping(a->id()) >= 0 &&
           c->lobby->get_peer_ping(a->id()) >= 0;
  }, 10));

  // A peer that vanishes is noticed and its player freed.
  int64_t c_id = c->id();
  all = {a.get(), b.get()};
  c.reset();
  ASSERT_TRUE(pump(all, [&] {
    return a->peers().size() == 1 && b->peers().size() == 1 && !a->world->get_node_or_null(std::to_string(c_id));
  }, 15));
  EXPECT_EQ(a->lobby->get_peer_ping(c_id), -1);

  // The host leaves: the lobby server makes the next player first, and the
  // host-loss check hands the match to it instead of ending it.
  int64_t b_id = b->id();
  all = {b.get()};
  a.reset();
  ASSERT_TRUE(pump(all, [&] { return b->lobby->get_host_id() == b_id; }, 20));
  EXPECT_TRUE(b->lobby->is_local_player_host());
  EXPECT_EQ(b->tree.get_current_scene(), nullptr);  // no connection-lost screen
}
