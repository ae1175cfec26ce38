#pragma once

#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/node.h"
#include "game/core/tile_coordinator.h"

namespace engine {
class TileMapLayer;
}

namespace game {

// An earlier form of the see-through coordinator (scene
// "menu/warning/script/warning"), kept for the tools: the same votes,
// resolution and alternative pairs, but every vote queues its cell and the
// next frame settles the whole queue at once, logging each cell. The match
// uses /root/TileCoordinator.
class WarningTileCoordinator : public engine::Node {
  HT_OBJECT(WarningTileCoordinator, engine::Node)
 public:
  static constexpr const char* SCENE = "menu/warning/script/warning";
  WarningTileCoordinator() : Node("warning") {}

  void set_vote(int64_t area_id, engine::TileMapLayer* layer, engine::Vector2i cell, bool player_inside);
  void remove_vote(int64_t area_id, engine::TileMapLayer* layer, engine::Vector2i cell);
  void remove_all_votes(int64_t area_id);
  size_t pending_count() const { return queue_.size(); }

  void _ready() override { set_process(false); }
  void _process(double delta) override;

 private:
  tile_votes::Book votes_;
  std::vector<std::pair<engine::Ref<engine::TileMapLayer>, engine::Vector2i>> queue_;
};

// The oldest see-through helper (scene "wip/TileAltManager"), for a tile map
// on its first layer: claims per cell; the first claim keeps the cell's
// tile and shows its "invisible_tile" look with alternative 1, the last
// release puts the kept tile back.
class TileAltManager : public engine::Node {
  HT_OBJECT(TileAltManager, engine::Node)
 public:
  static constexpr const char* SCENE = "wip/TileAltManager";
  TileAltManager() : Node("TileAltManager") {}

  void add_tile(engine::TileMapLayer* map, engine::Vector2i cell);
  void remove_tile(engine::TileMapLayer* map, engine::Vector2i cell);
  int claims(engine::Vector2i cell) const;

 private:
  struct Kept {
    int count = 0;
    int source = -1;
    engine::Vector2i atlas;
    int alternative = 0;
  };
  void show_see_through(engine::TileMapLayer* map, engine::Vector2i cell, const Kept& k);
  std::unordered_map<engine::Vector2i, Kept> cells_;
};

}  // namespace game
