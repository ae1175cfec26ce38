/*
 * Drives the hand slot through timed use, cancelling, weapon signals, casing ejection, loading and
 * pumping, and then watches a use from a second peer. Tests place items with update_from_network,
 * act through key events, drops or direct calls, and advance time by hand. Effects on the world
 * are read from the lists kept by RecordingWorld. Looped tests build a new Inventory for each row,
 * so stats and slots never carry over from one case to the next.
 */
#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/input/input_events.h"
#include "engine/ui/progress_bar.h"
#include "engine/ui/text_label.h"
#include "game/items/hand_slot.h"
#include "game/items/item_catalogue.h"
#include "tests/game/items/items_fixture.h"
#include "tests/support/loopback_cluster.h"

using namespace game;
using namespace items_test;
using engine::Vector2;

namespace {
HandSlot* hand(Inventory& inv) {
  return inv.player->get_node<HandSlot>("ui/hand_container/hand_1/slot_hand_1");
}
HandSlot* hand2(Inventory& inv) {
  return inv.player->get_node<HandSlot>("ui/hand_container/hand_2/slot_hand_2");
}
// Sends the press and then the release, so the key is up again before a test presses it a second
// time to cancel or retry.
void press_action(Inventory& inv) {
  engine::InputEventKey f(engine::Key::F, true);
  inv.tree.push_input(f);
  engine::InputEventKey up(engine::Key::F, false);
  inv.tree.push_input(up);
}
}  // namespace

// The effect arrives between 4.9 and 5.1 seconds after the press, and one piece of three is used.
// An item that changes two stats has a row for each, and the raw chicken's hunger row checks that
// it feeds nobody.
TEST(HandSlot, ATimedUseGivesTheItemsEffectsAndUsesOnePiece) {
  struct Case {
    const char* path;
    // A pointer to member lets one loop read a different stat of the survivor in each row.
    float Player::*field;
    float gain;
  } cases[] = {
      {"itens/textures/food/apple.png", &Player::hunger, 20},
      {"itens/textures/food/apple.png", &Player::thirst, 5},
      {"itens/textures/food/beer.png", &Player::thirst, 15},
      {"itens/textures/food/beer.png", &Player::pre_drunk, 10},
      {"itens/textures/food_cook/chicken_drumstick/chicken_drumstick_raw.png", &Player::pre_sick, 100},
      {"itens/textures/food_cook/chicken_drumstick/chicken_drumstick_raw.png", &Player::hunger, 0},
      {"itens/textures/health/pills_sick.png", &Player::medicated, 100},
      {"itens/textures/health/pills_immunity.png", &Player::immunity_medicated, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    Inventory inv;
    HandSlot* h = hand(inv);
    h->update_from_network(c.path, 3, 8);
    press_action(inv);
    // The slot and the player each carry a flag for the use; both have to rise at the start and
    // fall at the end.
    EXPECT_TRUE(h->is_consuming);
    EXPECT_TRUE(inv.player->is_consuming);
    EXPECT_TRUE(h->progress_bar()->is_visible());
    // Hunger and thirst fall by themselves meanwhile: the jump at the end counts.
    inv.tree.advance(4.9);
    // Sampling this late leaves only 0.2 seconds of natural decline in the difference, which the
    // tolerance of 0.5 absorbs.
    float before = inv.player->*c.field;
    inv.tree.advance(0.2);
    EXPECT_NEAR(inv.player->*c.field - before, c.gain, 0.5);
    EXPECT_FALSE(h->is_consuming);
    EXPECT_FALSE(inv.player->is_consuming);
    EXPECT_FALSE(h->progress_bar()->is_visible());
    EXPECT_EQ(h->get_amount(), 2);
  }
}

TEST(HandSlot, APressTheItemLeavingOrSleepCancelsWithNothingUsed) {
  struct Case {
    const char* what;
    // A lambda without captures converts to a plain function pointer, so each cancel reaches what
    // it needs through the Inventory it is given.
    void (*cancel)(Inventory&);
  } cases[] = {
      {"a second press", [](Inventory& inv) { press_action(inv); }},
      {"the item leaves the hand",
       [](Inventory& inv) { inv.grid(1)->_drop_data({}, hand(inv)->make_drag_payload()); }},
      {"falling asleep", [](Inventory& inv) { inv.player->sleeping = true; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Inventory inv;
    HandSlot* h = hand(inv);
    h->update_from_network(APPLE, 2, 8);
    float hunger = inv.player->hunger;
    press_action(inv);
    inv.tree.advance(2.0);
    c.cancel(inv);
    // Falling asleep only sets a field on the player here, so the slot needs the tree to run for a
    // moment before it can react.
    inv.tree.advance(0.15);
    EXPECT_FALSE(h->is_consuming);
    EXPECT_FALSE(h->progress_bar()->is_visible());
    // This passes the moment the use would have finished: 2.0 + 0.15 + 4.0 is 6.15 seconds,
    // against a use of about five.
    inv.tree.advance(4.0);
    EXPECT_LE(inv.player->hunger, hunger);  // only its own fall
    // One of the cancels moves the stack into the grid, so both slots are summed. The total
    // catches a piece that was eaten as well as one that was duplicated.
    int apples = h->get_amount() + inv.grid(1)->get_amount();
    EXPECT_EQ(apples, 2);
  }
}

TEST(HandSlot, ARagIsRefusedUnlessBleedingAndTheSecondHandIgnoresAction) {
  Inventory inv;
  hand(inv)->update_from_network("itens/textures/health/rag.png", 2, 1);
  engine::LogCapture log;
  press_action(inv);
  EXPECT_FALSE(hand(inv)->is_consuming);
  EXPECT_TRUE(log.contains("Você não está sangrando, não precisa usar isso."));
  inv.player->bleed = 40;
  // The refused press started nothing, so this one begins a use instead of cancelling one. The rag
  // then takes 20 off the bleed: 40 becomes 20.
  press_action(inv);
  EXPECT_TRUE(hand(inv)->is_consuming);
  inv.tree.advance(5.1);
  EXPECT_FLOAT_EQ(inv.player->bleed, 20);

  // Here the apples lie in the second hand and nothing is placed in the first. Waiting 5.2
  // seconds, longer than a use takes, shows that no use was started quietly.
  Inventory second;
  hand2(second)->update_from_network(APPLE, 2, 1);
  press_action(second);
  second.tree.advance(5.2);
  EXPECT_FALSE(hand2(second)->is_consuming);
  EXPECT_EQ(hand2(second)->get_amount(), 2);
}

// When one weapon replaces another, the old one's off signal comes before the new one's on signal.
// Comparing the whole list pins that order and also catches a repeated signal.
TEST(HandSlot, WeaponSignalsFollowTheHandWithinAFrame) {
  Inventory inv;
  HandSlot* h = hand(inv);
  std::vector<std::string> heard;
  h->on_hammer_hand.connect([&] { heard.push_back("on_hammer"); });
  h->off_hammer_hand.connect([&] { heard.push_back("off_hammer"); });
  h->on_shotgun_hand.connect([&] { heard.push_back("on_shotgun"); });
  h->off_shotgun_hand.connect([&] { heard.push_back("off_shotgun"); });
  h->update_from_network("itens/textures/weapons/hammer.png", 1, 1);
  inv.tree.advance_frames(1);
  EXPECT_TRUE(inv.player->is_hammer_equipped);
  h->update_from_network(SHOTGUN, 1, 2, 3, true);
  inv.tree.advance_frames(1);
  EXPECT_EQ(heard, (std::vector<std::string>{"on_hammer", "off_hammer", "on_shotgun"}));
  EXPECT_TRUE(inv.player->is_shotgun_equipped);
  EXPECT_FALSE(inv.player->is_hammer_equipped);
  EXPECT_EQ(h->ammo_label()->get_text(), "3/8");
  // No frame is advanced after this call: emptying the slot has to send the off signal, clear the
  // player's flag and hide the label at once.
  h->set_empty_slot();
  EXPECT_EQ(heard.back(), "off_shotgun");
  EXPECT_FALSE(inv.player->is_shotgun_equipped);
  EXPECT_FALSE(h->ammo_label()->is_visible());
}

// The signs of the two components choose the direction, with y growing downwards, and the length
// does not matter: {2, 0} is E. A small second component already makes a diagonal: {-1, -0.2} lies
// about 11 degrees from west and still counts as NW.
TEST(HandSlot, TheCasingGoesToTheFacingsSideAndNeverMovedMeansDown) {
  struct Case {
    Vector2 facing;
    const char* name;
    Vector2 offset;
  } cases[] = {{{0, 0}, "S", {-20, 30}}, {{0, 1}, "S", {-20, 30}},    {{1, 0.5f}, "SE", {-15, 40}},
               {{2, 0}, "E", {0, 40}},   {{0, -3}, "N", {20, 30}},    {{-1, -0.2f}, "NW", {-20, 40}},
               {{-1, 0}, "W", {0, 40}},  {{0.3f, -1}, "NE", {20, 40}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Inventory inv;
    // A body away from the origin shows that the offset is added to its position: facing N, the
    // casing lands at (120, 80).
    inv.player->player_body->set_global_position(Vector2(100, 50));
    inv.player->previous_motion = c.facing;
    EXPECT_STREQ(HandSlot::ejection_for(c.facing).name, c.name);
    hand(inv)->spawn_green_shell();
    ASSERT_EQ(inv.world->shells.size(), 1u);
    EXPECT_EQ(inv.world->shells[0], Vector2(100, 50) + c.offset);
  }
}

// One drop loads one shell however large the dragged stack is: the gun goes from 7 to 8 and the
// stack from 5 to 4. A drop on the full gun changes neither.
TEST(HandSlot, ShellsDroppedOnTheShotgunLoadOneEach) {
  Inventory inv;
  HandSlot* h = hand(inv);
  h->update_from_network(SHOTGUN, 1, 1, 7, true);
  inv.grid(1)->update_from_network(SHELLS, 5, 2);
  h->_drop_data({}, inv.grid(1)->make_drag_payload());
  EXPECT_EQ(h->current_ammo, 8);
  EXPECT_EQ(inv.grid(1)->get_amount(), 4);
  engine::LogCapture log;
  h->_drop_data({}, inv.grid(1)->make_drag_payload());
  EXPECT_TRUE(log.contains("Espingarda já está cheia!"));
  EXPECT_EQ(inv.grid(1)->get_amount(), 4);
  // A last shell empties its slot.
  h->current_ammo = 2;
  inv.grid(2)->update_from_network(SHELLS, 1, 3);
  h->_drop_data({}, inv.grid(2)->make_drag_payload());
  EXPECT_EQ(h->current_ammo, 3);
  EXPECT_FALSE(inv.grid(2)->has_item());
  // On anything but the shotgun, shells merge as on any slot.
  h->set_empty_slot();
  h->update_from_network(SHELLS, 3, 4);
  // Grid slot 1 still holds the 4 shells left from the loading above. 3 + 4 is 7, within the shell
  // stack of 8, so the whole stack moves over.
  h->_drop_data({}, inv.grid(1)->make_drag_payload());
  EXPECT_EQ(h->get_amount(), 7);
  EXPECT_FALSE(inv.grid(1)->has_item());
}

// The shot and the pump after it cost one shell between them, 7 to 6. Until the pump, the label
// shows X in place of the count because a spent casing is still in the gun.
TEST(HandSlot, AShotThenThePumpEjectsTheCasingAndKeepsTheShells) {
  Inventory inv;
  HandSlot* h = hand(inv);
  h->update_from_network(SHOTGUN, 1, 1, 7, true);
  h->consume_shotgun_ammo();
  EXPECT_EQ(h->ammo_label()->get_text(), "X/8");
  EXPECT_TRUE(h->spent_shell_available);
  h->pump_shotgun();
  EXPECT_EQ(h->ammo_label()->get_text(), "6/8");
  EXPECT_EQ(inv.world->shells.size(), 1u);
  EXPECT_TRUE(inv.world->drops.empty());
  // A pump of a cocked gun with no casing sheds one live shell, as an item.
  h->pump_shotgun();
  EXPECT_EQ(h->current_ammo, 5);
  ASSERT_EQ(inv.world->drops.size(), 1u);
  EXPECT_EQ(inv.world->drops[0].record.get("texture_path").as_string(), SHELLS);
  // The distance is checked as a range from 8 to 30 with 0.1 of slack, so the test does not depend
  // on the exact landing point.
  float far = inv.world->drops[0].position.distance_to(inv.player->player_body->get_global_position());
  EXPECT_GE(far, 7.9f);
  EXPECT_LE(far, 30.1f);
  // Without a host to take it, the shell stays in the gun.
  Inventory alone(true, {});
  // The World is there but the lobby lists nobody, so the drop is refused. The count must stay at
  // 4, or the shell would vanish from the gun without lying anywhere.
  hand(alone)->update_from_network(SHOTGUN, 1, 1, 4, true);
  hand(alone)->pump_shotgun();
  EXPECT_EQ(hand(alone)->current_ammo, 4);
  EXPECT_TRUE(alone.world->drops.empty());
}

// The owner's timed use shows on the other peer's copy and goes with a cancel.
TEST(HandSlot, TheOtherPeersSeeTheBarComeAndGo) {
  engine::test::LoopbackCluster cluster{{1, 2}};
  std::map<int, Player*> copy;
  for (int id : {1, 2}) {
    engine::SceneTree& t = cluster.tree(id);
    install_core_services(t, {temp_settings("mirror")});
    t.get_root()->create_child<LobbySystem>(LobbyConfig{})->signal_lobby_changed.emit(lobby_of({1, 2}));
  }
  // Both copies of survivor "2" have peer 2 as authority, so the one on peer 1 is the remote copy.
  auto made = cluster.add_everywhere<Player>([](int) {
    auto p = build_survivor_scene();
    p->set_name("2");
    p->set_multiplayer_authority(2);
    return p;
  });
  copy[1] = made[0];
  copy[2] = made[1];
  cluster.frame(3);
  auto* h = copy[2]->get_node<HandSlot>("ui/hand_container/hand_1/slot_hand_1");
  h->update_from_network(APPLE, 1, 1);
  h->press_action();
  // The use has to be still running after these frames, because the next press is meant to cancel
  // it. The apple still being there at the end confirms that it was.
  cluster.frame(30);
  // A remote copy is built without the ui branch, so its bar is fetched from the player and not
  // from a hand slot.
  engine::TextureProgressBar* remote = copy[1]->progress_bar_node();
  ASSERT_TRUE(remote);
  EXPECT_TRUE(remote->is_visible());
  EXPECT_GT(remote->get_value(), 5.0);
  EXPECT_TRUE(remote->texture_progress);
  h->press_action();  // cancels
  cluster.frame(3);
  EXPECT_FALSE(remote->is_visible());
  EXPECT_FALSE(remote->texture_progress);
  EXPECT_EQ(h->get_amount(), 1);
}
