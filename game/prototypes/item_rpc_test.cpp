/*
 * Three nodes share one pattern: a single peer decides, acts and sends a remote call, and the
 * others copy the result. The calls also run on the sender, so each handler either skips that
 * local echo or, for the item's removal, relies on it. Calls open to any peer check their sender
 * before they change anything. The mover and the item go by the node's authority, while the
 * spawner works out its host from the connected ids.
 */
#include "game/prototypes/item_rpc_test.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/multiplayer.h"
#include "engine/core/scene_tree.h"
#include "engine/core/timer.h"
#include "game/zombie/zombie.h"

namespace game {
using namespace engine;

namespace {
// False if either part is NaN or infinite; such a value would spread into every later sum made
// with the position.
bool finite(Vector2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }
}  // namespace

// --- RpcMovingObject ---

void RpcMovingObject::_bind_members(ClassInfo& info) {
  info.bind_rpc("_update_position", &RpcMovingObject::_update_position,
                {RpcCaller::ANY_PEER, true, RpcTransfer::UNRELIABLE});
  info.bind_field("speed", &RpcMovingObject::speed);
  info.bind_field("change_dir_time", &RpcMovingObject::change_dir_time);
}

void RpcMovingObject::_ready() {
  MultiplayerApi* mp = get_multiplayer();
  print("========== MOVING OBJECT ==========");
  print("ID local: {} | Autoridade: {} | Sou autoridade: {}", mp->get_unique_id(), get_multiplayer_authority(),
        is_multiplayer_authority() ? "true" : "false");
  print("===================================");
  // Other peers need no direction, as their position comes from _update_position.
  if (is_multiplayer_authority()) pick_direction();
}

void RpcMovingObject::pick_direction() {
  RandomNumberGenerator& rng = get_tree()->rng();
  Vector2 d(float(rng.randf_range(-1, 1)), float(rng.randf_range(-1, 1)));
  // Both draws at 0 leave no way to go: keep going right.
  direction = d.length() > 1e-6f ? d.normalized() : Vector2(1, 0);
  print("[NOVA DIREÇÃO] {} {}", direction.x, direction.y);
}

void RpcMovingObject::_physics_process(double delta) {
  if (!is_multiplayer_authority()) return;
  timer += delta;
  if (timer >= change_dir_time) {
    timer = 0;
    pick_direction();
  }
  // At 120 units a second and 60 steps a second this is 2 units a step. The whole position is
  // sent, not the offset, so a lost unreliable call is made good by the next one.
  Vector2 p = get_position() + direction * float(speed * delta);
  set_position(p);
  rpc("_update_position", p);
  print("[MOVE][AUTH] Nova posição: {} {}", p.x, p.y);
}

void RpcMovingObject::_update_position(Vector2 position) {
  int sender = get_multiplayer()->get_remote_sender_id();
  // The binding lets any peer call this, so the limit to the authority is kept here.
  if (sender != get_multiplayer_authority()) {
    print_warning("[MOVE] posição recusada: peer {} não é a autoridade {}", sender, get_multiplayer_authority());
    return;
  }
  if (!finite(position)) {
    print_warning("[MOVE] posição recusada: não finita");
    return;
  }
  // The authority has already moved in its own step; this is its local echo.
  if (is_multiplayer_authority()) return;
  set_position(position);
}

// --- RpcItemTest ---

void RpcItemTest::_bind_members(ClassInfo& info) {
  info.bind_rpc("rpc_remove_item", &RpcItemTest::rpc_remove_item, {RpcCaller::AUTHORITY, true, RpcTransfer::RELIABLE});
  info.bind_field("item_id", &RpcItemTest::item_id);
}

void RpcItemTest::_on_area_2d_body_entered(Node* body) {
  if (!body || !body->is_in_group("player")) return;
  // Only the authority may send the removal; the others wait for it.
  if (!is_multiplayer_authority()) return;
  // The call is bound to run locally as well, so the authority removes its own item through the
  // same handler as the others.
  rpc("rpc_remove_item");
}

void RpcItemTest::rpc_remove_item() {
  print("[ITEM] Item {} removido no peer {}", item_id, get_multiplayer()->get_unique_id());
  queue_free();
}

// --- RpcTestSpawner ---

void RpcTestSpawner::_bind_members(ClassInfo& info) {
  info.bind_rpc("_sync_spawn_item", &RpcTestSpawner::_sync_spawn_item,
                {RpcCaller::ANY_PEER, true, RpcTransfer::RELIABLE});
  info.bind_field("spawn_interval", &RpcTestSpawner::spawn_interval);
  info.bind_field("max_items", &RpcTestSpawner::max_items);
}

void RpcTestSpawner::_ready() {
  auto* timer = create_child<Timer>(spawn_interval, false, false);
  timer->set_name("SpawnTimer");
  // Every peer runs this timer; on_tick decides which of them acts. The interval is read here, so
  // a later change of spawn_interval does not reach the running timer.
  timer->timeout.connect(this, &RpcTestSpawner::on_tick);
  timer->start();
}

// Worked out anew at each call, so when the lowest peer leaves, the next lowest becomes host with
// no handover. With own id 7 and peers 1 and 12 it is 1; with no peers it is the own id.
int RpcTestSpawner::host_id() const {
  MultiplayerApi* mp = get_multiplayer();
  int lowest = mp->get_unique_id();
  for (int peer : mp->get_peers()) lowest = std::min(lowest, peer);
  return lowest;
}

// Returns true if a zombie was made. With `spawned` at 0 the id is "item_1" and the name looked up
// is "Zombie_item_1". A held name uses up its number, so the next try gets a fresh one; a failed
// spawn leaves the count alone and its number is tried again.
bool RpcTestSpawner::spawn_at(Vector2 position, int authority) {
  Node* parent = get_parent();
  if (!parent) return false;
  std::string id = "item_" + std::to_string(spawned + 1);
  // A name still held (a zombie freed this frame) would be renamed; skip it.
  if (parent->get_node_or_null("Zombie_" + id)) {
    ++spawned;
    return false;
  }
  if (!Zombie::spawn(parent, id, "civil", position, authority)) return false;
  ++spawned;
  return true;
}

void RpcTestSpawner::on_tick() {
  // The default max_items of 0 ends every tick here. Numbers skipped in spawn_at count towards the
  // limit too.
  if (spawned >= max_items) return;
  MultiplayerApi* mp = get_multiplayer();
  int host = host_id();
  if (mp->get_unique_id() != host) return;
  auto* marker = get_parent() ? dynamic_cast<Node2D*>(get_parent()->get_node_or_null("Marker2D")) : nullptr;
  Vector2 base = marker ? marker->get_global_position() : Vector2();
  RandomNumberGenerator& rng = get_tree()->rng();
  Vector2 at = base + Vector2(float(rng.randf_range(-50, 50)), float(rng.randf_range(-50, 50)));
  // The host spawns first and announces only what it managed to spawn.
  if (!spawn_at(at, host)) return;
  rpc("_sync_spawn_item", at, int64_t(host));
  print("[ITEM] Item spawnado pelo host | Autoridade: {}", host);
}

void RpcTestSpawner::_sync_spawn_item(Vector2 position, int64_t authority_id) {
  MultiplayerApi* mp = get_multiplayer();
  int sender = mp->get_remote_sender_id();
  // Only the lowest id spawns, and it spawns for itself: anything else is a
  // forged or stale call.
  if (sender != host_id() || authority_id != sender) {
    print_warning("[ITEM] spawn recusado: peer {} (autoridade {}) não é o host {}", sender, authority_id, host_id());
    return;
  }
  if (!finite(position)) {
    print_warning("[ITEM] spawn recusado: posição não finita");
    return;
  }
  // The host spawned this one in on_tick before sending; going on would make a second.
  if (authority_id == mp->get_unique_id()) return;
  // The cast loses nothing: authority_id was found equal to `sender`, which is an int.
  if (!spawn_at(position, int(authority_id))) return;
  print("[ITEM SPAWNADO NO CLIENT] Autoridade: {} | Peer local: {}", authority_id, mp->get_unique_id());
}

}  // namespace game
