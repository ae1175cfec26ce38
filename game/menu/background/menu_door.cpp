#include "game/menu/background/menu_door.h"

#include "engine/audio/audio_stream_player.h"
#include "engine/audio/audio_stream_player_2d.h"
#include "engine/core/log.h"
#include "engine/input/input_events.h"
#include "engine/io/content.h"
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
  door->create_child<AudioStreamPlayer2D>("audio");
  for (const char* name : {"Dooropen", "Doorclose"}) {
    auto* holder = door->create_child<AudioStreamPlayer>(name);
    holder->set_stream(content().load_audio(std::string("audio/objects/") + name + ".wav"));
  }
  // Over the door's picture, which stands above its cell; layer 25 is the doors'.
  auto* area = door->create_child<Area2D>("area_player");
  area->set_collision_layer(layer_bit(25));
  area->set_collision_mask(0);
  area->set_monitoring(false);
  area->add_shape(std::make_shared<RectangleShape2D>(Vector2(28, 48)), Vector2(0, -20));
  return door;
}

TileMapLayer* MenuDoor::door_layer() const { return get_node<TileMapLayer>(DOOR_LAYER); }

void MenuDoor::_ready() {
  if (auto* area = get_node<Area2D>("area_player")) {
    area->set_pickable(true);
    area->input_event.connect(this, &MenuDoor::_on_area_input);
  }
  call_deferred([this] { setup_door(); });
}

std::optional<Vector3i> MenuDoor::read_tile(const Variant& v) {
  if (v.is(VariantType::VECTOR3I)) return v.as_vector3i();
  if (v.is(VariantType::VECTOR2I)) {
    Vector2i a = v.as_vector2i();
    return Vector3i(a.x, a.y, 0);
  }
  const Array* arr = v.array_ptr();
  if (!arr || (arr->size() != 2 && arr->size() != 3)) return std::nullopt;
  int parts[3] = {0, 0, 0};
  for (size_t i = 0; i < arr->size(); ++i) {
    if (!(*arr)[i].is(VariantType::INT)) return std::nullopt;
    parts[i] = int((*arr)[i].as_int());
  }
  return Vector3i(parts[0], parts[1], parts[2]);
}

void MenuDoor::setup_door() {
  TileMapLayer* layer = door_layer();
  tiles_found_ = false;
  if (layer) {
    // In the layer's own grid, whatever scale a collapsed layer has now:
    // both positions summed up to the chunk, two levels up.
    Node* chunk = get_parent() ? get_parent()->get_parent() : nullptr;
    auto in_chunk = [chunk](Node* n) {
      Vector2 p;
      for (; n && n != chunk; n = n->get_parent())
        if (auto* n2 = dynamic_cast<Node2D*>(n)) p += n2->get_position();
      return p;
    };
    door_cell_position = layer->local_to_map(in_chunk(this) - in_chunk(layer));
    if (const TileData* d = layer->get_cell_tile_data(door_cell_position)) {
      auto open = read_tile(d->get_custom_data("door_open"));
      auto closed = read_tile(d->get_custom_data("door_closed"));
      if (open && closed) {
        door_open_coords = *open;
        door_closed_coords = *closed;
        tiles_found_ = true;
      }
    }
  }
  if (!tiles_found_)
    print_warning("[MenuDoor] {}: no door tile with open and closed tiles under it; the door stays as drawn",
                  get_name());
}

void MenuDoor::_on_area_input(const InputEvent& event, int) {
  auto* b = dynamic_cast<const InputEventMouseButton*>(&event);
  if (b && b->button_index == MouseButton::LEFT && b->pressed) toggle();
}

void MenuDoor::toggle() {
  door_open = !door_open;
  update_door_tile();
  auto* audio = get_node<AudioStreamPlayer2D>("audio");
  auto* sound = get_node<AudioStreamPlayer>(door_open ? "Dooropen" : "Doorclose");
  if (audio && sound && sound->get_stream()) {
    audio->set_stream(sound->get_stream());
    audio->play();
  }
}

void MenuDoor::update_door_tile() {
  TileMapLayer* layer = door_layer();
  if (!layer || !tiles_found_) return;
  Vector3i t = door_open ? door_open_coords : door_closed_coords;
  layer->set_cell(door_cell_position, 0, Vector2i(t.x, t.y), t.z);
}

}  // namespace game
