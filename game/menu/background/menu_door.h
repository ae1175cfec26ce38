#pragma once

#include <memory>

#include "engine/canvas/node_2d.h"
#include "game/world/door_tiles.h"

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
  MenuDoor();
  static void _bind_members(engine::ClassInfo& info);
  static std::unique_ptr<MenuDoor> build();
  void _ready() override;

  DoorTiles tiles;
  bool door_open = false;
  // Whether set-up found the door's cell and both of its tiles.
  bool is_set_up() const { return tiles.is_found(); }

  void setup_door();
  void _on_area_input(const engine::InputEvent& event, int shape);
  void toggle();
  void update_door_tile();

 private:
  engine::TileMapLayer* door_layer() const;
};

}  // namespace game
