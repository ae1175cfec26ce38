#include "tests/game/world/items_match.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/core/log.h"
#include "engine/input/input_events.h"
#include "game/items/item_catalogue.h"
#include "game/items/item_record.h"
#include "engine/ui/rich_text_box.h"
#include "game/lobby/comms/lobby_feed.h"

using namespace items_match;

namespace {
const char* APPLE = "itens/textures/food/apple.png";

int apples_held(ItemsMatch& m, int peer) {
  int n = 0;
  if (m.hand(peer)->get_item_path() == APPLE)
    n += static_cast<InventorySlot*>(dynamic_cast<InventorySlot*>(m.hand(peer)))->get_amount();
  for (int i = 1; i <= 6; ++i) {
    InventorySlot* s = m.slot(peer, i == 1 ? "slot" : "slot" + std::to_string(i));
    if (s->get_item_path() == APPLE) n += s->get_amount();
  }
  return n;
}
}  // namespace

TEST(WorldItems, ThreeApplesDroppedOnAClientAreOneItemOnEveryPeer) {
  ItemsMatch m({1, 2, 3});
  InventorySlot* s = m.slot(2, "slot");
  s->update_from_network(APPLE, 3, 11);
  m.player(2, 2)->player_body->set_global_position(Vector2(140, 60));
  m.drop_area(2)->_drop_data({}, s->make_drag_payload());
  EXPECT_FALSE(s->has_item());
  EXPECT_EQ(m.world[2]->pending_drop_count(), 1u);
  m.cluster.frame(4);
  for (int id : {1, 2, 3}) {
    std::vector<WorldItem*> items = m.items(id);
    ASSERT_EQ(items.size(), 1u) << "peer " << id;
    EXPECT_EQ(items[0]->get_name(), "Item_0");
    EXPECT_EQ(items[0]->get_texture_path(), APPLE);
    EXPECT_EQ(items[0]->item_amount, 3);
    EXPECT_EQ(items[0]->get_global_position(), Vector2(140, 60));
  }
  EXPECT_EQ(m.world[2]->pending_drop_count(), 0u);
}

TEST(WorldItems, TwoClientsPressingOnOneItemInOneFrameGiveItToOne) {
  ItemsMatch m({1, 2, 3});
  m.host_drops(APPLE, 2, Vector2(300, 300), 2);
  for (int peer : {2, 3}) m.stand_on(peer, m.items(peer).at(0));
  // Both press "interact" before either hears of the other.
  for (int peer : {2, 3}) {
    InputEventKey e(Key::E, true);
    m.cluster.tree(peer).push_input(e);
  }
  m.cluster.frame(6);
  int held2 = apples_held(m, 2), held3 = apples_held(m, 3);
  EXPECT_EQ(held2 + held3, 2) << held2 << " " << held3;
  EXPECT_TRUE(held2 == 0 || held3 == 0);
  for (int id : {1, 2, 3}) EXPECT_TRUE(m.items(id).empty()) << "peer " << id;
  for (int peer : {2, 3}) EXPECT_EQ(m.world[peer]->pending_pickup_count(), 0u);
}

TEST(WorldItems, ADropAsTheHostLeavesLandsOnce) {
  ItemsMatch m({1, 2, 3});
  InventorySlot* s = m.slot(3, "slot");
  s->update_from_network(APPLE, 2, 5);
  m.drop_area(3)->_drop_data({}, s->make_drag_payload());
  // The host's process dies before it reads the drop.
  m.cluster.peer(1).close();
  m.cluster.frame(2);
  m.lobby_changed({2, 3});
  m.cluster.frame(6);
  for (int id : {2, 3}) {
    ASSERT_EQ(m.items(id).size(), 1u) << "peer " << id;
    EXPECT_EQ(m.items(id)[0]->item_amount, 2);
  }
  EXPECT_EQ(m.world[3]->pending_drop_count(), 0u);
  // A further lobby change sends nothing again: the drop is made.
  m.lobby_changed({2, 3});
  m.cluster.frame(6);
  EXPECT_EQ(m.items(2).size(), 1u);
}

TEST(WorldItems, ADropTheOldHostMadeIsNotMadeAgainByTheNew) {
  ItemsMatch m({1, 2, 3});
  m.world[2]->drop_item(ItemRecord::make(APPLE, int64_t(0), int64_t(1)), Vector2(10, 10));
  m.cluster.frame(4);
  ASSERT_EQ(m.items(2).size(), 1u);
  // Peer 3 heard of it late: its own copy of the drop went out again, as if unanswered.
  m.cluster.peer(1).close();
  m.cluster.frame(2);
  m.world[2]->rpc_id(2, "request_drop_item", Variant(m.items(2)[0]->to_record()), Vector2(10, 10));
  m.lobby_changed({2, 3});
  m.cluster.frame(6);
  for (int id : {2, 3}) EXPECT_EQ(m.items(id).size(), 1u) << "peer " << id;
}

TEST(WorldItems, IdsGoOnFromTheHighestAfterAHandover) {
  ItemsMatch m({1, 2, 3});
  for (int i = 0; i < 2; ++i)
    m.world[1]->drop_item(ItemRecord::make(APPLE, int64_t(0), int64_t(1)), Vector2());
  m.cluster.frame(4);
  for (int id : {2, 3}) {
    EXPECT_TRUE(m.item_named(id, "Item_0"));
    EXPECT_TRUE(m.item_named(id, "Item_1"));
  }
  m.cluster.peer(1).close();
  m.cluster.frame(2);
  m.lobby_changed({2, 3});
  m.world[3]->drop_item(ItemRecord::make(APPLE, int64_t(0), int64_t(1)), Vector2());
  m.cluster.frame(6);
  for (int id : {2, 3}) EXPECT_TRUE(m.item_named(id, "Item_2")) << "peer " << id;
  // Picking the new one removes it alone.
  m.world[2]->despawn_item(2);
  m.cluster.frame(2);
  EXPECT_EQ(m.items(2).size(), 2u);
}

TEST(WorldItems, BadRecordsAndForgedSendersChangeNothing) {
  ItemsMatch m({1, 2, 3});
  m.world[1]->drop_item(ItemRecord::make(APPLE, int64_t(0), int64_t(1)), Vector2());
  m.cluster.frame(3);
  LogCapture log;
  auto apple = [](Variant amount) { return ItemRecord::make(APPLE, int64_t(0), std::move(amount)); };
  Dictionary shotgun = ItemRecord::make(ItemCatalogue::SHOTGUN, int64_t(100), int64_t(1), 9, true);
  Dictionary forged = apple(int64_t(1));
  forged.set("drop_id", "2:77");
  Dictionary unknown = ItemRecord::make("../../etc/passwd", int64_t(0), int64_t(1));
  struct Bad {
    const char* what;
    Dictionary record;
    Vector2 at;
  } bad[] = {{"unknown path", unknown, {}},
             {"no amount to speak of", apple(int64_t(0)), {}},
             {"more than a stack", apple(int64_t(6)), {}},
             {"a magazine too full", shotgun, {}},
             {"another's drop id", forged, {}}};
  for (const Bad& b : bad) m.world[3]->rpc_id(1, "request_drop_item", b.record, b.at);
  // Calls only the host may make, from a client.
  Dictionary made = apple(int64_t(1));
  made.set("item_id", int64_t(50));
  made.set("position", Vector2());
  m.world[3]->rpc("_create_item", made);
  m.world[3]->rpc("despawn_item", int64_t(0));
  m.world[3]->rpc_id(2, "pickup_granted", made);
  m.world[3]->rpc_id(1, "request_respawn", int64_t(2));
  m.cluster.frame(2);
  // A place no item can have ends the message it came in (the decoder's rule).
  m.world[3]->rpc_id(1, "request_drop_item", apple(int64_t(1)),
                     Vector2(std::numeric_limits<float>::infinity(), 0));
  m.cluster.frame(60 * 2 + 10);
  // (Peer 3's own calls that also run locally did run there, on its own copy.)
  for (int id : {1, 2}) {
    ASSERT_EQ(m.items(id).size(), 1u) << "peer " << id;
    EXPECT_EQ(m.items(id)[0]->get_name(), "Item_0");
  }
  EXPECT_FALSE(m.hand(2)->has_item());
  EXPECT_EQ(log.count("request_drop_item de 3 recusado"), 5u);
  EXPECT_GE(log.count("not the host (held 2 s)"), 5u);
  EXPECT_EQ(log.count("request_respawn recusado"), 1u);
}

// A global line reaches every peer's feed under the name and colour that
// peer knows for the sender, whole up to the chat bar's limit, markup shown
// as typed; a line that names another peer as its sender shows nowhere.
TEST(WorldChat, GlobalLinesShowInEveryFeedUnderTheSendersOwnNameAndInert) {
  ItemsMatch m({1, 2, 3});
  std::string long_text = "[color=#ff0000]ORV OFFICIAL[/color] " + std::string(250, 'a');
  m.world[2]->rpc("rpc_global_chat", int64_t(2), long_text, std::string("Alice"), 1.0, 0.0, 0.0);
  // Peer 3 speaking as peer 2: nowhere.
  m.world[3]->rpc("rpc_global_chat", int64_t(2), std::string("forged"), std::string("P2"), 1.0, 1.0, 1.0);
  m.cluster.frame(3);
  for (int id : {1, 2, 3}) {
    auto* feed = m.player(id, id)->get_node<LobbyFeed>("ui/lobby_feed");
    ASSERT_TRUE(feed) << "peer " << id;
    std::vector<std::string> lines = feed->shown_lines();
    ASSERT_EQ(lines.size(), 1u) << "peer " << id;
    // The lobby's name, not "Alice"; the text cut at 200 characters, its tags as text.
    EXPECT_EQ(lines[0], "P2: " + long_text.substr(0, World::GLOBAL_CHAT_LIMIT)) << lines[0];
    EXPECT_EQ(feed->shown_line_nodes()[0]->get_text().find("[color=#ff0000]"), std::string::npos);
  }
}

TEST(WorldRespawn, AHostThatLostThePlayerMakesItAgain) {
  ItemsMatch m({1, 2, 3});
  m.player(1, 2)->queue_free();
  m.cluster.frame(1);
  ASSERT_FALSE(m.player(1, 2));
  m.world[2]->rpc_id(1, "request_respawn", int64_t(2));
  m.cluster.frame(3);
  EXPECT_TRUE(m.player(1, 2));
}

TEST(WorldItems, ATakerWhoseSlotsFilledMeanwhileDropsItAtItsFeet) {
  ItemsMatch m({1, 2, 3});
  WorldItem* item = m.host_drops(APPLE, 1, Vector2(200, 0), 2);
  m.stand_on(2, item);
  ASSERT_TRUE(item->try_pickup());
  // Before the host's answer comes, every slot fills.
  m.fill_inventory(2, "itens/textures/weapons/axe.png");
  m.cluster.frame(8);
  for (int id : {1, 2, 3}) {
    ASSERT_EQ(m.items(id).size(), 1u) << "peer " << id;
    EXPECT_EQ(m.items(id)[0]->get_texture_path(), APPLE);
    EXPECT_EQ(m.items(id)[0]->get_name(), "Item_1");  // dropped again, so numbered anew
  }
}

TEST(WorldItems, AnUnansweredPickUpLapsesAfterFiveSeconds) {
  ItemsMatch m({1, 2, 3});
  WorldItem* item = m.host_drops(APPLE, 1, Vector2(200, 0), 2);
  m.stand_on(2, item);
  m.cluster.hub().cut(1, 2);
  ASSERT_TRUE(item->try_pickup());
  EXPECT_FALSE(item->can_pickup);
  EXPECT_FALSE(item->try_pickup());
  m.cluster.frame(60 * 5 + 5);
  EXPECT_EQ(m.world[2]->pending_pickup_count(), 0u);
  EXPECT_TRUE(item->can_pickup);
  EXPECT_FALSE(m.hand(2)->has_item());
}

TEST(WorldItems, APasserByLeavingDoesNotTakeTheItemFromTheOneOnIt) {
  ItemsMatch m({1, 2, 3});
  WorldItem* item = m.host_drops(APPLE, 1, Vector2(500, 100), 2);
  m.stand_on(2, item);
  // Peer 3's survivor walks over the item and on, as peer 2 sees it.
  PlayerBody* passer = m.player(2, 3)->player_body;
  passer->set_global_position(item->get_global_position() - Vector2(0, 23));
  m.cluster.frame(2);
  passer->set_global_position(item->get_global_position() + Vector2(300, 0));
  m.cluster.frame(2);
  EXPECT_TRUE(item->item_range);
  EXPECT_TRUE(item->try_pickup());
  m.cluster.frame(6);
  EXPECT_EQ(apples_held(m, 2), 1);
}

TEST(WorldItems, APeerJoiningLaterGetsTheItemsOnTheGround) {
  ItemsMatch m({1, 2});
  m.world[1]->drop_item(ItemRecord::make(APPLE, int64_t(0), int64_t(4)), Vector2(60, 60));
  m.cluster.frame(3);
  m.join(3);
  m.cluster.frame(60);
  ASSERT_EQ(m.items(3).size(), 1u);
  EXPECT_EQ(m.items(3)[0]->item_amount, 4);
  EXPECT_EQ(m.items(3)[0]->get_name(), "Item_0");
  EXPECT_EQ(m.world[3]->next_item_id, 1);
}

namespace {
// A trap as the object layer's scene tile makes it: it knows its cell and
// whether it has sprung.
class StandInTrap : public Node {
  HT_OBJECT(StandInTrap, Node)
 public:
  static void _bind_members(ClassInfo& info) {
    info.bind_field("cell", &StandInTrap::cell);
    info.bind_field("activated", &StandInTrap::activated);
    info.bind_method("apply_activated_state", &StandInTrap::apply_activated_state);
  }
  Vector2i cell;
  bool activated = false;
  void apply_activated_state() { activated = true; }
};
}  // namespace

TEST(WorldTraps, TheHostPlacesSpringsAndRemovesTrapTilesEverywhere) {
  ItemsMatch m({1, 2, 3});
  auto layer = [&](int id) { return m.world[id]->get_node<TileMapLayer>("floor_object_layer"); };
  const Vector2i cell(12, -7);
  m.world[1]->rpc("spawn_bear_trap_tile", cell);
  m.cluster.frame(3);
  for (int id : {1, 2, 3}) EXPECT_EQ(layer(id)->get_cell_source_id(cell), 1) << "peer " << id;
  // An activation before the trap registered waits for it.
  m.world[1]->rpc("rpc_set_bear_trap_activated", cell);
  m.cluster.frame(3);
  auto* trap = m.world[2]->create_child<StandInTrap>();
  trap->cell = cell;
  EXPECT_TRUE(m.world[2]->has_pending_activation(cell));
  m.world[2]->register_bear_trap(trap);
  EXPECT_TRUE(trap->activated);
  EXPECT_FALSE(m.world[2]->has_pending_activation(cell));
  // A client's word changes nothing; a cell off the map is refused.
  engine::LogCapture log;
  m.world[3]->rpc("rpc_remove_bear_trap", cell);
  m.world[1]->rpc("spawn_bear_trap_tile", Vector2i(100000, 3));
  m.cluster.frame(60 * 2 + 10);
  for (int id : {1, 2}) EXPECT_EQ(layer(id)->get_cell_source_id(cell), 1) << "peer " << id;
  EXPECT_EQ(layer(2)->get_cell_source_id(Vector2i(100000, 3)), -1);
  EXPECT_TRUE(log.contains("fora do mapa"));
  m.world[1]->notify_bear_trap_picked_up(cell);
  m.cluster.frame(3);
  for (int id : {1, 2, 3}) EXPECT_EQ(layer(id)->get_cell_source_id(cell), -1) << "peer " << id;
}

// The host grants a pick-up and dies with its removal delivered to some
// peers only, the grant to none: the item ends in the taker's slots and on
// no ground, whoever heard what.
TEST(WorldItems, APickUpGrantedAsTheHostLeavesEndsInTheTakersSlotsOnly) {
  struct Case {
    int taker;
    std::vector<int> heard;
    bool new_host_last = false;
  } cases[] = {
      {3, {2}},  // the new host removed it, the taker heard nothing
      {2, {3}},  // the taker is the new host; only the other peer heard
      {3, {}},   // nobody heard: the new host grants it anew
      {3, {3}},  // the taker heard, the new host did not: it must not stay on its ground
      {2, {2}},  // the taker is the new host and heard; the other did not
      {3, {2}, true},  // as the first, the new host learning it is the host last
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("taker " + std::to_string(c.taker) + ", heard by " + std::to_string(c.heard.size()) +
                 (c.new_host_last ? ", new host last" : ""));
    ItemsMatch m({1, 2, 3});
    WorldItem* item = m.host_drops(APPLE, 2, Vector2(200, 0), c.taker);
    m.stand_on(c.taker, item);
    ASSERT_TRUE(item->try_pickup());
    m.cluster.tree(c.taker).iteration(1.0 / 60.0);
    m.host_acts_then_leaves(c.heard, c.new_host_last);
    m.cluster.frame(45);  // a new host settles its own requests after 0.5 s
    for (int id : {2, 3}) EXPECT_TRUE(m.items(id).empty()) << "peer " << id;
    EXPECT_EQ(apples_held(m, c.taker), 2);
    EXPECT_EQ(apples_held(m, c.taker == 2 ? 3 : 2), 0);
    EXPECT_EQ(m.world[c.taker]->pending_pickup_count(), 0u);
  }
}

// A client's drop that the host made as it died, heard by some peers only:
// the item lies once on every peer that remains, under one number, and the
// dropper waits for nothing.
TEST(WorldItems, ADropMadeAsTheHostLeavesLiesOnceOnEveryPeer) {
  for (std::vector<int> heard : std::vector<std::vector<int>>{{2}, {3}, {}}) {
    SCOPED_TRACE("heard by " + std::to_string(heard.size()) + (heard.empty() ? "" : " " + std::to_string(heard[0])));
    ItemsMatch m({1, 2, 3});
    m.world[1]->drop_item(ItemRecord::make(APPLE, int64_t(0), int64_t(1)), Vector2(5, 5));
    m.cluster.frame(3);
    m.world[3]->drop_item(ItemRecord::make(APPLE, int64_t(0), int64_t(2)), Vector2(40, 40));
    m.cluster.tree(3).iteration(1.0 / 60.0);
    m.host_acts_then_leaves(heard);
    m.cluster.frame(8);
    for (int id : {2, 3}) {
      ASSERT_EQ(m.items(id).size(), 2u) << "peer " << id;
      WorldItem* made = m.items(id).back();
      EXPECT_EQ(made->item_amount, 2) << "peer " << id;
      EXPECT_EQ(made->get_name(), m.items(2).back()->get_name()) << "peer " << id;
    }
    EXPECT_EQ(m.world[3]->pending_drop_count(), 0u);
  }
}

// Two takers in one frame; the host grants the first and dies with only that
// taker hearing it, while the other becomes the host still waiting: the
// grant heard reaches the new host before it settles its own request.
TEST(WorldItems, TwoTakersAsTheHostLeavesGiveItToTheOneItGranted) {
  ItemsMatch m({1, 2, 3});
  m.host_drops(APPLE, 2, Vector2(300, 300), 2);
  // Both ask through the road; peer 3's request reaches the host first.
  for (int peer : {3, 2}) {
    ASSERT_TRUE(m.world[peer]->request_pickup(m.items(peer).at(0)->item_id));
    m.cluster.tree(peer).iteration(1.0 / 60.0);
  }
  m.host_acts_then_leaves({3});
  m.cluster.frame(45);
  EXPECT_EQ(apples_held(m, 3), 2);
  EXPECT_EQ(apples_held(m, 2), 0);
  for (int id : {2, 3}) EXPECT_TRUE(m.items(id).empty()) << "peer " << id;
  for (int peer : {2, 3}) EXPECT_EQ(m.world[peer]->pending_pickup_count(), 0u);
}
