#include "game/items/drop_area.h"

#include "engine/core/log.h"
#include "engine/core/multiplayer.h"
#include "engine/ui/ui_painter.h"
#include "game/items/drag_payload.h"
#include "game/items/inventory_slot.h"
#include "game/items/item_drop.h"
#include "game/items/item_record.h"
#include "game/items/loot_source.h"

namespace game {
using namespace engine;

DropArea::DropArea(std::string name) : Control(std::move(name)) {}

void DropArea::_draw_ui(UiPainter& p) const {
  Rect2 r(Vector2(), get_size());
  bool hot = dragging_ && is_hovered();
  p.rounded_rect(r, 6, hot ? Color(0.55f, 0.18f, 0.14f, 0.85f) : Color(0.25f, 0.12f, 0.1f, 0.7f));
  p.text_in_rect(r, dragging_ ? "Drop on the ground" : "Drop", 16, Color(0.95f, 0.88f, 0.8f, 1),
                 HAlign::CENTER, VAlign::CENTER, 2);
}

bool DropArea::_can_drop_data(Vector2, const Variant& data) {
  const Dictionary* d = data.dictionary_ptr();
  return d && d->has("sprite");
}

void DropArea::_drop_data(Vector2, const Variant& data) {
  print("[DROP _drop_data] Peer {} - Item solto na drop_area!", get_multiplayer()->get_unique_id());
  // An item of a loot or stove slot: the host takes it out and lays it down.
  if (auto* loot = dynamic_cast<LootSource*>(DragPayload::source(data))) {
    drop_from_loot(*loot, data);
    return;
  }
  // An inventory slot that still exists gives the item. A drop with no live
  // source would make an item out of nothing.
  auto* source = dynamic_cast<InventorySlot*>(DragPayload::source(data));
  if (!source || !source->has_item() || source->get_item_path() != DragPayload::texture_path(data)) return;
  // Everything the drop needs is looked up first: without a World that
  // takes it, a host or a body, the item stays in its slot.
  Vector2 at;
  if (!ItemDrop::drop_point(this, at)) {
    print_warning("[DROP _drop_data] corpo do jogador não encontrado: item mantido");
    return;
  }
  if (!ItemDrop::can_send(this)) {
    print_warning("[DROP _drop_data] World ou host indisponível: item mantido");
    return;
  }
  const Dictionary& d = *data.dictionary_ptr();
  auto or_default = [&](const char* key, Variant def) {
    const Variant& v = d.get_ref(key);
    return v.is_nil() ? def : v;
  };
  Dictionary record = ItemRecord::make(
      DragPayload::texture_path(data), or_default("durability", int64_t(0)), or_default("amount", int64_t(1)),
      or_default("ammo", int64_t(0)).as_int(0), or_default("cocked", true).as_bool(true),
      or_default("item_color", Color(1, 1, 1, 1)).as_color(Color(1, 1, 1, 1)));
  if (!ItemDrop::send(this, record, at)) return;
  source->set_empty_slot();
  source->update_total_weight();
}

void DropArea::drop_from_loot(LootSource& loot, const Variant& data) {
  SlotState st = loot.shown_state();
  if (st.is_empty || loot.is_locked() || st.texture_path != DragPayload::texture_path(data)) return;
  Vector2 at;
  if (!ItemDrop::drop_point(this, at) || !ItemDrop::can_send(this)) {
    print_warning("[DROP _drop_data] corpo, World ou host indisponível: item mantido no slot");
    return;
  }
  LootTake take;
  take.texture_path = st.texture_path;
  take.item_id = st.item_id;
  take.amount = st.amount;
  take.ground = at;
  take.settled = [](bool granted) {
    if (!granted) print("[DROP _drop_data] o host recusou: item mantido no slot");
  };
  loot.take(std::move(take));
}

}  // namespace game
