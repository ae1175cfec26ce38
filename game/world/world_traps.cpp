// Bear traps on the map's object layer, kept by tile cell. The host settles
// every one: it grants a cell to one placer (the placer's item is spent only
// then), a springing to one victim's owner (who alone hurts its victim) and a
// sprung trap to one taker, and tells every peer, a late joiner too.
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/scene_tree.h"
#include "engine/tiles/tile_map_layer.h"
#include "game/items/item_drop.h"
#include "game/items/item_record.h"
#include "game/world/world.h"

namespace game {
using namespace engine;

Node* World::object_layer() const { return get_tree()->get_first_node_in_group("floor_object_layer"); }

// The bounds are half-open: trap_min_ is inside and trap_max_ is outside. With a minimum of (0, 0)
// and a maximum of (10, 10), cell (9, 3) passes and (10, 3) does not.
bool World::is_trap_cell(Vector2i cell) const {
  return cell.x >= trap_min_.x && cell.y >= trap_min_.y && cell.x < trap_max_.x && cell.y < trap_max_.y;
}

// An entry in bear_traps_by_cell_ can outlast its trap, so a node that is gone or queued for
// deletion counts as no trap.
Node* World::find_bear_trap(Vector2i cell) const {
  auto it = bear_traps_by_cell_.find(cell);
  Node* trap = it == bear_traps_by_cell_.end() ? nullptr : it->second.get();
  return trap && !trap->is_queued_for_deletion() ? trap : nullptr;
}

// Looks at both the registered node and the layer's tile, because a cell may hold its tile before
// the trap has registered, or a trap without its tile.
bool World::trap_stands(Vector2i cell) const {
  auto* layer = dynamic_cast<TileMapLayer*>(object_layer());
  return find_bear_trap(cell) || (layer && layer->get_cell_source_id(cell) != -1);
}

void World::set_trap_tile(Vector2i cell) {
  // The layer's scene tile makes the trap there; the trap registers itself.
  if (auto* layer = dynamic_cast<TileMapLayer*>(object_layer())) layer->set_cell(cell, 1, Vector2i(0, 0), 1);
}

// --- the requests of this peer ---

bool World::place_bear_trap(Vector2i cell, Dictionary item) {
  // One open request per cell: a second would overwrite the entry and lose the item held in it.
  if (pending_places_.count(cell)) return false;
  int64_t host = ItemDrop::reachable_host(this);
  if (host <= 0) return false;
  if (host == own_id()) {
    // The host's own placing is decided here and now: refused, the item
    // never leaves the hand.
    std::string why;
    if (!grant_place(cell, own_id(), why)) {
      print("[Trap] Célula {} recusada: {}", cell.to_string(), why);
      return false;
    }
    print("[Trap] Armadilha colocada na célula {} (sincronizada para todos os peers)", cell.to_string());
    return true;
  }
  // From here the item belongs to the pending entry, and true means only that the host was asked.
  // A refusal, or a lapse without an answer, gives the item back through return_trap_item.
  pending_places_[cell] = {std::move(item), get_tree()->get_time()};
  rpc_id(int(host), "request_place_bear_trap", cell);
  return true;
}

bool World::spring_bear_trap(Vector2i cell, std::function<void(bool)> answer) {
  // When this returns false the answer is not kept and will not be called, so the caller must
  // treat false as the outcome itself.
  if (pending_springs_.count(cell)) return false;
  int64_t host = ItemDrop::reachable_host(this);
  if (host <= 0) return false;
  // The entry goes in before the host is asked, since bear_trap_verdict drops a verdict that finds
  // no entry.
  pending_springs_[cell] = {std::move(answer), get_tree()->get_time()};
  ask_host(host, "request_spring_bear_trap", &World::request_spring_bear_trap, cell);
  return true;
}

// True means the request went out, not that the trap was won: the item is made in
// bear_trap_verdict once the host grants it.
bool World::pick_up_bear_trap(Vector2i cell) {
  if (pending_trap_pickups_.count(cell)) return false;
  int64_t host = ItemDrop::reachable_host(this);
  if (host <= 0) return false;
  pending_trap_pickups_[cell] = get_tree()->get_time();
  ask_host(host, "request_pickup_bear_trap", &World::request_pickup_bear_trap, cell);
  return true;
}

// With no answer function the verdict just clears the pending entry.
void World::notify_bear_trap_activated(Vector2i cell) { spring_bear_trap(cell, nullptr); }

void World::notify_bear_trap_sound(Vector2i) {
  // The snap comes with the host's grant of the springing, once a peer.
}

void World::notify_bear_trap_picked_up(Vector2i cell) {
  if (!is_host()) {
    print_warning("[World] notify_bear_trap_picked_up em {}: só o host remove armadilhas", cell.to_string());
    return;
  }
  // Taker 0 removes the trap without filing anyone in taken_traps_, so nobody can claim it later
  // from a new host.
  rpc("rpc_remove_bear_trap", cell, int64_t(0));
}

// --- the host's verdicts ---

void World::answer_trap(int64_t to, const char* action, Vector2i cell, bool granted) {
  // The host's own requests end in the same function as a remote peer's, so its pending entries
  // are settled in the same way.
  if (to == own_id()) {
    bear_trap_verdict(action, cell, granted);
  } else {
    rpc_id(int(to), "bear_trap_verdict", std::string(action), cell, granted);
  }
}

// Fills `why` only on refusal. A grant reserves the cell in granted_places_ until the trap
// registers or is removed, which closes the gap in which neither tile nor node shows that the cell
// is taken.
bool World::grant_place(Vector2i cell, int64_t placer, std::string& why) {
  auto* layer = dynamic_cast<TileMapLayer*>(object_layer());
  if (!layer) {
    why = "nenhuma camada em floor_object_layer";
  } else if (!is_trap_cell(cell)) {
    why = "fora do mapa";
  } else if (layer->get_cell_source_id(cell) != -1 || find_bear_trap(cell)) {
    why = "já ocupada";
  } else if (granted_places_.count(cell)) {
    why = "outra armadilha a caminho";
  } else {
    // Reserved before the broadcast, so that a trap registering during the call finds the
    // reservation and clears it. Inserted afterwards, it would stay behind and block the cell.
    granted_places_.insert(cell);
    rpc("spawn_bear_trap_tile", cell, placer);
    return true;
  }
  return false;
}

void World::request_place_bear_trap(Vector2i cell) {
  // When the request is held, this run ends here and the stored lambda repeats it from the start,
  // so nothing may change above this line.
  if (hold_until_host([this, cell] { request_place_bear_trap(cell); })) return;
  int64_t sender = caller_id();
  // Without this case a repeated request would meet its own trap, be refused as occupied, and
  // bring the item back while the trap still stands.
  auto earlier = placed_traps_.find(cell);
  if (earlier != placed_traps_.end() && granted_before(earlier->second, sender) && trap_stands(cell)) {
    // An earlier host granted this placer the cell and left before its
    // verdict arrived: the trap stands for its item. Peers that missed it
    // get it now; it is settled once.
    earlier->second.host = own_id();
    print("[World] armadilha de {} em {} já colocada pelo host anterior", sender, cell.to_string());
    // A peer that already has the tile keeps it and at most files the missing placer record.
    rpc("spawn_bear_trap_tile", cell, sender);
    answer_trap(sender, "place", cell, true);
    return;
  }
  std::string why;
  bool granted = grant_place(cell, sender, why);
  if (!granted) print("[World] armadilha de {} em {} recusada: {}", sender, cell.to_string(), why);
  answer_trap(sender, "place", cell, granted);
}

void World::request_spring_bear_trap(Vector2i cell) {
  if (hold_until_host([this, cell] { request_spring_bear_trap(cell); })) return;
  int64_t sender = caller_id();
  // Once a trap: the first request that reaches the host springs it.
  bool granted = find_bear_trap(cell) && !sprung_at_.count(cell);
  // The cell enters sprung_at_ through rpc_set_bear_trap_activated, and that entry is what refuses
  // the next request for the same trap.
  if (granted) {
    rpc("rpc_play_bear_trap_sound", cell);
    rpc("rpc_set_bear_trap_activated", cell);
  }
  answer_trap(sender, "spring", cell, granted);
}

void World::request_pickup_bear_trap(Vector2i cell) {
  if (hold_until_host([this, cell] { request_pickup_bear_trap(cell); })) return;
  int64_t sender = caller_id();
  auto sprung = sprung_at_.find(cell);
  // Only a sprung trap can be taken, and only after the delay. The 1e-6 absorbs rounding in the
  // subtraction: were the delay 2, an elapsed 1.9999995 would still pass.
  bool granted = find_bear_trap(cell) && sprung != sprung_at_.end() &&
                 get_tree()->get_time() - sprung->second >= PICKUP_DELAY_AFTER_ACTIVATION - 1e-6;
  // A record counts only while no trap stands in the cell. It is erased on use, so it delivers one
  // trap and a further request from the same taker is refused.
  auto earlier = taken_traps_.find(cell);
  if (!granted && !trap_stands(cell) && earlier != taken_traps_.end() && granted_before(earlier->second, sender)) {
    // An earlier host gave this taker the trap and left before its verdict
    // arrived: the trap is the taker's; peers that missed it lose it now.
    taken_traps_.erase(earlier);
    print("[World] armadilha em {} já era de {} pelo host anterior: entregue", cell.to_string(), sender);
    granted = true;
  }
  if (granted) rpc("rpc_remove_bear_trap", cell, sender);
  answer_trap(sender, "pickup", cell, granted);
}

// Every known action first takes its pending entry. A verdict without one is logged and dropped,
// so a repeated verdict cannot return or hand out an item twice.
void World::bear_trap_verdict(std::string action, Vector2i cell, bool granted) {
  if (action == "place") {
    auto it = pending_places_.find(cell);
    if (it == pending_places_.end()) {
      print_warning("[World] bear_trap_verdict: nenhum pedido de armadilha em {}", cell.to_string());
      return;
    }
    // Moved out before the erase, which destroys the entry that holds it.
    Dictionary item = std::move(it->second.item);
    pending_places_.erase(it);
    if (granted) {
      print("[Trap] Armadilha colocada na célula {} (sincronizada para todos os peers)", cell.to_string());
      // The stored lambda repeats the request to whichever host it is given;
      // request_place_bear_trap can then recognise the grant from placed_traps_ instead of
      // refusing the occupied cell.
      remember_grant([this, cell](int64_t host) {
        ask_host(host, "request_place_bear_trap", &World::request_place_bear_trap, cell);
      });
    } else {
      print("[Trap] Célula {} recusada pelo host: a armadilha volta", cell.to_string());
      return_trap_item(item);
    }
  } else if (action == "spring") {
    auto it = pending_springs_.find(cell);
    if (it == pending_springs_.end()) {
      print_warning("[World] bear_trap_verdict: nenhum disparo pedido em {}", cell.to_string());
      return;
    }
    // The entry is gone before the answer runs, so the callback may ask for the same cell again
    // without being turned away as pending.
    std::function<void(bool)> answer = std::move(it->second.answer);
    pending_springs_.erase(it);
    if (answer) answer(granted);
  } else if (action == "pickup") {
    if (!pending_trap_pickups_.erase(cell)) {
      print_warning("[World] bear_trap_verdict: nenhuma coleta pedida em {}", cell.to_string());
      return;
    }
    if (granted) {
      remember_grant([this, cell](int64_t host) {
        ask_host(host, "request_pickup_bear_trap", &World::request_pickup_bear_trap, cell);
      });
      // The taker builds a new trap item with a random id from 0 to 999999; nothing of the item
      // once placed here is carried over.
      RandomNumberGenerator rng;
      rng.randomize();
      Dictionary item = ItemRecord::make(BEAR_TRAP_TEXTURE_PATH, int64_t(0), int64_t(1));
      item.set("item_id", rng.randi_range(0, 999999));
      give_to_local_survivor(item);
    } else if (Node* trap = find_bear_trap(cell)) {
      // After a refusal the trap, if it still stands on this peer, is open to another try.
      trap->set("can_pickup", true);
    }
  } else {
    // The action is text from another peer, so at most 16 characters of an unknown one reach the
    // log.
    print_warning("[World] bear_trap_verdict: ação desconhecida \"{}\"", action.substr(0, 16));
  }
}

// Only the record that check_record wrote to `clean` is handed over; an item that fails the check
// is logged and not given.
void World::return_trap_item(const Dictionary& item) {
  Dictionary clean;
  std::string why;
  if (!check_record(item, clean, why)) {
    print_error("[World] armadilha devolvida inválida: {}", why);
    return;
  }
  give_to_local_survivor(clean);
}

// Carries open requests over to a new host. With no host (0 or less) all of them lapse at once;
// otherwise placings and pickups are asked again, while springings are answered with false.
void World::resend_trap_requests(int64_t host) {
  if (host <= 0) {
    lapse_trap_requests(true);
    return;
  }
  double now = get_tree()->get_time();
  // A springing hurts nobody once the host that would have granted it is
  // gone: its requester hears no.
  for (auto it = pending_springs_.begin(); it != pending_springs_.end();) {
    std::function<void(bool)> answer = std::move(it->second.answer);
    it = pending_springs_.erase(it);
    if (answer) answer(false);
  }
  // The cells are copied first because a verdict arriving during ask_host erases from the pending
  // maps, which would break a loop running over them.
  std::vector<Vector2i> places, pickups;
  for (auto& [cell, p] : pending_places_) {
    // The wait starts again, so time spent on the old host does not count towards the timeout.
    p.sent = now;
    places.push_back(cell);
  }
  for (auto& [cell, sent] : pending_trap_pickups_) {
    sent = now;
    pickups.push_back(cell);
  }
  for (Vector2i cell : places) ask_host(host, "request_place_bear_trap", &World::request_place_bear_trap, cell);
  for (Vector2i cell : pickups)
    ask_host(host, "request_pickup_bear_trap", &World::request_pickup_bear_trap, cell);
}

// Ends requests whose wait has reached PICKUP_TIMEOUT, or every one when `all` is set. Each kind
// is undone in its own way: the item returns, the springing is answered with false, the trap can
// be picked up again.
void World::lapse_trap_requests(bool all) {
  if (pending_places_.empty() && pending_springs_.empty() && pending_trap_pickups_.empty()) return;
  double now = get_tree()->get_time();
  auto lapsed = [&](double sent) { return all || now - sent >= PICKUP_TIMEOUT; };
  for (auto it = pending_places_.begin(); it != pending_places_.end();) {
    if (!lapsed(it->second.sent)) {
      ++it;
      continue;
    }
    Dictionary item = std::move(it->second.item);
    // Logged before the erase, since the cell is read from the entry itself.
    print_warning("[Trap] Sem resposta do host para a célula {}: a armadilha volta", it->first.to_string());
    it = pending_places_.erase(it);
    return_trap_item(item);
  }
  for (auto it = pending_springs_.begin(); it != pending_springs_.end();) {
    if (!lapsed(it->second.sent)) {
      ++it;
      continue;
    }
    std::function<void(bool)> answer = std::move(it->second.answer);
    it = pending_springs_.erase(it);
    if (answer) answer(false);
  }
  for (auto it = pending_trap_pickups_.begin(); it != pending_trap_pickups_.end();) {
    if (!lapsed(it->second)) {
      ++it;
      continue;
    }
    if (Node* trap = find_bear_trap(it->first)) trap->set("can_pickup", true);
    it = pending_trap_pickups_.erase(it);
  }
}

// --- every peer: the host's word ---

void World::spawn_bear_trap_tile(Vector2i cell, int64_t placer) {
  auto* layer = dynamic_cast<TileMapLayer*>(object_layer());
  if (!layer) {
    print_warning("[World] spawn_bear_trap_tile: nenhuma camada em floor_object_layer");
    return;
  }
  if (!is_trap_cell(cell)) {
    print_warning("[World] spawn_bear_trap_tile: célula {} fora do mapa, ignorando.", cell.to_string());
    return;
  }
  if (layer->get_cell_source_id(cell) != -1) {
    // try_emplace leaves an existing record alone and files one only where it is missing, so a
    // repeated broadcast does not replace the first grant.
    if (placer > 0) placed_traps_.try_emplace(cell, Granted{placer, word_sender(), {}});
    print("[World] spawn_bear_trap_tile: célula {} já ocupada, ignorando.", cell.to_string());
    return;
  }
  if (placer > 0)
    placed_traps_[cell] = Granted{placer, word_sender(), {}};
  else
    placed_traps_.erase(cell);
  // A new trap ends the claim on the one before it. Otherwise, once this trap was gone too, the
  // old record could grant the earlier taker a second item.
  taken_traps_.erase(cell);
  set_trap_tile(cell);
  print("[World] Bear trap tile colocada em {} no peer {}", cell.to_string(), own_id());
}

// Links the trap node to its cell and ends the reservation made by grant_place. A springing that
// came before the node is applied now. A node without a "cell" property is ignored.
void World::register_bear_trap(Node* trap) {
  if (!trap || !trap->has_property("cell")) return;
  Vector2i cell = trap->get("cell").as_vector2i();
  bear_traps_by_cell_[cell] = trap;
  granted_places_.erase(cell);
  if (pending_bear_trap_activation_.erase(cell)) {
    mark_sprung(cell);
    if (trap->has_method("apply_activated_state")) trap->call("apply_activated_state");
  }
}

// Keeps the first time: a trap sprung at 10 and reported again at 12 stays at 10, so a repeat does
// not prolong the pickup delay.
void World::mark_sprung(Vector2i cell) { sprung_at_.try_emplace(cell, get_tree()->get_time()); }

void World::rpc_set_bear_trap_activated(Vector2i cell) {
  // Cells off the map are dropped, or they would wait in pending_bear_trap_activation_ for a trap
  // that cannot be placed there.
  if (!is_trap_cell(cell)) return;
  Node* trap = find_bear_trap(cell);
  if (!trap) {
    // It arrives before its trap: applied once the trap registers.
    pending_bear_trap_activation_.insert(cell);
    return;
  }
  mark_sprung(cell);
  if (trap->has_method("apply_activated_state")) trap->call("apply_activated_state");
}

// A sound for a trap not yet registered is dropped, unlike the activation, which waits.
void World::rpc_play_bear_trap_sound(Vector2i cell) {
  Node* trap = find_bear_trap(cell);
  if (trap && trap->has_method("play_bear_trap_actived")) trap->call("play_bear_trap_actived");
}

void World::rpc_remove_bear_trap(Vector2i cell, int64_t taker) {
  if (!is_trap_cell(cell)) return;
  // The taker is filed while the trap still stands, so this must come before the tile is erased. A
  // repeated removal finds nothing standing and files nothing.
  if (taker > 0 && trap_stands(cell)) {
    taken_traps_[cell] = Granted{taker, word_sender(), {}};
    if (taken_traps_.size() > GRANTS_KEPT) taken_traps_.erase(taken_traps_.begin());
  }
  placed_traps_.erase(cell);
  if (auto* layer = dynamic_cast<TileMapLayer*>(object_layer());
      layer && layer->get_cell_source_id(cell) != -1)
    layer->erase_cell(cell);
  // Frees a trap node still alive after its tile was erased, or one that had no tile.
  if (Node* trap = find_bear_trap(cell)) trap->queue_free();
  // Every trace of the cell goes, so the next trap there starts afresh: a leftover sprung_at_
  // entry would refuse its first springing.
  bear_traps_by_cell_.erase(cell);
  pending_bear_trap_activation_.erase(cell);
  sprung_at_.erase(cell);
  granted_places_.erase(cell);
}

void World::sync_bear_traps_for_player(int64_t peer_id) {
  if (!is_host()) return;
  begin_category(peer_id, SyncCategory::BEAR_TRAPS);
  // The newcomer is sent live traps only, with their state read from the node; traps already being
  // deleted are left out.
  for (const auto& [cell, trap] : bear_traps_by_cell_)
    if (Node* t = trap.get(); t && !t->is_queued_for_deletion())
      rpc_id(int(peer_id), "_sync_bear_trap", cell, t->get("activated").as_bool(false));
  complete_category(peer_id, SyncCategory::BEAR_TRAPS);
}

void World::_sync_bear_trap(Vector2i cell, bool activated) {
  if (!is_trap_cell(cell)) {
    print_warning("[World] _sync_bear_trap: célula {} fora do mapa", cell.to_string());
    return;
  }
  if (Node* trap = find_bear_trap(cell)) {
    if (activated) {
      // The message carries no time, so this peer counts the pickup delay from the moment it
      // applies the state.
      mark_sprung(cell);
      if (trap->has_method("apply_activated_state")) trap->call("apply_activated_state");
    }
    return;
  }
  // Queued before the tile is set, so that a trap registering during set_trap_tile already finds
  // its activation waiting.
  if (activated) pending_bear_trap_activation_.insert(cell);
  auto* layer = dynamic_cast<TileMapLayer*>(object_layer());
  if (!layer) {
    print_warning("[World] _sync_bear_trap: nenhuma camada em floor_object_layer");
    return;
  }
  if (layer->get_cell_source_id(cell) == -1) set_trap_tile(cell);
}

}  // namespace game
