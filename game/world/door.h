#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/canvas/node_2d.h"
#include "game/world/door_tiles.h"

namespace engine {
class Area2D;
class InputEvent;
class TileMapLayer;
}  // namespace engine

namespace game {

// A house door (scene "map/door/door"), placed two levels below its chunk
// over one cell of the chunk's door layer, which draws it: the cell's
// "door_open" and "door_closed" data name the two tiles, and the closed one
// blocks. A survivor whose door probe (an area of "wall_raycast") is in
// "area_player" opens or shuts it with "interact"; the host decides every
// toggle and tells all peers the state and the sound, so every peer shows
// the same door. A late joiner gets the host's state from the World.
class Door : public engine::Node2D {
  HT_OBJECT(Door, engine::Node2D)
 public:
  static constexpr const char* SCENE = "map/door/door";
  // A door locks when a draw in [0, 1) is not above this: in practice never.
  static constexpr double LOCK_CHANCE = 0.0;

  Door();
  static void _bind_members(engine::ClassInfo& info);
  static std::unique_ptr<Door> build();
  static void register_scene();
  void _ready() override;
  void _unhandled_input(engine::InputEvent& event) override;

  std::vector<int64_t> players_inside;
  bool door_open = false;
  bool door_locked = false;
  DoorTiles tiles;
  engine::Vector2i get_door_cell_position() const { return tiles.cell; }

  // Finds the cell and its two tiles; the door starts as its cell shows.
  void setup_door();
  // The host's toggle: inverts the state and has every peer play the sound
  // and take the state.
  void toggle_door_local();
  // Draws the current state (nothing until set-up found both tiles).
  void update_door_tile();
  // "interact" at the door: the host toggles, a client asks the host.
  // False when this peer's survivor is not at the door or no host is known.
  bool interact();

  // Remote calls.
  void request_toggle_door();
  void update_door_state(bool is_open, bool is_locked);
  void rpc_play_door_sound(std::string sound_type);

 private:
  engine::TileMapLayer* door_layer() const;
  bool from_host(const char* what) const;
  void _on_area_entered(engine::Area2D* area);
  void _on_area_exited(engine::Area2D* area);
  bool warned_ = false;
};

}  // namespace game
