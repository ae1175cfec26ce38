#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>

#include "engine/core/random.h"
#include "game/items/item_catalogue.h"
#include "game/loot/loot_slot.h"
#include "game/loot/loot_tables.h"
#include "game/loot/stove_slot.h"

using namespace engine;
using namespace game;

namespace {
const char* APPLE = "itens/textures/food/apple.png";
const char* RAG = "itens/textures/health/rag.png";
const char* JEANS = "itens/textures/clothes/jeans.png";
const char* HONEY = "itens/textures/food/honey.png";
const char* SHELLS = "itens/textures/guns/ammo/green_shells.png";

SlotState item(const char* path, int64_t amount, int64_t id = 1) {
  return SlotState{path, amount, id, false, 0, true, Color(1, 1, 1, 1)};
}
}  // namespace

TEST(LootTables, TheMergedTableKeepsFirstPlacesAndLastRows) {
  const LootTables& t = LootTables::get();
  ASSERT_EQ(t.merged().size(), 25u);
  EXPECT_EQ(t.merged()[7].path, "itens/textures/weapons/hammer.png");
  EXPECT_DOUBLE_EQ(t.merged()[7].drop_chance, 0.2);  // the guns row
  double sum = 0;
  int drawable = 0;
  for (const LootEntry& e : t.merged())
    if (e.can_drop && e.drop_chance > 0) sum += e.drop_chance, ++drawable;
  EXPECT_EQ(drawable, 20);
  EXPECT_NEAR(sum, 3.1, 1e-9);
  EXPECT_EQ(t.get_max_stack(SHELLS), 8);
  EXPECT_EQ(t.get_max_stack(HONEY), 1);  // in no loot table
  EXPECT_FALSE(t.can_drop_item(HONEY));
  // Every loot item is an item the catalogue knows.
  for (const LootEntry& e : t.merged()) EXPECT_TRUE(ItemCatalogue::get().is_known(e.path)) << e.path;
}

// A seeded run of draws per slot type: how often a slot fills, what can
// never come, the amounts and the colours.
TEST(LootTables, SeededFillRatesPerSlotType) {
  const struct {
    LootSlotType type;
    double fill;
  } cases[] = {{LootSlotType::TABLE_FOOD, 0.8}, {LootSlotType::FRIDGE_FOOD, 1.0}, {LootSlotType::WEAPONS, 0.1},
               {LootSlotType::MEDICAL, 0.4},    {LootSlotType::CLOTHES, 0.25},    {LootSlotType::GUNS, 0.65},
               {LootSlotType::GENERIC, 1.0},    {LootSlotType::EMPTY, 0.0}};
  const int N = 20000;
  const std::set<std::string> never = {"itens/textures/food/pickles.png", "itens/textures/food/milk.png",
                                       "itens/textures/food/pepper.png", "itens/textures/food/cake.png",
                                       "itens/textures/food_cook/chicken_drumstick/chicken_drumstick_raw.png"};
  for (const auto& c : cases) {
    RandomNumberGenerator rng(1234);
    int filled = 0;
    std::map<std::string, int> seen;
    for (int i = 0; i < N; ++i) {
      SlotState s = LootTables::draw(c.type, rng, nullptr);
      if (s.is_empty) continue;
      ++filled;
      ++seen[s.texture_path];
      EXPECT_FALSE(never.count(s.texture_path)) << s.texture_path;
      int most = s.texture_path == RAG || s.texture_path == SHELLS ? 3 : 1;
      EXPECT_GE(s.amount, 1);
      EXPECT_LE(s.amount, most) << s.texture_path;
      EXPECT_LT(s.item_id, 100000);
      EXPECT_EQ(s.ammo, 0);
      EXPECT_TRUE(s.cocked);
      const LootEntry* row = LootTables::get().find(s.texture_path);
      ASSERT_TRUE(row);
      if (row->color_variants.empty()) {
        EXPECT_EQ(s.color, Color(1, 1, 1, 1));
      } else {
        EXPECT_NE(std::find(row->color_variants.begin(), row->color_variants.end(), s.color),
                  row->color_variants.end());
      }
    }
    EXPECT_NEAR(double(filled) / N, c.fill, 0.015) << int(c.type);
    if (c.type == LootSlotType::CLOTHES) {
      // Within a table whose chances sum below 1, a row comes with its own chance.
      EXPECT_NEAR(double(seen["itens/textures/clothes/bandana.png"]) / N, 0.03, 0.005);
      EXPECT_NEAR(double(seen["itens/textures/backpack/backpack.png"]) / N, 0.02, 0.004);
    }
    if (c.type == LootSlotType::GENERIC) {
      EXPECT_NEAR(double(seen["itens/textures/weapons/hammer.png"]) / N, 0.2 / 3.1, 0.01);
    }
  }
}

// A container holds at most three rags from its draws: a rag picked when
// three are in leaves the slot empty; with one in, up to three more come.
TEST(LootTables, AContainerGetsAtMostThreeRags) {
  int in_container = 3;
  std::function<int(const std::string&)> count = [&](const std::string& p) { return p == RAG ? in_container : 0; };
  RandomNumberGenerator rng(7);
  int rags = 0, others = 0;
  for (int i = 0; i < 5000; ++i) {
    SlotState s = LootTables::draw(LootSlotType::MEDICAL, rng, &count);
    if (s.is_empty) continue;
    (s.texture_path == RAG ? rags : others) += 1;
  }
  EXPECT_EQ(rags, 0);
  EXPECT_GT(others, 0);
  in_container = 1;
  std::set<int64_t> amounts;
  for (int i = 0; i < 5000; ++i) {
    SlotState s = LootTables::draw(LootSlotType::MEDICAL, rng, &count);
    if (!s.is_empty && s.texture_path == RAG) amounts.insert(s.amount);
  }
  EXPECT_EQ(amounts, (std::set<int64_t>{1, 2, 3}));
}

// The rules of moves between loot slots and of transfers from the inventory.
TEST(LootRules, MovesTransfersAndCapacities) {
  // Loot to loot: 3 apples onto 4 make 5 there and 2 left, each keeping its id.
  auto m = LootSlot::swap_rule(item(APPLE, 3, 11), item(APPLE, 4, 22), true, true, 5, 5);
  EXPECT_EQ(m.target.amount, 5);
  EXPECT_EQ(m.target.item_id, 22);
  EXPECT_EQ(m.source.amount, 2);
  EXPECT_EQ(m.source.item_id, 11);
  // Rags onto jeans trade places.
  m = LootSlot::swap_rule(item(RAG, 3, 1), item(JEANS, 1, 2), true, true, 5, 5);
  EXPECT_EQ(m.target.texture_path, RAG);
  EXPECT_EQ(m.source.texture_path, JEANS);
  // A stove slot holds one: two raw drumsticks put one in; onto a cooked one they are refused.
  StoveSlot stove;
  int cap = stove.get_slot_capacity(StoveSlot::RAW);
  m = LootSlot::swap_rule(item(StoveSlot::RAW, 2), SlotState{}, true, true, cap, 5);
  EXPECT_EQ(m.target.amount, 1);
  EXPECT_EQ(m.source.amount, 1);
  m = LootSlot::swap_rule(item(StoveSlot::RAW, 2), item(StoveSlot::BAKED, 1), true, true, cap, 5);
  EXPECT_EQ(m.target.texture_path, StoveSlot::BAKED);
  EXPECT_EQ(m.source.amount, 2);
  EXPECT_FALSE(stove.can_accept_item(APPLE));
  EXPECT_TRUE(stove.can_accept_item(StoveSlot::BURNT));

  // Inventory to loot: 5 apples onto 3 fill it to 5 and 3 go back under the dragged id.
  auto t = LootSlot::transfer_rule(item(APPLE, 3, 30), item(APPLE, 5, 50), 5, 5);
  EXPECT_EQ(t.target.amount, 5);
  EXPECT_EQ(t.target.item_id, 30);
  EXPECT_EQ(t.back.amount, 3);
  EXPECT_EQ(t.back.item_id, 50);
  // Honey is in no loot table: one goes in, two come back.
  LootSlot loot;
  t = LootSlot::transfer_rule(SlotState{}, item(HONEY, 3), 5, loot.get_slot_capacity(HONEY));
  EXPECT_EQ(t.target.amount, 1);
  EXPECT_EQ(t.back.amount, 2);
  // Onto another item that fits: an exchange.
  t = LootSlot::transfer_rule(item(JEANS, 1, 9), item(APPLE, 2, 8), 5, 5);
  EXPECT_EQ(t.target.texture_path, APPLE);
  EXPECT_EQ(t.back.texture_path, JEANS);
  EXPECT_EQ(t.back.item_id, 9);
  // A slot that refuses the item gives it back whole.
  t = LootSlot::transfer_rule(SlotState{}, item(APPLE, 2), 5, 0);
  EXPECT_FALSE(t.target_changed);
  EXPECT_EQ(t.back.amount, 2);
}
