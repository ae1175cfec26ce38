// The streamer's pool, its registrations with Global, its blockers and its
// drawing in the world.
#include <algorithm>
#include <cctype>
#include <functional>

#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/io/content.h"
#include "engine/physics/collision_shape_2d.h"
#include "engine/physics/convex_polygon_shape_2d.h"
#include "engine/physics/static_body_2d.h"
#include "engine/tiles/tile_map_layer.h"
#include "game/core/global.h"
#include "game/world/tools/chunk_pool_overlay.h"
#include "game/world/tools/chunk_pool_streamer.h"

namespace game {
using namespace engine;

// Matches by linear search, since the lists keep the order in which keys were first given. The
// pointer goes into the vector, so it must not be kept across a call that adds or drops a key.
ChunkPoolStreamer::ChunkList* ChunkPoolStreamer::find_list(KeyedLists& lists, const std::string& key) {
  for (auto& [k, list] : lists)
    if (k == key) return &list;
  return nullptr;
}

// Adds an empty list when the key is new, so the result can be filled directly. Adding a key may
// move the vector's storage, which invalidates references returned earlier for the same lists.
ChunkPoolStreamer::ChunkList& ChunkPoolStreamer::list_for(KeyedLists& lists, const std::string& key) {
  if (ChunkList* list = find_list(lists, key)) return *list;
  lists.emplace_back(key, ChunkList{});
  return lists.back().second;
}

// Removes the key only once its list is empty; a list that still holds chunks stays. Erasing
// shifts later entries, so this must not run inside a loop over the same lists.
void ChunkPoolStreamer::drop_empty(KeyedLists& lists, const std::string& key) {
  std::erase_if(lists, [&](const auto& e) { return e.first == key && e.second.empty(); });
}

// Counts list entries, not living chunks: a reference whose chunk is already gone still adds one
// until something removes it.
int ChunkPoolStreamer::pooled_total() const {
  int n = 0;
  for (const auto& [key, list] : inactive_) n += int(list.size());
  return n;
}

int ChunkPoolStreamer::active_total() const {
  int n = 0;
  for (const auto& [key, list] : active_) n += int(list.size());
  return n;
}

// Deletion through queue_free is deferred, so the chunk is hidden first and disappears at once.
// The caller must take the reference out of its list.
void ChunkPoolStreamer::_free_pooled(Node2D* chunk) {
  chunk->set_visible(false);
  chunk->queue_free();
}

// --- trims ---

void ChunkPoolStreamer::_cleanup_pool() {
  const int total = pooled_total();
  if (total > max_chunks_in_pool) {
    // With 33 pooled and a limit of 30, the excess is 3. A pool exactly at its limit is left
    // alone.
    const int excess = total - max_chunks_in_pool;
    print("[POOL] Pool excedida: {}/{}. Removendo {} chunks", total, max_chunks_in_pool, excess);
    _remove_excess_chunks_from_pool(excess);
  }
  performance_stats.pool_size = total;
  performance_stats.max_pool_size_reached = std::max(performance_stats.max_pool_size_reached, total);
}

// Empties keys in the order they were first pooled, taking each list's newest chunk first. To
// remove 3 from lists of 2 and 4, it takes both from the first and one from the second.
void ChunkPoolStreamer::_remove_excess_chunks_from_pool(int count) {
  int removed = 0;
  for (auto& [key, list] : inactive_) {
    while (removed < count && !list.empty()) {
      Ref<Node2D> newest = list.back();
      list.pop_back();
      // A dead reference or a chunk already queued for deletion is dropped from the list without
      // counting, so the loop goes on until it has freed the requested number or the pool runs
      // out.
      if (Node2D* chunk = newest.get(); chunk && !chunk->is_queued_for_deletion()) {
        _free_pooled(chunk);
        ++performance_stats.total_chunks_freed;
        ++removed;
      }
    }
    if (removed >= count) break;
  }
  print("[POOL] Removidos {} chunks da pool", removed);
}

void ChunkPoolStreamer::preheat_pool(int radius) {
  if (!player_body_) return;
  const Vector2i p = player_chunk();
  // Integer division: the default 5 gives one copy per key and 14 gives two. Below 5 it gives
  // zero, so scenes are loaded but no copies are made.
  const int per_key = min_chunks_in_pool / 5;
  // Covers a square of (2 * radius + 1) chunks per side, so radius 2 visits 25 keys around the
  // survivor's chunk.
  for (int x = p.x - radius; x <= p.x + radius; ++x)
    for (int y = p.y - radius; y <= p.y + radius; ++y) {
      const std::string key = chunk_key({x, y});
      auto it = std::find_if(chunk_scene_paths.begin(), chunk_scene_paths.end(),
                             [&](const auto& e) { return e.first == key; });
      // Keys without a scene path are skipped, and so are keys already preloaded, which leaves the
      // pooled lists of those keys untouched.
      if (it == chunk_scene_paths.end() || preloaded_.count(key)) continue;
      if (!_load_scene(key)) continue;
      ChunkList& list = list_for(inactive_, key);
      list.clear();
      for (int i = 0; i < per_key; ++i) {
        auto made = get_tree()->instantiate(preloaded_[key]);
        auto* chunk = dynamic_cast<Node2D*>(made.get());
        // When the scene's root is not a Node2D, `made` still owns the node and destroys it on
        // leaving the loop.
        if (!chunk) break;
        // Ownership must leave `made` before the pointer is wrapped again for add_child; otherwise
        // two owners would delete the same node.
        made.release();
        Node2D* added = add_child(std::unique_ptr<Node2D>(chunk));
        added->set_visible(false);
        // Hiding a node does not stop its collisions, so the wall shapes are switched off too;
        // otherwise a waiting chunk could block the survivor unseen.
        _set_static_bodies(added, false);
        list.push_back(added);
        ++performance_stats.total_chunks_created;
      }
    }
  print("[POOL] Pool pré-aquecida com {} chunks", pooled_total());
}

int ChunkPoolStreamer::clear_pool() {
  print("[POOL] Limpando pool...");
  int count = 0;
  for (auto& [key, list] : inactive_) {
    for (const Ref<Node2D>& r : list)
      if (Node2D* chunk = r.get(); chunk && !chunk->is_queued_for_deletion()) {
        _free_pooled(chunk);
        ++count;
      }
    // Only the lists are emptied; their keys stay, because erasing entries here would break the
    // loop over inactive_.
    list.clear();
  }
  _add_warning("Pool limpa. " + std::to_string(count) + " chunks removidos");
  return count;
}

// Walks the inactive lists and keeps every chunk that is still in the tree. References to chunks
// already gone are erased without being counted.
void ChunkPoolStreamer::_cleanup_orphan_chunks() {
  int count = 0;
  for (auto& [key, list] : inactive_)
    std::erase_if(list, [&](const Ref<Node2D>& r) {
      Node2D* chunk = r.get();
      if (!chunk) return true;
      if (chunk->is_inside_tree()) return false;
      chunk->queue_free();
      ++count;
      return true;
    });
  if (count > 0) print("[POOL] Limpos {} chunks órfãos", count);
}

// --- registrations ---

namespace {
// Goes depth first and includes the starting node itself, so layers are found at any depth.
// Results are appended; `out` is not cleared.
void collect_layers(Node* node, std::vector<TileMapLayer*>& out) {
  if (auto* layer = dynamic_cast<TileMapLayer*>(node)) out.push_back(layer);
  for (Node* child : node->get_children()) collect_layers(child, out);
}

bool is_wall_layer(const Node* chunk, const TileMapLayer* layer) {
  std::string lower = layer->get_name();
  // The unsigned char parameter matters: std::tolower is undefined for negative values, which
  // bytes of non-ASCII names can be where char is signed.
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return lower.find("wall") != std::string::npos || (layer->get_parent() == chunk && layer->get_name() == "wall_layer");
}
}  // namespace

// May be repeated on the same chunk, as the two force methods do: group membership is tested
// before each add, while wall layers are handed to Global every time.
void ChunkPoolStreamer::register_chunk_tilemap_layers(Node* chunk) {
  if (!chunk) return;
  print("[CHUNK_MANAGER] Registrando layers do chunk: {}", chunk->get_name());
  if (!chunk->is_in_group("chunk")) {
    chunk->add_to_group("chunk");
    print("  ✓ Chunk adicionado ao grupo 'chunk'");
  }
  std::vector<TileMapLayer*> layers;
  collect_layers(chunk, layers);
  Global* global = get_global(this);
  for (TileMapLayer* layer : layers) {
    if (!is_wall_layer(chunk, layer)) continue;
    if (!layer->is_in_group("wall")) {
      layer->add_to_group("wall");
      print("  ✓ Layer {} adicionado ao grupo 'wall'", layer->get_name());
    }
    // Without a Global the layer still joins the "wall" group; only the registration is skipped.
    if (global) global->register_tilemap_layer(layer, "wall");
    print("  ✓ Layer registrado: {} (wall)", layer->get_name());
  }
  print("[CHUNK_MANAGER] Total de layers registrados: {}", layers.size());
  print("[CHUNK_MANAGER] Layers no grupo 'wall' após registro: {}", get_tree()->get_node_count_in_group("wall"));
}

void ChunkPoolStreamer::unregister_chunk_tilemap_layers(Node* chunk) {
  if (!chunk) return;
  print("[CHUNK_MANAGER] Desregistrando layers do chunk: {}", chunk->get_name());
  if (Global* global = get_global(this)) global->unregister_all_layers_from_chunk(chunk);
}

void ChunkPoolStreamer::force_update_all_tilemap_layers() {
  print("[CHUNK_MANAGER] Atualizando layers de todos os chunks...");
  // Loops over a copy of the keys, so a change to loaded_order_ during registration cannot
  // invalidate the iteration.
  for (const std::string& key : std::vector<std::string>(loaded_order_))
    if (Node2D* chunk = get_loaded_chunk(key)) register_chunk_tilemap_layers(chunk);
  print("[CHUNK_MANAGER] Atualização completa");
  if (Global* global = get_global(this)) print("[CHUNK_MANAGER] Layers 'wall' no Global: {}", global->registered_entry_count("wall"));
}

void ChunkPoolStreamer::force_register_all_chunks_layers() {
  print("[CHUNK_MANAGER] === FORÇANDO REGISTRO DE TODOS OS CHUNKS ===");
  for (const std::string& key : std::vector<std::string>(loaded_order_))
    if (Node2D* chunk = get_loaded_chunk(key)) register_chunk_tilemap_layers(chunk);
  print("[CHUNK_MANAGER] Total de chunks processados: {}", loaded_order_.size());
  if (Global* global = get_global(this)) print("[CHUNK_MANAGER] Layers 'wall' no Global: {}", global->registered_entry_count("wall"));
}

// --- blockers and bodies ---

std::unique_ptr<Node2D> ChunkPoolStreamer::_make_blocker() const {
  // The chunk's own diamond: a screen-aligned box would reach into the
  // neighbours' ground and stop a survivor who is on a real chunk.
  if (!blocker_shape_) {
    // With the default settings w is 1024 and h is 512, giving corners (0, 0), (1024, 512), (0,
    // 1024) and (-1024, 512). The origin is the top corner, not the centre.
    const float w = chunk_size.x * isometric_scale.x, h = chunk_size.y * isometric_scale.y;
    auto shape = std::make_shared<ConvexPolygonShape2D>(
        std::vector<Vector2>{Vector2(0, 0), Vector2(w, h), Vector2(0, 2 * h), Vector2(-w, h)});
    // The shape is built on the first call and then shared by every blocker. The method is const,
    // so storing it needs the cast.
    const_cast<ChunkPoolStreamer*>(this)->blocker_shape_ = shape;
  }
  auto node = std::make_unique<Node2D>("blocker");
  auto* body = node->create_child<StaticBody2D>("body");
  auto* shape = body->create_child<CollisionShape2D>("shape");
  shape->set_shape(blocker_shape_);
  return node;
}

void ChunkPoolStreamer::_set_static_bodies(Node* node, bool colliding) {
  std::function<void(Node*, bool)> walk = [&](Node* n, bool under_body) {
    // The flag is passed down the recursion, so shapes nested at any depth below a static body are
    // switched. Shapes with no static body above them keep their state.
    const bool body = under_body || dynamic_cast<StaticBody2D*>(n) != nullptr;
    if (auto* shape = dynamic_cast<CollisionShape2D*>(n); shape && body) shape->set_disabled(!colliding);
    for (Node* child : n->get_children()) walk(child, body);
  };
  walk(node, false);
}

// --- the overlay's side in the world ---

void ChunkPoolStreamer::toggle_debug() {
  debug_enabled = !debug_enabled;
  if (ChunkPoolOverlay* overlay = overlay_.get()) overlay->set_panel_visible(debug_enabled);
  print("[POOL] Debug mode: {}", debug_enabled ? "ON" : "OFF");
}

void ChunkPoolStreamer::_on_delay_changed(double value) {
  set_chunk_delay(value);
  if (ChunkPoolOverlay* overlay = overlay_.get()) overlay->set_delay_label(value);
}

void ChunkPoolStreamer::_draw_diamond(Vector2 origin, Vector2 half, Color color, float width) {
  const Vector2 pts[4] = {origin, origin + Vector2(half.x, half.y), origin + Vector2(0, 2 * half.y),
                          origin + Vector2(-half.x, half.y)};
  // The modulo joins the fourth corner back to the first, closing the outline with four lines.
  for (int i = 0; i < 4; ++i) debug_lines_.push_back({pts[i], pts[(i + 1) % 4], color, width});
}

void ChunkPoolStreamer::_update_debug_info() {
  // The list is rebuilt on each refresh; without the clear, old outlines would pile up. _draw only
  // replays what is stored here.
  debug_lines_.clear();
  if (ChunkPoolOverlay* overlay = overlay_.get()) overlay->refresh(*this);
  const Vector2 half(chunk_size.x * isometric_scale.x, chunk_size.y * isometric_scale.y);
  if (debug_radius_visible) {
    const Vector2i p = player_chunk();
    const int r = load_radius_chunks;
    // A load radius of 1 outlines 9 chunks, which makes 36 lines.
    for (int x = p.x - r; x <= p.x + r; ++x)
      for (int y = p.y - r; y <= p.y + r; ++y) _draw_diamond(_isometric_position({x, y}), half, debug_radius_color, 2);
  }
  if (debug_pool_visible)
    for (const auto& [key, list] : inactive_)
      if (!list.empty()) _draw_diamond(_isometric_position(_key_to_coords(key)), half * 0.2f, Color(0, 1, 1, 0.5f), 1);
}

void ChunkPoolStreamer::_draw(DrawList& list) const {
  if (!debug_enabled) return;
  for (const DebugLine& l : debug_lines_) list.add_line(l.from, l.to, l.color, l.width);
}

}  // namespace game
