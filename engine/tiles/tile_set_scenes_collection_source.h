#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/tiles/tile_set_source.h"

namespace engine {

class Node;
class SceneTree;

// Tiles that stand for scenes: a layer places one instance per cell (atlas
// cell (0, 0), the alternative is the scene's id).
class TileSetScenesCollectionSource : public TileSetSource {
 public:
  using Factory = std::function<std::unique_ptr<Node>()>;
  Kind get_kind() const override { return Kind::SCENES; }

  // Adds a scene by path, with `id` or the next free one; -1 when taken.
  int create_scene_tile(std::string scene_path, int id = -1);
  void remove_scene_tile(int id);
  bool has_scene_tile_id(int id) const { return scenes_.count(id) != 0; }
  int get_scene_tiles_count() const { return int(scenes_.size()); }
  std::vector<int> get_scene_tile_ids() const;
  void set_scene_tile_scene(int id, std::string scene_path);
  std::string get_scene_tile_scene(int id) const;
  // A factory overrides building the scene by path through the tree.
  void set_scene_tile_factory(int id, Factory factory);
  // A new instance, or null (logged) when the id or the scene is unknown.
  std::unique_ptr<Node> instantiate(int id, const SceneTree* tree) const;

 private:
  struct Scene {
    std::string path;
    Factory factory;
  };
  std::map<int, Scene> scenes_;
  int next_id_ = 1;
};

}  // namespace engine
