/*
 * Keeps a map from tile id to scene and builds a node from an entry on request. Creating or
 * removing an entry reports to the tile set through _changed when one is attached; instantiate
 * only reads the map.
 */
#include "engine/tiles/tile_set_scenes_collection_source.h"

#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/tiles/tile_set.h"

namespace engine {

int TileSetScenesCollectionSource::create_scene_tile(std::string scene_path, int id) {
  if (id < 0) {
    id = next_id_;
    while (scenes_.count(id)) ++id;
  } else if (scenes_.count(id)) {
    return -1;
  }
  scenes_[id].path = std::move(scene_path);
  // Stays one past the highest id handed out, so an automatic id does not reuse a removed one:
  // after tile 7 is created and removed, the next automatic id is 8.
  next_id_ = std::max(next_id_, id + 1);
  if (set_) set_->_changed();
  return id;
}

void TileSetScenesCollectionSource::remove_scene_tile(int id) {
  // erase returns 0 for an unknown id, so nothing is reported then.
  if (scenes_.erase(id) && set_) set_->_changed();
}

std::vector<int> TileSetScenesCollectionSource::get_scene_tile_ids() const {
  std::vector<int> out;
  for (const auto& [id, s] : scenes_) out.push_back(id);
  return out;
}

void TileSetScenesCollectionSource::set_scene_tile_scene(int id, std::string scene_path) {
  auto it = scenes_.find(id);
  if (it != scenes_.end()) it->second.path = std::move(scene_path);
}

std::string TileSetScenesCollectionSource::get_scene_tile_scene(int id) const {
  auto it = scenes_.find(id);
  return it == scenes_.end() ? std::string() : it->second.path;
}

void TileSetScenesCollectionSource::set_scene_tile_factory(int id, Factory factory) {
  auto it = scenes_.find(id);
  if (it != scenes_.end()) it->second.factory = std::move(factory);
}

std::unique_ptr<Node> TileSetScenesCollectionSource::instantiate(int id, const SceneTree* tree) const {
  auto it = scenes_.find(id);
  if (it == scenes_.end()) {
    print_error("scene tile {} does not exist", id);
    return nullptr;
  }
  // The factory is tried before the tree is checked, so such a tile can be built with a null tree.
  if (it->second.factory) return it->second.factory();
  if (!tree) return nullptr;
  return tree->instantiate(it->second.path);
}

}  // namespace engine
