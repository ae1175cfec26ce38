// Takes out of a loot slot, and the requests that wait for the host's word.
// The host grants a take only while the slot still holds that item in that
// amount, so of two takers of one stack in one frame exactly one gets it;
// the taker shows the take at once and undoes it on a refusal, after 5 s
// without an answer, or when the host changes.
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/multiplayer.h"
#include "engine/core/scene_tree.h"
#include "game/core/item_road.h"
#include "game/items/item_catalogue.h"
#include "game/items/item_drop.h"
#include "game/items/item_record.h"
#include "game/loot/loot_slot.h"

namespace game {
using namespace engine;

namespace {
const Color WHITE(1, 1, 1, 1);

Dictionary exchange_record(const SlotState& s) {
  if (s.is_empty) return Dictionary();
  return Dictionary{{"texture_path", s.texture_path}, {"amount", s.amount}, {"item_id", s.item_id},
                    {"ammo", s.ammo},                 {"cocked", s.cocked}, {"item_color", s.color}};
}

// The exchange a peer names: empty for none; false when it is malformed.
bool read_exchange(const Dictionary& d, SlotState& out) {
  out = SlotState{};
  if (d.empty()) return true;
  const Variant& path = d.get_ref("texture_path");
  const Variant& colour = d.get_ref("item_color");
  const Variant& cocked = d.get_ref("cocked");
  if (!path.is(VariantType::STRING) || path.string_ref().empty()) return false;
  out.texture_path = path.string_ref();
  out.amount = ItemRecord::read_int(d.get_ref("amount"), 0);
  out.item_id = ItemRecord::read_int(d.get_ref("item_id"), 0);
  out.ammo = ItemRecord::read_int(d.get_ref("ammo"), 0);
  out.cocked = cocked.is(VariantType::BOOL) ? cocked.as_bool() : true;
  out.color = colour.is(VariantType::COLOR) ? colour.as_color() : WHITE;
  out.is_empty = false;
  return true;
}
}  // namespace

std::string LootSlot::make_request_id() {
  return std::to_string(get_tree()->get_ticks_usec()) + "_" + std::to_string(ids_.randi());
}

void LootSlot::take(LootTake t) {
  int64_t host = request_host();
  if (host == own_id()) {
    bool granted = apply_take(own_id(), t.texture_path, t.item_id, t.amount, t.exchange,
                              t.ground ? Variant(*t.ground) : Variant(), std::string());
    if (t.settled) t.settled(granted);
    return;
  }
  if (!ItemDrop::reachable_host(this) || is_locked()) {
    if (t.settled) t.settled(false);
    return;
  }
  SlotState now = shown_state();
  SlotState after = !t.exchange.is_empty                ? t.exchange
                    : now.amount - t.amount > 0 ? SlotState{now.texture_path, now.amount - t.amount,
                                                           now.item_id, false, now.ammo, now.cocked, now.color}
                                                : SlotState{};
  std::string id = make_request_id();
  std::function<void(bool)> settled = std::move(t.settled);
  t.settled = nullptr;
  pending_takes_[id] = PendingTake{std::move(settled), get_tree()->get_time() + REQUEST_TIMEOUT, t};
  rpc_id(int(host), "request_take", t.texture_path, t.item_id, t.amount, id, exchange_record(t.exchange),
         t.ground ? Variant(*t.ground) : Variant());
  predict(after);
  watch_deadlines();
}

void LootSlot::request_take(std::string path, int64_t item_id, int64_t amount, std::string request_id,
                            Dictionary exchange_item, Variant ground, bool resent) {
  int sender = held_takes_.sender() != 0 ? int(held_takes_.sender()) : get_multiplayer()->get_remote_sender_id();
  if (request_id.size() > MAX_REQUEST_ID) {
    print_warning("[LootSlot] request_take de {} recusado: request_id longo demais", sender);
    return;
  }
  if (!is_host()) {
    if (sender == 0 ||
        !held_takes_.keep(get_tree()->get_time(), sender, [=, this] {
          request_take(path, item_id, amount, request_id, exchange_item, ground, resent);
        }))
      print_debug("[LootSlot] request_take de {} ignorado: não sou o host de {}", sender, slot_id);
    return;
  }
  if (resent) {
    // Asked again after a handover: it stands only if an earlier host
    // granted it; either way every peer gets this host's state, so a peer
    // that heard only part of the old host's last word agrees again.
    bool granted = granted_before(request_id, sender);
    print("[LootSlot] take {} de {} reenviado em {}: {}", request_id, sender, get_name(),
          granted ? "já concedido pelo host anterior" : "não concedido");
    publish(get_state(), granted ? request_id : std::string(), granted ? int64_t(sender) : int64_t(0));
    rpc_id(sender, "take_result", request_id, granted);
    return;
  }
  if (granted_before(request_id, sender)) {
    // Asked again of a new host that heard the old host grant it.
    rpc_id(sender, "take_result", request_id, true);
    return;
  }
  SlotState exchange;
  bool granted = read_exchange(exchange_item, exchange) &&
                 apply_take(sender, path, item_id, amount, exchange, ground, request_id);
  rpc_id(sender, "take_result", request_id, granted);
}

void LootSlot::ask_recent_takes_again(int64_t new_host) {
  std::deque<RecentTake> recent;
  recent.swap(recent_takes_);
  double now = get_tree()->get_time();
  bool any = false;
  for (const RecentTake& r : recent) {
    if (now - r.at > RECENT_GRANT_SECONDS) continue;
    any = true;
    if (new_host == own_id() || !linked_to(new_host)) continue;
    const LootTake& t = r.asked;
    rpc_id(int(new_host), "request_take", t.texture_path, t.item_id, t.amount, r.request_id,
           exchange_record(t.exchange), Variant(), false);
  }
  std::deque<RecentTransfer> transfers;
  transfers.swap(recent_transfers_);
  for (const RecentTransfer& r : transfers) {
    if (now - r.at > RECENT_GRANT_SECONDS) continue;
    any = true;
    if (new_host != own_id() && linked_to(new_host)) send_transfer(new_host, r.request_id, r.asked, false);
  }
  // This peer, the new host, heard its own grant: every peer gets its state.
  if (any && new_host == own_id()) _sync_slot();
}

bool LootSlot::granted_before(const std::string& request_id, int64_t taker) const {
  for (const GrantedTake& g : granted_takes_)
    if (g.request_id == request_id && g.taker == taker && g.host != own_id()) return true;
  return false;
}

bool LootSlot::resend_takes(int64_t new_host) {
  if (pending_takes_.empty() && pending_transfers_.empty()) return false;
  if (new_host == own_id()) {
    // This peer is the new host: what it heard settles its own requests,
    // and its state goes to every peer.
    std::vector<std::pair<std::string, bool>> takes, transfers;
    for (const auto& [id, p] : pending_takes_) takes.emplace_back(id, granted_before(id, own_id()));
    for (const auto& [id, p] : pending_transfers_) transfers.emplace_back(id, granted_before(id, own_id()));
    for (const auto& [id, granted] : takes) settle_take(id, granted);
    for (const auto& [id, granted] : transfers) take_result(id, granted);
    _sync_slot();
    return true;
  }
  if (!linked_to(new_host)) return false;
  double deadline = get_tree()->get_time() + REQUEST_TIMEOUT;
  for (auto& [id, p] : pending_takes_) {
    p.deadline = deadline;
    const LootTake& t = p.asked;
    rpc_id(int(new_host), "request_take", t.texture_path, t.item_id, t.amount, id, exchange_record(t.exchange),
           t.ground ? Variant(*t.ground) : Variant(), true);
  }
  for (auto& [id, p] : pending_transfers_) {
    p.deadline = deadline;
    send_transfer(new_host, id, p, true);
  }
  return true;
}

bool LootSlot::apply_take(int64_t taker, const std::string& path, int64_t item_id, int64_t amount,
                          const SlotState& exchange, const Variant& ground, const std::string& request_id) {
  auto refuse = [&](const char* why) {
    print("[LootSlot] take de {} em {} recusado: {}", taker, get_name(), why);
    return false;
  };
  if (!is_host()) return refuse("não sou o host");
  // The slot must still hold that item in that amount: a taker who came
  // second finds it gone.
  if (synced_is_empty || synced_texture_path != path || synced_item_id != item_id)
    return refuse("o slot já não tem esse item");
  if (amount < 1 || amount > synced_amount) return refuse("quantidade maior que a do slot");
  bool to_ground = !ground.is_nil();
  if (!exchange.is_empty) {
    // An exchange takes the whole stack and must fit here, kind and amount.
    if (to_ground || amount != synced_amount) return refuse("troca sem levar o monte inteiro");
    std::string why;
    if (!LootTables::is_item(exchange.texture_path) || !can_accept_item(exchange.texture_path) ||
        exchange.amount < 1 || exchange.amount > get_slot_capacity(exchange.texture_path) ||
        exchange.ammo < 0 || exchange.ammo > ItemCatalogue::get().get_max_ammo(exchange.texture_path) ||
        !std::isfinite(exchange.color.r) || !std::isfinite(exchange.color.g) ||
        !std::isfinite(exchange.color.b) || !std::isfinite(exchange.color.a))
      return refuse("a troca não cabe no slot");
  }
  if (to_ground) {
    if (!ground.is(VariantType::VECTOR2) || !ground.as_vector2().is_finite()) return refuse("posição inválida");
    ItemRoad* road = ItemDrop::road(this);
    Dictionary record = ItemRecord::make(path, int64_t(0), amount, synced_ammo, synced_cocked, synced_color);
    if (!road || !road->drop_item(record, ground.as_vector2())) return refuse("sem World para pôr no chão");
  }
  // The state names the take it came from: a new host that heard it can
  // settle the take if this host dies before its answer arrives.
  const int64_t named = request_id.empty() ? 0 : taker;
  if (!exchange.is_empty) {
    publish(exchange, request_id, named);
  } else if (synced_amount - amount > 0) {
    publish(SlotState{path, synced_amount - amount, synced_item_id, false, synced_ammo, synced_cocked,
                      synced_color},
            request_id, named);
  } else {
    publish(SlotState{}, request_id, named);
  }
  return true;
}

void LootSlot::take_result(std::string request_id, bool granted) {
  auto transfer = pending_transfers_.find(request_id);
  if (transfer == pending_transfers_.end()) return settle_take(request_id, granted);
  // A transfer sent again after a handover: kept as shown, or given back.
  if (!granted) return settle_transfer(request_id, transfer->second.dragged.state());
  Ref<InventorySlot> slot = transfer->second.slot;
  pending_transfers_.erase(transfer);
  if (!is_locked()) end_prediction();
  if (InventorySlot* s = slot.get()) {
    s->unlock();
    s->update_total_weight();
  }
}

void LootSlot::settle_take(const std::string& request_id, bool granted) {
  auto it = pending_takes_.find(request_id);
  if (it == pending_takes_.end()) return;
  std::function<void(bool)> settled = std::move(it->second.settled);
  if (granted && !is_host() && !it->second.asked.ground) {
    recent_takes_.push_back({get_tree()->get_time(), request_id, std::move(it->second.asked)});
    if (recent_takes_.size() > GRANTS_KEPT) recent_takes_.pop_front();
  }
  pending_takes_.erase(it);
  // The host's broadcast (if any) came first; now this peer shows its state.
  if (!is_locked()) end_prediction();
  if (settled) settled(granted);
}

void LootSlot::settle_transfer(const std::string& request_id, const SlotState& back) {
  auto it = pending_transfers_.find(request_id);
  if (it == pending_transfers_.end()) return;
  PendingTransfer p = std::move(it->second);
  pending_transfers_.erase(it);
  if (!is_locked()) end_prediction();
  InventorySlot* slot = p.slot.get();
  if (!slot) return;
  slot->unlock();
  InventorySlot::Content c;
  if (!back.is_empty) {
    c = InventorySlot::Content{back.texture_path, int(back.amount), "", back.item_id, int(back.ammo),
                               back.cocked, back.color};
    if (back.texture_path == p.dragged.path) c.durability = p.dragged.durability;
  }
  // What the host hands back must fit the slot it goes to (an equipment
  // slot takes only its kind); otherwise it lands at the survivor's feet.
  if (!c.path.empty() && !slot->accepts(c.path)) {
    Vector2 at;
    if (ItemDrop::drop_point(slot, at) && ItemDrop::can_send(slot) &&
        ItemDrop::send(slot, ItemRecord::make(c.path, c.durability, int64_t(c.amount), c.ammo, c.cocked, c.color),
                       at)) {
      slot->write_content(InventorySlot::Content{});
      slot->update_total_weight();
      return;
    }
  }
  slot->write_content(c);
  slot->update_total_weight();
}

void LootSlot::undo_all_requests(const char* why) {
  if (pending_takes_.empty() && pending_transfers_.empty()) return;
  print("[LootSlot] {}: {} pedido(s) desfeito(s) em {}", why, pending_count(), get_name());
  std::vector<std::string> takes, transfers;
  for (const auto& [id, p] : pending_takes_) takes.push_back(id);
  for (const auto& [id, p] : pending_transfers_) transfers.push_back(id);
  for (const std::string& id : takes) settle_take(id, false);
  for (const std::string& id : transfers) {
    auto it = pending_transfers_.find(id);
    if (it != pending_transfers_.end()) settle_transfer(id, it->second.dragged.state());
  }
  if (!is_locked()) end_prediction();
}

void LootSlot::watch_deadlines() { set_process(is_locked()); }

void LootSlot::_process(double) {
  if (!is_locked()) {
    set_process(false);
    return;
  }
  double now = get_tree()->get_time();
  std::vector<std::string> lapsed_takes, lapsed_transfers;
  for (const auto& [id, p] : pending_takes_)
    if (now >= p.deadline) lapsed_takes.push_back(id);
  for (const auto& [id, p] : pending_transfers_)
    if (now >= p.deadline) lapsed_transfers.push_back(id);
  for (const std::string& id : lapsed_takes) {
    print("[LootSlot] take {} sem resposta do host: desfeito", id);
    settle_take(id, false);
  }
  for (const std::string& id : lapsed_transfers) {
    auto it = pending_transfers_.find(id);
    if (it == pending_transfers_.end()) continue;
    print("[LootSlot] transferência {} sem resposta do host: o item volta", id);
    settle_transfer(id, it->second.dragged.state());
  }
}

}  // namespace game
