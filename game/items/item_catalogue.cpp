/*
 * Turns constant tables into one map from texture path to Entry and answers the item questions
 * from it. The constructor merges the rows, so a path listed in several tables has a single entry
 * with several flags, and then works out the stack limit and weight from the finished rows. After
 * that nothing changes: the queries go through find(), mostly by way of the flag() and text()
 * helpers, and an unknown path gets a neutral answer instead of an error.
 */
#include "game/items/item_catalogue.h"

namespace game {
using namespace engine;

namespace {
// Row shape shared by FOOD and MEDICAL, so consumable_row can serve both.
struct Food {
  const char* path;
  double hunger, thirst, bleed;
  const char* further;  // an extra restore column, or null
  double further_value;
};
// Food and drink; the bear trap is the last row of this table.
constexpr Food FOOD[] = {
    {"itens/textures/food/apple.png", 20, 5, 0, nullptr, 0},
    {"itens/textures/food/carrots.png", 20, 5, 0, nullptr, 0},
    {"itens/textures/food/chips.png", 15, 0, 0, nullptr, 0},
    {"itens/textures/food/chips_2.png", 15, 0, 0, nullptr, 0},
    {"itens/textures/food/chips_3.png", 15, 0, 0, nullptr, 0},
    {"itens/textures/food/soda.png", 0, 20, 0, nullptr, 0},
    {"itens/textures/food/honey.png", 20, 0, 0, nullptr, 0},
    {"itens/textures/food/pickles.png", 20, 20, 0, nullptr, 0},
    {"itens/textures/food/milk.png", 0, 15, 0, nullptr, 0},
    {"itens/textures/food/cola.png", 0, 15, 0, nullptr, 0},
    {"itens/textures/food/pepper.png", 20, 20, 0, nullptr, 0},
    {"itens/textures/food/cake.png", 20, 20, 0, nullptr, 0},
    {"itens/textures/food/orange_juice.png", 0, 20, 0, nullptr, 0},
    {"itens/textures/food/grape.png", 10, 10, 0, nullptr, 0},
    {"itens/textures/food/beer.png", 0, 15, 0, "restore_pre_drunk", 10},
    {"itens/textures/food_cook/chicken_drumstick/chicken_drumstick_raw.png", 0, 0, 0, "restore_pre_sick",
     100},
    {"itens/textures/food_cook/chicken_drumstick/chicken_drumstick_burnt.png", 5, 0, 0, nullptr, 0},
    {"itens/textures/food_cook/chicken_drumstick/chicken_drumstick_cooked.png", 35, 0, 0, nullptr, 0},
};
// Going through consumable_row gives these rows "is_consumable" true, a stack of 5 and a weight of
// 1, just like food. The rag's -20 is stored with its sign, as "restore_bleed".
constexpr Food MEDICAL[] = {
    {"itens/textures/health/rag.png", 0, 0, -20, nullptr, 0},
    {"itens/textures/health/pills_sick.png", 0, 0, 0, "restore_medicated", 100},
    {"itens/textures/health/pills_immunity.png", 0, 0, 0, "restore_immunity_medicated", 100},
};
struct Weapon {
  const char* path;
  double damage;
  int durability;
  const char* type;
  int weight;
  int max_ammo;  // 0: no magazine
};
constexpr Weapon WEAPONS[] = {
    {"itens/textures/weapons/axe.png", 20, 100, "Axe", 15, 0},
    {"itens/textures/weapons/hammer.png", 15, 100, "Hammer", 5, 0},
    {ItemCatalogue::SHOTGUN, 50, 100, "Shotgun", 10, 8},
};
// The slot and sprite texts are stored twice, in the record and in Entry fields, so the getters
// can hand out a std::string reference without reading the dictionary.
struct Clothing {
  const char* path;
  const char* slot;
  int weight;
  const char* sprite;
};
constexpr Clothing CLOTHING[] = {
    {"itens/textures/clothes/jeans.png", "legs", 3, "player/sprites/legs/grey_jeans/jeans"},
    {"itens/textures/clothes/shirt.png", "body", 3, "player/sprites/body/shirt/shirt"},
    {"itens/textures/clothes/bandana.png", "head", 3, "player/sprites/head/bandana/bandana"},
    {"itens/textures/clothes/shirt_brown.png", "body", 2, "player/sprites/body/shirt_brown/shirt_brown"},
    {"itens/textures/clothes/bandana_red.png", "head", 3, "player/sprites/head/bandana_red/bandana_red"},
    {"itens/textures/clothes/jeans_black.png", "legs", 3, "player/sprites/legs/black_jeans/pants_black"},
    {"itens/textures/clothes/mask.png", "head", 3, "player/sprites/head/mask/mask"},
    {"itens/textures/clothes/shirt_white.png", "body", 3, "player/sprites/body/shirt_white/shirt_white"},
    {ItemCatalogue::BACKPACK, "backpack", 5, "player/sprites/backpack/civil_backpack/civil_backpack"},
};
// Each of these paths also has a FOOD row, and the constructor just marks the entry it finds. A
// path without a row would still get an entry through add(), and so count as known, with a stack
// of 1 and no weight.
constexpr const char* DRINKS[] = {"itens/textures/food/soda.png", "itens/textures/food/milk.png",
                                  "itens/textures/food/cola.png", "itens/textures/food/orange_juice.png",
                                  "itens/textures/food/beer.png"};

Dictionary consumable_row(const Food& f) {
  Dictionary d{{"is_consumable", true},
               {"restore_hunger", f.hunger},
               {"restore_thirst", f.thirst},
               {"restore_bleed", f.bleed}};
  // The extra key exists just in rows that name one: beer carries "restore_pre_drunk" 10, while
  // the apple's record lacks that key, so a reader has to allow for its absence.
  if (f.further) d.set(f.further, f.further_value);
  d.set("max_stack", int64_t(5));
  d.set("weight", int64_t(1));
  return d;
}

// text() returns a reference, so its answer for an unknown path needs an object that outlives the
// call.
const std::string EMPTY;
}  // namespace

// The catalogue is built on the first call; C++ initialises a function-local static once, even
// when several threads get here together.
const ItemCatalogue& ItemCatalogue::get() {
  static const ItemCatalogue catalogue;
  return catalogue;
}

// Finds or creates the entry for a path. A repeated path gets its existing entry back and is not
// listed in paths_ again, so that list keeps the order of first appearance. The returned reference
// survives later insertions, because a rehash of std::unordered_map does not move its elements.
ItemCatalogue::Entry& ItemCatalogue::add(const std::string& path) {
  auto [it, fresh] = entries_.try_emplace(path);
  if (fresh) paths_.push_back(path);
  return it->second;
}

// The filling order is what paths() shows: food, the trap, medicine, weapons, clothing, shells.
// The loop over entries_ has to stay last, since it reads the rows the earlier steps store.
ItemCatalogue::ItemCatalogue() {
  for (const Food& f : FOOD) {
    Entry& e = add(f.path);
    e.in_consumable = true;
    e.consumable = consumable_row(f);
  }
  Entry& trap = add(BEAR_TRAP);
  trap.in_consumable = true;
  trap.trap = true;
  // The trap sits in the consumable table although its record says "is_consumable" false. So
  // is_consumable_item answers true for it, while the record tells it apart and has no restore
  // columns.
  trap.consumable = Dictionary{
      {"is_consumable", false}, {"is_trap", true}, {"max_stack", int64_t(1)}, {"weight", int64_t(8)}};
  for (const Food& f : MEDICAL) {
    Entry& e = add(f.path);
    e.in_medical = true;
    e.medical = consumable_row(f);
  }
  for (const Weapon& w : WEAPONS) {
    Entry& e = add(w.path);
    e.in_weapon = true;
    e.weapon = Dictionary{{"is_weapon", true},
                          {"damage", w.damage},
                          {"durability", int64_t(w.durability)},
                          {"weapon_type", w.type},
                          {"weight", int64_t(w.weight)}};
    // Left out for weapons without a magazine: the axe's record has no "max_ammo" key, while
    // get_max_ammo still answers 0 for it.
    if (w.max_ammo > 0) e.weapon.set("max_ammo", int64_t(w.max_ammo));
    e.weapon_type = w.type;
    e.shotgun = e.weapon_type == "Shotgun";
    // The type text decides here, not the number alone: a weapon of another type would keep its
    // "max_ammo" in the record but report 0 through get_max_ammo.
    e.max_ammo = e.shotgun ? w.max_ammo : 0;
  }
  for (const Clothing& c : CLOTHING) {
    Entry& e = add(c.path);
    e.in_clothing = true;
    e.clothing = Dictionary{{"is_clothing", true},
                            {"clothing_slot", c.slot},
                            {"weight", int64_t(c.weight)},
                            {"sprite_equipped", c.sprite}};
    e.clothing_slot = c.slot;
    e.sprite_equipped = c.sprite;
  }
  Entry& shells = add(GREEN_SHELLS);
  shells.in_ammo = true;
  // The row has no "weight" key, so the weight step below falls back to 0.
  shells.ammo = Dictionary{{"ammo_type", "shotgun"}, {"max_stack", int64_t(8)}};
  shells.ammo_type = "shotgun";
  for (const char* d : DRINKS) add(d).drink = true;

  // The stack limit and the weight follow the table order, worked out once.
  for (auto& [path, e] : entries_) {
    // The first matching table wins, so an item in both food and medicine would stack as food.
    // Weapons and clothing are not in this chain and end up at 1.
    const Dictionary* stack = e.in_consumable ? &e.consumable
                              : e.in_medical  ? &e.medical
                              : e.in_ammo     ? &e.ammo
                                              : nullptr;
    e.max_stack = stack ? int(stack->get("max_stack", int64_t(1)).as_int(1)) : 1;
    // Same first-match rule over all five tables: the axe reaches its weapon row and gets 15, the
    // backpack its clothing row and gets 5.
    const Dictionary* weighed = e.in_consumable ? &e.consumable
                                : e.in_medical  ? &e.medical
                                : e.in_weapon   ? &e.weapon
                                : e.in_clothing ? &e.clothing
                                : e.in_ammo     ? &e.ammo
                                                : nullptr;
    e.weight = weighed ? int(weighed->get("weight", int64_t(0)).as_int(0)) : 0;
  }
}

// The transparent Hash and std::equal_to<> allow a lookup by string_view without building a
// std::string. The pointer leads into entries_, which does not change after construction, so it
// stays valid as long as the catalogue does.
const ItemCatalogue::Entry* ItemCatalogue::find(std::string_view path) const {
  auto it = entries_.find(path);
  return it == entries_.end() ? nullptr : &it->second;
}

// Food is asked before medicine, as for the stack limit. The fallback uses the same value types as
// a real row, reals for restores and int64_t for counts, so callers can read both alike.
Dictionary ItemCatalogue::get_consumable_effects(std::string_view path) const {
  const Entry* e = find(path);
  if (e && e->in_consumable) return e->consumable;
  if (e && e->in_medical) return e->medical;
  return Dictionary{{"is_consumable", false}, {"restore_hunger", 0.0},   {"restore_thirst", 0.0},
                    {"restore_bleed", 0.0},   {"max_stack", int64_t(1)}, {"weight", int64_t(0)}};
}

Dictionary ItemCatalogue::get_weapon_effects(std::string_view path) const {
  const Entry* e = find(path);
  if (e && e->in_weapon) return e->weapon;
  // This fallback has no "weight" or "max_ammo" key; get_item_weight and get_max_ammo answer 0 for
  // unknown paths.
  return Dictionary{{"is_weapon", false}, {"damage", 0.0}, {"durability", int64_t(0)}, {"weapon_type", ""}};
}

Dictionary ItemCatalogue::get_clothing_data(std::string_view path) const {
  const Entry* e = find(path);
  return e && e->in_clothing ? e->clothing : Dictionary();
}

// Serves the questions that hang on a single bool: the member pointer picks the field, and an
// unknown path gives false.
bool ItemCatalogue::flag(std::string_view path, bool Entry::*field) const {
  const Entry* e = find(path);
  return e && e->*field;
}
bool ItemCatalogue::is_consumable_item(std::string_view path) const {
  const Entry* e = find(path);
  // Two flags count here, so flag() with its one field does not fit.
  return e && (e->in_consumable || e->in_medical);
}
bool ItemCatalogue::is_medical_item(std::string_view path) const { return flag(path, &Entry::in_medical); }
bool ItemCatalogue::is_trap_item(std::string_view path) const { return flag(path, &Entry::trap); }
bool ItemCatalogue::is_weapon_item(std::string_view path) const { return flag(path, &Entry::in_weapon); }
bool ItemCatalogue::is_clothing_item(std::string_view path) const { return flag(path, &Entry::in_clothing); }
bool ItemCatalogue::is_ammo_item(std::string_view path) const { return flag(path, &Entry::in_ammo); }
bool ItemCatalogue::is_drink_item(std::string_view path) const { return flag(path, &Entry::drink); }
bool ItemCatalogue::is_shotgun(std::string_view path) const { return flag(path, &Entry::shotgun); }
bool ItemCatalogue::is_known(std::string_view path) const { return find(path) != nullptr; }

int ItemCatalogue::get_max_stack(std::string_view path) const {
  const Entry* e = find(path);
  // The answers for unknown paths in these getters equal Entry's own defaults: stack 1, weight 0,
  // magazine 0.
  return e ? e->max_stack : 1;
}
int ItemCatalogue::get_item_weight(std::string_view path) const {
  const Entry* e = find(path);
  return e ? e->weight : 0;
}
int ItemCatalogue::get_max_ammo(std::string_view path) const {
  const Entry* e = find(path);
  return e ? e->max_ammo : 0;
}
// The string counterpart of flag(). The reference points into the catalogue or at EMPTY, both of
// static lifetime, so callers need not copy it.
const std::string& ItemCatalogue::text(std::string_view path, std::string Entry::*field) const {
  const Entry* e = find(path);
  return e ? e->*field : EMPTY;
}
const std::string& ItemCatalogue::get_weapon_type(std::string_view path) const {
  return text(path, &Entry::weapon_type);
}
const std::string& ItemCatalogue::get_clothing_slot(std::string_view path) const {
  return text(path, &Entry::clothing_slot);
}
const std::string& ItemCatalogue::get_sprite_equipped(std::string_view path) const {
  return text(path, &Entry::sprite_equipped);
}
const std::string& ItemCatalogue::get_ammo_type(std::string_view path) const {
  return text(path, &Entry::ammo_type);
}

}  // namespace game
