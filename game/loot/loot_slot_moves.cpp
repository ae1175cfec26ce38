// The rules of a loot slot's moves (loot to loot, inventory to loot, the
// split) and its drag and drop. The host applies them and broadcasts; a
// client shows their outcome on its own peer until the host's word arrives.
#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/multiplayer.h"
#include "engine/core/scene_tree.h"
#include "engine/ui/gui_event.h"
#include "engine/ui/texture_rect.h"
#include "game/items/drag_payload.h"
#include "game/items/item_catalogue.h"
#include "game/items/item_drop.h"
#include "game/items/item_record.h"
#include "game/loot/loot_slot.h"

namespace game {
using namespace engine;

namespace {
const Color WHITE(1, 1, 1, 1);

// An amount of zero or less yields the default SlotState, so a stack that has been used up becomes
// an empty slot instead of a zero-count item. The rules below lean on this for their remainders: 5
// taken from 5 leaves 0, which is empty.
SlotState with_amount(SlotState s, int64_t amount) {
  if (amount <= 0) return SlotState{};
  s.amount = amount;
  return s;
}

// Identity here is the texture path. The item id, ammo and colour may differ, and a merge then
// keeps the fields of whichever state was handed to with_amount. Two empty slots do not count as
// the same item.
bool same_item(const SlotState& a, const SlotState& b) {
  return !a.is_empty && !b.is_empty && a.texture_path == b.texture_path;
}
}  // namespace

// --- the rules ---

LootSlot::Moved LootSlot::swap_rule(const SlotState& source, const SlotState& target, bool target_takes,
                                    bool source_takes_back, int capacity, int max_stack) {
  // The result starts as the unchanged pair, so each early return below means the move is refused
  // and both slots stay as they were.
  Moved m{source, target};
  if (source.is_empty || !target_takes) return m;
  // An occupied target requires the source slot to take the target's item as well. This is tested
  // before the merge case, so it applies to equal items too.
  if (!target.is_empty && !source_takes_back) return m;
  if (target.is_empty) {
    // A move into an empty slot may be partial. With 30 in the source and a capacity of 20, 20
    // move and 10 stay behind with the same id, ammo and colour.
    int64_t moved = std::min<int64_t>(source.amount, capacity);
    if (moved <= 0) return m;
    m.target = with_amount(source, moved);
    m.source = with_amount(source, source.amount - moved);
  } else if (same_item(source, target)) {
    // The lower of the two limits governs a merge, and the excess stays in the source. With a
    // stack limit of 50 and a capacity of 60, 30 dropped on 40 gives a total of 70: the target
    // ends at 50 and the source keeps 20.
    int64_t stack = std::min(max_stack, capacity);
    int64_t total = source.amount + target.amount;
    if (total <= stack) {
      m.target = with_amount(target, total);
      m.source = SlotState{};
    } else {
      m.target = with_amount(target, stack);
      m.source = with_amount(source, total - stack);
    }
  } else if (source.amount <= capacity) {
    // Different items trade places whole. A source stack above the target's capacity is not
    // divided here; it falls through and nothing moves.
    m.source = target;
    m.target = source;
  }
  return m;
}

// Works like swap_rule, but for an item that comes from outside the loot slots: back is what the
// giver ends up with, be it nothing, a remainder, the target's former item, or the dragged item
// whole.
LootSlot::Transferred LootSlot::transfer_rule(const SlotState& target, const SlotState& dragged,
                                              int64_t max_stack, int capacity) {
  Transferred t{target, dragged, false};
  if (capacity <= 0 || dragged.is_empty) return t;
  int64_t c = std::min<int64_t>(max_stack, capacity);
  if (target.is_empty) {
    // With 30 dragged and a limit of 20, the empty target gets 20 and 10 go back.
    int64_t in = std::min(dragged.amount, c);
    t.target = with_amount(dragged, in);
    t.back = with_amount(dragged, dragged.amount - in);
  } else if (same_item(target, dragged)) {
    int64_t total = target.amount + dragged.amount;
    if (total <= c) {
      t.target = with_amount(target, total);
      t.back = SlotState{};
    } else {
      t.target = with_amount(target, c);
      t.back = with_amount(dragged, total - c);
    }
  } else if (dragged.amount <= c) {
    t.target = dragged;
    t.back = target;
  }
  // Set for everything that passes the guard at the top, including a different item too large to
  // exchange, where both states are still the originals. The host then publishes the same state
  // again under the request's id.
  t.target_changed = true;
  return t;
}

// --- moves on this peer ---

void LootSlot::_execute_swap(LootSlot& source, LootSlot& target) {
  // Both states are copied before either slot is written, because an exchange needs the old
  // content of each.
  SlotState from = source.get_state();
  SlotState to = target.get_state();
  // An empty target has nothing to hand back, so the source's acceptance is asked for only when
  // the target holds an item. Capacity and stack limit are the target's, looked up for the
  // incoming item.
  Moved m = swap_rule(from, to, target.can_accept_item(from.texture_path),
                      to.is_empty || source.can_accept_item(to.texture_path),
                      target.get_slot_capacity(from.texture_path), target.get_max_stack(from.texture_path));
  // Local changes; the host broadcasts both slots afterwards.
  source.update_from_network(m.source.texture_path, m.source.amount, m.source.item_id, m.source.ammo,
                             m.source.cocked, m.source.color);
  target.update_from_network(m.target.texture_path, m.target.amount, m.target.item_id, m.target.ammo,
                             m.target.cocked, m.target.color);
}

// Moves half of this stack into the first sibling loot slot whose synced state is empty. It needs
// an amount of at least 2 and an item that stacks, so that both halves hold something.
void LootSlot::perform_split() {
  SlotState s = get_state();
  LootSlot* free = nullptr;
  if (!s.is_empty && s.amount >= 2 && get_max_stack(s.texture_path) > 1 && get_parent())
    for (Node* n : get_parent()->get_children()) {
      auto* other = dynamic_cast<LootSlot*>(n);
      if (other && other != this && other->synced_is_empty) {
        free = other;
        break;
      }
    }
  if (!free) {
    // Nothing to split: the asker's view is put right all the same.
    _sync_slot();
    return;
  }
  // Integer division leaves the odd unit here: 7 splits into 4 that stay and 3 that move.
  int64_t moved = s.amount / 2;
  publish(SlotState{s.texture_path, s.amount - moved, s.item_id, false, 0, true, s.color});
  // The new stack gets an id of its own, since apply_take compares ids to tell whether a slot
  // still holds the item a taker saw. Both halves are published with ammo 0 and cocked true.
  free->publish(SlotState{s.texture_path, moved, int64_t(ids_.randi() % 100000u), false, 0, true, s.color});
}

// --- requests the host answers ---

namespace {
// Gives null both for a path that leads nowhere and for a node of another type, so callers need a
// single check.
LootSlot* loot_slot_at(Node* from, const NodePath& path) {
  Node* n = from->get_tree()->get_root()->get_node_or_null(path);
  return dynamic_cast<LootSlot*>(n);
}
}  // namespace

void LootSlot::request_swap_loot_slots(NodePath source_path, NodePath target_path) {
  if (!is_host()) return;
  LootSlot* source = loot_slot_at(this, source_path);
  LootSlot* target = loot_slot_at(this, target_path);
  // A slot must not be swapped with itself: swap_rule would see two equal stacks, so 10 would
  // merge into 20, and _execute_swap writes the target last.
  if (!source || !target || source == target) {
    print_warning("[LootSlot] request_swap_loot_slots recusado: caminho não é um slot de loot");
    return;
  }
  target->_execute_swap(*source, *target);
  // Also when nothing moved: a refused prediction is put right.
  source->_sync_slot();
  target->_sync_slot();
}

// The slot to split is found by its path, which need not be the slot that received the call.
void LootSlot::request_split(NodePath slot_path) {
  if (!is_host()) return;
  LootSlot* slot = loot_slot_at(this, slot_path);
  if (!slot) {
    print_warning("[LootSlot] request_split recusado: caminho não é um slot de loot");
    return;
  }
  slot->perform_split();
}

// The unnamed argument is the sender's own stack limit. It is accepted to match the call in
// send_transfer but not used: the host looks the limit up itself. The sender gets back whatever
// did not stay in the target.
void LootSlot::request_inventory_to_loot_transfer(NodePath target_path, std::string path, int64_t amount,
                                                  int64_t item_id, int64_t, int64_t ammo, bool cocked,
                                                  std::string request_id, Color color, bool resent) {
  // While a held request is being replayed there is no remote caller to ask about, so the sender
  // stored with it takes precedence.
  int sender = held_takes_.sender() != 0 ? int(held_takes_.sender()) : get_multiplayer()->get_remote_sender_id();
  if (!is_host()) {
    // A peer that is not the host keeps the request, with its arguments copied, so that it can be
    // run again with the original sender. One without a sender or with an overlong id is dropped.
    if (sender != 0 && request_id.size() <= MAX_REQUEST_ID)
      held_takes_.keep(get_tree()->get_time(), sender, [=, this] {
        request_inventory_to_loot_transfer(target_path, path, amount, item_id, 0, ammo, cocked, request_id, color,
                                           resent);
      });
    return;
  }
  const ItemCatalogue& cat = ItemCatalogue::get();
  // The item as a peer may carry it: a known item, one stack of it at most
  // by the catalogue, a magazine within the gun's, a real colour.
  const char* why = nullptr;
  int stack = cat.is_known(path) ? cat.get_max_stack(path) : LootTables::get().get_max_stack(path);
  if (request_id.size() > MAX_REQUEST_ID)
    why = "request_id longo demais";
  else if (!LootTables::is_item(path))
    why = "item desconhecido";
  else if (amount < 1 || amount > stack)
    why = "quantidade inválida";
  else if (ammo < 0 || ammo > cat.get_max_ammo(path))
    why = "munição inválida";
  else if (!std::isfinite(color.r) || !std::isfinite(color.g) || !std::isfinite(color.b) ||
           !std::isfinite(color.a))
    why = "cor inválida";
  if (why) {
    print_warning("[LootSlot] request_inventory_to_loot_transfer de {} recusado: {}", sender, why);
    return;
  }
  // The clamp comes after the finite check because clamping would not turn a NaN into a usable
  // number.
  Color c(std::clamp(color.r, 0.0f, 1.0f), std::clamp(color.g, 0.0f, 1.0f), std::clamp(color.b, 0.0f, 1.0f),
          std::clamp(color.a, 0.0f, 1.0f));
  SlotState dragged{path, amount, item_id, false, ammo, cocked, c};
  SlotState back = dragged;
  LootSlot* target = loot_slot_at(this, target_path);
  if (resent) {
    // Asked again after a handover: kept as the giver shows it only if an
    // earlier host granted it; every peer gets this host's state.
    bool granted = target && target->granted_before(request_id, sender);
    print("[LootSlot] transferência {} de {} reenviada: {}", request_id, sender,
          granted ? "já concedida pelo host anterior" : "não concedida");
    if (target)
      target->publish(target->get_state(), granted ? request_id : std::string(), granted ? int64_t(sender) : 0);
    // A resent transfer is not applied again. The answer goes through take_result, which looks
    // among the pending transfers first and then either keeps what the giver shows or restores the
    // dragged item.
    rpc_id(sender, "take_result", request_id, granted);
    return;
  }
  // Asked again of a new host that heard the old host grant it: done.
  if (target && target->granted_before(request_id, sender)) return;
  if (target) {
    // Capacity 0 stands for an item this slot does not accept. transfer_rule then leaves the
    // target unchanged and returns the dragged item whole, so nothing is published and the giver
    // still gets an answer.
    int capacity = target->can_accept_item(path) ? target->get_slot_capacity(path) : 0;
    Transferred t = transfer_rule(target->get_state(), dragged, stack, capacity);
    if (t.target_changed) target->publish(t.target, request_id, sender);
    back = t.back;
  } else {
    // A target this peer does not have: the item goes back whole.
    print_warning("[LootSlot] request_inventory_to_loot_transfer: alvo não é um slot de loot");
  }
  // An empty path tells the receiver that nothing comes back. With 40 in the target, 30 dragged
  // and a limit of 50, the answer carries the remaining 20.
  rpc_id(sender, "inventory_transfer_result", request_id, back.is_empty ? std::string() : back.texture_path,
         back.is_empty ? 0 : back.amount, back.is_empty ? 0 : back.item_id, back.is_empty ? 0 : back.ammo,
         back.is_empty ? true : back.cocked, back.is_empty ? WHITE : back.color);
}

// Sends both a first request and its repeats. The arguments must keep the order of
// request_inventory_to_loot_transfer. Setting the deadline is left to the caller.
void LootSlot::send_transfer(int64_t host, const std::string& id, const PendingTransfer& p, bool resent) {
  rpc_id(int(host), "request_inventory_to_loot_transfer", get_path(), p.dragged.path, int64_t(p.dragged.amount),
         p.dragged.item_id, p.max_stack, int64_t(p.dragged.ammo), p.dragged.cocked, id, p.dragged.color, resent);
}

void LootSlot::inventory_transfer_result(std::string request_id, std::string path, int64_t amount,
                                         int64_t item_id, int64_t ammo, bool cocked, Color color) {
  auto it = pending_transfers_.find(request_id);
  // The request may already be settled, for instance undone after its deadline; a late answer then
  // changes nothing.
  if (it == pending_transfers_.end()) return;
  SlotState back{path, amount, item_id, path.empty(), ammo, cocked, color};
  std::string why;
  // An answer that fails the check is replaced by the item as it was dragged.
  if (!back.check(why)) {
    print_warning("[LootSlot] inventory_transfer_result recusado: {}; o item volta", why);
    back = it->second.dragged.state();
  }
  if (!is_host()) {
    // Recorded before settle_transfer, which erases the pending entry this copies from.
    // ask_recent_takes_again repeats these to a new host, and the oldest is dropped beyond
    // GRANTS_KEPT.
    recent_transfers_.push_back({get_tree()->get_time(), request_id, it->second});
    if (recent_transfers_.size() > GRANTS_KEPT) recent_transfers_.pop_front();
  }
  settle_transfer(request_id, back);
}

// --- drag and drop ---

Dictionary LootSlot::make_drag_payload() const {
  // Built from the shown state, so a drag carries what the player sees, predictions included.
  SlotState s = shown_state();
  const LootTables& tables = LootTables::get();
  return Dictionary{{"sprite", s.texture_path},
                    {"amount", std::to_string(s.amount)},
                    {"durability", ""},
                    {"backup", get_instance_id()},
                    {"slot_type", int64_t(slot_type)},
                    {"is_consumable", true},
                    {"item_id", s.item_id},
                    {"can_drop", can_drop_item(s.texture_path)},
                    {"max_stack", int64_t(get_max_stack(s.texture_path))},
                    {"is_clothing", tables.is_clothes_row(s.texture_path)},
                    {"clothing_slot", tables.clothing_slot(s.texture_path)},
                    {"ammo", s.ammo},
                    {"cocked", s.cocked},
                    {"item_color", s.color}};
}

Variant LootSlot::_get_drag_data(Vector2) {
  SlotState s = shown_state();
  if (s.is_empty || is_locked()) return {};
  // The item's picture, 18 world units across, centred on the pointer.
  float zoom = 1;
  Transform2D screen = get_screen_transform(), world = get_global_transform();
  // The ratio of screen to world scale turns world units into pixels: a ratio of 3 gives a picture
  // of 54. A world scale of zero would divide by zero, so zoom then stays 1.
  if (world.x.length() > 0) zoom = screen.x.length() / world.x.length();
  Vector2 size(18 * zoom, 18 * zoom);
  auto preview = std::make_unique<Control>("drag_preview");
  auto* picture = preview->create_child<TextureRect>("sprite");
  picture->set_mouse_filter(MouseFilter::IGNORE);
  picture->set_stretch_mode(TextureRect::StretchMode::KEEP_ASPECT_CENTERED);
  picture->set_ignore_texture_size(true);
  if (TextureRect* sp = sprite()) picture->set_texture(sp->get_texture());
  picture->set_self_modulate(s.color);
  picture->set_position(size * -0.5f);
  picture->set_size(size);
  picture->set_z_index(100);
  set_drag_preview(std::move(preview));
  return make_drag_payload();
}

// Judges just the lock and the kind of item. How much fits is decided at the drop, so a slot can
// accept the hover and still leave part of the stack behind.
bool LootSlot::_can_drop_data(Vector2, const Variant& data) {
  const Dictionary* d = data.dictionary_ptr();
  if (!d || is_locked()) return false;
  const Variant& sprite = d->get_ref("sprite");
  return sprite.is(VariantType::STRING) && !sprite.string_ref().empty() && can_accept_item(sprite.string_ref());
}

void LootSlot::_drop_data(Vector2, const Variant& data) {
  print("[LootSlot] _drop_data iniciado");
  Object* from = DragPayload::source(data);
  if (!from || from == this || is_locked()) return;
  if (auto* loot = dynamic_cast<LootSlot*>(from)) {
    // The payload dates from the start of the drag. If the source has since come to show another
    // item, the drop is ignored.
    if (!loot->is_locked() && loot->shown_state().texture_path == DragPayload::texture_path(data))
      loot_drop(*loot);
    return;
  }
  if (auto* slot = dynamic_cast<InventorySlot*>(from)) inventory_drop(*slot, data);
}

// On the host the swap is applied and broadcast directly. Elsewhere it is requested and predicted
// with the same swap_rule, run on the shown states. Unlike inventory_drop, this adds no pending
// entry, so no deadline is set here.
void LootSlot::loot_drop(LootSlot& source) {
  int64_t host = request_host();
  if (host == own_id()) {
    if (!is_host()) return;
    _execute_swap(source, *this);
    source._sync_slot();
    _sync_slot();
    return;
  }
  if (!ItemDrop::reachable_host(this)) return;
  rpc_id(int(host), "request_swap_loot_slots", source.get_path(), get_path());
  // Shown here at once; the host's broadcast of both slots decides.
  SlotState from = source.shown_state(), to = shown_state();
  Moved m = swap_rule(from, to, can_accept_item(from.texture_path),
                      to.is_empty || source.can_accept_item(to.texture_path), get_slot_capacity(from.texture_path),
                      get_max_stack(from.texture_path));
  source.predict(m.source);
  predict(m.target);
}

void LootSlot::inventory_drop(InventorySlot& source, const Variant& data) {
  if (source.is_locked()) return;
  // The slot's present content is used rather than the payload's copy, and the drop ends if the
  // item is no longer the one that was dragged.
  InventorySlot::Content dragged = source.read_content();
  if (dragged.path.empty() || dragged.path != DragPayload::texture_path(data)) return;
  int64_t max_stack = ItemRecord::read_int(DragPayload::get(data, "max_stack"), 1);
  int capacity = can_accept_item(dragged.path) ? get_slot_capacity(dragged.path) : 0;
  if (capacity <= 0) return;
  Transferred t = transfer_rule(shown_state(), dragged.state(), max_stack, capacity);
  // What an exchange hands back must fit the slot it came from.
  if (!t.back.is_empty && t.back.texture_path != dragged.path && !source.accepts(t.back.texture_path)) return;
  // SlotState carries no durability, so it is restored from the dragged content when the same item
  // comes back. An item received in exchange gets an empty one.
  auto back_content = [&](const SlotState& b) {
    InventorySlot::Content c;
    if (b.is_empty) return c;
    c = InventorySlot::Content{b.texture_path, int(b.amount), "", b.item_id, int(b.ammo), b.cocked, b.color};
    if (b.texture_path == dragged.path) c.durability = dragged.durability;
    return c;
  };
  int64_t host = request_host();
  if (host == own_id()) {
    if (!is_host()) return;
    if (t.target_changed) publish(t.target);
    source.write_content(back_content(t.back));
    source.update_total_weight();
    return;
  }
  if (!ItemDrop::reachable_host(this)) return;
  std::string id = make_request_id();
  // The entry keeps the dragged content whole, as a refusal or a lapsed deadline has to restore
  // it, durability included. It is stored under the same id that the host's answer will carry.
  PendingTransfer& p = pending_transfers_[id] =
      PendingTransfer{Ref<InventorySlot>(&source), dragged, get_tree()->get_time() + REQUEST_TIMEOUT, max_stack};
  send_transfer(host, id, p, false);
  // Shown at once; both slots keep still until the host answers.
  predict(t.target);
  source.write_content(back_content(t.back));
  // Locked until settle_transfer or take_result unlocks it, so the slot's content cannot be
  // dragged into a loot slot again while the host decides.
  source.lock();
  source.update_total_weight();
  watch_deadlines();
}

void LootSlot::_gui_input(const GuiEvent& e) {
  if (e.kind != GuiEvent::Kind::MOUSE_BUTTON || e.button != MOUSE_BUTTON_LEFT || !e.pressed || !e.double_click)
    return;
  // The double click is consumed even when the slot is empty or locked and no split follows.
  accept_event();
  if (synced_is_empty || is_locked()) return;
  if (is_host()) {
    perform_split();
  } else {
    // Nothing changes here until the host's broadcast.
    rpc_id(int(host_id), "request_split", get_path());
  }
}

}  // namespace game
