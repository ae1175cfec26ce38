/*
 * Hands out navigation maps by numeric handle and answers path queries over the tile layers that
 * belong to them. Only explicit assignments are stored, in `layer_maps_`; a layer without one
 * falls to the default map. Membership is worked out from the tree on each path query, and
 * `refresh` refills the map's grid only when the list of layers has changed.
 */
#include "engine/navigation/navigation_server.h"

#include <algorithm>

#include "engine/core/scene_tree.h"
#include "engine/tiles/tile_map_layer.h"

namespace engine {

NavigationServer2D::NavigationServer2D() : Node(NODE_NAME) {}
NavigationServer2D::~NavigationServer2D() = default;

NavigationServer2D* NavigationServer2D::get(SceneTree* tree, bool create) {
  if (!tree) return nullptr;
  Node* root = tree->get_root();
  // A node of another type under this name fails the cast and counts as missing.
  if (auto* s = dynamic_cast<NavigationServer2D*>(root->get_node_or_null(NodePath(NODE_NAME)))) return s;
  if (!create) return nullptr;
  return root->create_child<NavigationServer2D>();
}

std::vector<NavMap> NavigationServer2D::get_maps() const { return order_; }

NavMap NavigationServer2D::map_create() {
  const NavMap id = next_++;
  maps_.emplace(id, Map{});
  order_.push_back(id);
  return id;
}

void NavigationServer2D::map_free(NavMap map) {
  if (!maps_.erase(map)) return;
  std::erase(order_, map);
  // Layers given to this map go back to the default map.
  std::erase_if(layer_maps_, [map](const auto& e) { return e.second == map; });
  // Back to 0, so the next `get_default_map` makes a new map under a new handle.
  if (default_map_ == map) default_map_ = 0;
}

NavigationServer2D::Map* NavigationServer2D::find(NavMap map) {
  auto it = maps_.find(map);
  return it == maps_.end() ? nullptr : &it->second;
}

void NavigationServer2D::map_set_active(NavMap map, bool active) {
  if (Map* m = find(map)) m->active = active;
}

bool NavigationServer2D::map_is_active(NavMap map) const {
  auto it = maps_.find(map);
  return it != maps_.end() && it->second.active;
}

NavMap NavigationServer2D::get_default_map() {
  if (!default_map_) {
    default_map_ = map_create();
    map_set_active(default_map_, true);
  }
  return default_map_;
}

NavMap NavigationServer2D::layer_get_map(const TileMapLayer* layer) {
  if (!layer || !layer->is_navigation_enabled()) return 0;
  auto it = layer_maps_.find(layer->get_instance_id());
  if (it != layer_maps_.end() && map_is_valid(it->second)) return it->second;
  return get_default_map();
}

void NavigationServer2D::layer_set_map(const TileMapLayer* layer, NavMap map) {
  if (!layer) return;
  // An invalid handle, 0 included, takes the assignment away, which puts the layer back on the
  // default map.
  if (map_is_valid(map))
    layer_maps_[layer->get_instance_id()] = map;
  else
    layer_maps_.erase(layer->get_instance_id());
}

std::vector<TileMapLayer*> NavigationServer2D::map_get_layers(NavMap map) {
  std::vector<TileMapLayer*> out;
  if (!map_is_valid(map) || !get_tree()) return out;
  for (Node* n : get_tree()->get_nodes_in_group(TileMapLayer::GROUP)) {
    auto* layer = dynamic_cast<TileMapLayer*>(n);
    if (!layer || !layer->is_navigation_enabled() || !layer->get_tile_set()) continue;
    // Asking a layer's map makes the default map: only when it is this map.
    auto it = layer_maps_.find(layer->get_instance_id());
    // While no default map exists this yields 0, which equals no valid handle, so unassigned
    // layers are left out.
    const NavMap its = it != layer_maps_.end() && map_is_valid(it->second) ? it->second : default_map_;
    if (its == map) out.push_back(layer);
  }
  return out;
}

void NavigationServer2D::refresh(NavMap id, Map& map) {
  const std::vector<TileMapLayer*> layers = map_get_layers(id);
  std::vector<ObjectID> ids;
  ids.reserve(layers.size());
  for (TileMapLayer* l : layers) ids.push_back(l->get_instance_id());
  // Order counts as well as membership, since the first layer supplies the grid's cells and
  // transform. Edited tiles need no refill: the grid reads them during each search.
  if (ids == map.layers) return;
  map.layers = std::move(ids);
  map.grid.clear_layers();
  for (TileMapLayer* l : layers) map.grid.add_walkable_layer(l);
}

std::vector<Vector2> NavigationServer2D::map_get_path(NavMap id, Vector2 from, Vector2 to, bool optimize,
                                                      uint32_t layers) {
  Map* map = find(id);
  if (!map || !map->active || !from.is_finite() || !to.is_finite()) return {};
  refresh(id, *map);
  if (map->layers.empty()) return {};
  // Set for every query, as the grid is kept and would otherwise search with the previous caller's
  // mask.
  map->grid.set_navigation_layers(layers);
  if (optimize) return map->grid.find_path(from, to);
  // The same layer the grid takes its cells from, so the cells converted here mean the same to the
  // search.
  auto* first = dynamic_cast<TileMapLayer*>(Object::from_id(map->layers.front()));
  if (!first) return {};
  const auto a = first->world_to_map(from), b = first->world_to_map(to);
  if (!a || !b) return {};
  std::vector<Vector2> out;
  for (Vector2i cell : map->grid.find_cell_path(*a, *b)) out.push_back(first->map_to_world(cell));
  return out;
}

}  // namespace engine
