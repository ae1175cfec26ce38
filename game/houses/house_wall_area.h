#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "engine/core/math.h"
#include "engine/physics/area_2d.h"

namespace engine {
class TileMapLayer;
}

namespace game {

class PlayerDetector;
class TileCoordinator;

// A house's wall area (scene "map/house/script/modulate_script"): it finds
// the wall cells it covers (each shown wall cell is a body of the chunk's
// wall layer) and votes for them with the coordinator: see-through while
// its detector "player_area" holds this peer's own survivor. A cell takes
// part when its tile names a see-through look ("invisible_tile"). When the
// chunk hides its walls the cells' shapes go and so do the votes; showing
// them again votes again.
class HouseWallArea : public engine::Area2D {
  HT_OBJECT(HouseWallArea, engine::Area2D)
 public:
  static constexpr const char* SCENE = "map/house/script/modulate_script";
  explicit HouseWallArea(std::string name = "wall_area");
  ~HouseWallArea() override;
  static void _bind_members(engine::ClassInfo& info);
  static std::unique_ptr<HouseWallArea> build();

  bool player_in_area = false;
  int64_t area_id() const { return _area_id; }
  size_t tile_count() const;
  engine::TileMapLayer* wall_layer() const { return wall_layer_.get(); }

  void _ready() override;
  void _exit_tree() override;

  void _on_player_entrou();
  void _on_player_saiu();

 private:
  void on_shape_entered(engine::ObjectID id, engine::Node* body, int64_t shape, int own_shape);
  void on_shape_exited(engine::ObjectID id, engine::Node* body, int64_t shape, int own_shape);
  void vote_all();
  TileCoordinator* coordinator() const;

  struct Tiles {
    engine::Ref<engine::TileMapLayer> layer;
    std::unordered_set<engine::Vector2i> cells;
  };
  std::unordered_map<uint64_t, Tiles> _my_tiles;
  engine::Ref<engine::TileMapLayer> wall_layer_;
  engine::Ref<PlayerDetector> player_area_;
  int64_t _area_id = 0;
};

}  // namespace game
