/*
 * Adds up the weight of the item stacks under the tree's "slot_group" holders and turns pain into
 * a load of its own. base_weight hands each direct child of a holder to stack_weight, which lets
 * an InventorySlot weigh itself and reads the picture and amount of other children. Nothing is
 * cached, so a call counts the tree as it stands, and the pain load is not part of base_weight.
 */
#include "game/items/carried_weight.h"

#include "engine/canvas/label.h"
#include "engine/canvas/sprite_2d.h"
#include "engine/core/scene_tree.h"
#include "engine/io/texture.h"
#include "engine/ui/text_label.h"
#include "engine/ui/texture_rect.h"
#include "game/items/inventory_slot.h"
#include "game/items/item_catalogue.h"
#include "game/items/item_record.h"

namespace game {
using namespace engine;

namespace {
std::string picture_path(const Node* sprite) {
  if (auto* t = dynamic_cast<const TextureRect*>(sprite))
    return t->get_texture() ? t->get_texture()->get_path() : "";
  if (auto* s = dynamic_cast<const Sprite2D*>(sprite))
    return s->get_texture() ? s->get_texture()->get_path() : "";
  return {};
}
std::string label_text(const Node* label) {
  if (auto* t = dynamic_cast<const TextLabel*>(label)) return t->get_text();
  if (auto* l = dynamic_cast<const Label*>(label)) return l->get_text();
  return {};
}
}  // namespace

float CarriedWeight::stack_weight(const Node* child) {
  // Displays (a slot's own picture and labels) hold nothing below them.
  if (!child || child->get_child_count() == 0) return 0;
  if (auto* slot = dynamic_cast<const InventorySlot*>(child))
    return InventorySlot::calculate_slot_weight(*slot);
  const Node* sprite = child->find_child("sprite", false);
  const Node* amount = sprite ? child->find_child("amount", false) : nullptr;
  if (!amount) return 0;
  std::string path = picture_path(sprite);
  if (path.empty()) return 0;
  std::string text = label_text(amount);
  // A blank amount means a single unit: at a unit weight of 0.5, "" gives 0.5 and "3" gives 1.5.
  int64_t n = text.empty() ? 1 : ItemRecord::read_int(text);
  return float(ItemCatalogue::get().get_item_weight(path)) * float(n);
}

float CarriedWeight::base_weight(SceneTree& tree) {
  float total = 0;
  tree.for_each_in_group("slot_group", [&](Node* holder) {
    for (int i = 0, n = holder->get_child_count(); i < n; ++i) total += stack_weight(holder->get_child(i));
  });
  return total;
}

float CarriedWeight::pain_penalty(float pain) {
  // The steps add up: pain 50 passes the tests for 80 and 60, so the penalty is 40.
  return 20.0f * float(int(pain <= 80) + int(pain <= 60) + int(pain <= 40) + int(pain <= 20));
}

}  // namespace game
