/*
 * Builds the loot rows once, on the first get(), and answers look-ups and random draws from them.
 * The constructor fills one vector per table, then merges them into merged_, with index_ mapping a
 * path to its position there. get_max_stack() and can_drop_item() go through find() and so see
 * merged rows, while draw() reads the table its slot type names. Nothing changes the tables after
 * construction, so the pointers and references handed out stay valid until the program shuts down.
 */
#include "game/loot/loot_tables.h"

#include "engine/core/random.h"
#include "game/items/item_catalogue.h"

namespace game {
using namespace engine;

namespace {
using C = Color;
// The colour lists are built during static initialisation and copied into rows when LootTables is
// first built. A call to LootTables::get() from another file's static initialiser could run before
// they exist.
const std::vector<Color> JEANS = {C(0.1f, 0.1f, 0.1f),   C(0.25f, 0.35f, 0.75f), C(0.2f, 0.45f, 0.2f),
                                  C(0.5f, 0.3f, 0.15f),  C(0.55f, 0.5f, 0.25f),  C(0.45f, 0.15f, 0.15f),
                                  C(0.3f, 0.3f, 0.3f),   C(0.45f, 0.25f, 0.55f), C(0.15f, 0.45f, 0.45f),
                                  C(0.55f, 0.35f, 0.15f), C(0.45f, 0.45f, 0.15f)};
const std::vector<Color> SHIRTS = {C(0, 0, 0),        C(0, 0.15f, 0.75f),     C(0, 0.45f, 0),
                                   C(0.5f, 0.217f, 0), C(0.55f, 0.458f, 0),    C(0.45f, 0, 0),
                                   C(0.3f, 0.3f, 0.3f), C(0.367f, 0, 0.55f),   C(0, 0.45f, 0.45f),
                                   C(1, 0.635f, 0.27f), C(1, 0, 0)};
const std::vector<Color> BANDANAS = {
    C(0.1f, 0.1f, 0.1f),   C(0.8f, 0.1f, 0.1f),  C(0.1f, 0.3f, 0.8f),   C(0.1f, 0.6f, 0.2f),
    C(0.9f, 0.7f, 0.1f),   C(0.6f, 0.1f, 0.7f),  C(0.9f, 0.45f, 0.1f),  C(0.85f, 0.2f, 0.5f),
    C(0.2f, 0.45f, 0.2f),  C(0.5f, 0.3f, 0.15f), C(0.55f, 0.5f, 0.25f), C(0.45f, 0.15f, 0.15f),
    C(0.3f, 0.3f, 0.3f),   C(0.15f, 0.45f, 0.45f), C(0.55f, 0.35f, 0.15f)};

// Colours come in by value: a named list is copied into the argument once, then moved into the
// row. The two integers are the drop limit first and the stack size second.
LootEntry row(const char* path, bool can_drop, double chance, int max_drop, int max_stack,
              std::vector<Color> colours = {}, const char* clothing = "") {
  return LootEntry{path, can_drop, chance, max_drop, max_stack, std::move(colours), clothing};
}

const char* const HAMMER = "itens/textures/weapons/hammer.png";
}  // namespace

const LootTables& LootTables::get() {
  static const LootTables tables;
  return tables;
}

LootTables::LootTables() {
  auto& food = tables_[int(LootSlotType::TABLE_FOOD)];
  // The first row spells out std::tuple and so fixes the element type (const char*, bool, double);
  // the bare braces after it convert to that type.
  for (auto [path, drop, chance] : {std::tuple{"itens/textures/food/apple.png", true, 0.2},
                                    {"itens/textures/food/carrots.png", true, 0.2},
                                    {"itens/textures/food/chips.png", true, 0.2},
                                    {"itens/textures/food/chips_2.png", true, 0.2},
                                    {"itens/textures/food/pickles.png", false, 0.1},
                                    {"itens/textures/food/milk.png", false, 0.1},
                                    {"itens/textures/food/pepper.png", false, 0.1}})
    food.push_back(row(path, drop, chance, 1, 5));
  auto& fridge = tables_[int(LootSlotType::FRIDGE_FOOD)];
  for (auto [path, drop, chance] :
       {std::tuple{"itens/textures/food/orange_juice.png", true, 0.2},
        {"itens/textures/food/grape.png", true, 0.2},
        {"itens/textures/food/cola.png", true, 0.2},
        {"itens/textures/food/soda.png", true, 0.2},
        {"itens/textures/food/beer.png", true, 0.2},
        {"itens/textures/food_cook/chicken_drumstick/chicken_drumstick_raw.png", false, 0.2},
        {"itens/textures/food/cake.png", false, 0.1}})
    fridge.push_back(row(path, drop, chance, 1, 5));
  // The hammer is listed again under GUNS with chance 0.2. A WEAPONS draw uses this 0.1, while the
  // merged row ends up with 0.2. The stack of 0 is read as 1 by stack().
  tables_[int(LootSlotType::WEAPONS)] = {row(HAMMER, true, 0.1, 1, 0)};
  tables_[int(LootSlotType::MEDICAL)] = {row("itens/textures/health/rag.png", true, 0.2, 3, 5),
                                         row("itens/textures/health/pills_sick.png", true, 0.1, 1, 5),
                                         row("itens/textures/health/pills_immunity.png", true, 0.1, 1, 5)};
  tables_[int(LootSlotType::CLOTHES)] = {
      row("itens/textures/clothes/jeans.png", true, 0.1, 1, 1, JEANS, "legs"),
      row("itens/textures/clothes/shirt.png", true, 0.1, 1, 1, SHIRTS, "body"),
      row("itens/textures/clothes/bandana.png", true, 0.03, 1, 1, BANDANAS, "head"),
      row(ItemCatalogue::BACKPACK, true, 0.02, 1, 1, {}, "backpack")};
  tables_[int(LootSlotType::GUNS)] = {row(ItemCatalogue::SHOTGUN, true, 0.05, 1, 0),
                                      row(HAMMER, true, 0.2, 1, 0),
                                      row(ItemCatalogue::GREEN_SHELLS, true, 0.2, 3, 8),
                                      row(ItemCatalogue::BEAR_TRAP, true, 0.2, 1, 1)};
  // The merged table: a path keeps its first place and takes its last row.
  for (LootSlotType t : {LootSlotType::TABLE_FOOD, LootSlotType::WEAPONS, LootSlotType::FRIDGE_FOOD,
                         LootSlotType::MEDICAL, LootSlotType::CLOTHES, LootSlotType::GUNS})
    for (const LootEntry& e : tables_[int(t)]) {
      // The value offered is the position the entry takes if it is new. Positions are stored
      // rather than pointers because merged_ reallocates while it grows. The hammer enters at 7,
      // after the seven table foods, and its GUNS row later overwrites position 7 instead of being
      // appended.
      auto [it, added] = index_.try_emplace(e.path, merged_.size());
      if (added)
        merged_.push_back(e);
      else
        merged_[it->second] = e;
    }
  for (const LootEntry& e : tables_[int(LootSlotType::CLOTHES)]) clothes_[e.path] = e.clothing_slot;
}

const std::vector<LootEntry>& LootTables::table(LootSlotType type) const {
  static const std::vector<LootEntry> none;
  if (type == LootSlotType::GENERIC) return merged_;
  int i = int(type);
  // The bound matches the size of tables_ and the six enum values before GENERIC; EMPTY is 7 and
  // gets the empty list. A new table needs its enum value before GENERIC, a larger array and
  // bound, and a place in the constructor's merge loop.
  return i >= 0 && i < 6 ? tables_[i] : none;
}

const LootEntry* LootTables::find(std::string_view path) const {
  // The transparent hash and comparison let a string_view be looked up without building a
  // std::string.
  auto it = index_.find(path);
  return it == index_.end() ? nullptr : &merged_[it->second];
}

int LootTables::get_max_stack(std::string_view path) const {
  const LootEntry* e = find(path);
  return e ? e->stack() : 1;
}

bool LootTables::can_drop_item(std::string_view path) const {
  const LootEntry* e = find(path);
  return e && e->can_drop;
}

bool LootTables::is_clothes_row(std::string_view path) const { return clothes_.find(path) != clothes_.end(); }

const std::string& LootTables::clothing_slot(std::string_view path) const {
  static const std::string none;
  auto it = clothes_.find(path);
  return it == clothes_.end() ? none : it->second;
}

bool LootTables::is_item(std::string_view path) {
  return get().find(path) || ItemCatalogue::get().is_known(path);
}

SlotState LootTables::draw(LootSlotType type, RandomNumberGenerator& rng,
                           const std::function<int(const std::string&)>* in_container) {
  SlotState empty;
  if (type == LootSlotType::EMPTY) return empty;
  std::vector<const LootEntry*> candidates;
  double total = 0;
  // Rows with can_drop false stay out of the total as well as the pick. TABLE_FOOD therefore sums
  // to 0.8 from its four 0.2 rows, and its three 0.1 rows add nothing.
  for (const LootEntry& e : get().table(type))
    if (e.can_drop && e.drop_chance > 0) {
      candidates.push_back(&e);
      total += e.drop_chance;
    }
  if (candidates.empty() || total <= 0) return empty;
  // A table whose chances sum to T fills a slot with probability T (at most 1).
  if (rng.randf() >= total) return empty;
  // Weighted pick: the first row whose running sum reaches the target wins. GUNS total 0.65; a
  // roll of 0.2 gives target 0.13, which passes the shotgun's 0.05 and stops at the hammer's 0.25.
  // The sum adds the same values in the same order as total, so it ends at that same value.
  double target = rng.randf() * total;
  const LootEntry* pick = candidates.front();
  double sum = 0;
  for (const LootEntry* e : candidates) {
    sum += e->drop_chance;
    if (sum >= target) {
      pick = e;
      break;
    }
  }
  int limit = pick->drop_limit();
  // A refusal leaves the slot empty without picking another row, and it comes before the amount,
  // id and colour rolls, so those random steps are not consumed.
  if (in_container && (*in_container)(pick->path) >= limit) return empty;
  int most = std::min(limit, pick->stack());
  SlotState s;
  s.texture_path = pick->path;
  // The amount runs from 1 to most. Rags have limit 3 and stack 5, giving 1 to 3; a shotgun has
  // limit 1 and a stack read as 1, giving 1.
  s.amount = 1 + int64_t(rng.randi() % uint32_t(most));
  s.item_id = int64_t(rng.randi() % 100000u);
  s.is_empty = false;
  s.ammo = 0;
  s.cocked = true;
  if (!pick->color_variants.empty())
    s.color = pick->color_variants[rng.randi() % uint32_t(pick->color_variants.size())];
  return s;
}

}  // namespace game
