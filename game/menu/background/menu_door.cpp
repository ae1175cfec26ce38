/*
 * Turns a left click on the door's area into a change of door_open, a redraw and a sound. The tile
 * work is left to DoorTiles, which setup_door must have prepared on the chunk's door layer first.
 */
#include "game/menu/background/menu_door.h"

#include "engine/core/log.h"
#include "engine/input/input_events.h"
#include "engine/physics/area_2d.h"
#include "engine/physics/rectangle_shape_2d.h"
#include "engine/tiles/tile_map_layer.h"

namespace game {
using namespace engine;

MenuDoor::MenuDoor() : Node2D("menu_door") {}

void MenuDoor::_bind_members(ClassInfo& info) {
  info.bind_field("door_open", &MenuDoor::door_open);
  info.bind_method("setup_door", &MenuDoor::setup_door);
  info.bind_method("update_door_tile", &MenuDoor::update_door_tile);
}

std::unique_ptr<MenuDoor> MenuDoor::build() {
  auto door = std::make_unique<MenuDoor>();
  DoorTiles::add_sound_nodes(door.get());
  // Over the door's picture, which stands above its cell; layer 25 is the doors'.
  auto* area = door->create_child<Area2D>("area_player");
  area->set_collision_layer(layer_bit(25));
  area->set_collision_mask(0);
  // The area serves clicks only, so it detects nothing. Its box reaches from 44 units above the
  // origin to 4 below (-20 plus or minus 24).
  area->set_monitoring(false);
  area->add_shape(std::make_shared<RectangleShape2D>(Vector2(28, 48)), Vector2(0, -20));
  return door;
}

TileMapLayer* MenuDoor::door_layer() const { return get_node<TileMapLayer>(DoorTiles::DOOR_LAYER); }

void MenuDoor::_ready() {
  if (auto* area = get_node<Area2D>("area_player")) {
    area->set_pickable(true);
    area->input_event.connect(this, &MenuDoor::_on_area_input);
  }
  // Deferred because the door layer lies elsewhere in the chunk, which may still be getting ready
  // at this point.
  call_deferred([this] { setup_door(); });
}

void MenuDoor::setup_door() {
  std::string why;
  if (!tiles.setup(this, door_layer(), why))
    print_warning("[MenuDoor] {}: {}; the door stays as drawn", get_name(), why);
}

void MenuDoor::_on_area_input(const InputEvent& event, int) {
  auto* b = dynamic_cast<const InputEventMouseButton*>(&event);
  if (b && b->button_index == MouseButton::LEFT && b->pressed) toggle();
}

void MenuDoor::toggle() {
  // Flipped first, as the tile and the sound both go by the new state.
  door_open = !door_open;
  update_door_tile();
  DoorTiles::play_sound(this, door_open);
}

void MenuDoor::update_door_tile() { tiles.draw(door_layer(), door_open); }

}  // namespace game
