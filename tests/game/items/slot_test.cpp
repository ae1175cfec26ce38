/*
 * Fills inventory slots through update_from_network, moves stacks by handing the payload of one
 * slot's make_drag_payload to another's _drop_data, then reads back path and amount. Most tests
 * call the slot directly; two send pointer events instead, and those show the panel and install
 * the reader before the first event. Each test builds its own Inventory, and the table tests build
 * one per row, so no slot content carries over. The later tests look at what a slot changes around
 * it: hover colour and shake, labels, log lines and the survivor's sprites.
 */
#include "engine/canvas/animated_sprite_2d.h"
#include "engine/core/log.h"
#include "engine/io/sprite_frames.h"
#include "engine/ui/text_label.h"
#include "engine/ui/texture_rect.h"
#include "game/items/item_catalogue.h"
#include "tests/engine/ui/test_events.h"
#include "tests/game/items/items_fixture.h"

using namespace game;
using namespace items_test;
using engine::Color;

namespace {
// A null path stands for an empty slot, so `{}` in the tables below means nothing lies there.
struct Stack {
  const char* path;
  int amount;
};
// The third argument follows the amount: 5 apples pass 45 and 3 apples pass 43, so stacks of
// different sizes in one row get different numbers.
void put(InventorySlot* s, Stack st) {
  if (st.path)
    s->update_from_network(st.path, st.amount, 40 + st.amount);
  else
    s->set_empty_slot();
}
void expect(InventorySlot* s, Stack st, const char* what) {
  // An empty Stack has a null path, which must not reach a string comparison, so "" takes its
  // place.
  EXPECT_EQ(s->get_item_path(), st.path ? st.path : "") << what;
  EXPECT_EQ(s->get_amount(), st.path ? st.amount : 0) << what;
}
}  // namespace

TEST(InventorySlot, DropsMoveMergeAndSwapByTheAcceptRule) {
  // `from` and `to` are the stacks before the drop, `want_from` and `want_to` those after it. A
  // merge fills the target and leaves the rest behind: 6 shells on 5 make 11, of which 8 stay in
  // the target and 3 in the source.
  struct Case {
    const char* what;
    const char* target;  // a slot path of the fixture
    Stack from, to, want_from, want_to;
  } cases[] = {
      {"5 apples on 3", "slot2", {APPLE, 5}, {APPLE, 3}, {APPLE, 3}, {APPLE, 5}},
      {"2 apples on 3", "slot2", {APPLE, 2}, {APPLE, 3}, {}, {APPLE, 5}},
      {"6 shells on 5", "slot2", {SHELLS, 6}, {SHELLS, 5}, {SHELLS, 3}, {SHELLS, 8}},
      {"axe on axe stays", "slot2", {AXE, 1}, {AXE, 1}, {AXE, 1}, {AXE, 1}},
      {"apple into an empty slot", "slot2", {APPLE, 4}, {}, {}, {APPLE, 4}},
      {"apple swaps with an axe", "slot2", {APPLE, 4}, {AXE, 1}, {AXE, 1}, {APPLE, 4}},
      {"a general slot refuses the shotgun", "slot2", {SHOTGUN, 1}, {}, {SHOTGUN, 1}, {}},
      {"the head slot refuses a shirt", "GridClothes/slot_head", {SHIRT, 1}, {}, {SHIRT, 1}, {}},
      {"the head slot takes a bandana", "GridClothes/slot_head", {BANDANA, 1}, {}, {}, {BANDANA, 1}},
      {"the gun slot takes only the shotgun", "GridContainer4/slot_gun_slot", {APPLE, 1}, {}, {APPLE, 1}, {}},
  };
  for (const Case& c : cases) {
    Inventory inv;
    InventorySlot* from = inv.grid(1);
    InventorySlot* to = inv.slot(c.target);
    // A wrong slot path ends the whole test here, before put would use the null pointer.
    ASSERT_TRUE(from && to) << c.what;
    // The shotgun cannot lie in a general slot; it starts from the gun slot there.
    if (c.from.path == std::string(SHOTGUN)) from = inv.gun();
    put(from, c.from);
    put(to, c.to);
    // The payload is made only after both slots are filled, so it is built from the stack of this
    // row.
    to->_drop_data({}, from->make_drag_payload());
    expect(from, c.want_from, c.what);
    expect(to, c.want_to, c.what);
  }
}

// A swap must fit in both directions. Grid slot 1 could take the shirt, but the body slot refuses
// the apples, so the drop changes neither slot, although the hover check said yes.
TEST(InventorySlot, ASwapWhoseReturningItemDoesNotFitTheSourceIsIgnored) {
  Inventory inv;
  put(inv.body_slot(), {SHIRT, 1});
  put(inv.grid(1), {APPLE, 2});
  // The hover accepts the shirt; the apple could not go to the body slot.
  EXPECT_TRUE(inv.grid(1)->_can_drop_data({}, inv.body_slot()->make_drag_payload()));
  inv.grid(1)->_drop_data({}, inv.body_slot()->make_drag_payload());
  expect(inv.body_slot(), {SHIRT, 1}, "body");
  expect(inv.grid(1), {APPLE, 2}, "grid");
}

TEST(InventorySlot, PayloadsWithoutALiveOtherSourceAreIgnored) {
  Inventory inv;
  put(inv.grid(1), {APPLE, 2});
  InventorySlot* target = inv.grid(2);
  // A slot's own payload dropped back on it must do nothing.
  engine::Dictionary own = target->make_drag_payload();
  engine::Dictionary gone = inv.grid(1)->make_drag_payload();
  // The payload is whole except that its "backup" id is expected to match no living object.
  gone.set("backup", engine::ObjectID(999999999));
  engine::Dictionary none = inv.grid(1)->make_drag_payload();
  none.erase("backup");
  for (const engine::Variant& bad :
       {engine::Variant("apple"), engine::Variant(gone), engine::Variant(none), engine::Variant(own)})
    target->_drop_data({}, bad);
  // Checked once after the four drops: the target must still be empty and the source must still
  // hold its 2 apples.
  EXPECT_FALSE(target->has_item());
  expect(inv.grid(1), {APPLE, 2}, "source");
}

// The source keeps the larger half: 5 apples become 3 and 2. A single item cannot be split, so the
// amount stays 1 and the next slot stays empty.
TEST(InventorySlot, SplitsHalfIntoTheFirstVisibleEmptySlot) {
  struct Case {
    const char* what;
    Stack stack;
    bool fill_grid;  // every visible slot but the first taken
    int keeps, splits;
  } cases[] = {
      {"5 apples", {APPLE, 5}, false, 3, 2},
      {"2 apples", {APPLE, 2}, false, 1, 1},
      {"one apple", {APPLE, 1}, false, 1, 0},
      {"an axe", {AXE, 1}, false, 1, 0},
      {"8 shells", {SHELLS, 8}, false, 4, 4},
      // The backpack slots are empty but hidden: no room.
      {"no visible room", {APPLE, 5}, true, 5, 0},
  };
  for (const Case& c : cases) {
    Inventory inv;
    put(inv.grid(1), c.stack);
    // Axes in slots 2 to 6 leave no visible slot free, so the split has to leave all 5 apples
    // where they are.
    if (c.fill_grid)
      for (int i = 2; i <= 6; ++i) put(inv.grid(i), {AXE, 1});
    inv.grid(1)->split_item();
    EXPECT_EQ(inv.grid(1)->get_amount(), c.keeps) << c.what;
    InventorySlot* half = inv.grid(2);
    if (c.splits) {
      EXPECT_EQ(half->get_item_path(), c.stack.path) << c.what;
      EXPECT_EQ(half->get_amount(), c.splits) << c.what;
    } else if (!c.fill_grid) {
      // Skipped when the grid was filled, because slot 2 then holds an axe.
      EXPECT_FALSE(half->has_item()) << c.what;
    }
    // Holds for each row, above all the full one: the half must not vanish into a hidden slot.
    for (int i = 7; i <= 9; ++i) EXPECT_FALSE(inv.slot("slot" + std::to_string(i) + "_backpack")->has_item());
  }
}

TEST(InventorySlot, ADoubleClickSplitsAndAMouseDragMoves) {
  Inventory inv;
  inv.show_panel();
  test_ui::install_reader(inv.gui());
  test_ui::Pointer pointer(inv.tree);
  put(inv.grid(1), {APPLE, 5});
  pointer.move(inv.centre(inv.grid(1)));
  // The second `true` makes this press a double click.
  pointer.button(engine::MOUSE_BUTTON_LEFT, true, true);
  pointer.button(engine::MOUSE_BUTTON_LEFT, false);
  EXPECT_EQ(inv.grid(1)->get_amount(), 3);
  EXPECT_EQ(inv.grid(2)->get_amount(), 2);
  // 2 apples dragged onto the 3 leave one stack of 5.
  pointer.drag(inv.centre(inv.grid(2)), inv.centre(inv.grid(1)));
  EXPECT_EQ(inv.grid(1)->get_amount(), 5);
  EXPECT_FALSE(inv.grid(2)->has_item());
}

TEST(InventorySlot, ARefusedHoverReddensAndShakesForAFifthOfASecond) {
  Inventory inv;
  inv.show_panel();
  test_ui::install_reader(inv.gui());
  test_ui::Pointer pointer(inv.tree);
  put(inv.backpack(), {BACKPACK, 1});  // shows the gun slot
  inv.gun()->update_from_network(SHOTGUN, 1, 7, 5, false);
  inv.tree.advance_frames(1);
  InventorySlot* target = inv.grid(1);
  pointer.press(inv.centre(inv.gun()));
  // With the button held, the pointer first moves 30 to the side and then goes to the target. The
  // assert below makes sure a drag is under way, as the hover checks mean nothing without one.
  pointer.move(inv.centre(inv.gun()) + engine::Vector2(30, 0));
  pointer.move(inv.centre(target));
  ASSERT_TRUE(inv.gui()->is_dragging());
  EXPECT_TRUE(target->is_red_hover());
  // 0.05 s falls inside the fifth of a second; the further 0.2 s brings the total to 0.25 s, past
  // its end. The red lasts as long as the hover does.
  inv.tree.advance(0.05);
  EXPECT_NE(target->get_shake_offset(), 0.0f);
  inv.tree.advance(0.2);
  EXPECT_FLOAT_EQ(target->get_shake_offset(), 0.0f);
  Color red = target->background()->get_modulate();
  EXPECT_GT(red.r, 0.9f);
  EXPECT_LT(red.g, 0.1f);
  // Letting go over the refusing slot drops nothing: the shotgun stays in its slot with its 5
  // shells.
  pointer.release();
  EXPECT_FALSE(target->is_red_hover());
  EXPECT_FALSE(target->has_item());
  EXPECT_EQ(inv.gun()->get_item_path(), SHOTGUN);
  EXPECT_EQ(inv.gun()->current_ammo, 5);
  // The colour gets 0.3 s to return, and green near 1 again shows that the red is gone.
  inv.tree.advance(0.3);
  EXPECT_GT(target->background()->get_modulate().g, 0.95f);
}

TEST(InventorySlot, EmptyingClearsEverythingAndTheAmmoLabelShowsOnlyInTheHand) {
  Inventory inv;
  InventorySlot* gun = inv.gun();
  gun->update_from_network(SHOTGUN, 1, 9, 3, true, Color(1, 0, 0, 1));
  gun->set_durability_text("100");
  EXPECT_FALSE(gun->ammo_label()->is_visible());  // the gun slot shows no magazine
  // This slot is built directly with the Hand type, outside the inventory, to compare its label
  // with the gun slot's.
  InventorySlot hand("slot_hand", SlotType::Hand);
  hand.update_from_network(SHOTGUN, 1, 9, 3, true);
  EXPECT_EQ(hand.ammo_label()->get_text(), "3/8");
  // With the last argument false the label shows X in place of the count, though 3 is still
  // passed.
  hand.update_from_network(SHOTGUN, 1, 9, 3, false);
  EXPECT_EQ(hand.ammo_label()->get_text(), "X/8");
  gun->set_empty_slot();
  EXPECT_FALSE(gun->has_item());
  EXPECT_EQ(gun->sprite()->get_texture(), nullptr);
  EXPECT_EQ(gun->get_amount_text(), "");
  EXPECT_EQ(gun->get_durability_text(), "");
  EXPECT_EQ(gun->get_item_id(), 0);
  // The slot was given red above, so white here shows that the tint was reset.
  EXPECT_EQ(gun->item_color, Color(1, 1, 1, 1));
  EXPECT_EQ(gun->current_ammo, 0);
  EXPECT_TRUE(gun->shotgun_cocked);
}

TEST(InventorySlot, ABadSlotStateIsDroppedWithALogLine) {
  Inventory inv;
  InventorySlot* s = inv.grid(1);
  put(s, {APPLE, 2});
  // Capturing starts after the valid put, so the count below covers just the two refused states.
  engine::LogCapture log;
  // A refused state is dropped whole: neither the bad path nor the amount of 99 may disturb the 2
  // apples.
  s->remote_set_slot_data("../../etc/passwd", 1, 0, false, 0, true, Color(1, 1, 1, 1));
  s->remote_set_slot_data(APPLE, 99, 0, false, 0, true, Color(1, 1, 1, 1));
  expect(s, {APPLE, 2}, "kept");
  EXPECT_EQ(log.count("remote_set_slot_data recusado"), 2u);
  // An empty state empties whatever path it names.
  s->remote_set_slot_data("../../etc/passwd", 1, 0, true, 0, true, Color(1, 1, 1, 1));
  EXPECT_FALSE(s->has_item());
}

TEST(InventorySlot, ClothingSlotsDressTheSurvivor) {
  Inventory inv;
  engine::AnimatedSprite2D* overlay = inv.player->layer(Player::HEAD_OVERLAY);
  engine::AnimatedSprite2D* body = inv.player->layer(Player::BODY);
  // Kept from before any clothing is put on, to compare with at the end when the body slot is
  // emptied.
  auto default_body = body->get_sprite_frames();
  ASSERT_FALSE(overlay->is_visible());
  inv.head()->update_from_network(BANDANA, 1, 1, 0, true, Color(0, 0, 1, 1));
  EXPECT_TRUE(overlay->is_visible());
  ASSERT_TRUE(overlay->get_sprite_frames());
  EXPECT_NE(overlay->get_sprite_frames()->get_path().find("bandana"), std::string::npos);
  EXPECT_EQ(overlay->get_modulate(), Color(0, 0, 1, 1));
  inv.head()->set_empty_slot();
  EXPECT_FALSE(overlay->is_visible());
  // A swap of two shirts puts the new one on, with its colour.
  put(inv.body_slot(), {SHIRT, 1});
  inv.grid(1)->update_from_network("itens/textures/clothes/shirt_white.png", 1, 2, 0, true,
                                   Color(1, 0, 0, 1));
  // The white shirt goes to the body and the old shirt returns to grid slot 1. The red given to
  // the white shirt has to travel with it, as the body's modulate is checked below.
  inv.body_slot()->_drop_data({}, inv.grid(1)->make_drag_payload());
  EXPECT_EQ(inv.grid(1)->get_item_path(), SHIRT);
  ASSERT_TRUE(body->get_sprite_frames());
  EXPECT_NE(body->get_sprite_frames()->get_path().find("shirt_white"), std::string::npos);
  EXPECT_EQ(body->get_modulate(), Color(1, 0, 0, 1));
  inv.body_slot()->set_empty_slot();
  EXPECT_EQ(body->get_sprite_frames(), default_body);
}
