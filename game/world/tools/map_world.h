#pragma once

#include <string>
#include <vector>

#include "engine/canvas/node_2d.h"

namespace game {

// The root of the streaming test world: it places its one survivor (the
// child "player") at a spawn point drawn from three lists by rarity when it
// becomes ready. Outside the match: the match places its players itself.
class MapWorld : public engine::Node2D {
  HT_OBJECT(MapWorld, engine::Node2D)
 public:
  static constexpr const char* SCENE_PATH = "map/chunk/map_world";

  MapWorld();
  static void _bind_members(engine::ClassInfo& info);
  void _ready() override;

  std::vector<engine::Vector2> common_spawns{engine::Vector2(86, 610)};
  std::vector<engine::Vector2> medium_spawns, rare_spawns;
  double common_chance = 90.0, medium_chance = 10.0;

  enum class Rarity { NONE, COMMON, MEDIUM, RARE };
  // The list a draw v (0 to 100) picks by the chances, without falling back.
  Rarity pick_rarity(double v) const;
  // Moves the player to a drawn point; false (logged) with no point at all.
  bool spawn_player();
  struct Counts {
    int common = 0, medium = 0, rare = 0;
  };
  // Draws `runs` times without the fall-back and logs each rarity's share.
  Counts test_probabilities(int runs = 10000);

  engine::Node2D* get_player() const { return player_.get(); }

 private:
  engine::Ref<engine::Node2D> player_;
};

}  // namespace game
