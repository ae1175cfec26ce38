// Drag and drop of an inventory slot, and the red shake that refuses a drop.
#include "engine/core/log.h"
#include "engine/core/multiplayer.h"
#include "engine/core/scene_tree.h"
#include "engine/core/tween.h"
#include "engine/ui/text_label.h"
#include "engine/ui/texture_rect.h"
#include "game/items/drag_payload.h"
#include "game/items/inventory_slot.h"
#include "game/items/item_catalogue.h"
#include "game/items/item_record.h"
#include "game/items/loot_source.h"
#include "game/lobby/lobby_system.h"

namespace game {
using namespace engine;

// The values are a snapshot taken when the drag starts. _can_drop_data judges the hover from
// "sprite", "is_clothing" and "clothing_slot" alone, and take_from_loot falls back on "max_stack",
// so these keys must keep their names.
Dictionary InventorySlot::make_drag_payload() const {
  const ItemCatalogue& cat = ItemCatalogue::get();
  Dictionary effects = cat.get_consumable_effects(item_path_);
  Dictionary weapon = cat.get_weapon_effects(item_path_);
  Dictionary d{{"sprite", item_path_},
               {"amount", get_amount_text()},
               {"durability", durability_},
               {"backup", get_instance_id()},
               {"slot_type", int64_t(slot_type)},
               {"is_consumable", effects.get("is_consumable", false)},
               {"is_weapon", weapon.get("is_weapon", false)},
               {"damage", weapon.get("damage", 0.0)},
               {"weapon_type", weapon.get("weapon_type", "")},
               {"item_id", get_item_id()},
               {"is_clothing", cat.is_clothing_item(item_path_)},
               {"clothing_slot", cat.get_clothing_slot(item_path_)},
               {"max_stack", int64_t(cat.get_max_stack(item_path_))},
               {"item_color", item_color}};
  // Other items carry neither key, so a reader must cope with both being absent.
  if (is_shotgun()) {
    d.set("ammo", int64_t(current_ammo));
    d.set("cocked", shotgun_cocked);
  }
  return d;
}

Variant InventorySlot::_get_drag_data(Vector2) {
  // A locked slot gives nothing to drag: its content may still be rolled back by the callback in
  // take_from_loot.
  if (!has_item() || get_amount_text().empty() || is_locked()) return {};
  // A picture of the item alone, half a slot up and left of the pointer,
  // larger for the grid than for the hands.
  float scale = slot_type == SlotType::Hand ? 1.0f : slot_type == SlotType::Hand2 ? 1.5f : 2.0f;
  auto preview = std::make_unique<Control>("drag_preview");
  auto* copy = preview->create_child<Control>("slot_copy");
  // The picture follows the pointer; it must never be what the pointer is over.
  copy->set_mouse_filter(MouseFilter::IGNORE);
  copy->set_position(Vector2(-SIZE / 2, -SIZE / 2));
  copy->set_size(Vector2(SIZE, SIZE));
  copy->set_scale(Vector2(scale, scale));
  auto* picture = copy->create_child<TextureRect>("sprite");
  picture->set_mouse_filter(MouseFilter::IGNORE);
  picture->set_stretch_mode(TextureRect::StretchMode::KEEP_ASPECT_CENTERED);
  picture->set_ignore_texture_size(true);
  if (TextureRect* s = sprite()) {
    picture->set_texture(s->get_texture());
    picture->set_self_modulate(s->get_self_modulate());
  }
  // The picture takes 48 of the cell's 64 units and leaves a margin of 8 on each side, before the
  // scale is applied.
  picture->set_position(Vector2(SIZE, SIZE) * 0.125f);
  picture->set_size(Vector2(SIZE, SIZE) * 0.75f);
  set_drag_preview(std::move(preview));
  return make_drag_payload();
}

// Besides answering, the hover test switches the refusal feedback. The red_hover_ checks make it
// act only on a change; without them each further call over the same slot would restart the shake
// from zero. A locked slot refuses without starting the feedback.
bool InventorySlot::_can_drop_data(Vector2, const Variant& data) {
  const Dictionary* d = data.dictionary_ptr();
  if (!d || is_locked()) return false;
  bool ok = accepts_dragged(d->get_ref("sprite").as_string(), d->get_ref("is_clothing").as_bool(false),
                            d->get_ref("clothing_slot").as_string());
  if (!ok && !red_hover_) start_red_hover();
  if (ok && red_hover_) end_red_hover();
  return ok;
}

void InventorySlot::_drop_data(Vector2, const Variant& data) {
  Object* from = DragPayload::source(data);
  if (!from || from == this || is_locked()) return;
  // Loot and stove slots: the host settles the take.
  if (auto* loot = dynamic_cast<LootSource*>(from)) {
    take_from_loot(*loot, data);
    return;
  }
  auto* source = dynamic_cast<InventorySlot*>(from);
  if (!source) return;
  // Checked again on the source's present item, not on the payload. A filled target may mean a
  // swap, so its own item must fit the source slot too: a clothing slot can't receive an item it
  // doesn't accept in return.
  if (!accepts(source->get_item_path()) || (has_item() && !source->accepts(item_path_))) return;
  if (is_host()) {
    if (transfer(*source, *this)) {
      source->send_slot_state();
      send_slot_state();
    }
  } else {
    // The move never waits for the host: it is made here at once.
    LobbySystem* lobby = get_lobby_system(this);
    // Without a lobby or a known host the id is 0: no request goes out, but the local move is
    // still made.
    int64_t host = lobby ? lobby->get_host_id() : 0;
    if (host > 0) rpc_id(int(host), "request_move", source->get_path(), get_path());
    transfer(*source, *this);
  }
  update_total_weight();
}

// Works out the slot's new content, shows it at once and lets the host confirm. Three cases: an
// empty slot takes the whole stack, the same item merges up to the limit, and a different item is
// exchanged. Each early return comes before write_content, so a refused take changes nothing.
void InventorySlot::take_from_loot(LootSource& loot, const Variant& data) {
  SlotState st = loot.shown_state();
  // What the slot shows now is taken, and only the item that was dragged.
  if (st.is_empty || loot.is_locked() || st.texture_path != DragPayload::texture_path(data)) return;
  Content before = read_content();
  if (!accepts(st.texture_path) || (has_item() && !loot.can_accept_item(before.path))) return;
  Content after = before;
  LootTake take;
  take.texture_path = st.texture_path;
  take.item_id = st.item_id;
  take.amount = st.amount;
  // The values follow the field order of Content. The durability text starts out empty.
  Content taken{st.texture_path, int(st.amount), "", st.item_id, int(st.ammo), st.cocked, st.color};
  if (!has_item()) {
    after = taken;
  } else if (before.path == st.texture_path) {
    const ItemCatalogue& cat = ItemCatalogue::get();
    // For an item the catalogue doesn't know, the limit comes from the payload, with 1 as the
    // default.
    int limit = cat.is_known(st.texture_path) ? cat.get_max_stack(st.texture_path)
                                              : int(ItemRecord::read_int(DragPayload::get(data, "max_stack"), 1));
    int total = before.amount + int(st.amount);
    if (total <= limit) {
      after.amount = total;
    } else {
      // This slot fills to the limit; the rest stays in the loot slot.
      after.amount = limit;
      // With a limit of 10, 7 here and 5 in the loot slot, the total is 12: this slot shows 10 and
      // only 3 are asked for. A slot already full gives 0 and leaves before anything is written.
      take.amount = limit - before.amount;
      if (take.amount <= 0) return;
    }
  } else {
    // An exchange: the item given back must fit the loot slot, kind and amount.
    if (before.amount > loot.get_slot_capacity(before.path)) return;
    after = taken;
    take.exchange = before.state();
  }
  write_content(after);
  // Content and lock must both be set before loot.take. Should the answer come during that call, a
  // later lock would never be released and a later write would undo the rollback.
  lock();
  Ref<InventorySlot> self(this);
  // `before` is captured by value, so a refusal restores the whole earlier content, merged or
  // exchanged. The null check covers an answer that finds the slot gone.
  take.settled = [self, before](bool granted) {
    InventorySlot* s = self.get();
    if (!s) return;
    s->unlock();
    if (!granted) s->write_content(before);
    s->update_total_weight();
  };
  loot.take(std::move(take));
  update_total_weight();
}

// Runs for successful and failed drags alike, so the red frame can't outlast the drag.
void InventorySlot::_drag_end(bool) {
  if (red_hover_) end_red_hover();
}

void InventorySlot::_notify_mouse(bool entered) {
  Control::_notify_mouse(entered);
  if (!entered && red_hover_) end_red_hover();
}

void InventorySlot::_gui_input(const GuiEvent& e) {
  if (e.kind == GuiEvent::Kind::MOUSE_BUTTON && e.button == MOUSE_BUTTON_LEFT && e.pressed &&
      e.double_click) {
    split_item();
    accept_event();
  }
}

// Each step starts where the last one ended, so the slot swings -4, 4, -2, 2 and comes to rest at
// 0. Five steps of 0.04 add up to 0.2. The old tween is killed first, or two would write
// shake_offset_ at once.
void InventorySlot::start_red_hover() {
  red_hover_ = true;
  if (shake_tween_) shake_tween_->kill();
  shake_offset_ = 0;
  shake_tween_ = create_tween();
  auto set = [this](const Variant& v) { shake_offset_ = float(v.as_float()); };
  float from = 0;
  for (float to : {-4.0f, 4.0f, -2.0f, 2.0f, 0.0f}) {
    shake_tween_->tween_method(set, from, to, SHAKE_STEP);
    from = to;
  }
  if (tint_tween_) tint_tween_->kill();
  tint_tween_ = create_tween();
  if (TextureRect* bg = background()) tint_tween_->tween_property(bg, "modulate", REFUSAL_RED, 0.15);
}

void InventorySlot::end_red_hover() {
  red_hover_ = false;
  if (shake_tween_) shake_tween_->kill();
  shake_tween_.reset();
  // A killed tween stops in mid-step, so the offset is reset by hand; otherwise the slot could
  // stay shifted.
  shake_offset_ = 0;
  if (tint_tween_) tint_tween_->kill();
  tint_tween_ = create_tween();
  // White as the modulate colour leaves the background's own colours unchanged.
  if (TextureRect* bg = background()) tint_tween_->tween_property(bg, "modulate", Color(1, 1, 1, 1), 0.25);
}

}  // namespace game
