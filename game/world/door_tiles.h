#pragma once

#include <optional>
#include <string>

#include "engine/core/math.h"

namespace engine {
class Node;
class Node2D;
class TileMapLayer;
class Variant;
}  // namespace engine

namespace game {

// The two tiles of a door on its chunk's door layer: the door layer's cell
// under the door names them by its "door_open" and "door_closed" data (atlas
// x, atlas y and, optionally, the alternative), both from source 0. Shared
// by the match's doors and the main menu's.
class DoorTiles {
 public:
  // From a door placed two levels below its chunk.
  static constexpr const char* DOOR_LAYER = "../../tilemaps/door_layer";

  engine::Vector2i cell{-1, -1};
  engine::Vector3i open, closed;

  // Finds the cell under the door and both of its tiles. False (and `why`
  // says what was missing) when the cell has no tile or the tile does not
  // name two good tiles; the cell is kept either way.
  bool setup(const engine::Node2D* door, const engine::TileMapLayer* layer, std::string& why);
  bool is_found() const { return found_; }
  // Whether the cell shows the open tile now.
  bool shows_open(const engine::TileMapLayer* layer) const;
  // Draws the state; nothing until both tiles were found.
  void draw(engine::TileMapLayer* layer, bool is_open) const;

  // Tile data of two or three integers (atlas x, atlas y, alternative 0 when
  // missing): a 2- or 3-integer vector, or an array of 2 or 3 integers.
  static std::optional<engine::Vector3i> read_tile(const engine::Variant& data);

  // The door's sound nodes: the positional player "audio" and the holders
  // "Dooropen" and "Doorclose" with their streams.
  static void add_sound_nodes(engine::Node* door);
  // Plays the open or the close sound from the start at the door.
  static void play_sound(engine::Node* door, bool open);

 private:
  bool found_ = false;
};

}  // namespace game
