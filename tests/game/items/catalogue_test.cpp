/*
 * Checks the catalogue's item tables, the integer reading of record fields and the validity check
 * on slot states, without building a scene tree. Each test walks a table of inputs and expected
 * answers, so a new case is usually one more row. The catalogue lookups all go through the one
 * const instance from ItemCatalogue::get(), and the slot state cases use the same paths and
 * limits: an apple stack of 5 and 8 rounds in the shotgun.
 */
#include <gtest/gtest.h>

#include "game/items/item_catalogue.h"
#include "game/items/item_record.h"
#include "game/items/slot_state.h"

using namespace game;
using engine::Color;
using engine::Variant;

TEST(ItemCatalogue, EachKindStacksWeighsAndAnswersItsLookups) {
  const ItemCatalogue& cat = ItemCatalogue::get();
  struct Row {
    const char* path;
    int stack, weight;
    // The flags do not exclude each other: beer is both consumable and a drink. That is why every
    // row is put to all five predicates.
    bool consumable, weapon, clothing, ammo, drink;
  } rows[] = {
      {"itens/textures/food/apple.png", 5, 1, true, false, false, false, false},
      {"itens/textures/food/beer.png", 5, 1, true, false, false, false, true},
      {"itens/textures/health/rag.png", 5, 1, true, false, false, false, false},
      {"itens/textures/weapons/axe.png", 1, 15, false, true, false, false, false},
      {ItemCatalogue::SHOTGUN, 1, 10, false, true, false, false, false},
      {"itens/textures/clothes/shirt_brown.png", 1, 2, false, false, true, false, false},
      {ItemCatalogue::BACKPACK, 1, 5, false, false, true, false, false},
      {ItemCatalogue::GREEN_SHELLS, 8, 0, false, false, false, true, false},
      // The trap is in the food table: it counts as consumable, stacks to 1, weighs 8.
      {ItemCatalogue::BEAR_TRAP, 1, 8, true, false, false, false, false},
      // A texture no table lists is a plain item.
      {"itens/textures/clothes/bandana_blue.png", 1, 0, false, false, false, false, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.path);
    EXPECT_EQ(cat.get_max_stack(r.path), r.stack);
    EXPECT_EQ(cat.get_item_weight(r.path), r.weight);
    EXPECT_EQ(cat.is_consumable_item(r.path), r.consumable);
    EXPECT_EQ(cat.is_weapon_item(r.path), r.weapon);
    EXPECT_EQ(cat.is_clothing_item(r.path), r.clothing);
    EXPECT_EQ(cat.is_ammo_item(r.path), r.ammo);
    EXPECT_EQ(cat.is_drink_item(r.path), r.drink);
  }
  // Records: the trap's own row says it is no consumable; unknown paths get the defaults.
  EXPECT_FALSE(cat.get_consumable_effects(ItemCatalogue::BEAR_TRAP).get("is_consumable").as_bool(true));
  EXPECT_TRUE(cat.get_consumable_effects(ItemCatalogue::BEAR_TRAP).get("is_trap").as_bool());
  engine::Dictionary none = cat.get_consumable_effects("itens/x.png");
  // Passing true, the opposite of the expected answer, keeps a fallback value from satisfying the
  // check.
  EXPECT_FALSE(none.get("is_consumable").as_bool(true));
  EXPECT_EQ(none.get("max_stack").as_int(), 1);
  EXPECT_EQ(cat.get_weapon_effects("itens/x.png").get("weapon_type").as_string("?"), "");
  EXPECT_TRUE(cat.get_clothing_data("itens/x.png").empty());
  // A healing effect is stored as a negative change: -20 takes a bleed of 40 down to 20.
  EXPECT_DOUBLE_EQ(
      cat.get_consumable_effects("itens/textures/health/rag.png").get("restore_bleed").as_float(), -20);
  EXPECT_DOUBLE_EQ(
      cat.get_consumable_effects("itens/textures/food_cook/chicken_drumstick/chicken_drumstick_raw.png")
          .get("restore_pre_sick")
          .as_float(),
      100);
  // The shotgun is known by exactly one path.
  EXPECT_TRUE(cat.is_shotgun("itens/textures/guns/shotgun.png"));
  // The whole path has to match; leaving off the extension is enough to miss.
  EXPECT_FALSE(cat.is_shotgun("itens/textures/guns/shotgun"));
  EXPECT_EQ(cat.get_max_ammo(ItemCatalogue::SHOTGUN), 8);
  // A weapon that takes no ammunition answers 0.
  EXPECT_EQ(cat.get_max_ammo("itens/textures/weapons/hammer.png"), 0);
  EXPECT_EQ(cat.get_sprite_equipped("itens/textures/clothes/jeans_black.png"),
            "player/sprites/legs/black_jeans/pants_black");
  EXPECT_EQ(cat.get_clothing_slot("itens/textures/clothes/mask.png"), "head");
  // Adding a path to the catalogue or removing one means changing this count too.
  EXPECT_EQ(cat.paths().size(), 35u);
}

// A double loses its fraction, so 2.9 gives 2. Text that is no number gives 0, and so does 1e300,
// which no int64_t can hold.
TEST(ItemRecord, ReceiversReadDurabilityAndAmountAsIntegers) {
  struct Case {
    Variant in;
    int64_t want;
  } cases[] = {{Variant(int64_t(3)), 3}, {Variant("3"), 3},   {Variant(""), 0},          {Variant("abc"), 0},
               {Variant(2.9), 2},        {Variant(1e300), 0}, {Variant(), 7 /*missing*/}};
  // The fallback 7 is expected only for the missing value, so any other case that fell back would
  // show.
  for (const Case& c : cases) EXPECT_EQ(ItemRecord::read_int(c.in, 7), c.want) << c.in.to_string();
}

// Amounts run from 0 to the item's stack: 0 and 5 apples pass, -1 and 6 do not. The shotgun may
// report 8 rounds but not 9, and an apple may not report 2. An unknown path passes only when the
// state is marked empty.
TEST(SlotState, AStateFromAPeerNamesAKnownItemWithinItsStack) {
  struct Case {
    SlotState s;
    bool ok;
  } cases[] = {
      {{"", 0, 0, true}, true},  // empty: whatever else it says
      {{"../../etc/passwd", 1, 0, true}, true},
      {{"itens/textures/food/apple.png", 5, 3, false}, true},
      {{"itens/textures/food/apple.png", 0, 3, false}, true},
      {{"itens/textures/food/apple.png", 6, 3, false}, false},
      {{"itens/textures/food/apple.png", -1, 3, false}, false},
      {{"../../etc/passwd", 1, 0, false}, false},
      {{"itens/x.png", 1, 0, false}, false},
      {{ItemCatalogue::SHOTGUN, 1, 0, false, 8, false}, true},
      {{ItemCatalogue::SHOTGUN, 1, 0, false, 9, false}, false},
      {{"itens/textures/food/apple.png", 1, 0, false, 2}, false},
  };
  for (const Case& c : cases) {
    std::string why;
    // The check runs before the message is streamed, so the failure text can include the reason
    // left in why.
    EXPECT_EQ(c.s.check(why), c.ok) << c.s.texture_path << " " << c.s.amount << " " << why;
  }
}
