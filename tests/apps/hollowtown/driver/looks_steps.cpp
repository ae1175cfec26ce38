/*
 * Dresses the scripted survivor and reports looks and status icons as text. list() turns an
 * option's value into item paths, and dress() moves those items between slots through the same
 * drop call for clothes and guns. The two watch methods build a full line each time and report it
 * only when it has changed.
 */
#include "tests/apps/hollowtown/driver/looks_steps.h"

#include "engine/canvas/animated_sprite_2d.h"
#include "game/items/inventory_slot.h"
#include "game/player/moodle_element.h"
#include "game/player/player.h"
#include "game/world/world.h"

using namespace engine;
using namespace game;

namespace {
// The icon number is the index, so the order must match the numbers that shown_icons() gives.
constexpr const char* ICON_NAMES[] = {"ZOMBIE",     "BLEEDING", "DEAD",  "DRUNK",   "ENDURANCE", "HEAVY_LOAD",
                                      "THIRST",     "INJURIED", "PANIC", "SICK",    "TIRED",     "HUNGRY",
                                      "PAIN",       "WET",      "MEDICATED", "IMMUNITY_MEDICATED"};
// Indexed by grade: 0 to 3 are the good ones, 4 to 7 the bad ones.
constexpr const char* GRADE_NAMES[] = {"LOW_GOOD", "GOOD", "HIGH_GOOD", "VERY_HIGH_GOOD",
                                       "LOW_BAD",  "BAD",  "HIGH_BAD",  "VERY_HIGH_BAD"};
}  // namespace

std::vector<std::string> LooksSteps::list(const std::string& paths) {
  std::vector<std::string> out;
  // Empty parts are dropped: "a,,b" gives "a" and "b", and an empty text gives an empty list.
  for (size_t at = 0; at < paths.size();) {
    size_t comma = paths.find(',', at);
    if (comma == std::string::npos) comma = paths.size();
    if (comma > at) out.push_back(paths.substr(at, comma - at));
    at = comma + 1;
  }
  return out;
}

void LooksSteps::dress(const std::vector<InventorySlot*>& slots, const std::vector<std::string>& paths, bool gun) {
  for (const std::string& path : paths) {
    InventorySlot* from = nullptr;
    for (InventorySlot* s : slots)
      if (s->slot_type == SlotType::Inventory && s->get_item_path() == path) from = s;
    if (!from) continue;
    for (InventorySlot* s : slots) {
      bool target = gun ? s->is_gun_slot()
                        : s->slot_type == SlotType::HEAD || s->slot_type == SlotType::BODY ||
                              s->slot_type == SlotType::LEGS || s->slot_type == SlotType::BACKPACK;
      // The first slot of the wanted kind that accepts the item gets it, and the break keeps it
      // from being dropped twice. An item that no slot accepts stays where it is.
      if (target && s->accepts(path)) {
        s->_drop_data({}, from->make_drag_payload());
        break;
      }
    }
  }
}

// The world must not be null here, unlike the player in watch_moodles.
void LooksSteps::watch_looks(World* world) {
  Node* container = world->get_node_or_null("player_container");
  if (!container) return;
  for (Node* c : container->get_children()) {
    auto* p = dynamic_cast<Player*>(c);
    if (!p || p->is_owner() || p->is_queued_for_deletion()) continue;
    std::string line = "looks " + p->get_name();
    auto part = [&](const char* name, int layer, bool only_shown) {
      AnimatedSprite2D* l = p->layer(layer);
      // A hidden head or backpack is left out of the line, while body and legs are written even
      // when hidden. A layer without frames shows "-" for its path.
      if (!l || (only_shown && !l->is_visible())) return;
      auto frames = l->get_sprite_frames();
      line += std::string(" ") + name + "=" + (frames ? frames->get_path() : std::string("-")) + "#" +
              l->get_modulate().to_html();
    };
    part("body", Player::BODY, false);
    part("legs", Player::LEGS, false);
    part("head", Player::HEAD_OVERLAY, true);
    part("backpack", Player::BACKPACK, true);
    AnimatedSprite2D* back = p->layer(Player::BACKPACK_WEAPON);
    line += std::string(" back=") + (back && back->is_visible() ? "1" : "0");
    line += " hair=#" + p->appearance().hair().to_html() + " skin=#" + p->appearance().skin().to_html();
    std::string& last = last_looks_[p->get_name()];
    if (line != last) {
      last = line;
      report_(line);
    }
  }
}

void LooksSteps::watch_moodles(Player* local) {
  auto* column = local ? local->get_node<MoodleElement>("ui/moodle_container/moodle_element") : nullptr;
  // Until the column is bound to this survivor its icons aren't reported as theirs.
  if (!column || column->player() != local) return;
  std::string line;
  for (int icon : column->shown_icons()) {
    int grade = column->shown_grade(icon);
    // Numbers outside the name tables are passed over rather than used as an index. Icon 1 with
    // grade 5 reads "BLEEDING:BAD".
    if (icon < 0 || icon >= int(std::size(ICON_NAMES)) || grade < 0 || grade >= int(std::size(GRADE_NAMES)))
      continue;
    line += std::string(line.empty() ? "" : ",") + ICON_NAMES[icon] + ":" + GRADE_NAMES[grade];
  }
  // The dash makes "no icons" a line of its own, so losing the last icon is reported, and so is
  // starting with none.
  if (line.empty()) line = "-";
  if (line == last_moodles_) return;
  last_moodles_ = line;
  report_("moodles " + line);
}
