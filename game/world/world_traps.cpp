// Bear traps on the map's object layer, kept by tile cell: the host places,
// springs, sounds and removes them on every peer, and tells a late joiner.
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/tiles/tile_map_layer.h"
#include "game/world/world.h"

namespace game {
using namespace engine;

Node* World::object_layer() const { return get_tree()->get_first_node_in_group("floor_object_layer"); }

bool World::is_trap_cell(Vector2i cell) const {
  return cell.x >= trap_min_.x && cell.y >= trap_min_.y && cell.x < trap_max_.x && cell.y < trap_max_.y;
}

Node* World::find_bear_trap(Vector2i cell) const {
  auto it = bear_traps_by_cell_.find(cell);
  return it == bear_traps_by_cell_.end() ? nullptr : it->second.get();
}

void World::set_trap_tile(Vector2i cell) {
  // The layer's scene tile makes the trap there; the trap registers itself.
  if (auto* layer = dynamic_cast<TileMapLayer*>(object_layer())) layer->set_cell(cell, 1, Vector2i(0, 0), 1);
}

void World::spawn_bear_trap_tile(Vector2i cell) {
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
    print("[World] spawn_bear_trap_tile: célula {} já ocupada, ignorando.", cell.to_string());
    return;
  }
  set_trap_tile(cell);
  print("[World] Bear trap tile colocada em {} no peer {}", cell.to_string(), own_id());
}

void World::register_bear_trap(Node* trap) {
  if (!trap || !trap->has_property("cell")) return;
  Vector2i cell = trap->get("cell").as_vector2i();
  bear_traps_by_cell_[cell] = trap;
  if (pending_bear_trap_activation_.erase(cell) && trap->has_method("apply_activated_state"))
    trap->call("apply_activated_state");
}

void World::notify_bear_trap_activated(Vector2i cell) { rpc("rpc_set_bear_trap_activated", cell); }
void World::notify_bear_trap_sound(Vector2i cell) { rpc("rpc_play_bear_trap_sound", cell); }
void World::notify_bear_trap_picked_up(Vector2i cell) { rpc("rpc_remove_bear_trap", cell); }

void World::rpc_set_bear_trap_activated(Vector2i cell) {
  if (!is_trap_cell(cell)) return;
  Node* trap = find_bear_trap(cell);
  if (trap && trap->has_method("apply_activated_state")) {
    trap->call("apply_activated_state");
  } else if (!trap) {
    // It arrives before its trap: applied once the trap registers.
    pending_bear_trap_activation_.insert(cell);
  }
}

void World::rpc_play_bear_trap_sound(Vector2i cell) {
  Node* trap = find_bear_trap(cell);
  if (trap && trap->has_method("play_bear_trap_actived")) trap->call("play_bear_trap_actived");
}

void World::rpc_remove_bear_trap(Vector2i cell) {
  if (!is_trap_cell(cell)) return;
  if (auto* layer = dynamic_cast<TileMapLayer*>(object_layer());
      layer && layer->get_cell_source_id(cell) != -1)
    layer->erase_cell(cell);
  if (Node* trap = find_bear_trap(cell)) trap->queue_free();
  bear_traps_by_cell_.erase(cell);
  pending_bear_trap_activation_.erase(cell);
}

void World::sync_bear_traps_for_player(int64_t peer_id) {
  if (!is_host()) return;
  for (const auto& [cell, trap] : bear_traps_by_cell_)
    if (Node* t = trap.get())
      rpc_id(int(peer_id), "_sync_bear_trap", cell, t->get("activated").as_bool(false));
}

void World::_sync_bear_trap(Vector2i cell, bool activated) {
  if (!is_trap_cell(cell)) {
    print_warning("[World] _sync_bear_trap: célula {} fora do mapa", cell.to_string());
    return;
  }
  if (Node* trap = find_bear_trap(cell)) {
    if (activated && trap->has_method("apply_activated_state")) trap->call("apply_activated_state");
    return;
  }
  if (activated) pending_bear_trap_activation_.insert(cell);
  auto* layer = dynamic_cast<TileMapLayer*>(object_layer());
  if (!layer) {
    print_warning("[World] _sync_bear_trap: nenhuma camada em floor_object_layer");
    return;
  }
  if (layer->get_cell_source_id(cell) == -1) set_trap_tile(cell);
}

}  // namespace game
