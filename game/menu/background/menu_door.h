#pragma once

#include <memory>
#include <optional>

#include "engine/canvas/node_2d.h"
#include "engine/core/math.h"

namespace engine {
class InputEvent;
class TileMapLayer;
}  // namespace engine

namespace game {

// "menu/wallpaper/menu_door/menu_door": a door of the main menu's town that
// a click opens and closes, swapping its tile on the chunk's door layer
// ("../../tilemaps/door_layer") for the tiles its "door_open" and
// "door_closed" data name, with a sound. A door without both tiles found
// when it sets up draws nothing and says so once.
class MenuDoor : public engine::Node2D {
  HT_OBJECT(MenuDoor, engine::Node2D)
 public:
  static constexpr const char* SCENE = "menu/wallpaper/menu_door/menu_door";
  static constexpr const char* DOOR_LAYER = "../../tilemaps/door_layer";
  MenuDoor();
  static void _bind_members(engine::ClassInfo& info);
  static std::unique_ptr<MenuDoor> build();
  void _ready() override;

  engine::Vector2i door_cell_position{-1, -1};
  engine::Vector3i door_open_coords;
  engine::Vector3i door_closed_coords;
  bool door_open = false;
  // Whether set-up found the door's cell and both of its tiles.
  bool is_set_up() const { return tiles_found_; }

  void setup_door();
  void _on_area_input(const engine::InputEvent& event, int shape);
  void toggle();
  void update_door_tile();

  // Tile data of two or three integers (atlas x, atlas y, alternative).
  static std::optional<engine::Vector3i> read_tile(const engine::Variant& data);

 private:
  engine::TileMapLayer* door_layer() const;
  bool tiles_found_ = false;
};

}  // namespace game
