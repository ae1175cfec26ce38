#include "tests/game/loot/loot_match.h"

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/ui/gui_event.h"
#include "game/items/hand_slot.h"
#include "game/items/item_catalogue.h"

using namespace loot_match;

namespace {
int apples_in(LootMatch& m, int peer) {
  InventorySlot* s = m.slot(peer, "slot");
  return s->get_item_path() == APPLE ? s->get_amount() : 0;
}
}  // namespace

// Two clients take the same stack in one frame: the host grants it to the
// first; the second gets its inventory slot back and sees the loot slot empty.
TEST(LootTakes, TwoClientsTakingOneStackInOneFrameGiveItToOne) {
  LootMatch m({1, 2, 3});
  m.add("crate", "crate");
  m.host_empties("crate");
  m.host_puts("crate", 1, APPLE, 3, 77);
  for (int peer : {2, 3}) m.slot(peer, "slot")->_drop_data({}, m.loot(peer, "crate")->make_drag_payload());
  // Each shows its take at once, both slots kept still.
  for (int peer : {2, 3}) {
    EXPECT_EQ(apples_in(m, peer), 3);
    EXPECT_TRUE(m.slot(peer, "slot")->is_locked());
    EXPECT_TRUE(m.loot(peer, "crate")->shown_state().is_empty);
    EXPECT_TRUE(m.loot(peer, "crate")->is_locked());
  }
  m.cluster.frame(6);
  int a = apples_in(m, 2), b = apples_in(m, 3);
  EXPECT_EQ(a + b, 3) << a << " " << b;
  EXPECT_TRUE(a == 0 || b == 0);
  for (int id : {1, 2, 3}) {
    EXPECT_TRUE(m.loot(id, "crate")->get_state().is_empty) << "peer " << id;
    EXPECT_TRUE(m.loot(id, "crate")->shown_state().is_empty) << "peer " << id;
    EXPECT_FALSE(m.loot(id, "crate")->is_locked());
  }
  for (int peer : {2, 3}) EXPECT_FALSE(m.slot(peer, "slot")->is_locked());
}

// Two clients drop apples onto one empty loot slot in one frame: the host
// settles both; none is made or lost.
TEST(LootTakes, TwoDropsOntoOneEmptySlotKeepEveryApple) {
  LootMatch m({1, 2, 3});
  m.add("crate", "crate");
  m.host_empties("crate");
  m.slot(2, "slot")->update_from_network(APPLE, 3, 5);
  m.slot(3, "slot")->update_from_network(APPLE, 4, 6);
  for (int peer : {2, 3}) m.loot(peer, "crate")->_drop_data({}, m.slot(peer, "slot")->make_drag_payload());
  m.cluster.frame(6);
  for (int id : {1, 2, 3}) EXPECT_EQ(describe(m.loot(id, "crate")->shown_state()), std::string(APPLE) + "x5");
  EXPECT_EQ(apples_in(m, 2) + apples_in(m, 3), 2);
  for (int peer : {2, 3}) EXPECT_FALSE(m.slot(peer, "slot")->is_locked());
}

// A client takes as the host's process dies: the take comes undone when the
// new host is known, the stack is still in the slot everywhere, and it can
// be taken once from the new host.
TEST(LootTakes, ATakeAsTheHostLeavesEndsOnce) {
  LootMatch m({1, 2, 3});
  m.add("crate", "crate");
  m.host_empties("crate");
  m.host_puts("crate", 2, APPLE, 2, 40);
  InventorySlot* mine = m.slot(3, "slot");
  mine->_drop_data({}, m.loot(3, "crate", 2)->make_drag_payload());
  EXPECT_EQ(apples_in(m, 3), 2);
  m.cluster.peer(1).close();
  m.cluster.frame(2);
  m.lobby_changed({2, 3});
  m.cluster.frame(4);
  EXPECT_EQ(apples_in(m, 3), 0);
  EXPECT_FALSE(mine->is_locked());
  for (int id : {2, 3}) EXPECT_EQ(describe(m.loot(id, "crate", 2)->shown_state()), std::string(APPLE) + "x2");
  mine->_drop_data({}, m.loot(3, "crate", 2)->make_drag_payload());
  m.cluster.frame(4);
  EXPECT_EQ(apples_in(m, 3), 2);
  for (int id : {2, 3}) EXPECT_TRUE(m.loot(id, "crate", 2)->get_state().is_empty) << "peer " << id;
}

// The host grants a take and dies with the slot's new state delivered to
// some peers only, its answer to none: the apples end in the taker's slot
// once and the loot slot is empty on every peer that remains; a take the
// old host never granted comes undone (as above).
TEST(LootTakes, ATakeGrantedAsTheHostLeavesStaysTakenOnce) {
  struct Case {
    int taker;
    std::vector<int> heard;
    bool read;  // the host read the take before it died
    int kept;   // apples the taker ends with
    bool new_host_last = false;
  } cases[] = {
      {3, {2}, true, 2},  // the new host heard the grant, the taker did not
      {2, {3}, true, 0},  // the taker is the new host and heard nothing: undone, back in the slot
      {3, {}, true, 0},   // nobody heard: the new host knows of no grant
      {3, {}, false, 0},  // the host died before it read the take
      {3, {3}, true, 2},  // the taker heard, the new host did not: it must not stay in its slot
      {2, {2}, true, 2},  // the taker is the new host and heard; the other did not
      {3, {2}, true, 2, true},  // as the first, the new host learning it is the host last
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("taker " + std::to_string(c.taker) + ", heard by " + std::to_string(c.heard.size()) +
                 (c.read ? "" : ", unread") + (c.new_host_last ? ", new host last" : ""));
    LootMatch m({1, 2, 3});
    m.add("crate", "crate");
    m.host_empties("crate");
    m.host_puts("crate", 2, APPLE, 2, 40);
    m.slot(c.taker, "slot")->_drop_data({}, m.loot(c.taker, "crate", 2)->make_drag_payload());
    m.cluster.tree(c.taker).iteration(1.0 / 60.0);
    if (!c.read) m.cluster.hub().cut(1, c.taker);
    m.host_acts_then_leaves(c.heard, c.new_host_last);
    m.cluster.frame(6);
    EXPECT_EQ(apples_in(m, c.taker), c.kept);
    EXPECT_EQ(apples_in(m, c.taker == 2 ? 3 : 2), 0);
    EXPECT_FALSE(m.slot(c.taker, "slot")->is_locked());
    for (int id : {2, 3}) {
      EXPECT_EQ(describe(m.loot(id, "crate", 2)->shown_state()), c.kept ? "empty" : std::string(APPLE) + "x2")
          << "peer " << id;
      EXPECT_FALSE(m.loot(id, "crate", 2)->is_locked()) << "peer " << id;
    }
  }
}

// The same for apples put from the inventory onto an empty loot slot: they
// end in the slot or back in the inventory, once, whoever heard what.
TEST(LootTakes, APutGrantedAsTheHostLeavesLandsOnce) {
  struct Case {
    int giver;
    std::vector<int> heard;
    bool in_slot;  // where the apples end: the loot slot, or the giver's slot
    bool new_host_last = false;
  } cases[] = {
      {3, {2}, true},        // the new host heard the put, the giver did not
      {2, {3}, false},       // the giver is the new host and heard nothing: back in its inventory
      {3, {}, false},        // nobody heard: the new host knows of no put
      {3, {3}, true},        // the giver heard, the new host did not
      {2, {2}, true},        // the giver is the new host and heard; the other did not
      {3, {2}, true, true},  // as the first, the new host learning it is the host last
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("giver " + std::to_string(c.giver) + ", heard by " + std::to_string(c.heard.size()) +
                 (c.new_host_last ? ", new host last" : ""));
    LootMatch m({1, 2, 3});
    m.add("crate", "crate");
    m.host_empties("crate");
    m.slot(c.giver, "slot")->update_from_network(APPLE, 3, 5);
    m.loot(c.giver, "crate")->_drop_data({}, m.slot(c.giver, "slot")->make_drag_payload());
    m.cluster.tree(c.giver).iteration(1.0 / 60.0);
    m.host_acts_then_leaves(c.heard, c.new_host_last);
    m.cluster.frame(6);
    EXPECT_EQ(apples_in(m, c.giver), c.in_slot ? 0 : 3);
    EXPECT_FALSE(m.slot(c.giver, "slot")->is_locked());
    for (int id : {2, 3}) {
      EXPECT_EQ(describe(m.loot(id, "crate")->shown_state()), c.in_slot ? std::string(APPLE) + "x3" : "empty")
          << "peer " << id;
      EXPECT_FALSE(m.loot(id, "crate")->is_locked()) << "peer " << id;
    }
  }
}

// A host that never answers (its container burned there): the take comes
// undone after 5 s.
TEST(LootTakes, AnUnansweredTakeIsUndoneAfterFiveSeconds) {
  LootMatch m({1, 2});
  m.add("crate", "crate");
  m.host_empties("crate");
  m.host_puts("crate", 1, APPLE, 2, 71);
  m.world[1]->get_node("crate/loot_manager")->queue_free();
  m.cluster.frame(2);
  m.slot(2, "slot")->_drop_data({}, m.loot(2, "crate")->make_drag_payload());
  EXPECT_EQ(apples_in(m, 2), 2);
  m.cluster.frame(60 * 4);
  EXPECT_TRUE(m.slot(2, "slot")->is_locked());
  m.cluster.frame(70);
  EXPECT_EQ(apples_in(m, 2), 0);
  EXPECT_FALSE(m.slot(2, "slot")->is_locked());
  EXPECT_EQ(describe(m.loot(2, "crate")->shown_state()), std::string(APPLE) + "x2");
}

// Takes of part of a stack, onto the ground and as a shell, and the split.
TEST(LootTakes, PartTakesGroundTakesShellsAndSplits) {
  LootMatch m({1, 2, 3});
  m.add("crate", "crate");
  m.host_empties("crate");
  // 4 chips onto 3 chips fill the slot to 5 and leave 2 in the loot slot everywhere.
  const char* CHIPS = "itens/textures/food/chips.png";
  m.host_puts("crate", 1, CHIPS, 4, 12);
  m.slot(2, "slot")->update_from_network(CHIPS, 3, 99);
  m.slot(2, "slot")->_drop_data({}, m.loot(2, "crate")->make_drag_payload());
  m.cluster.frame(4);
  EXPECT_EQ(m.slot(2, "slot")->get_amount(), 5);
  for (int id : {1, 2, 3}) EXPECT_EQ(describe(m.loot(id, "crate")->get_state()), std::string(CHIPS) + "x2");
  // The rest onto the ground: one item, on every peer, and the slot empty.
  m.player(2, 2)->player_body->set_global_position(Vector2(80, 90));
  m.drop_area(2)->_drop_data({}, m.loot(2, "crate")->make_drag_payload());
  m.cluster.frame(6);
  for (int id : {1, 2, 3}) {
    ASSERT_EQ(m.items(id).size(), 1u) << "peer " << id;
    EXPECT_EQ(m.items(id)[0]->item_amount, 2);
    EXPECT_TRUE(m.loot(id, "crate")->get_state().is_empty);
  }
  // One shell into the shotgun: one fewer in the loot slot everywhere.
  m.host_puts("crate", 2, ItemCatalogue::GREEN_SHELLS, 3, 13);
  auto* hand = dynamic_cast<HandSlot*>(m.hand(3));
  hand->update_from_network(ItemCatalogue::SHOTGUN, 1, 14, 2, true);
  hand->_drop_data({}, m.loot(3, "crate", 2)->make_drag_payload());
  EXPECT_EQ(hand->current_ammo, 3);
  m.cluster.frame(4);
  EXPECT_EQ(hand->current_ammo, 3);
  for (int id : {1, 2, 3})
    EXPECT_EQ(describe(m.loot(id, "crate", 2)->get_state()), std::string(ItemCatalogue::GREEN_SHELLS) + "x2");
  // A client's double click: nothing until the host splits 5 into 3 and 2.
  m.host_empties("crate");
  m.host_puts("crate", 3, APPLE, 5, 15);
  GuiEvent click;
  click.kind = GuiEvent::Kind::MOUSE_BUTTON;
  click.button = MOUSE_BUTTON_LEFT;
  click.pressed = true;
  click.double_click = true;
  m.loot(2, "crate", 3)->_gui_input(click);
  EXPECT_EQ(m.loot(2, "crate", 3)->get_state().amount, 5);
  m.cluster.frame(4);
  for (int id : {1, 2, 3}) {
    EXPECT_EQ(m.loot(id, "crate", 3)->get_state().amount, 3);
    EXPECT_EQ(describe(m.loot(id, "crate", 1)->get_state()), std::string(APPLE) + "x2");
  }
}

// An exchange: the inventory's item goes into the loot slot, the loot
// slot's item into the inventory; one that does not fit either side is refused.
TEST(LootTakes, ExchangesFitBothSidesOrNothingMoves) {
  LootMatch m({1, 2, 3});
  m.add("crate", "crate");
  m.add("stove", "stove");
  m.host_empties("crate");
  const char* SODA = "itens/textures/food/soda.png";
  m.host_puts("crate", 1, SODA, 1, 21);
  m.slot(2, "slot")->update_from_network(APPLE, 2, 22);
  m.slot(2, "slot")->_drop_data({}, m.loot(2, "crate")->make_drag_payload());
  m.cluster.frame(4);
  EXPECT_EQ(m.slot(2, "slot")->get_item_path(), SODA);
  for (int id : {1, 2, 3}) EXPECT_EQ(describe(m.loot(id, "crate")->get_state()), std::string(APPLE) + "x2");
  // A shirt worn on the body would take the apple's place there: refused.
  const char* SHIRT = "itens/textures/clothes/shirt.png";
  InventorySlot* body = m.slot(2, "GridClothes/slot_body");
  body->update_from_network(SHIRT, 1, 23);
  body->_drop_data({}, m.loot(2, "crate")->make_drag_payload());
  EXPECT_EQ(body->get_item_path(), SHIRT);
  // Three honey for one soda: three do not fit a loot slot (room for one).
  m.host_puts("crate", 2, SODA, 1, 24);
  m.slot(2, "slot2")->update_from_network("itens/textures/food/honey.png", 3, 25);
  m.slot(2, "slot2")->_drop_data({}, m.loot(2, "crate", 2)->make_drag_payload());
  m.cluster.frame(4);
  EXPECT_EQ(m.slot(2, "slot2")->get_amount(), 3);
  EXPECT_EQ(describe(m.loot(1, "crate", 2)->get_state()), std::string(SODA) + "x1");
  // A forged exchange of an apple into a stove slot is refused by the host.
  StoveSlot* host_stove = m.stove_slot(1, "stove");
  host_stove->update_from_network(StoveSlot::RAW, 1, 26);
  host_stove->_sync_slot();
  m.cluster.frame(3);
  m.stove_slot(2, "stove")->rpc_id(1, "request_take", std::string(StoveSlot::RAW), int64_t(26), int64_t(1),
                                   std::string("r1"),
                                   Dictionary{{"texture_path", std::string(APPLE)}, {"amount", int64_t(1)}},
                                   Variant());
  m.cluster.frame(4);
  EXPECT_EQ(m.stove_slot(1, "stove")->get_state().texture_path, StoveSlot::RAW);
}

// A joiner's slots and stoves are the host's.
TEST(LootSync, AJoinersSlotsAreTheHosts) {
  LootMatch m({1, 2});
  m.add("crate", "crate");
  m.add("wardrobe", "wardrobe", Vector2(400, 200));
  m.add("stove", "stove", Vector2(600, 200));
  m.host_puts("wardrobe", 3, "itens/textures/clothes/jeans.png", 1, 31);
  m.stove_button(1, "stove")->_on_pressed();
  m.cluster.frame(3);
  m.join(3);
  for (const char* kind : {"crate", "wardrobe", "stove"})
    m.add_on(3, kind, kind, Vector2(200, 200));
  m.cluster.frame(60);
  for (const char* name : {"crate", "wardrobe"})
    for (int i = 1; i <= LootScenes::SLOTS; ++i) {
      SlotState host = m.loot(1, name, i)->get_state(), joiner = m.loot(3, name, i)->get_state();
      EXPECT_EQ(describe(joiner), describe(host)) << name << " " << i;
      EXPECT_EQ(joiner.item_id, host.item_id);
      EXPECT_EQ(joiner.color, host.color);
    }
  EXPECT_TRUE(m.stove_button(3, "stove")->esta_ligado);
  EXPECT_EQ(m.stove_button(3, "stove")->get_text(), "ON");
  EXPECT_TRUE(m.stove_slot(3, "stove")->stove_active);
}

// What peers send that no peer would: logged, nothing changes.
TEST(LootSync, BadRequestsChangeNothing) {
  LootMatch m({1, 2, 3});
  m.add("crate", "crate");
  m.add("stove", "stove");
  m.host_empties("crate");
  m.host_puts("crate", 1, APPLE, 3, 51);
  LogCapture log;
  LootSlot* client = m.loot(2, "crate");
  // A request naming a node that is no loot slot.
  client->rpc_id(1, "request_swap_loot_slots", NodePath(m.world[2]->get_path()), client->get_path());
  client->rpc_id(1, "request_split", NodePath(m.world[2]->get_path()));
  // A take with a request id no peer makes, and one larger than the stack.
  client->rpc_id(1, "request_take", std::string(APPLE), int64_t(51), int64_t(3), std::string(100, '7'),
                 Dictionary(), Variant());
  client->rpc_id(1, "request_take", std::string(APPLE), int64_t(51), int64_t(9), std::string("r2"), Dictionary(),
                 Variant());
  // An item no table knows, in a made-up amount; then three apples, accepted.
  client->rpc_id(1, "request_inventory_to_loot_transfer", client->get_path(), std::string("itens/x.png"),
                 int64_t(999), int64_t(1), int64_t(999), int64_t(0), true, std::string("r3"), Color(1, 1, 1, 1));
  m.cluster.frame(4);
  for (int id : {1, 2, 3}) EXPECT_EQ(describe(m.loot(id, "crate")->get_state()), std::string(APPLE) + "x3");
  EXPECT_TRUE(log.contains("request_swap_loot_slots recusado"));
  EXPECT_TRUE(log.contains("request_split recusado"));
  EXPECT_TRUE(log.contains("request_id longo demais"));
  EXPECT_TRUE(log.contains("quantidade maior"));
  EXPECT_TRUE(log.contains("item desconhecido"));
  // The host's own state send with too large an amount: every peer refuses it.
  m.loot(1, "crate")->rpc("remote_set_slot_data", std::string(APPLE), int64_t(9), int64_t(51), false, int64_t(0),
                          true, Color(1, 1, 1, 1));
  // A client cannot set slots nor sounds.
  for (int to : {1, 3}) {
    client->rpc_id(to, "remote_set_slot_data", std::string(), int64_t(0), int64_t(0), true, int64_t(0), true,
                   Color(1, 1, 1, 1));
    m.stove_button(2, "stove")->rpc_id(to, "rpc_set_audio", std::string("burning"));
  }
  m.stove_button(1, "stove")->rpc("rpc_set_audio", std::string("loud"));
  m.cluster.frame(150);
  for (int id : {1, 2, 3}) {
    EXPECT_EQ(describe(m.loot(id, "crate")->get_state()), std::string(APPLE) + "x3") << "peer " << id;
    EXPECT_EQ(m.stove_button(id, "stove")->current_sound_type, "none");
  }
  EXPECT_TRUE(log.contains("quantidade fora da capacidade"));
  EXPECT_TRUE(log.contains("rpc_set_audio recusado"));
  // Three apples from a client's inventory are taken.
  m.host_empties("crate");
  client->rpc_id(1, "request_inventory_to_loot_transfer", client->get_path(), std::string(APPLE), int64_t(3),
                 int64_t(52), int64_t(5), int64_t(0), true, std::string("r4"), Color(1, 1, 1, 1));
  m.cluster.frame(4);
  EXPECT_EQ(describe(m.loot(3, "crate")->get_state()), std::string(APPLE) + "x3");
}
