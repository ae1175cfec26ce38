// What the inventory's clothing slots put on the survivor, the backpack's
// extra slots, and the carried weight.
#include <fmt/format.h>

#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/ui/text_label.h"
#include "game/items/carried_weight.h"
#include "game/items/inventory_slot.h"
#include "game/items/item_catalogue.h"
#include "game/items/item_drop.h"
#include "game/items/item_record.h"
#include "game/player/player.h"

namespace game {
using namespace engine;

// Takes the old piece off before putting the new one on, so an emptied slot, or an item without an
// equipped sprite, leaves that part of the body bare. Slot types outside the four cases change
// nothing on the player.
void InventorySlot::_update_player_clothing() {
  const ItemCatalogue& cat = ItemCatalogue::get();
  if (Player* p = get_player()) {
    const std::string& sprite = cat.get_sprite_equipped(item_path_);
    bool wearing = has_item() && cat.is_clothing_item(item_path_) && !sprite.empty();
    switch (slot_type) {
      case SlotType::BODY:
        p->unequip_clothing();
        if (wearing) p->equip_clothing(sprite, item_color);
        break;
      case SlotType::HEAD:
        p->unequip_head_clothing();
        if (wearing) p->equip_head_clothing(sprite, item_color);
        break;
      case SlotType::LEGS:
        p->unequip_legs_clothing();
        if (wearing) p->equip_legs_clothing(sprite, item_color);
        break;
      case SlotType::BACKPACK:
        p->unequip_backpack_clothing();
        if (wearing) p->equip_backpack_clothing(sprite, item_color);
        break;
      default:
        break;
    }
  }
  update_frame();
  // The rest concerns the backpack slot alone and needs the tree, which _drop_backpack_extra_items
  // uses without a check of its own.
  if (slot_type != SlotType::BACKPACK || !is_inside_tree()) return;
  // Unlike `wearing`, this doesn't ask for a sprite: a backpack with no equipped picture still
  // counts as worn and keeps the extra slots' items from being dropped.
  bool worn = has_item() && cat.get_clothing_slot(item_path_) == "backpack";
  get_tree()->for_each_in_group("inventory_ui", [worn](Node* window) {
    if (window->has_method("_on_backpack_state_changed")) window->call("_on_backpack_state_changed", {worn});
  });
  if (!worn) _drop_backpack_extra_items();
}

void InventorySlot::_drop_backpack_extra_items() {
  if (!get_tree()->get_first_node_in_group("World")) {
    print("[Slot] _drop_backpack_extra_items: World não encontrado!");
    return;
  }
  std::vector<Node*> extras = get_tree()->get_nodes_in_group("backpack_extra_slot");
  print("[Slot] _drop_backpack_extra_items: encontrados {} slots extras", extras.size());
  // The drops go only when the host can take them and the body gives the
  // point; otherwise the items stay in their slots (hidden, not lost).
  Vector2 at;
  // `at` may be used only after drop_point has succeeded. It is found once, so all the extra items
  // are sent to the same point.
  if (!ItemDrop::can_send(this) || !ItemDrop::drop_point(this, at)) {
    // Warns only when an item really stays behind; this also runs when the extra slots are empty.
    bool any = false;
    for (Node* n : extras)
      if (auto* s = dynamic_cast<InventorySlot*>(n); s && s->has_item()) any = true;
    if (any)
      print_warning("[Slot] _drop_backpack_extra_items: sem World ou corpo para largar; itens mantidos");
    return;
  }
  for (Node* n : extras) {
    Ref<Node> alive(n);
    auto* slot = dynamic_cast<InventorySlot*>(alive.get());
    if (!slot || !slot->has_item()) continue;
    print("[Slot] Dropando item do slot extra: {} textura: {}", slot->get_name(), slot->get_item_path());
    drop_extra_slot_item(*slot, at);
  }
}

// The record is built while the slot still holds its item, and the slot is emptied only if the
// send succeeds, so a failed drop keeps the item. Ammo and the cocked flag come from the slot for
// shotguns only; others get 0 and true. The body is looked up just for the log line.
void InventorySlot::drop_extra_slot_item(InventorySlot& slot, Vector2 at) {
  bool gun = slot.is_shotgun();
  Dictionary record =
      ItemRecord::make(slot.get_item_path(), slot.get_durability_text(),
                       int64_t(slot.get_amount_text().empty() ? 1 : slot.get_amount()),
                       gun ? slot.current_ammo : 0, gun ? slot.shotgun_cocked : true, slot.item_color);
  Node* body = get_tree()->get_first_node_in_group("player_body");
  print("[Slot] _drop_extra_slot_item: player_body={} drop_position={}",
        body ? body->get_name() : std::string("null"), at.to_string());
  if (ItemDrop::send(this, record, at)) slot.set_empty_slot();
}

float InventorySlot::calculate_slot_weight(const InventorySlot& slot) {
  if (!slot.has_item()) return 0;
  // A filled slot without an amount text counts as one item, as in drop_extra_slot_item. A unit
  // weight of 0.5 and an amount of 4 give 2.0.
  int n = slot.get_amount_text().empty() ? 1 : slot.get_amount();
  return float(ItemCatalogue::get().get_item_weight(slot.get_item_path())) * float(n);
}

// Adds the pain penalty to the base weight of the whole tree, not of this slot alone. Outside the
// tree it returns 0, which then says nothing about the real load.
float InventorySlot::update_total_weight() {
  if (!is_inside_tree()) return 0;
  float total = CarriedWeight::base_weight(*get_tree());
  Player* p = get_player();
  // Without a player, the penalty is worked out for a pain value of 100.
  total += CarriedWeight::pain_penalty(p ? p->pain : 100.0f);
  Node* holder = get_parent();
  Node* panel = holder ? holder->get_parent() : nullptr;
  auto* label = panel ? dynamic_cast<TextLabel*>(panel->find_child("weight", false)) : nullptr;
  if (label) {
    label->set_text(fmt::format("Weight: {:.1f}", total));
    // The player gets the unrounded total, while the label shows one decimal: 12.34 reads "Weight:
    // 12.3". Without the label, the player's weight stays as it was and only the return value
    // carries the result.
    if (p) p->weight = total;
  }
  return total;
}

}  // namespace game
