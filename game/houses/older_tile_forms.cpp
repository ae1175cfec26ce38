/*
 * Two ways to swap wall cells to another look and back. The first keeps a book of votes by layer
 * and cell; setting a vote queues the cell and wakes processing, and _process settles the queue
 * against the book as it stands then. The second counts claims per cell and keeps the tile found
 * at the first claim, which goes back when the count reaches zero.
 */
#include "game/houses/older_tile_forms.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/tiles/tile_data.h"
#include "engine/tiles/tile_map_layer.h"
#include "game/core/tile_coordinator.h"
#include "game/houses/house_marker.h"

namespace game {
using namespace engine;

void WarningTileCoordinator::set_vote(int64_t area_id, TileMapLayer* layer, Vector2i cell, bool inside) {
  if (!layer) return;
  tile_votes::LayerVotes& lv = votes_[layer->get_instance_id().value];
  lv.layer = layer;
  tile_votes::set(lv.cells[cell], area_id, inside);
  queue_.emplace_back(Ref<TileMapLayer>(layer), cell);
  set_process(true);
}

void WarningTileCoordinator::remove_vote(int64_t area_id, TileMapLayer* layer, Vector2i cell) {
  if (!layer) return;
  tile_votes::remove(votes_, area_id, layer->get_instance_id().value, cell);
}

void WarningTileCoordinator::remove_all_votes(int64_t area_id) { tile_votes::remove_all(votes_, area_id); }

void WarningTileCoordinator::_process(double) {
  // The queue is taken out and processing stopped before the loop, so a vote set while cells
  // change lands in the fresh queue and its wake-up call is not undone.
  auto queue = std::move(queue_);
  queue_.clear();
  set_process(false);
  for (auto& [ref, cell] : queue) {
    TileMapLayer* layer = ref.get();
    if (!layer) continue;
    auto l = votes_.find(layer->get_instance_id().value);
    if (l == votes_.end()) continue;
    auto c = l->second.cells.find(cell);
    // A cell whose votes were all removed after it was queued keeps the look it has.
    if (c == l->second.cells.end() || c->second.empty()) continue;
    // One yes outweighs any number of noes: votes {4: false, 9: true} give true.
    bool in = std::any_of(c->second.begin(), c->second.end(), [](const auto& p) { return p.second; });
    int current = layer->get_cell_alternative_tile(cell);
    int desired = TileCoordinator::desired_alternative(current, in);
    print("[TileCoordinator] tile={} current_alt={} desired={} player_in={}", cell.to_string(), current, desired,
          in);
    if (current != desired)
      layer->set_cell(cell, layer->get_cell_source_id(cell), layer->get_cell_atlas_coords(cell), desired);
  }
}

int TileAltManager::claims(Vector2i cell) const {
  auto it = cells_.find(cell);
  return it == cells_.end() ? 0 : it->second.count;
}

void TileAltManager::show_see_through(TileMapLayer* map, Vector2i cell, const Kept& k) {
  const TileData* d = map->get_cell_tile_data(cell);
  bool pair = false;
  auto see = d && d->has_custom_data("invisible_tile")
                 ? houses::read_int_triple(d->get_custom_data("invisible_tile"), &pair)
                 : std::nullopt;
  if (!see) {
    print("[TileAltManager] {} sem invisible_tile", cell.to_string());
    return;
  }
  // A pair holds only atlas coordinates and borrows the kept tile's source; a triple begins with
  // its own source. With kept source 2, (3, 5) gives source 2, atlas (3, 5), while (4, 3, 5) gives
  // source 4, atlas (3, 5).
  int source = pair ? k.source : see->x;
  Vector2i atlas = pair ? Vector2i(see->x, see->y) : Vector2i(see->y, see->z);
  map->set_cell(cell, source, atlas, 1);
  print("[TileAltManager] {} transparente", cell.to_string());
}

// Claims are keyed by cell alone, so one manager must be used with one map.
void TileAltManager::add_tile(TileMapLayer* map, Vector2i cell) {
  if (!map) return;
  auto it = cells_.find(cell);
  if (it == cells_.end()) {
    if (!map->has_cell(cell)) {
      print("Tile vazio em {} - ignorando", cell.to_string());
      return;
    }
    // The tile has to be read before show_see_through overwrites the cell, or there would be
    // nothing to restore.
    Kept k{1, map->get_cell_source_id(cell), map->get_cell_atlas_coords(cell), map->get_cell_alternative_tile(cell)};
    it = cells_.emplace(cell, k).first;
    print("[TileAltManager] {} guardado", cell.to_string());
    show_see_through(map, cell, it->second);
    return;
  }
  ++it->second.count;
  print("[TileAltManager] {} contagem {}", cell.to_string(), it->second.count);
}

void TileAltManager::remove_tile(TileMapLayer* map, Vector2i cell) {
  if (!map) return;
  auto it = cells_.find(cell);
  if (it == cells_.end()) return;
  // After two claims the first release leaves count 1 and the cell see-through; the second reaches
  // 0 and writes the kept tile back.
  if (--it->second.count <= 0) {
    map->set_cell(cell, it->second.source, it->second.atlas, it->second.alternative);
    print("[TileAltManager] {} restaurado", cell.to_string());
    cells_.erase(it);
  } else {
    print("[TileAltManager] {} contagem {}", cell.to_string(), it->second.count);
    show_see_through(map, cell, it->second);
  }
}

}  // namespace game
