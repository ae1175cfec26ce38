#pragma once

#include <vector>

#include "engine/canvas/node_2d.h"
#include "engine/navigation/navigation_server.h"

namespace engine {
class TileMapLayer;
}

namespace game {

// One path, shared by a group of registered zombies, from the group's
// centre to the player ("zombie/global_navigation"): recomputed over the
// tree's navigation maps at most every `update_interval`, and only once the
// player has moved; each zombie that asks is sent a fixed distance ahead
// along it. No zombie of the world uses it.
class GlobalNavigation : public engine::Node {
  HT_OBJECT(GlobalNavigation, engine::Node)
 public:
  static constexpr const char* SCENE = "zombie/global_navigation";
  GlobalNavigation();
  ~GlobalNavigation() override;
  static void _bind_members(engine::ClassInfo& info);
  void _ready() override;
  void _process(double delta) override;

  // --- exported settings ---
  double update_interval = 0.5;
  double min_player_move_distance = 30.0;
  double follow_distance = 20.0;
  engine::Ref<engine::TileMapLayer> floor_tilemap_layer;
  uint32_t navigation_layer_mask = 1;

  // --- state ---
  engine::Ref<engine::Node2D> player;
  engine::NavMap navigation_map = 0;
  std::vector<engine::Ref<engine::Node2D>> registered_zombies;
  std::vector<engine::Vector2> global_path;
  std::vector<double> path_distances;
  engine::Vector2 last_player_position;
  double path_update_timer = 0;

  void register_zombie(engine::Node2D* zombie);
  void unregister_zombie(engine::Node2D* zombie);
  // Where `zombie` should steer to; its own position without a path, and
  // (0, 0) for a zombie that no longer exists.
  engine::Vector2 get_next_position(const engine::Ref<engine::Node2D>& zombie) const;
  bool is_path_valid() const { return global_path.size() >= 2; }
  // The path computation now, movement test included.
  void force_update() { _update_path(); }
  void _update_path();

 private:
  void find_player();
  void setup_navigation();
};

}  // namespace game
