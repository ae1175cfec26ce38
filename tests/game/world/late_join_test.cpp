// A peer that joins a running match, over the loopback hub with the real
// match root: the host (or the dedicated server) brings it up to date in nine
// categories, each completed and acknowledged, under the deadlines on both
// sides.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "engine/core/log.h"
#include "engine/tiles/tile_set_loader.h"
#include "game/environment/environment_scene.h"
#include "game/environment/time_manager.h"
#include "game/environment/weather_system.h"
#include "game/items/bear_trap.h"
#include "game/items/item_catalogue.h"
#include "game/world/chunk_map_loader.h"
#include "game/world/door.h"
#include "tests/game/loot/loot_match.h"

using namespace items_match;
using loot_match::describe;

namespace {
const char* APPLE = "itens/textures/food/apple.png";
const char* TRAP = ItemCatalogue::BEAR_TRAP;
const std::string SHIRT = "player/sprites/body/shirt/shirt";
const std::string JEANS = "player/sprites/legs/grey_jeans/jeans";
const Color GREEN(0.2f, 0.8f, 0.2f, 1), RED(0.8f, 0.1f, 0.1f, 1);
constexpr Vector2i DOOR_CELL{6, 9}, ARMED{3, 4}, SPRUNG{8, -2};

// A zombie as far as its clothes go: its authority sends the colour to a
// peer that asks.
class ColourZombie : public Node {
  HT_OBJECT(ColourZombie, Node)
 public:
  ColourZombie() : Node("zombie_1") { add_to_group("zombie"); }
  static void _bind_members(ClassInfo& info) {
    info.bind_method("sync_colors_to_peer", &ColourZombie::sync_colors_to_peer);
    info.bind_rpc("_sync_clothes_color", &ColourZombie::_sync_clothes_color,
                  {RpcCaller::HOST, false, RpcTransfer::RELIABLE});
  }
  int64_t shirt = -1;
  void sync_colors_to_peer(int64_t peer) {
    if (shirt >= 0) rpc_id(int(peer), "_sync_clothes_color", shirt);
  }
  void _sync_clothes_color(int64_t s) { shirt = s; }
};

// A joiner that hears the LOOT completion and never answers it.
class LootAckWithheld : public World {
  HT_OBJECT(LootAckWithheld, World)
 public:
  static void _bind_members(ClassInfo& info) {
    info.bind_rpc("sync_category_complete", &LootAckWithheld::complete_but_loot,
                  {RpcCaller::HOST, false, RpcTransfer::RELIABLE});
  }
  void complete_but_loot(int64_t peer, int64_t category) {
    if (category != int64_t(SyncCategory::LOOT)) sync_category_complete(peer, category);
  }
};

// Every match root gets the same town piece at the same paths: a door over
// its tile, a crate, a stove, the clock with its weather, a zombie, and the
// trap tiles on the object layer.
void furnish(World& w) {
  static bool loaded = (TileSetLoader::install(content()), EnvironmentScene::register_scenes(content()),
                        LootScenes::register_scenes(), true);
  (void)loaded;
  EnvironmentScene::populate(&w, content());
  w.get_node<TileMapLayer>("floor_object_layer")
      ->set_tile_set(ChunkMapLoader::load_tile_set(content(), "map/tilesets/floor_objects"));
  auto* chunk = w.create_child<Node2D>("door_chunk");
  auto* layer = chunk->create_child<Node2D>("tilemaps")->create_child<TileMapLayer>("door_layer");
  layer->set_tile_set(ChunkMapLoader::load_tile_set(content(), "map/tilesets/doors"));
  layer->set_cell(DOOR_CELL, 0, Vector2i(0, 0), 0);
  auto door = Door::build();
  door->set_position(layer->map_to_local(DOOR_CELL));
  chunk->create_child<Node2D>("house_1")->add_child(std::move(door));
  for (const char* kind : {"crate", "stove"}) {
    std::unique_ptr<Node> n =
        std::string(kind) == "stove" ? LootScenes::build_stove() : LootScenes::build_container(kind);
    n->set_name(kind);
    static_cast<Node2D*>(n.get())->set_position(Vector2(200, 200));
    w.add_child_node(std::move(n));
  }
  w.create_child<ColourZombie>();
}

struct LateJoinMatch : loot_match::LootMatch {
  explicit LateJoinMatch(std::vector<int> ids, MatchOptions o = {})
      : LootMatch(ids, with_town(std::move(o))) {}
  static MatchOptions with_town(MatchOptions o) {
    o.furnish = furnish;
    return o;
  }
  Door* door(int on) { return world[on]->get_node<Door>("door_chunk/house_1/door"); }
  TimeManager* clock(int on) { return world[on]->get_node<TimeManager>("time_manager"); }
  WeatherSystem* weather(int on) { return world[on]->get_node<WeatherSystem>("time_manager/WeatherSystem"); }
  ColourZombie* zombie(int on) { return world[on]->get_node<ColourZombie>("zombie_1"); }
  int host() const { return ids_.front(); }

  // Everything shared a peer holds, one line each, in a fixed order (the
  // clock apart: it runs).
  std::string world_of(int on) {
    std::ostringstream out;
    std::vector<std::string> items;
    for (WorldItem* i : this->items(on)) items.push_back(Variant(i->to_record()).to_string());
    std::sort(items.begin(), items.end());
    for (const std::string& i : items) out << "item " << i << "\n";
    out << "door open=" << door(on)->door_open << " locked=" << door(on)->door_locked << "\n";
    for (int i = 1; i <= LootScenes::SLOTS; ++i) {
      SlotState s = loot(on, "crate", i)->get_state();
      out << "crate " << i << " " << describe(s) << " id=" << s.item_id << " " << s.color.to_html() << "\n";
    }
    out << "stove on=" << stove_button(on, "stove")->esta_ligado << "\n";
    std::vector<std::string> traps;
    for (Node* n : cluster.tree(on).get_nodes_in_group("bear_trap"))
      if (auto* t = dynamic_cast<BearTrap*>(n); t && !t->is_queued_for_deletion())
        traps.push_back(t->cell.to_string() + (t->activated ? " sprung" : " set"));
    std::sort(traps.begin(), traps.end());
    for (const std::string& t : traps) out << "trap " << t << "\n";
    out << "weather " << int(weather(on)->current_weather) << " period " << weather(on)->current_day
        << " seed " << weather(on)->get_seed() << "\n";
    out << "zombie shirt " << zombie(on)->shirt << "\n";
    return out.str();
  }
  // Survivor `peer`'s looks as peer `on` shows them.
  std::string looks_of(int on, int peer) {
    Player* p = player(on, peer);
    if (!p) return "none";
    std::ostringstream out;
    for (int layer :
         {Player::BODY, Player::HEAD, Player::LEGS, Player::SHOES, Player::HEAD_OVERLAY, Player::BACKPACK}) {
      const auto& worn = p->appearance().worn(layer);
      out << layer << "=" << worn.path << worn.tint.to_html() << (worn.shown ? "+" : "-") << " ";
    }
    out << "hammer=" << p->is_hammer_equipped << " shotgun=" << p->is_shotgun_equipped
        << " back=" << p->backpack_weapon_has_shotgun << " hair=" << p->appearance().hair().to_html()
        << " skin=" << p->appearance().skin().to_html();
    return out.str();
  }
  // Frames until `done` holds (at most `limit`); false when it never did.
  template <class F>
  bool run_until(F done, int limit = 300) {
    for (int i = 0; i < limit && !done(); ++i) cluster.frame();
    return done();
  }
};

struct JoinKind {
  const char* name;
  bool dedicated;
};

class LateJoinKinds : public ::testing::TestWithParam<JoinKind> {};

}  // namespace

// The joiner ends with the host's world, and nobody else changes.
TEST_P(LateJoinKinds, TheJoinerHoldsTheHostsWorldAndTheOthersKeepTheirs) {
  const bool dedicated = GetParam().dedicated;
  MatchOptions options;
  options.dedicated = dedicated;
  LateJoinMatch m({1, 2}, options);
  // The host's world: an item of each kind of field, an open door, a filled
  // slot, a lit stove, a set and a sprung trap, a zombie's colour.
  Dictionary gun = ItemRecord::make(ItemCatalogue::SHOTGUN, int64_t(40), int64_t(1));
  gun.set("ammo", int64_t(1));
  gun.set("cocked", false);
  gun.set("item_color", RED);
  m.world[1]->drop_item(gun, Vector2(120, 80));
  m.world[1]->drop_item(ItemRecord::make(APPLE, int64_t(0), int64_t(3)), Vector2(-40, 300));
  m.door(1)->toggle_door_local();
  m.host_puts("crate", 2, APPLE, 2, 41);
  m.stove_button(1, "stove")->_on_pressed();
  m.zombie(1)->shirt = 7;
  for (Vector2i cell : {ARMED, SPRUNG})
    ASSERT_TRUE(m.world[1]->place_bear_trap(cell, ItemRecord::make(TRAP, int64_t(0), int64_t(1))));
  m.cluster.frame(70);
  m.world[1]->notify_bear_trap_activated(SPRUNG);
  // Looks: the client's survivor, and on a player-hosted match the host's.
  m.player(2, 2)->equip_clothing(SHIRT, GREEN);
  m.player(2, 2)->rpc("rpc_equip_shotgun");
  if (!dedicated) m.player(1, 1)->equip_legs_clothing(JEANS, RED);
  m.cluster.frame(10);
  const std::string host_world = m.world_of(1), client_world = m.world_of(2);
  ASSERT_EQ(client_world, host_world);
  std::vector<int> survivors = dedicated ? std::vector<int>{2} : std::vector<int>{1, 2};
  std::map<std::pair<int, int>, std::string> looks;
  for (int on : {1, 2})
    for (int p : survivors) looks[{on, p}] = m.looks_of(on, p);

  int completed = 0;
  m.world[1]->player_sync_completed.connect([&](int64_t peer) { completed += peer == 3; });
  m.join(3);
  // The joiner dresses before its links open: the host's replay leaves its
  // own survivor alone, and its own replay shows the others how it looks.
  m.player(3, 3)->equip_clothing(SHIRT, RED);
  m.player(3, 3)->appearance().tint(GREEN, RED);
  m.lobby_changed({1, 2, 3});
  ASSERT_TRUE(m.run_until([&] { return m.world[3]->is_client_synced(); }));
  m.cluster.frame(10);
  EXPECT_EQ(m.player(3, 3)->appearance().worn(Player::BODY).path, SHIRT);
  EXPECT_EQ(m.player(3, 3)->appearance().worn(Player::BODY).tint, RED);
  EXPECT_EQ(m.player(3, 3)->appearance().hair(), GREEN);
  for (int on : survivors) EXPECT_EQ(m.looks_of(on, 3), m.looks_of(3, 3)) << "on " << on;
  EXPECT_EQ(m.world_of(3), host_world);
  EXPECT_EQ(m.world_of(1), host_world);
  EXPECT_EQ(m.world_of(2), client_world);
  EXPECT_NEAR(double(m.clock(3)->get_total_minutes()), double(m.clock(1)->get_total_minutes()), 1.0);
  for (int p : survivors) {
    EXPECT_EQ(m.looks_of(3, p), m.looks_of(p, p)) << "survivor " << p;
    for (int on : {1, 2})
      EXPECT_EQ(m.looks_of(on, p), looks[std::make_pair(on, p)]) << "survivor " << p << " on " << on;
  }
  EXPECT_EQ(completed, 1);
  EXPECT_FALSE(m.world[1]->is_syncing(3));
  EXPECT_FALSE(m.world[3]->has_client_sync_timer());
}

INSTANTIATE_TEST_SUITE_P(Kinds, LateJoinKinds,
                         ::testing::Values(JoinKind{"PlayerHosted", false},
                                           JoinKind{"DedicatedServer", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Nothing to send still completes every category: nine completions, eight
// acknowledgements (TIME has none), one completed sync.
TEST(LateJoin, AnEmptyWorldGivesNineCompletionsEightAcksAndOneSync) {
  ItemsMatch m({1, 2});
  m.cluster.frame(60);
  LogCapture log;
  int completed = 0;
  m.world[1]->player_sync_completed.connect([&](int64_t peer) { completed += peer == 3; });
  m.join(3);
  m.cluster.frame(60);
  EXPECT_TRUE(m.world[3]->is_client_synced());
  EXPECT_EQ(log.count("ACK recebido de 3 para "), 8u);
  EXPECT_EQ(log.count("ACK recebido de 3 para TIME"), 0u);
  EXPECT_EQ(log.count("time_manager é null"), 1u);
  EXPECT_EQ(log.count("Jogador 3 completamente sincronizado!"), 1u);
  EXPECT_EQ(completed, 1);
  // Well past every deadline nothing more happens.
  m.cluster.frame(60 * 6);
  EXPECT_EQ(log.count("Timeout no ACK"), 0u);
  EXPECT_EQ(completed, 1);
}

// A LOOT acknowledgement that never comes: 5 s after it was sent the joiner
// gets the time-out screen and the kick, and leaves the others within 2 s.
TEST(LateJoin, AJoinerWithholdingItsLootAckIsTimedOutKickedAndGone) {
  MatchOptions options;
  options.make_world = [](int id) -> std::unique_ptr<World> {
    if (id == 3) return std::make_unique<LootAckWithheld>();
    return nullptr;
  };
  ItemsMatch m({1, 2}, options);
  LogCapture log;
  m.join(3);
  int frames = 0;
  while (!m.world[1]->is_syncing(3) && frames++ < 120) m.cluster.frame();
  ASSERT_TRUE(m.world[1]->is_syncing(3));
  m.cluster.frame(5);
  EXPECT_EQ(m.world[1]->pending_acks_of(3), (std::vector<SyncCategory>{SyncCategory::LOOT}));
  m.cluster.frame(60 * 5 - 10);
  EXPECT_EQ(log.count("Timeout no ACK"), 0u);
  m.cluster.frame(10);
  EXPECT_EQ(log.count("Timeout no ACK de LOOT do jogador 3"), 1u);
  EXPECT_EQ(log.count("remova o jogador 3"), 1u);
  m.cluster.frame(60 * 2);
  EXPECT_EQ(log.count("[WORLD] Recebido comando de erro do host."), 1u);
  EXPECT_EQ(log.count("[WORLD] Redirecionando para tela de erro..."), 1u);
  for (int on : {1, 2}) EXPECT_FALSE(m.player(on, 3)) << "on " << on;
  // Its other deadlines say nothing more.
  m.cluster.frame(60 * 6);
  EXPECT_EQ(log.count("Timeout no ACK"), 1u);
}

// A joiner that never hears from the host leaves for the connection-lost
// screen at 30 s, closing its connection.
TEST(LateJoin, WithoutTheCompletionsTheJoinerGivesUpAtThirtySeconds) {
  ItemsMatch m({1});
  LogCapture log;
  m.join(2, false);
  EXPECT_TRUE(m.world[2]->has_client_sync_timer());
  m.cluster.frame(60 * 30 - 6);
  EXPECT_EQ(log.count("[WORLD] TIMEOUT"), 0u);
  m.cluster.frame(10);
  EXPECT_EQ(log.count("[WORLD] TIMEOUT: nem todas as categorias de sincronização foram recebidas a tempo."),
            1u);
  EXPECT_EQ(log.count("[WORLD] Redirecionando para tela de conexão perdida..."), 1u);
  EXPECT_FALSE(m.cluster.api(2).get_multiplayer_peer());
  EXPECT_FALSE(m.world[1]->is_syncing(2));
}

// A weather re-send just before the first send's deadline: the old deadline
// does not judge the new send, whose acknowledgement comes in time.
TEST(LateJoin, AnEarlierSendsDeadlineDoesNotJudgeAResend) {
  ItemsMatch m({1, 2});
  m.cluster.frame(60);
  ASSERT_TRUE(m.world[2]->is_client_synced());
  m.cluster.hub().set_conditions({3, 0.0, 0.0});
  LogCapture log;
  m.world[1]->sync_weather_for_player(2);
  m.cluster.frame(12);
  ASSERT_FALSE(m.world[1]->is_syncing(2));  // acknowledged at about 0.15 s
  m.cluster.frame(297 - 12);                // 4.95 s
  m.world[1]->sync_weather_for_player(2);
  m.cluster.frame(4);  // the first deadline passes; the answer is on its way
  EXPECT_TRUE(m.world[1]->is_syncing(2));
  m.cluster.frame(20);
  EXPECT_FALSE(m.world[1]->is_syncing(2));
  m.cluster.frame(60 * 6);
  EXPECT_EQ(log.count("Timeout no ACK"), 0u);
  EXPECT_EQ(log.count("ACK recebido de 2 para WEATHER"), 2u);
  EXPECT_EQ(log.count("Recebido comando de erro"), 0u);
}

// While the categories are on their way the other client drops, takes and
// springs: the joiner ends with each item and trap once, as on the host.
TEST(LateJoin, LivePlayDuringTheExchangeEndsOnceOnTheJoiner) {
  LateJoinMatch m({1, 2});
  m.world[1]->drop_item(ItemRecord::make(APPLE, int64_t(0), int64_t(1)), Vector2(300, 300));
  m.world[1]->drop_item(ItemRecord::make(APPLE, int64_t(0), int64_t(2)), Vector2(500, 300));
  ASSERT_TRUE(m.world[1]->place_bear_trap(ARMED, ItemRecord::make(TRAP, int64_t(0), int64_t(1))));
  m.cluster.frame(70);
  m.cluster.hub().set_conditions({2, 0.0, 0.0});
  m.join(3);
  m.lobby_changed({1, 2, 3});
  // Before the host's pass, while the joiner already hears the live calls:
  // a drop and a pick-up.
  m.cluster.frame(20);
  ASSERT_FALSE(m.world[1]->is_syncing(3));
  m.world[2]->drop_item(ItemRecord::make(APPLE, int64_t(0), int64_t(4)), Vector2(100, 100));
  m.stand_on(2, m.item_named(2, "Item_0"));
  ASSERT_TRUE(m.world[2]->request_pickup(0));
  // Right after the pass, with its categories still on their way: another
  // drop and pick-up, and the trap springs.
  ASSERT_TRUE(m.run_until([&] { return m.world[1]->is_syncing(3); }));
  m.world[2]->drop_item(ItemRecord::make(APPLE, int64_t(0), int64_t(5)), Vector2(100, 200));
  m.stand_on(2, m.item_named(2, "Item_1"));
  ASSERT_TRUE(m.world[2]->request_pickup(1));
  m.world[2]->notify_bear_trap_activated(ARMED);
  ASSERT_TRUE(m.run_until([&] { return m.world[3]->is_client_synced(); }));
  m.cluster.frame(30);
  EXPECT_EQ(m.world_of(3), m.world_of(1));
  EXPECT_EQ(m.world_of(2), m.world_of(1));
  std::vector<std::string> names;
  for (WorldItem* i : m.items(3)) names.push_back(std::string(i->get_name()));
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Item_2", "Item_3"}));
  EXPECT_TRUE(m.world[1]->find_bear_trap(ARMED)->get("activated").as_bool());
}

// Two peers joining in the same frame are brought up to date side by side.
TEST(LateJoin, TwoJoinersAtOnceAreBothBroughtUpToDate) {
  LateJoinMatch m({1, 2});
  m.world[1]->drop_item(ItemRecord::make(APPLE, int64_t(0), int64_t(3)), Vector2(10, 10));
  m.door(1)->toggle_door_local();
  m.cluster.frame(60);
  std::map<int64_t, int> completed;
  m.world[1]->player_sync_completed.connect([&](int64_t peer) { ++completed[peer]; });
  m.join(3);
  m.join(4);
  m.lobby_changed({1, 2, 3, 4});
  ASSERT_TRUE(m.run_until([&] { return m.world[3]->is_client_synced() && m.world[4]->is_client_synced(); }));
  m.cluster.frame(5);
  for (int id : {3, 4}) EXPECT_EQ(m.world_of(id), m.world_of(1)) << "peer " << id;
  EXPECT_EQ(completed, (std::map<int64_t, int>{{3, 1}, {4, 1}}));
}

// The joiner's link to the client opens a second after its link to the
// host: the host's replay of the client's looks finds no survivor there yet,
// and the client's own replay, once their link is up, brings them.
TEST(LateJoin, AJoinerLinkedToTheClientLateStillSeesItsClothes) {
  ItemsMatch m({1, 2});
  m.player(2, 2)->equip_clothing(SHIRT, GREEN);
  m.player(2, 2)->equip_legs_clothing(JEANS, RED);
  m.cluster.frame(5);
  m.join(3, false);
  m.cluster.hub().link(1, 3);
  m.cluster.frame(60);
  ASSERT_TRUE(m.world[3]->is_client_synced());
  EXPECT_FALSE(m.player(3, 2));
  m.cluster.hub().link(2, 3);
  m.cluster.frame(60);
  ASSERT_TRUE(m.player(3, 2));
  EXPECT_EQ(m.player(3, 2)->appearance().worn(Player::BODY).path, SHIRT);
  EXPECT_EQ(m.player(3, 2)->appearance().worn(Player::BODY).tint, GREEN);
  EXPECT_EQ(m.player(3, 2)->appearance().worn(Player::LEGS).path, JEANS);
  // And the client sees the joiner's own survivor as it looks.
  EXPECT_EQ(m.player(2, 3)->appearance().hair(), m.player(3, 3)->appearance().hair());
}

// Calls no honest peer sends: each refused with one line, nothing changed.
TEST(LateJoin, BadCallsAreRefusedAndChangeNothing) {
  ItemsMatch m({1, 2, 3});
  m.cluster.frame(60);
  ASSERT_TRUE(m.world[2]->is_client_synced());
  struct Case {
    const char* what;
    int from, to;
    const char* method;
    std::vector<Variant> args;
    const char* logged;
  };
  const std::vector<Case> cases = {
      {"a completion from a client",
       3,
       2,
       "sync_category_complete",
       {int64_t(2), int64_t(1)},
       "sender is not the host"},
      {"a completion for another peer",
       1,
       2,
       "sync_category_complete",
       {int64_t(3), int64_t(1)},
       "é para o peer 3"},
      {"a completion of category 9",
       1,
       2,
       "sync_category_complete",
       {int64_t(2), int64_t(9)},
       "categoria 9 fora"},
      {"a completion of category -1",
       1,
       2,
       "sync_category_complete",
       {int64_t(2), int64_t(-1)},
       "categoria -1 fora"},
      {"an ack for another peer", 3, 1, "sync_ack", {int64_t(2), int64_t(2)}, "peer 3 confirma por 2"},
      {"an ack of category 99", 2, 1, "sync_ack", {int64_t(2), int64_t(99)}, "categoria 99 fora"},
      {"the time-out screen from a client", 3, 2, "force_error_screen", {}, "sender is not the host"},
      {"the connection-lost screen from a client",
       3,
       2,
       "force_connection_lost_screen",
       {},
       "sender is not the host"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The host expects WEATHER from peer 2 meanwhile: a refused call must not
    // settle it.
    m.world[1]->sync_weather_for_player(2);
    LogCapture log;
    switch (c.args.size()) {
      case 0:
        m.world[c.from]->rpc_id(c.to, c.method);
        break;
      case 2:
        m.world[c.from]->rpc_id(c.to, c.method, c.args[0], c.args[1]);
        break;
    }
    m.cluster.frame(60 * 2 + 10);  // past the network layer's 2 s hold
    EXPECT_GE(log.count(c.logged), 1u);
    EXPECT_EQ(log.count("ACK recebido de 3"), 0u);
    EXPECT_EQ(log.count("Redirecionando"), 0u);
    EXPECT_TRUE(m.cluster.api(2).get_multiplayer_peer());
    EXPECT_FALSE(m.world[1]->is_syncing(2));  // its own acknowledgement still came
  }
  // Acknowledgements of a category not waited for change nothing.
  LogCapture log;
  m.world[2]->rpc_id(1, "sync_ack", int64_t(2), int64_t(SyncCategory::TIME));
  m.world[2]->rpc_id(1, "sync_ack", int64_t(2), int64_t(SyncCategory::LOOT));
  m.cluster.frame(3);
  EXPECT_EQ(log.count("ACK recebido"), 0u);
}
