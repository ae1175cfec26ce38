/*
 * Keeps the shared registers of players, chunks and tile layers, and uses them to bring blood to
 * the chunk that should show it. Chunks and layers register themselves under a key or a group; the
 * searches then go from a world point to a chunk or a wall layer. Blood requests build on those
 * searches and try ever looser matches until a chunk takes the mark. The splatter routines repeat
 * such requests over time.
 */
#include "game/core/global.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/tiles/tile_map_layer.h"
#include "game/core/blood_chunk.h"

namespace game {
using namespace engine;

void Global::_bind_members(ClassInfo& info) { info.bind_signal("moodle_appeared", &Global::moodle_appeared); }

Global* get_global(const Node* any) {
  if (!any || !any->get_tree()) return nullptr;
  return any->get_tree()->get_root()->get_node<Global>("Global");
}

namespace {
template <class T>
void add_unique(std::vector<NodeRef<Node>>& list, T* n) {
  // Null and a node already listed are ignored, so registering twice is harmless.
  if (!n) return;
  for (const auto& r : list)
    if (r.get() == n) return;
  list.emplace_back(n);
}
void remove_one(std::vector<NodeRef<Node>>& list, Node* n) {
  // Drops the node and any entries whose nodes are gone.
  std::erase_if(list, [n](const NodeRef<Node>& r) { return r.get() == n; });
}
}  // namespace

void Global::register_player(Node* p) { add_unique(players_, p); }
void Global::unregister_player(Node* p) { remove_one(players_, p); }
void Global::register_player_status(Node* s) { add_unique(player_statuses_, s); }
void Global::unregister_player_status(Node* s) { remove_one(player_statuses_, s); }

// A key has at most one entry: registering it again swaps the node in place.
void Global::register_active_chunk(const std::string& key, Node* chunk) {
  for (auto& [k, c] : active_chunks_)
    if (k == key) {
      c = chunk;
      return;
    }
  active_chunks_.emplace_back(key, NodeRef<Node>(chunk));
}

void Global::unregister_active_chunk(const std::string& key) {
  std::erase_if(active_chunks_, [&](const auto& e) { return e.first == key; });
}

Node* Global::get_active_chunk(const std::string& key) const {
  for (const auto& [k, c] : active_chunks_)
    if (k == key) return c.get();
  return nullptr;
}

void Global::register_tilemap_layer(TileMapLayer* layer, const std::string& group) {
  if (!layer) return;
  auto it = std::find_if(layers_.begin(), layers_.end(), [&](const auto& g) { return g.first == group; });
  if (it == layers_.end()) {
    layers_.emplace_back(group, std::vector<std::pair<std::string, TileLayerEntry>>{});
    // emplace_back may move the storage, so the iterator is taken anew.
    it = layers_.end() - 1;
  }
  std::string id = std::to_string(layer->get_instance_id().value);
  // A layer registered again under the same group keeps its first entry, with the position and
  // chunk read at that time.
  for (const auto& e : it->second)
    if (e.first == id) return;
  TileLayerEntry entry;
  entry.layer = layer;
  Node* parent = layer->get_parent();
  // The chunk is taken to be the layer's grandparent, with one holder node between them.
  entry.chunk_node = parent ? parent->get_parent() : nullptr;
  entry.position = layer->get_global_position();
  it->second.emplace_back(std::move(id), std::move(entry));
}

void Global::unregister_tilemap_layer(TileMapLayer* layer, const std::string& group) {
  if (!layer) return;
  std::string id = std::to_string(layer->get_instance_id().value);
  for (auto& g : layers_)
    if (g.first == group) std::erase_if(g.second, [&](const auto& e) { return e.first == id; });
}

void Global::unregister_all_layers_from_chunk(Node* chunk) {
  // The test for null matters: entries whose chunk is gone also yield null and would all match a
  // null argument.
  for (auto& g : layers_)
    std::erase_if(g.second, [&](const auto& e) { return chunk && e.second.chunk_node.get() == chunk; });
}

std::vector<TileMapLayer*> Global::get_tilemap_layers(const std::string& group) {
  std::vector<TileMapLayer*> out;
  for (auto& g : layers_) {
    if (g.first != group) continue;
    // Entries whose layer is gone are dropped on reading, so the list holds live layers.
    // registered_entry_count does not prune and may count gone ones until this runs.
    std::erase_if(g.second, [](const auto& e) { return !e.second.layer; });
    for (const auto& e : g.second) out.push_back(e.second.layer.get());
  }
  return out;
}

size_t Global::registered_entry_count(const std::string& group) const {
  for (const auto& g : layers_)
    if (g.first == group) return g.second.size();
  return 0;
}

TileMapLayer* Global::get_first_tilemap_layer(const std::string& group) {
  auto layers = get_tilemap_layers(group);
  return layers.empty() ? nullptr : layers.front();
}

TileMapLayer* Global::get_closest_tilemap_layer(const std::string& group, Vector2 target) {
  TileMapLayer* best = nullptr;
  float best_d = 0;
  for (TileMapLayer* l : get_tilemap_layers(group)) {
    float d = l->get_global_position().distance_squared_to(target);
    if (!best || d < best_d) {
      best = l;
      best_d = d;
    }
  }
  return best;
}

// Undoes the diamond projection: x and y are unscaled, then half their sum and half their
// difference give the chunk axes. With scale 1 and chunks of 128, the point (100, 300) gives u =
// 200 and v = 100, so the key is "1_0". Scale and chunk size must not be zero.
std::string Global::world_position_to_chunk_key(Vector2 p, Vector2 chunk_size, Vector2 scale) {
  double u = (double(p.x) / scale.x + double(p.y) / scale.y) / 2.0;
  double v = (double(p.y) / scale.y - double(p.x) / scale.x) / 2.0;
  // floor, not a plain cast: u = -1 belongs to chunk -1, while a cast would fold it into chunk 0.
  auto cx = int64_t(std::floor(u / chunk_size.x));
  auto cy = int64_t(std::floor(v / chunk_size.y));
  return std::to_string(cx) + "_" + std::to_string(cy);
}

Node* Global::find_chunk_for_world_position(Vector2 p) {
  // From exact to loose: the key, then a chunk whose rectangle holds the point, then the nearest
  // one at whatever distance. A result is therefore no proof that the point lies inside that
  // chunk.
  if (Node* c = get_active_chunk(world_position_to_chunk_key(p))) return c;
  if (SceneTree* tree = get_tree()) {
    for (Node* n : tree->get_nodes_in_group("chunk"))
      if (auto* r = dynamic_cast<ChunkRect*>(n); r && r->get_rect().has_point(p)) return n;
  }
  return get_nearest_chunk(p);
}

static Vector2 global_pos(Node* n) {
  auto* n2 = dynamic_cast<Node2D*>(n);
  // A node without a 2D place counts as standing at the origin.
  return n2 ? n2->get_global_position() : Vector2();
}

Node* Global::get_nearest_chunk(Vector2 p) {
  SceneTree* tree = get_tree();
  if (!tree) return nullptr;
  auto chunks = tree->get_nodes_in_group("chunk");
  if (chunks.empty()) return nullptr;
  Node* best = chunks.front();
  float best_d = global_pos(best).distance_squared_to(p);
  for (size_t i = 1; i < chunks.size(); ++i) {
    float d = global_pos(chunks[i]).distance_squared_to(p);
    // On a tie the earlier chunk in the group stays.
    if (d < best_d) {
      best = chunks[i];
      best_d = d;
    }
  }
  return best;
}

// A shown layer with an inverse: a parked layer (scale 0) has no cell under
// any point, so the searches pass it by.
static bool searchable(TileMapLayer* l, Vector2 p, Vector2i& cell) {
  if (!l->is_visible_in_tree()) return false;
  auto c = l->world_to_map(p);
  if (!c) return false;
  cell = *c;
  return true;
}

TileMapLayer* Global::get_wall_layer_at_world_position(Vector2 p, float radius) {
  auto layers = get_tilemap_layers("wall_layers");
  if (layers.empty()) return nullptr;
  // A filled cell right under the point wins over any near one, so all layers are tried for that
  // first.
  for (TileMapLayer* l : layers) {
    Vector2i cell;
    if (searchable(l, p, cell) && l->get_cell_source_id(cell) != -1) return l;
  }
  for (TileMapLayer* l : layers) {
    Vector2i cell;
    if (!searchable(l, p, cell)) continue;
    int tile = l->get_tile_set() ? l->get_tile_set()->get_tile_size().x : 32;
    if (tile <= 0) tile = 32;
    // Cells to search on each side: a radius of 96 with tiles of 32 gives 4, a square of 9 by 9
    // cells.
    int r = int(radius / float(tile)) + 1;
    int half = tile / 2;
    for (int dx = -r; dx <= r; ++dx)
      for (int dy = -r; dy <= r; ++dy) {
        Vector2i c(cell.x + dx, cell.y + dy);
        if (l->get_cell_source_id(c) == -1) continue;
        Vector2 centre = l->to_global(l->map_to_local(c) + Vector2(float(half), float(half)));
        // The first cell within the radius settles it, so the result follows layer order and not
        // the shortest distance.
        if (centre.distance_to(p) <= radius) return l;
      }
  }
  // The radius no longer counts here: with nothing near, the layer whose origin is closest is
  // returned, even if it is far off.
  return get_closest_tilemap_layer("wall_layers", p);
}

bool Global::route_wall_blood(Vector2 p, Vector2 d, bool death) {
  auto call = [&](BloodChunk* c) {
    if (death) {
      c->add_blood_death(p, d);
    } else {
      c->add_blood_hit(p, d);
    }
  };
  // First route: the chunk found for the point, if it has a layer for this kind of blood or its
  // gate agrees.
  Node* c = find_chunk_for_world_position(p);
  if (auto* bc = dynamic_cast<BloodChunk*>(c)) {
    if (c->has_node("blood_layer") || c->has_node(death ? "blood_death_layer" : "blood_hit_layer")) {
      call(bc);
      return true;
    }
    if (auto* gate = dynamic_cast<BloodGate*>(c); gate && gate->can_add_blood(p)) {
      call(bc);
      return true;
    }
  }
  // Second route: the chunk above a wall layer near the point, with no gate asked.
  if (TileMapLayer* w = get_wall_layer_at_world_position(p, 96.0f)) {
    Node* chunk = w->get_parent() ? (w->get_parent()->is_in_group("chunk") ? w->get_parent()
                                                                           : w->get_parent()->find_ancestor_in_group("chunk"))
                                  : nullptr;
    if (auto* bc = dynamic_cast<BloodChunk*>(chunk)) {
      call(bc);
      return true;
    }
  }
  Node* n = get_nearest_chunk(p);
  if (auto* bc = dynamic_cast<BloodChunk*>(n)) {
    // Third route: the nearest chunk. One with a position gate may refuse; one without takes the
    // blood.
    if (auto* gate = dynamic_cast<BloodPositionGate*>(n)) {
      if (gate->can_add_blood_at_position(p)) {
        call(bc);
        return true;
      }
    } else {
      call(bc);
      return true;
    }
  }
  // Last route: the first blood chunk in the group, wherever it is. Inside a tree, false thus
  // means that the group holds no BloodChunk.
  if (SceneTree* tree = get_tree())
    for (Node* any : tree->get_nodes_in_group("chunk"))
      if (auto* bc = dynamic_cast<BloodChunk*>(any)) {
        call(bc);
        return true;
      }
  return false;
}

bool Global::add_blood_hit(Vector2 p, Vector2 d) { return route_wall_blood(p, d, false); }
bool Global::add_blood_death(Vector2 p, Vector2 d) { return route_wall_blood(p, d, true); }

bool Global::add_blood_floor(Vector2 p, Vector2 offset) {
  Vector2 q = p + offset;
  Node* c = find_chunk_for_world_position(q);
  if (auto* bc = dynamic_cast<BloodChunk*>(c)) {
    // Every blood chunk offers the floor test, so the first route takes it.
    bc->add_blood_floor_single(q);
    return true;
  }
  // Reached when the chunk found takes no blood; another may stand in if its origin is less than
  // 512 from the point.
  if (SceneTree* tree = get_tree())
    for (Node* any : tree->get_nodes_in_group("chunk"))
      if (auto* bc = dynamic_cast<BloodChunk*>(any); bc && global_pos(any).distance_to(q) < 512.0f) {
        bc->add_blood_floor_single(q);
        return true;
      }
  return false;
}

bool Global::add_blood_floor_hit(Vector2 p, Vector2 d, Vector2 offset) {
  SceneTree* tree = get_tree();
  // About half of the calls end at this draw. False covers that as well as a missing chunk, so a
  // caller cannot tell the two apart.
  if (!tree || tree->rng().randf() > 0.5) return false;
  Vector2 q = p + offset;
  if (auto* bc = dynamic_cast<BloodChunk*>(find_chunk_for_world_position(q))) {
    bc->add_blood_floor_hit(q, d);
    return true;
  }
  return false;
}

Routine<> Global::add_blood_hit_splatter(Vector2 p, float radius, int quantity) {
  for (int i = 0; i < quantity; ++i) {
    auto& rng = get_tree()->rng();
    double angle = rng.randf() * TAU;
    // An even draw of the distance crowds the marks toward the middle; each one points outward
    // from it.
    double dist = rng.randf() * radius;
    Vector2 off(float(std::cos(angle) * dist), float(std::sin(angle) * dist));
    add_blood_hit(p + off, off.normalized());
    // The marks appear one by one: 10 of them are spread over about 0.2 s.
    co_await get_tree()->wait(0.02);
  }
}

Routine<> Global::add_blood_death_splatter(Vector2 p, float radius, int quantity) {
  for (int i = 0; i < quantity; ++i) {
    // Here the angles are evenly spaced and the distance alone is random: a quantity of 4 gives 0,
    // 90, 180 and 270 degrees.
    double angle = double(i) / quantity * TAU;
    double dist = get_tree()->rng().randf() * radius;
    Vector2 off(float(std::cos(angle) * dist), float(std::sin(angle) * dist));
    add_blood_death(p + off, off.normalized());
    co_await get_tree()->wait(0.02);
  }
}

// Frames of 32 by 32 lie in one row, so index 3 starts at x = 96; the index is not checked against
// a sheet's width.
Rect2 Global::moodle_bg_reference(int i) { return Rect2(float(32 * i), 0, 32, 32); }
Rect2 Global::moodle_icon_reference(int i) { return Rect2(float(32 * i), 0, 32, 32); }

}  // namespace game
