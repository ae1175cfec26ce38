/*
 * Opens and shuts a house door in step on all peers, with the host deciding. Survivors' probe
 * areas that enter and leave fill players_inside with peer ids, and an "interact" press counts
 * only while this peer's id is in that list. A client's press becomes request_toggle_door on the
 * host, where toggle_door_local flips door_open and sends out the sound and then the state.
 * Drawing goes through DoorTiles, which setup_door must have set up before update_door_tile can
 * show anything.
 */
#include "game/world/door.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/core/multiplayer.h"
#include "engine/core/random.h"
#include "engine/core/scene_tree.h"
#include "engine/io/content.h"
#include "engine/physics/area_2d.h"
#include "engine/physics/rectangle_shape_2d.h"
#include "engine/tiles/tile_map_layer.h"
#include "game/core/game_mode.h"
#include "game/world/world.h"

namespace game {
using namespace engine;

Door::Door() : Node2D("door") {}

void Door::_bind_members(ClassInfo& info) {
  info.bind_field("door_open", &Door::door_open);
  info.bind_field("door_locked", &Door::door_locked);
  info.bind_method("setup_door", &Door::setup_door);
  info.bind_method("toggle_door_local", &Door::toggle_door_local);
  info.bind_method("update_door_tile", &Door::update_door_tile);
  // Anyone asks the host; only the host's word changes a door.
  info.bind_rpc("request_toggle_door", &Door::request_toggle_door,
                {RpcCaller::ANY_PEER, false, RpcTransfer::RELIABLE});
  info.bind_rpc("update_door_state", &Door::update_door_state, {RpcCaller::HOST, true, RpcTransfer::RELIABLE});
  info.bind_rpc("rpc_play_door_sound", &Door::rpc_play_door_sound,
                {RpcCaller::HOST, true, RpcTransfer::RELIABLE});
}

std::unique_ptr<Door> Door::build() {
  auto door = std::make_unique<Door>();
  DoorTiles::add_sound_nodes(door.get());
  // Where a survivor can use the door: its cell and a step beyond on either
  // side. It looks for the survivors' door probes on layer 25 and is seen by
  // nothing.
  auto* area = door->create_child<Area2D>("area_player");
  area->set_collision_layer(0);
  area->set_collision_mask(layer_bit(25));
  area->set_monitorable(false);
  area->add_shape(std::make_shared<RectangleShape2D>(Vector2(48, 36)));
  return door;
}

void Door::register_scene() {
  content().register_scene(SCENE, [] { return std::unique_ptr<Node>(build()); });
}

TileMapLayer* Door::door_layer() const { return get_node<TileMapLayer>(DoorTiles::DOOR_LAYER); }

void Door::_ready() {
  add_to_group("door");
  // A draw of its own: the tree's generator keeps the host's sequence.
  RandomNumberGenerator rng;
  rng.randomize();
  door_locked = rng.randf() <= LOCK_CHANCE;
  if (auto* area = get_node<Area2D>("area_player")) {
    area->area_entered.connect(this, &Door::_on_area_entered);
    area->area_exited.connect(this, &Door::_on_area_exited);
  }
  // Deferred, so the lookup of the door layer two levels up runs after this _ready has returned,
  // not in the middle of it.
  call_deferred([this] { setup_door(); });
}

void Door::setup_door() {
  std::string why;
  if (!tiles.setup(this, door_layer(), why)) {
    // It keeps its flags and draws nothing.
    if (!warned_) print_warning("[Door] {}: {}; the door draws nothing", get_name(), why);
    warned_ = true;
    return;
  }
  // The map's tile is the starting truth: a cell already showing the open tile starts the door
  // open, anything else starts it closed.
  door_open = tiles.shows_open(door_layer());
}

void Door::_on_area_entered(Area2D* area) {
  if (!area || !area->is_in_group("wall_raycast")) return;
  int64_t id = area->get_multiplayer_authority();
  // The list holds a peer once, so a second probe area of the same peer adds nothing and a single
  // exit drops the peer.
  if (std::find(players_inside.begin(), players_inside.end(), id) == players_inside.end())
    players_inside.push_back(id);
}

void Door::_on_area_exited(Area2D* area) {
  if (!area || !area->is_in_group("wall_raycast")) return;
  int64_t id = area->get_multiplayer_authority();
  players_inside.erase(std::remove(players_inside.begin(), players_inside.end(), id), players_inside.end());
}

void Door::_unhandled_input(InputEvent& event) {
  // The press goes on to whatever else listens (items, traps, other doors).
  if (event.is_action_pressed("interact")) interact();
}

bool Door::interact() {
  int64_t me = get_multiplayer()->get_unique_id();
  if (std::find(players_inside.begin(), players_inside.end(), me) == players_inside.end()) return false;
  if (World::is_host_peer(this)) {
    toggle_door_local();
    return true;
  }
  int64_t host = World::host_peer(this);
  // Without a known host the press is dropped; no request is kept for later.
  if (host <= 0) return false;
  rpc_id(int(host), "request_toggle_door");
  return true;
}

void Door::request_toggle_door() {
  if (!World::is_host_peer(this)) return;
  toggle_door_local();
}

void Door::toggle_door_local() {
  // Checked here as well, because the method is bound by name and can be reached without interact
  // or request_toggle_door.
  if (!World::is_host_peer(this)) return;
  if (door_locked) {
    print("Porta trancada!");
    return;
  }
  // Flipped before the calls, because both carry the new state: a shut door becomes true and sends
  // "open", then (true, false). The tile is not drawn here but in update_door_state.
  door_open = !door_open;
  rpc("rpc_play_door_sound", std::string(door_open ? "open" : "close"));
  rpc("update_door_state", door_open, door_locked);
}

bool Door::from_host(const char* what) const {
  // The receivers refuse another peer's word; this catches a client's own
  // run of its call, which would show a state nobody else has.
  int sender = get_multiplayer()->get_remote_sender_id();
  // Zero means that no remote call is being handled. A sender equal to this peer's own id is a
  // local run, which is accepted on the host and refused on a client.
  if (sender == 0 || sender != get_multiplayer()->get_unique_id() || World::is_host_peer(this)) return true;
  print_warning("[Door] {} de um peer que não é o host recusado em {}", what, get_name());
  return false;
}

void Door::update_door_state(bool is_open, bool is_locked) {
  if (!from_host("update_door_state")) return;
  door_open = is_open;
  door_locked = is_locked;
  update_door_tile();
}

void Door::update_door_tile() {
  if (!tiles.is_found()) {
    if (!warned_) print_warning("[Door] {}: no open and closed tiles found; nothing drawn", get_name());
    warned_ = true;
    return;
  }
  tiles.draw(door_layer(), door_open);
}

void Door::rpc_play_door_sound(std::string sound_type) {
  auto* mode = get_tree()->get_root()->get_node<GameMode>("GameMode");
  // A peer whose GameMode has is_server set plays no sound; without a GameMode node the decision
  // is left to from_host.
  if ((mode && mode->is_server) || !from_host("rpc_play_door_sound")) return;
  if (sound_type != "open" && sound_type != "close") {
    // The text arrives through a remote call, so at most its first 32 characters reach the log.
    print_warning("[Door] {}: tipo de som desconhecido \"{}\"", get_name(), sound_type.substr(0, 32));
    return;
  }
  print_debug("[Door] {} toca \"{}\" no peer {}", get_name(), sound_type, get_multiplayer()->get_unique_id());
  DoorTiles::play_sound(this, sound_type == "open");
}

}  // namespace game
