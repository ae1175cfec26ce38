/*
 * Keeps a book of votes per layer and cell and turns it into tile changes through a queue. A new
 * vote goes into votes_, and its cell is queued when the tile shown differs from what the votes
 * ask for. _process takes waiting cells by distance and checks each against the book again before
 * it touches the layer. So votes_ holds the truth, queue_ only hints at work, and enqueue consults
 * queued_ to avoid pushing a waiting cell again.
 */
#include "game/core/tile_coordinator.h"

#include <algorithm>

#include "engine/core/class_info.h"
#include "engine/core/scene_tree.h"
#include "engine/tiles/tile_map_layer.h"

namespace game {
using namespace engine;

void TileCoordinator::_bind_members(ClassInfo& info) {
  info.bind_method("remove_all_votes", &TileCoordinator::remove_all_votes);
}

void tile_votes::set(Votes& v, int64_t area_id, bool inside) {
  auto it = std::find_if(v.begin(), v.end(), [&](const auto& p) { return p.first == area_id; });
  if (it != v.end())
    it->second = inside;
  else
    v.emplace_back(area_id, inside);
}

void tile_votes::remove(Book& book, int64_t area_id, uint64_t layer, Vector2i cell) {
  auto l = book.find(layer);
  if (l == book.end()) return;
  auto c = l->second.cells.find(cell);
  if (c == l->second.cells.end()) return;
  std::erase_if(c->second, [&](const auto& p) { return p.first == area_id; });
  // The cell is erased before its layer is tested, so removing the last vote of the last cell
  // clears both levels.
  if (c->second.empty()) l->second.cells.erase(c);
  if (l->second.cells.empty()) book.erase(l);
}

void tile_votes::remove_all(Book& book, int64_t area_id,
                            const std::function<void(uint64_t, Vector2i)>& emptied) {
  for (auto l = book.begin(); l != book.end();) {
    auto& cells = l->second.cells;
    // Erasing yields the next iterator, so only a kept cell is stepped over by hand. The callback
    // runs before the erase because it reads the cell's key.
    for (auto c = cells.begin(); c != cells.end();) {
      std::erase_if(c->second, [&](const auto& p) { return p.first == area_id; });
      if (c->second.empty()) {
        if (emptied) emptied(l->first, c->first);
        c = cells.erase(c);
      } else {
        ++c;
      }
    }
    l = cells.empty() ? book.erase(l) : std::next(l);
  }
}

// Keeps mirrored walls mirrored: 1000 with inside true becomes 1001, and 1001 with false goes back
// to 1000. A value outside both pairs falls into the plain one, so 5 becomes 1 or 0.
int TileCoordinator::desired_alternative(int current, bool inside) {
  if (current == 1000 || current == 1001) return inside ? 1001 : 1000;
  return inside ? 1 : 0;
}

bool TileCoordinator::any_inside(const Votes& v) {
  return std::any_of(v.begin(), v.end(), [](const auto& p) { return p.second; });
}

// Null stands for a null layer, a layer without votes, a freed layer or an unvoted cell. The
// pointer leads into votes_ and dies with the cell's entry.
const TileCoordinator::Votes* TileCoordinator::find_votes(const TileMapLayer* layer, Vector2i cell) const {
  if (!layer) return nullptr;
  auto l = votes_.find(layer->get_instance_id().value);
  if (l == votes_.end() || !l->second.layer) return nullptr;
  auto c = l->second.cells.find(cell);
  return c == l->second.cells.end() ? nullptr : &c->second;
}

bool TileCoordinator::has_votes(const TileMapLayer* layer, Vector2i cell) const {
  const Votes* v = find_votes(layer, cell);
  return v && !v->empty();
}

bool TileCoordinator::resolves_inside(const TileMapLayer* layer, Vector2i cell) const {
  const Votes* v = find_votes(layer, cell);
  return v && any_inside(*v);
}

// Cells of a freed layer still count here until purge_dead_layers has run.
size_t TileCoordinator::voted_cell_count() const {
  size_t n = 0;
  for (const auto& [id, lv] : votes_) n += lv.cells.size();
  return n;
}

bool TileCoordinator::needs_update(TileMapLayer* layer, Vector2i cell, const Votes& v) const {
  // A cell without votes has no wanted state, and one without a tile has no alternative to switch.
  if (v.empty() || !layer->has_cell(cell)) return false;
  int current = layer->get_cell_alternative_tile(cell);
  return current != desired_alternative(current, any_inside(v));
}

void TileCoordinator::set_vote(int64_t area_id, TileMapLayer* layer, Vector2i cell, bool player_inside) {
  if (!layer) return;
  LayerVotes& lv = votes_[layer->get_instance_id().value];
  // A fresh book entry holds an empty reference, which must be filled or _process would take the
  // layer for a freed one.
  if (!lv.layer) lv.layer = layer;
  Votes& v = lv.cells[cell];
  tile_votes::set(v, area_id, player_inside);
  if (needs_update(layer, cell, v)) enqueue(layer, cell);
}

void TileCoordinator::enqueue(TileMapLayer* layer, Vector2i cell) {
  Key key{layer->get_instance_id().value, cell};
  if (!queued_.insert(key).second) return;  // its place in the queue stands
  // The distance is measured once, on queueing, and isn't refreshed as the survivor walks. Equal
  // distances come up in the order of seq_.
  double d = layer->map_to_world(cell).distance_squared_to(survivor_position());
  queue_.push(Entry{d, seq_++, key});
  set_process(true);
}

// The start value UINT64_MAX of position_frame_ matches no real frame, so the first call does the
// search.
Vector2 TileCoordinator::survivor_position() {
  uint64_t frame = get_tree()->get_frames();
  if (frame == position_frame_) return position_;
  // This peer's own survivor, whose walls these are; any survivor's body
  // when none is ours (a test world), the origin without bodies.
  Node2D* first = nullptr;
  Node2D* mine = nullptr;
  for (Node* n : get_tree()->get_nodes_in_group("player_body"))
    if (auto* body = dynamic_cast<Node2D*>(n)) {
      if (body->is_multiplayer_authority()) {
        mine = body;
        break;
      }
      if (!first) first = body;
    }
  if (!mine) mine = first;
  position_frame_ = frame;
  position_ = mine ? mine->get_global_position() : Vector2();
  return position_;
}

void TileCoordinator::remove_vote(int64_t area_id, TileMapLayer* layer, Vector2i cell) {
  if (!layer) return;
  tile_votes::remove(votes_, area_id, layer->get_instance_id().value, cell);
  // The entry stays in the queue and is dropped when it comes up.
  queued_.erase(Key{layer->get_instance_id().value, cell});
}

void TileCoordinator::remove_all_votes(int64_t area_id) {
  tile_votes::remove_all(votes_, area_id, [&](uint64_t layer, Vector2i cell) {
    queued_.erase(Key{layer, cell});
  });
}

void TileCoordinator::purge_dead_layers() {
  for (auto l = votes_.begin(); l != votes_.end();) {
    if (l->second.layer) {
      ++l;
      continue;
    }
    uint64_t id = l->first;
    // Queued keys go together with the votes; entries left in queue_ then find no layer in the
    // book and are skipped.
    std::erase_if(queued_, [&](const Key& k) { return k.layer == id; });
    l = votes_.erase(l);
  }
}

// The per-frame callback runs only while cells wait.
void TileCoordinator::_ready() { set_process(!queue_.empty()); }

void TileCoordinator::_process(double) {
  int changed = 0;
  bool saw_dead = false;
  // Only switched cells count against the batch, so stale entries are cleared in the same frame
  // without using it up.
  while (changed < BATCH_SIZE && !queue_.empty()) {
    Entry e = queue_.top();
    queue_.pop();
    // Unmarking comes first, so a later vote can queue the cell again whichever way this entry
    // ends.
    queued_.erase(e.key);
    auto l = votes_.find(e.key.layer);
    if (l == votes_.end()) continue;
    TileMapLayer* layer = l->second.layer.get();
    if (!layer) {
      saw_dead = true;
      continue;
    }
    auto c = l->second.cells.find(e.key.cell);
    if (c == l->second.cells.end()) continue;
    const Votes* v = &c->second;
    // Votes may have changed while the cell waited: a closed cell voted true and then false again
    // already shows 0 and is left alone.
    if (!needs_update(layer, e.key.cell, *v)) continue;
    int current = layer->get_cell_alternative_tile(e.key.cell);
    layer->set_cell(e.key.cell, layer->get_cell_source_id(e.key.cell), layer->get_cell_atlas_coords(e.key.cell),
                    desired_alternative(current, any_inside(*v)));
    ++changed;
  }
  if (saw_dead) purge_dead_layers();
  if (queue_.empty()) set_process(false);
}

}  // namespace game
