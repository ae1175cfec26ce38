#include <unistd.h>

#include <map>

#include "engine/core/log.h"
#include "game/core/game_mode.h"
#include "game/lobby/lobby_system.h"
#include "game/items/inventory_scene.h"
#include "game/world/world.h"
#include "tests/game/environment/environment_fixture.h"
#include "tests/support/loopback_cluster.h"

using namespace env_test;

namespace {
Variant lobby_of(std::vector<int> ids) {
  Array a;
  for (int id : ids) a.push_back(Dictionary{{"id", std::to_string(id)}, {"username", "P" + std::to_string(id)}});
  return Dictionary{{"id", "L1"}, {"players", a}};
}

// Peers on the loopback hub, each with the core services, a lobby service
// fed the lobby record by hand and a match root holding the real clock and
// weather (one-hour weather periods, so a new one comes every 15 s).
struct Match {
  engine::test::LoopbackCluster cluster;
  std::map<int, LobbySystem*> lobby;
  std::map<int, World*> world;
  std::vector<int> lobby_ids;

  explicit Match(std::vector<int> ids) : cluster(ids), lobby_ids(ids) {
    static bool registered = (register_survivor_scene(), register_environment(), true);
    (void)registered;
    for (int id : ids) add_world(id);
    cluster.frame(3);
  }
  void add_world(int id) {
    SceneTree& t = cluster.tree(id);
    content().install(t);
    t.rng().set_seed(uint64_t(id) * 977);
    install_core_services(t, {::testing::TempDir() + "ht_envmatch_" + std::to_string(getpid()) + "_" +
                                   std::to_string(id) + ".cfg"});
    lobby[id] = t.get_root()->create_child<LobbySystem>(LobbyConfig{});
    lobby[id]->signal_lobby_changed.emit(lobby_of(lobby_ids));
    LobbySystem* l = lobby[id];
    t.get_multiplayer()->peer_connected.connect(l, [l](int peer) { l->add_player_to_game(peer); });
    t.get_multiplayer()->peer_disconnected.connect(l, [l](int peer) { l->remove_player_from_game(peer); });
    auto w = std::make_unique<World>();
    for (const char* child : {"player_container", "item_container", "ItemSpawner"}) w->create_child<Node2D>(child);
    EnvironmentScene::populate(w.get(), content());
    w->get_node<WeatherSystem>("time_manager/WeatherSystem")->weather_change_interval_hours = 1;
    Node* main = t.get_root()->create_child<Node>("main_menu")->create_child<Node>("Main");
    world[id] = main->add_child(std::move(w));
  }
  SceneTree& join(int id) {
    lobby_ids.push_back(id);
    for (auto& [peer, l] : lobby) l->signal_lobby_changed.emit(lobby_of(lobby_ids));
    SceneTree& t = cluster.add_peer(id, lobby_ids.front());
    add_world(id);
    return t;
  }
  TimeManager* clock(int id) { return world[id]->get_node<TimeManager>("time_manager"); }
  WeatherSystem* weather(int id) { return world[id]->get_node<WeatherSystem>("time_manager/WeatherSystem"); }
};
}  // namespace

// A peer that joins late takes the host's minutes and its weather, period
// and seed, and then rolls nothing itself.
TEST(MatchWeather, ALatePeersClockAndWeatherEqualTheHosts) {
  Match m({4, 2, 3});
  m.cluster.frame(60 * 20);  // 20 s: periods 0 and 1 rolled and broadcast
  WeatherSystem* host = m.weather(4);
  for (int id : {2, 3}) {
    EXPECT_EQ(m.weather(id)->current_weather, host->current_weather) << id;
    EXPECT_EQ(m.weather(id)->get_seed(), host->get_seed()) << id;
    EXPECT_EQ(m.weather(id)->current_day, host->current_day) << id;
  }
  m.join(5);
  m.cluster.frame(60);  // the late-join categories go 0.6 s after the link
  EXPECT_NEAR(double(m.clock(5)->get_total_minutes()), double(m.clock(4)->get_total_minutes()), 1.0);
  EXPECT_EQ(m.weather(5)->current_weather, host->current_weather);
  EXPECT_EQ(m.weather(5)->current_day, host->current_day);
  EXPECT_EQ(m.weather(5)->get_seed(), host->get_seed());
  EXPECT_FALSE(m.weather(5)->get_is_weather_authority());
  // The next period reaches everyone, the late peer too.
  m.cluster.frame(60 * 16);
  for (int id : {2, 3, 5}) EXPECT_EQ(m.weather(id)->current_day, host->current_day) << id;
  for (int id : {2, 3, 5}) EXPECT_EQ(m.weather(id)->current_weather, host->current_weather) << id;
}

// A client's clock or weather call changes nothing anywhere, itself included.
TEST(MatchWeather, AClientsSyncCallsChangeNothing) {
  Match m({4, 2, 3});
  m.cluster.frame(30);
  std::map<int, int64_t> periods;
  for (int id : {4, 2, 3}) periods[id] = m.weather(id)->current_day;
  LogCapture log;
  m.clock(3)->rpc("sync_time", int64_t(20 * 60));
  m.weather(3)->rpc("sync_weather", int64_t(WeatherType::DARK_STORM_NIGHT), int64_t(99), int64_t(5));
  // The others keep the calls 2 s in case peer 3 becomes the host, then
  // drop them.
  for (int frames : {2, 60 * 2 + 10}) {
    m.cluster.frame(frames);
    for (int id : {4, 2, 3}) {
      SCOPED_TRACE(id);
      EXPECT_NEAR(double(m.clock(id)->get_total_minutes()), double(m.clock(4)->get_total_minutes()), 1.0);
      EXPECT_EQ(m.weather(id)->current_day, periods[id]);
      EXPECT_NE(m.weather(id)->get_seed(), uint64_t(5));
    }
  }
  EXPECT_EQ(log.count("sync_time recusado"), 1u);     // peer 3's own run
  EXPECT_EQ(log.count("sync_weather recusado"), 1u);  // peer 3's own run
  EXPECT_GE(log.count("sender is not the host (held 2 s)"), 2u);
}

// After the host leaves, the next player rolls on from the seed it got:
// every peer shows the same weather for each later period.
TEST(MatchWeather, AfterAHostChangeAllRollTheSameType) {
  Match m({4, 2, 3});
  m.cluster.frame(60 * 5);
  uint64_t seed = m.weather(4)->get_seed();
  ASSERT_EQ(m.weather(2)->get_seed(), seed);
  m.cluster.peer(4).close();
  m.cluster.frame();
  for (int id : {2, 3}) {
    m.cluster.api(id).set_host_id(2);
    m.lobby[id]->signal_lobby_changed.emit(lobby_of({2, 3}));
  }
  EXPECT_TRUE(m.weather(2)->get_is_weather_authority());
  m.cluster.frame(60 * 31);  // two more periods
  EXPECT_GE(m.weather(2)->current_day, 2);
  EXPECT_EQ(m.weather(2)->get_seed(), seed);
  EXPECT_EQ(m.weather(3)->current_day, m.weather(2)->current_day);
  EXPECT_EQ(m.weather(3)->current_weather, m.weather(2)->current_weather);
  EXPECT_EQ(m.weather(2)->current_weather, WeatherTable::roll(seed, m.weather(2)->current_day));
}

// A new host may speak before a peer has heard of the change: its clock
// waits there (up to 2 s) and applies once the peer knows the new host.
TEST(MatchWeather, ANewHostsClockWaitsForThePeersLobbyChange) {
  Match m({4, 2, 3});
  m.cluster.frame(30);
  m.cluster.peer(4).close();
  m.cluster.frame();
  m.cluster.api(2).set_host_id(2);
  m.lobby[2]->signal_lobby_changed.emit(lobby_of({2, 3}));
  m.clock(2)->rpc("sync_time", int64_t(20 * 60));
  m.cluster.frame(30);
  EXPECT_LT(m.clock(3)->get_total_minutes(), 10 * 60);
  m.cluster.api(3).set_host_id(2);
  m.lobby[3]->signal_lobby_changed.emit(lobby_of({2, 3}));
  m.cluster.frame(2);
  EXPECT_NEAR(double(m.clock(3)->get_total_minutes()), 20 * 60, 1.0);
}
