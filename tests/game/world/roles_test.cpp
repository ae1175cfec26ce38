#include <gtest/gtest.h>
#include <unistd.h>

#include <map>
#include <set>

#include "engine/io/content.h"
#include "game/core/game_mode.h"
#include "game/core/services.h"
#include "game/zombie/zombie_services.h"
#include "game/lobby/lobby_services.h"
#include "game/lobby/lobby_system.h"
#include "game/player/player.h"
#include "game/items/inventory_scene.h"
#include "game/world/world.h"
#include "tests/support/loopback_cluster.h"

using namespace engine;
using namespace game;

namespace {
constexpr const char* OFFICIAL_KEY = "TEST-OFFICIAL-KEY-123";

// Stand-ins for the day-night node, its weather and a loot slot: the World
// only hands them the host's role.
class FakeClock : public Node {
  HT_OBJECT(FakeClock, Node)
 public:
  FakeClock() : Node("time_manager") {}
  static void _bind_members(ClassInfo& info) { info.bind_field("is_time_authority", &FakeClock::is_time_authority); }
  bool is_time_authority = false;
};
class FakeWeather : public Node {
  HT_OBJECT(FakeWeather, Node)
 public:
  FakeWeather() : Node("WeatherSystem") {}
  static void _bind_members(ClassInfo& info) {
    info.bind_field("is_weather_authority", &FakeWeather::is_weather_authority);
  }
  bool is_weather_authority = false;
};
class FakeSlot : public Node {
  HT_OBJECT(FakeSlot, Node)
 public:
  FakeSlot() : Node("slot") { add_to_group("slot_group"); }
  static void _bind_members(ClassInfo& info) { info.bind_method("update_host_id", &FakeSlot::update_host_id); }
  void update_host_id(int64_t id) { host_id = id; }
  int64_t host_id = -1;
};

Dictionary user(int id, const char* name, bool official = false) {
  Dictionary u{{"id", std::to_string(id)}};
  if (name) u.set("username", name);
  if (official) u.set("metadata", Dictionary{{"official_key", OFFICIAL_KEY}, {"color", "#ff0000"}});
  return u;
}
Variant lobby_of(std::vector<Dictionary> players) {
  Array a;
  for (auto& p : players) a.push_back(p);
  return Dictionary{{"id", "L1"}, {"players", a}};
}

// Three peers on the loopback hub, each with the core services, a lobby
// service fed a lobby record by hand, and a match root at the game's path
// holding the stand-ins above. The lobby hands connecting peers to the World
// once its mesh exists; here the hub's notices are wired the same way.
struct Match {
  engine::test::LoopbackCluster cluster;
  std::map<int, LobbySystem*> lobby;
  std::map<int, World*> world;

  Match(std::vector<int> ids, bool dedicated, const Variant& record) : cluster(ids) {
    static bool registered = (register_item_scenes(), true);
    (void)registered;
    for (int id : ids) {
      SceneTree& t = cluster.tree(id);
      content().install(t);
      install_core_services(t, {::testing::TempDir() + "ht_roles_" + std::to_string(getpid()) + "_" +
                                     std::to_string(id) + ".cfg"});
      install_zombie_services(t);
      LobbyConfig config;
      config.official_key = OFFICIAL_KEY;
      lobby[id] = t.get_root()->create_child<LobbySystem>(config);
      t.get_root()->get_node<GameMode>("GameMode")->is_server = dedicated && id == ids.front();
      lobby[id]->signal_lobby_changed.emit(record);
      LobbySystem* l = lobby[id];
      t.get_multiplayer()->peer_connected.connect(l, [l](int peer) { l->add_player_to_game(peer); });
      t.get_multiplayer()->peer_disconnected.connect(l, [l](int peer) { l->remove_player_from_game(peer); });
      auto w = std::make_unique<World>();
      for (const char* child : {"player_container", "item_container", "ItemSpawner"}) w->create_child<Node2D>(child);
      w->create_child<FakeClock>()->create_child<FakeWeather>();
      w->create_child<FakeSlot>();
      Node* main = t.get_root()->create_child<Node>("main_menu")->create_child<Node>("Main");
      world[id] = main->add_child(std::move(w));
    }
    cluster.frame(3);
  }

  std::set<std::string> players(int id) {
    std::set<std::string> out;
    for (Node* c : world[id]->get_node("player_container")->get_children())
      if (!c->is_queued_for_deletion()) out.insert(c->get_name());
    return out;
  }
  Player* player(int on, int peer) {
    return dynamic_cast<Player*>(world[on]->get_node_or_null("player_container/" + std::to_string(peer)));
  }
  bool clock_authority(int id) { return world[id]->get_node<FakeClock>("time_manager")->is_time_authority; }
  bool weather_authority(int id) {
    return world[id]->get_node<FakeWeather>("time_manager/WeatherSystem")->is_weather_authority;
  }
  int spawner(int id) { return world[id]->get_node("ItemSpawner")->get_multiplayer_authority(); }
  int64_t slot_host(int id) { return world[id]->get_node<FakeSlot>("slot")->host_id; }
};

struct RolesCase {
  const char* what;
  std::vector<int> ids;  // the first is the lobby's first player
  bool dedicated;
  Variant record;
  std::set<std::string> players;  // the same on every peer
  int host;
};
}  // namespace

TEST(WorldRoles, OnePlayerPerPeerOwnedByItAndNoneForTheOfficialServer) {
  const RolesCase cases[] = {
      {"a dedicated server (1) with two clients", {1, 2, 3}, true,
       lobby_of({user(1, "ORV OFFICIAL #1", true), user(2, "Bo"), user(3, nullptr)}), {"2", "3"}, 1},
      {"peer 4 hosting two others", {4, 2, 3}, false, lobby_of({user(4, "Ana"), user(2, "Bo"), user(3, nullptr)}),
       {"4", "2", "3"}, 4},
  };
  const Vector2 scene_default = build_survivor_scene()->get_position();
  for (const RolesCase& c : cases) {
    SCOPED_TRACE(c.what);
    Match m(c.ids, c.dedicated, c.record);
    for (int id : c.ids) {
      SCOPED_TRACE("peer " + std::to_string(id));
      EXPECT_EQ(m.players(id), c.players);
      EXPECT_EQ(m.clock_authority(id), id == c.host);
      EXPECT_EQ(m.weather_authority(id), id == c.host);
      EXPECT_EQ(m.spawner(id), c.host);
      for (int peer : {2, 3}) {
        Player* p = m.player(id, peer);
        ASSERT_TRUE(p);
        EXPECT_EQ(p->get_multiplayer_authority(), peer);
        EXPECT_EQ(p->get_node("body")->get_multiplayer_authority(), peer);
        // A peer without a lobby name gets one made from its id.
        EXPECT_EQ(p->get_player_name(), peer == 2 ? "Bo" : "Player_3");
        // No spawn marker and no spawn point: where the scene puts it.
        EXPECT_EQ(p->get_position(), scene_default);
      }
      // A second connect changes nothing; nor does one for the server itself.
      Player* before = m.player(id, 3);
      m.lobby[id]->add_player_to_game(3);
      m.lobby[id]->add_player_to_game(c.ids.front());
      m.cluster.frame();
      EXPECT_EQ(m.players(id), c.players);
      EXPECT_EQ(m.player(id, 3), before);
    }
  }
}

TEST(WorldRoles, SpawnAtAMarkerElseAtTheGivenPointElseWhereTheSceneSays) {
  const Vector2 scene_default = build_survivor_scene()->get_position();
  const struct {
    bool marker;
    Vector2 given;
    Vector2 expected;
  } cases[] = {
      {true, {40, -24}, {300, 200}},
      {false, {40, -24}, {40, -24}},
      {false, {0, 0}, scene_default},
  };
  for (const auto& c : cases) {
    Match m({1}, false, lobby_of({user(1, "Ana")}));
    if (c.marker) {
      auto* marker = m.cluster.tree(1).get_root()->create_child<Node2D>("marker");
      marker->set_position({300, 200});
      marker->add_to_group("spawn_point");
    }
    Node* p = m.world[1]->add_player_to_world(7, c.given);
    ASSERT_TRUE(p);
    EXPECT_EQ(static_cast<Node2D*>(p)->get_position(), c.expected) << c.given.to_string();
  }
}

TEST(WorldRoles, WhenTheHostLeavesTheNextPlayerTakesTheWorld) {
  Match m({1, 2, 3}, false, lobby_of({user(1, "Ana"), user(2, "Bo"), user(3, "Cy")}));
  ASSERT_EQ(m.players(3), (std::set<std::string>{"1", "2", "3"}));
  // The host's game goes; the lobby server names Bo, now its first player.
  m.cluster.peer(1).close();
  m.cluster.frame();
  for (int id : {2, 3}) m.lobby[id]->signal_lobby_changed.emit(lobby_of({user(2, "Bo"), user(3, "Cy")}));
  // The clock, the weather and the shared slots move at once; a client
  // points its spawner at the new host at once, the new host its own half a
  // second later.
  EXPECT_TRUE(m.clock_authority(2));
  EXPECT_TRUE(m.weather_authority(2));
  EXPECT_FALSE(m.clock_authority(3));
  EXPECT_FALSE(m.weather_authority(3));
  EXPECT_EQ(m.spawner(3), 2);
  EXPECT_EQ(m.slot_host(3), 2);
  EXPECT_EQ(m.spawner(2), 1);
  EXPECT_EQ(m.slot_host(2), 2);
  // So the new host's call to every peer is seen arriving.
  m.world[3]->get_node("ItemSpawner")->set_multiplayer_authority(99);
  m.cluster.frame(24);  // 0.4 s
  EXPECT_EQ(m.spawner(2), 1);
  m.cluster.frame(12);
  EXPECT_EQ(m.spawner(2), 2);
  EXPECT_EQ(m.slot_host(2), 2);
  EXPECT_EQ(m.spawner(3), 2);
  for (int id : {2, 3}) EXPECT_EQ(m.players(id), (std::set<std::string>{"2", "3"}));

  // A change that leaves a client's lobby record empty moves nothing.
  m.lobby[3]->signal_lobby_changed.emit(Variant(Dictionary()));
  m.cluster.frame(40);
  EXPECT_EQ(m.spawner(3), 2);
  EXPECT_EQ(m.slot_host(3), 2);
  EXPECT_FALSE(m.clock_authority(3));
}
