/*
 * Checks where a picked-up item goes and when it is refused. Tests hand records straight to
 * add_item_inventory, whose result tells whether the item was taken, and then read the slots.
 */
#include "engine/io/image.h"
#include "engine/io/texture.h"
#include "tests/game/items/items_fixture.h"

using namespace game;
using namespace items_test;

namespace {
// The item is identified by the texture's path, so an image of a single pixel is enough.
PickupRecord item(const char* path, int amount = 1) {
  PickupRecord r;
  r.texture = engine::Texture::from_image(engine::Image::create(1, 1), path);
  r.amount = amount;
  return r;
}
ItemSlot* hand(Inventory& inv) {
  return inv.player->get_node<ItemSlot>("ui/hand_container/hand_1/slot_hand_1");
}
}  // namespace

TEST(PlayerPickup, ShotgunGoesToTheHandThenAVisibleGunSlotNeverTheGrid) {
  Inventory inv;
  PlayerBody* b = inv.player->player_body;
  ASSERT_TRUE(b->add_item_inventory(item(SHOTGUN)));
  EXPECT_EQ(hand(inv)->get_item_path(), SHOTGUN);
  // Without a backpack the gun slot is hidden.
  EXPECT_FALSE(b->add_item_inventory(item(SHOTGUN)));
  // Wearing the backpack makes the gun slot visible, and only then does a second shotgun find a
  // place. A third is refused although the grid is empty.
  inv.backpack()->update_from_network(BACKPACK, 1, 1);
  ASSERT_TRUE(b->add_item_inventory(item(SHOTGUN)));
  EXPECT_EQ(inv.gun()->get_item_path(), SHOTGUN);
  EXPECT_FALSE(b->add_item_inventory(item(SHOTGUN)));
  EXPECT_FALSE(inv.grid(1)->has_item());
}

TEST(PlayerPickup, OtherItemsTakeTheFirstVisibleEmptySlotWithTheirState) {
  Inventory inv;
  PlayerBody* b = inv.player->player_body;
  ASSERT_TRUE(b->add_item_inventory(item("itens/textures/food/chips.png")));  // the hand
  PickupRecord red = item(SHIRT);
  red.item_color = engine::Color(1, 0, 0, 1);
  red.durability = 7;
  red.item_id = 31;
  ASSERT_TRUE(b->add_item_inventory(red));
  EXPECT_EQ(inv.grid(1)->item_color, engine::Color(1, 0, 0, 1));
  EXPECT_EQ(inv.grid(1)->get_durability_text(), "7");
  EXPECT_EQ(inv.grid(1)->get_item_id(), 31);
  // The shirt is in grid slot 1, so five picks fill slots 2 to 6. Each pick takes a new slot
  // instead of joining an earlier stack, which is why slot 6 holds 2.
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(b->add_item_inventory(item(APPLE, 2)));
  EXPECT_EQ(inv.grid(6)->get_amount(), 2);
  // The backpack slots are hidden: no room left.
  EXPECT_FALSE(b->add_item_inventory(item(APPLE)));
}

TEST(PlayerPickup, FaintedSleepingOrDeadSurvivorsPickNothingUp) {
  // 0 stands for fainted, 1 for sleeping and 2 for dead. Each round starts with empty slots, so a
  // refusal cannot come from a lack of room.
  for (int which = 0; which < 3; ++which) {
    Inventory inv;
    Player& p = *inv.player;
    (which == 0 ? p.is_fainted : which == 1 ? p.sleeping : p.is_dead) = true;
    EXPECT_FALSE(inv.player->player_body->add_item_inventory(item(APPLE)));
  }
}
