/*
 * Ties a door to one cell of its chunk's door layer and gives it its sounds. setup finds the cell
 * and reads the open and closed tiles from that cell's custom data; shows_open and draw then work
 * on the same cell and do nothing useful until setup has succeeded.
 */
#include "game/world/door_tiles.h"

#include "engine/audio/audio_stream_player.h"
#include "engine/audio/audio_stream_player_2d.h"
#include "engine/io/content.h"
#include "engine/tiles/tile_map_layer.h"
#include "game/houses/house_marker.h"

namespace game {
using namespace engine;

std::optional<Vector3i> DoorTiles::read_tile(const Variant& v) { return houses::read_int_triple(v); }

bool DoorTiles::setup(const Node2D* door, const TileMapLayer* layer, std::string& why) {
  // Cleared first, so a repeated set-up that fails cannot leave draw working with the tiles of an
  // earlier one.
  found_ = false;
  if (!layer) {
    why = "no door layer";
    return false;
  }
  const Node* chunk = door->get_parent() ? door->get_parent()->get_parent() : nullptr;
  // Both positions are taken relative to the chunk, so their difference is the door's place as
  // seen from the layer.
  cell = layer->local_to_map(houses::position_under(door, chunk) - houses::position_under(layer, chunk));
  const TileData* d = layer->get_cell_tile_data(cell);
  if (!d) {
    why = "no tile at cell " + cell.to_string();
    return false;
  }
  auto o = read_tile(d->get_custom_data("door_open"));
  auto c = read_tile(d->get_custom_data("door_closed"));
  if (!o || !c) {
    why = "the tile at cell " + cell.to_string() + " names no open and closed tiles of 2 or 3 integers";
    return false;
  }
  open = *o;
  closed = *c;
  found_ = true;
  return true;
}

bool DoorTiles::shows_open(const TileMapLayer* layer) const {
  if (!found_ || !layer) return false;
  Vector2i atlas = layer->get_cell_atlas_coords(cell);
  // All three parts must match, since two tiles may share atlas coordinates and differ in the
  // alternative alone.
  return atlas.x == open.x && atlas.y == open.y && layer->get_cell_alternative_tile(cell) == open.z;
}

void DoorTiles::draw(TileMapLayer* layer, bool is_open) const {
  if (!found_ || !layer) return;
  Vector3i t = is_open ? open : closed;
  layer->set_cell(cell, 0, Vector2i(t.x, t.y), t.z);
}

void DoorTiles::add_sound_nodes(Node* door) {
  door->create_child<AudioStreamPlayer2D>("audio");
  // Each name serves as node name and as file name, and play_sound looks the nodes up by the same
  // two names.
  for (const char* name : {"Dooropen", "Doorclose"}) {
    auto* holder = door->create_child<AudioStreamPlayer>(name);
    holder->set_stream(content().load_audio(std::string("audio/objects/") + name + ".wav"));
  }
}

void DoorTiles::play_sound(Node* door, bool open) {
  auto* audio = door->get_node<AudioStreamPlayer2D>("audio");
  auto* sound = door->get_node<AudioStreamPlayer>(open ? "Dooropen" : "Doorclose");
  if (audio && sound && sound->get_stream()) {
    audio->set_stream(sound->get_stream());
    audio->play();
  }
}

}  // namespace game
