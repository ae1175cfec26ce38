#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/core/node.h"
#include "engine/navigation/navigation_grid.h"

namespace engine {

class SceneTree;
class TileMapLayer;

// A navigation map by handle; 0 names none.
using NavMap = uint64_t;

// The tree's navigation maps: a service node under the root, made by the
// first caller that needs it. A map is a `NavigationGrid` over the tile
// layers that belong to it: every layer with navigation enabled belongs to
// the world's default map unless it was given another. The default map is
// made (active) the first time a layer's map is asked for; other maps are
// made by `map_create` and start inactive, as a new map starts without
// data. Handles are never reused.
class NavigationServer2D : public Node {
  HT_OBJECT(NavigationServer2D, Node)
 public:
  static constexpr const char* NODE_NAME = "NavigationServer2D";
  NavigationServer2D();
  ~NavigationServer2D() override;
  // The tree's service; made (as a root child) when missing and `create`.
  static NavigationServer2D* get(SceneTree* tree, bool create = true);

  // Every map, oldest first.
  std::vector<NavMap> get_maps() const;
  NavMap map_create();
  void map_free(NavMap map);
  bool map_is_valid(NavMap map) const { return maps_.count(map) != 0; }
  void map_set_active(NavMap map, bool active);
  bool map_is_active(NavMap map) const;
  // The world's map, made when missing.
  NavMap get_default_map();

  // The map a tile layer's cells go into: the one set for it, else the
  // default map. 0 when the layer has navigation switched off.
  NavMap layer_get_map(const TileMapLayer* layer);
  void layer_set_map(const TileMapLayer* layer, NavMap map);
  // The layers of a map now, in tree order.
  std::vector<TileMapLayer*> map_get_layers(NavMap map);

  // A path over the map's walkable cells on the navigation layers of
  // `layers`: the cell centres from `from`'s cell to `to`'s, or with
  // `optimize` the corners pulled tight (from `from` to `to` exactly).
  // Empty for an unknown or inactive map, a map without layers, ends off
  // the walkable cells, ends that nothing joins, or non-finite ends.
  std::vector<Vector2> map_get_path(NavMap map, Vector2 from, Vector2 to, bool optimize, uint32_t layers = 1);

 private:
  struct Map {
    bool active = false;
    NavigationGrid grid;
    // The layers the grid was last given (ids: a freed layer drops out).
    std::vector<ObjectID> layers;
  };
  Map* find(NavMap map);
  void refresh(NavMap id, Map& map);

  std::unordered_map<NavMap, Map> maps_;
  std::vector<NavMap> order_;
  std::unordered_map<ObjectID, NavMap> layer_maps_;
  NavMap default_map_ = 0;
  NavMap next_ = 1;
};

}  // namespace engine
