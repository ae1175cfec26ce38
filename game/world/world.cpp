/*
 * Builds and runs the root node of a match. The registered scene factory puts the containers and
 * map together, and `_ready` then works out whether this peer is a dedicated server, a host or a
 * client, and sets authorities, players and chunks going accordingly. Survivors are nodes named
 * after their peer id, and that name is how the code here finds them again. `players_ready`
 * gathers the peers that have finished synchronising until the loading screen can close. When the
 * lobby reports a change, the time, weather, slot and item spawner authorities are moved to the
 * current host.
 */
#include "game/world/world.h"

#include <algorithm>
#include <climits>

#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/io/content.h"
#include "engine/io/json.h"
#include "engine/tiles/tile_map_layer.h"
#include "game/core/game_mode.h"
#include "game/environment/environment_scene.h"
#include "game/environment/fire.h"
#include "game/environment/music_manager.h"
#include "game/lobby/lobby_system.h"
#include "game/player/player.h"
#include "game/world/door.h"
#include "game/world/item_spawner.h"
#include "game/world/world_scene.h"

namespace game {
using namespace engine;

// The strings are the names by which peers and scripts reach these methods, so a renamed entry
// needs the same change wherever it is called, as with "_set_spawner_authority" in
// `on_lobby_changed`.
void World::_bind_members(ClassInfo& info) {
  info.bind_method("add_player_to_game", &World::add_player_to_game);
  info.bind_method("update_slots_host_id", &World::update_slots_host_id);
  _bind_late_join(info);
  info.bind_rpc("_set_spawner_authority", &World::_set_spawner_authority,
                {RpcCaller::HOST, true, RpcTransfer::RELIABLE});
  info.bind_rpc("force_server_close_screen", &World::force_server_close_screen,
                {RpcCaller::HOST, false, RpcTransfer::RELIABLE});
  // Nothing sends these; any peer may, and they only raise signals.
  info.bind_rpc("broadcast_player_death", &World::broadcast_player_death,
                {RpcCaller::ANY_PEER, true, RpcTransfer::RELIABLE});
  info.bind_rpc("broadcast_player_kill", &World::broadcast_player_kill,
                {RpcCaller::ANY_PEER, true, RpcTransfer::RELIABLE});
  info.bind_signal("player_sync_completed", &World::player_sync_completed);

  // Items: drops and pick-up requests go to the host; only the host creates,
  // removes and grants.
  const RpcConfig to_host{RpcCaller::ANY_PEER, false, RpcTransfer::RELIABLE};
  const RpcConfig host_all{RpcCaller::HOST, true, RpcTransfer::RELIABLE};
  const RpcConfig host_one{RpcCaller::HOST, false, RpcTransfer::RELIABLE};
  const RpcConfig anyone{RpcCaller::ANY_PEER, true, RpcTransfer::RELIABLE};
  info.bind_rpc("request_drop_item", &World::request_drop_item, to_host);
  info.bind_rpc("_create_item", &World::_create_item, host_all);
  info.bind_rpc("_sync_item", &World::_sync_item, host_one);
  // The trailing peer ids say whose request a grant was (older senders omit it).
  info.bind_rpc("despawn_item", &World::despawn_item, host_all, {Variant(int64_t(0))});
  info.bind_rpc("request_pickup_item", &World::request_pickup_item, to_host);
  info.bind_rpc("pickup_granted", &World::pickup_granted, host_one);
  info.bind_rpc("pickup_refused", &World::pickup_refused, host_one);
  info.bind_rpc("spawn_green_shell_at", &World::spawn_green_shell_at, anyone);
  // Chat from anyone, acted on only for its own sender; respawns to the host.
  info.bind_rpc("rpc_world_chat", &World::rpc_world_chat, anyone);
  info.bind_rpc("rpc_global_chat", &World::rpc_global_chat, anyone);
  info.bind_rpc("request_respawn", &World::request_respawn, to_host);
  // Traps: requests to the host, each answered by its verdict; the tiles,
  // the springing, the snap and the removal are the host's word only.
  info.bind_rpc("request_place_bear_trap", &World::request_place_bear_trap, to_host);
  info.bind_rpc("request_spring_bear_trap", &World::request_spring_bear_trap, to_host);
  info.bind_rpc("request_pickup_bear_trap", &World::request_pickup_bear_trap, to_host);
  info.bind_rpc("bear_trap_verdict", &World::bear_trap_verdict, host_one);
  info.bind_rpc("spawn_bear_trap_tile", &World::spawn_bear_trap_tile, host_all, {Variant(int64_t(0))});
  info.bind_rpc("rpc_set_bear_trap_activated", &World::rpc_set_bear_trap_activated, host_all);
  info.bind_rpc("rpc_remove_bear_trap", &World::rpc_remove_bear_trap, host_all, {Variant(int64_t(0))});
  info.bind_rpc("rpc_play_bear_trap_sound", &World::rpc_play_bear_trap_sound, host_all);
  info.bind_rpc("_sync_bear_trap", &World::_sync_bear_trap, host_one);
  info.bind_method("notify_bear_trap_activated", &World::notify_bear_trap_activated);
  info.bind_method("notify_bear_trap_sound", &World::notify_bear_trap_sound);
  info.bind_method("notify_bear_trap_picked_up", &World::notify_bear_trap_picked_up);
  info.bind_field("next_item_id", &World::next_item_id);
}

World::World() : Node2D("World") { add_to_group("world"); }

// Registers the scenes this one depends on, then a factory that builds a fresh World each time the
// scene is instantiated.
void World::register_scene() {
  EnvironmentScene::register_scenes(content());
  // The chunks' doors are built with the world; stoves make fires by path.
  Door::register_scene();
  Fire::register_scenes();
  content().register_scene(SCENE, [] {
    auto w = std::make_unique<World>();
    // Bodies, items and the chunks' standing art sort together by y.
    w->set_y_sort_enabled(true);
    // Players and items are later looked up under exactly these names, here and in `_ready`.
    for (const char* child : {"player_container", "item_container"})
      w->create_child<Node2D>(child)->set_y_sort_enabled(true);
    w->create_child<ItemSpawner>();
    WorldScene::populate(w.get(), content());
    EnvironmentScene::populate(w.get(), content());
    return w;
  });
}

LobbySystem* World::lobby() const { return get_lobby_system(this); }

// The mode node sits under the tree's root, not in this scene. Without one the peer counts as an
// ordinary player.
bool World::is_dedicated_server() const {
  auto* mode = get_tree()->get_root()->get_node<GameMode>("GameMode");
  return mode && mode->is_server;
}

bool World::is_host() const { return is_host_peer(this); }

// Usable from any node, not only the World. The server flag is tested before the lobby, so a
// dedicated server is the host even while no lobby exists; a null node or one outside the tree
// gives false.
bool World::is_host_peer(const Node* from) {
  SceneTree* tree = from ? from->get_tree() : nullptr;
  if (!tree) return false;
  auto* mode = tree->get_root()->get_node<GameMode>("GameMode");
  if (mode && mode->is_server) return true;
  LobbySystem* l = get_lobby_system(from);
  return l && l->is_local_player_host();
}

// 0 stands for no lobby. `_ready` and `on_lobby_changed` then put the peer's own id in its place
// where an authority has to be named.
int64_t World::host_peer(const Node* from) {
  LobbySystem* l = get_lobby_system(from);
  return l ? l->get_host_id() : 0;
}

int64_t World::own_id() const { return get_multiplayer()->get_unique_id(); }

// Sets the time and weather flags by property name and skips whichever node or property is absent,
// so a world without weather still works. The weather node is looked for beneath the time manager.
void World::set_authorities(bool host) {
  Node* time = get_node_or_null("time_manager");
  Node* weather = time ? time->get_node_or_null("WeatherSystem") : nullptr;
  if (time && time->has_property("is_time_authority")) time->set("is_time_authority", host);
  if (weather && weather->has_property("is_weather_authority")) weather->set("is_weather_authority", host);
}

// The setup common to all roles comes first: item spawning, the trap bounds and the remembered
// host. A dedicated server then takes a shorter path and returns early, with no survivor and no
// music of its own.
void World::_ready() {
  // Joined in addition to the constructor's "world", so a lookup by either spelling finds this
  // node.
  add_to_group("World");
  if (auto* spawner = get_node<ItemSpawner>("ItemSpawner")) {
    spawner->spawn_function = [this](const Dictionary& d) { return _spawn_item(d); };
    spawner->spawn_path = NodePath("item_container");
  }
  // Traps may lie only on the map's own cells: those its chunks cover (a
  // chunk is 64 by 64 cells from its origin).
  auto* objects = dynamic_cast<TileMapLayer*>(get_node_or_null("floor_object_layer"));
  auto* chunks = get_node_or_null("chunks");
  if (objects && chunks && chunks->get_child_count() > 0) {
    // Starting from the opposite extremes lets the first chunk set both corners.
    trap_min_ = Vector2i(INT32_MAX, INT32_MAX);
    trap_max_ = Vector2i(INT32_MIN, INT32_MIN);
    for (Node* c : chunks->get_children()) {
      auto* chunk = dynamic_cast<Node2D*>(c);
      if (!chunk) continue;
      // Subtracting the layer's position turns the chunk's origin into the layer's own
      // coordinates, which `local_to_map` works in.
      Vector2i cell = objects->local_to_map(chunk->get_position() - objects->get_position());
      trap_min_ = Vector2i(std::min(trap_min_.x, cell.x), std::min(trap_min_.y, cell.y));
      // The upper corner lies one past the last cell: chunks at cells (0, 0) and (64, 0) give a
      // minimum of (0, 0) and a maximum of (128, 64).
      trap_max_ = Vector2i(std::max(trap_max_.x, cell.x + 64), std::max(trap_max_.y, cell.y + 64));
    }
  }
  // Remembered now, so that a later lobby change with the same host is not taken for a change of
  // host.
  last_host_ = lobby() ? lobby()->get_host_id() : 0;
  LobbySystem* l = lobby();
  if (is_dedicated_server()) {
    print("[SERVER] World iniciado no servidor");
    set_authorities(true);
    // Deferred until this callback is over, and after the authorities were set, so the chunks
    // start in a world that is ready.
    call_deferred([this] { start_chunks(); });
    // Nothing waits for the routine; `.is_valid()` merely uses the returned handle.
    if (l) l->signal_lobby_changed.connect(this, [this](const Variant&) { on_lobby_changed().is_valid(); });
    player_sync_completed.connect(this, &World::on_player_sync_completed);
    // The server has nobody to synchronise from, so it counts as ready from the start.
    players_ready[own_id()] = true;
    return;
  }
  int64_t host = l ? l->get_host_id() : 0;
  print("[World] meu id: {} | host: {}", own_id(), host);
  bool am_host = is_host();
  set_authorities(am_host);
  print("[World] autoridade de tempo e clima: {}", am_host ? "true" : "false");
  // A client waits for the host's nine categories (offline there is none).
  if (!am_host && !get_multiplayer()->is_offline()) start_client_sync_timer();
  if (Node* spawner = get_node_or_null("ItemSpawner"))
    spawner->set_multiplayer_authority(int(host ? host : own_id()));
  print("[WORLD _spawn_local_player] Spawning local player: {}", own_id());
  if (l) {
    l->add_player_to_game(own_id());
  } else {
    // Without a lobby the world spawns its own survivor directly.
    add_player_to_game(own_id());
  }
  // Peers whose links opened before this match root existed.
  for (int peer : get_multiplayer()->get_peers()) add_player_to_game(peer);
  call_deferred([this] { start_chunks(); });
  if (l) l->signal_lobby_changed.connect(this, [this](const Variant&) { on_lobby_changed().is_valid(); });
  player_sync_completed.connect(this, &World::on_player_sync_completed);
  if (am_host) {
    players_ready[own_id()] = true;
    // Emitted after the handler was connected, so the host's own completion runs the readiness
    // check too. A host alone in the lobby can end its loading screen right here.
    player_sync_completed.emit(own_id());
  }
  start_music().is_valid();
}

Routine<> World::start_music() {
  // The music node is looked up only after the pause, so it need not exist when the routine
  // starts.
  co_await get_tree()->wait(0.5);
  if (auto* music = get_node<MusicManager>("MusicManager")) music->tocar_musica().is_valid();
}

void World::start_chunks() {
  // Takes the chunks from the group across the whole tree and starts them by method name, so a
  // member of any type will do; one without the method is reported and passed over.
  auto chunks = get_tree()->get_nodes_in_group("chunk");
  print("[WORLD] Total chunks encontrados: {}", chunks.size());
  for (Node* c : chunks) {
    if (c->has_method("start_initial_loading")) {
      c->call("start_initial_loading");
    } else {
      print_warning("Chunk não possui método start_initial_loading(): {}", c->get_name());
    }
  }
}

// Spawns a peer's survivor at most once, then brings the two sides up to date. Several paths can
// name the same peer, such as the loop in `_ready` and the lobby, so repeated ids are expected.
// Every peer spawns the node locally, but only the host goes on to send the joiner the state of
// the world.
void World::add_player_to_game(int64_t id) {
  if (is_dedicated_server() && id == own_id()) {
    print("[World] add_player_to_game: ignorando spawn do próprio servidor (peer {})", id);
    return;
  }
  Node* container = get_node_or_null("player_container");
  // Works because `add_player_to_world` names the node after the peer id.
  if (container && container->get_node_or_null(std::to_string(id))) {
    print("[World] add_player_to_game: jogador {} já existe, ignorando.", id);
    return;
  }
  // The node has to exist before the sends below, which concern this player.
  add_player_to_world(id);
  // Our own survivor's looks, in case the host's replay reached that peer
  // before its link to us opened (and so before it had our player).
  if (id != own_id()) send_own_looks_soon(id).is_valid();
  if (!is_host()) {
    print("[World] add_player_to_game: não sou autoridade, não sincronizo peer {}.", id);
    return;
  }
  // The host's own survivor needs no synchronisation with itself.
  if (id != own_id()) sync_joiner(id).is_valid();
}

// Creates, places and names a survivor and returns the added node. It returns null for the
// server's own id, for an official lobby user and when the player scene does not load.
Node* World::add_player_to_world(int64_t peer_id, Vector2 spawn_position) {
  if (is_dedicated_server() && peer_id == own_id()) {
    print("[World] add_player_to_world: bloqueando spawn do servidor (peer {})", peer_id);
    return nullptr;
  }
  LobbySystem* l = lobby();
  if (l) {
    if (const Array* players = l->current_lobby.get_ref("players").array_ptr())
      for (const Variant& p : *players) {
        const Dictionary* d = p.dictionary_ptr();
        if (!d) continue;
        const Variant& id = d->get_ref("id");
        // The lobby may hold an id as a number or as text, so 7 and "7" both match peer 7. Text
        // that does not parse leaves no value and matches nobody.
        auto pid =
            id.is(VariantType::INT) ? std::optional<int64_t>(id.as_int()) : engine::parse_int(id.as_string());
        if (pid != peer_id) continue;
        if (l->is_official_user(p)) {
          print("[World] add_player_to_world: bloqueando spawn do servidor oficial (peer {})", peer_id);
          return nullptr;
        }
        break;
      }
  }
  auto node = get_tree()->instantiate(PLAYER_SCENE);
  if (!node) return nullptr;
  // This name is the key for the duplicate check and for `get_local_player`.
  node->set_name(std::to_string(peer_id));
  auto* as2d = dynamic_cast<Node2D*>(node.get());
  auto spawns = get_tree()->get_nodes_in_group("spawn_point");
  if (!spawns.empty() && as2d) {
    // The range includes its upper end, hence the minus one: four spawn points give an index from
    // 0 to 3.
    auto* marker =
        dynamic_cast<Node2D*>(spawns[size_t(get_tree()->rng().randi_range(0, int64_t(spawns.size()) - 1))]);
    if (marker) as2d->set_position(marker->get_global_position());
  } else if (as2d && !(spawn_position == Vector2())) {
    // The caller's position counts only on a map without spawn points, and (0, 0) is read as none
    // given.
    as2d->set_position(spawn_position);
  }
  // Authority, name and colour are set before the node joins the tree, so its start-up code
  // already finds them.
  node->set_multiplayer_authority(int(peer_id), true);
  if (auto* player = dynamic_cast<Player*>(node.get())) {
    std::string name = l ? l->get_player_name(peer_id) : std::string();
    // A peer the lobby has no name for is shown by its id, for example "Player_7".
    player->set_player_name(name.empty() ? "Player_" + std::to_string(peer_id) : name);
    player->set_player_color(l ? l->get_player_color(peer_id) : Color(1, 1, 1, 1));
  }
  Node* container = get_node_or_null("player_container");
  if (!container) container = this;
  Node* added = container->add_child_node(std::move(node));
  auto* added2d = dynamic_cast<Node2D*>(added);
  print("[PLAYER SPAWNED] peer_id: {} pos: {}", peer_id,
        added2d ? added2d->get_global_position().to_string() : std::string("?"));
  return added;
}

// Null until the own survivor has been spawned, and on a dedicated server, where both spawning
// methods refuse the own id; callers have to check.
Node* World::get_local_player() const {
  Node* container = get_node_or_null("player_container");
  return container ? container->get_node_or_null(std::to_string(get_multiplayer()->get_unique_id()))
                   : nullptr;
}

// Tells the slots in the group who answers their requests now. The method is called by name, since
// the group also holds slots that know no host; those of the HUD are expected and only logged for
// debugging, others give a warning.
void World::update_slots_host_id(int64_t host) {
  for (Node* slot : get_tree()->get_nodes_in_group("slot_group")) {
    if (slot->has_method("update_host_id")) {
      slot->call("update_host_id", {Variant(host)});
    } else if (slot->is_in_group("hud_slot_group")) {
      // The inventory's own slots and holders keep no host.
      print_debug("Slot não possui método update_host_id: {}", slot->get_name());
    } else {
      print_warning("Slot não possui método update_host_id: {}", slot->get_name());
    }
  }
}

// Marks one peer as ready and closes the loading screen once everybody in the lobby is. With 1, 7
// and 9 in the lobby and only 1 and 7 ready, the loop returns at 9; when 9 reports, it runs
// through.
void World::on_player_sync_completed(int64_t peer_id) {
  players_ready[peer_id] = true;
  LobbySystem* l = lobby();
  const Array* players = l ? l->current_lobby.get_ref("players").array_ptr() : nullptr;
  // Without a player list there is nothing to compare with, so the loading screen is left alone.
  if (!players || players->empty()) return;
  for (const Variant& p : *players) {
    const Dictionary* d = p.dictionary_ptr();
    if (!d) continue;
    const Variant& id = d->get_ref("id");
    auto pid =
        id.is(VariantType::INT) ? std::optional<int64_t>(id.as_int()) : engine::parse_int(id.as_string());
    // An id that cannot be read counts as not ready and holds the loading screen open, whereas an
    // entry that is not a dictionary is skipped.
    if (!pid || !players_ready.count(*pid)) return;
  }
  print("Todos os jogadores sincronizados! Finalizando loading.");
  Node* loading = get_tree()->get_root()->get_node_or_null("GlobalLoading");
  if (loading && loading->has_method("finish_loading")) {
    loading->call("finish_loading");
  } else {
    print("Aviso: GlobalLoading.finish_loading não encontrado");
  }
}

// Runs on each lobby change, whether or not the host is a different one. The flags and slots are
// brought in line at once; on the host, the weather and the spawner's authority follow after a
// short pause.
Routine<> World::on_lobby_changed() {
  LobbySystem* l = lobby();
  if (!l) co_return;
  int64_t host = l->get_host_id();
  if (host > 0 && host != last_host_) {
    // Stored before the handler runs, so a further lobby signal with the same host does not
    // trigger it again.
    last_host_ = host;
    on_host_changed();
  }
  bool host_flag = is_host();
  // A peer that became the host has no host left to bring it up to date.
  if (host_flag) stop_client_sync_timer();
  // With no host known, a player leaves the authorities as they are. A dedicated server carries
  // on, since it can name itself below.
  if (host == 0 && !is_dedicated_server()) co_return;
  Node* time = get_node_or_null("time_manager");
  Node* weather = time ? time->get_node_or_null("WeatherSystem") : nullptr;
  if (time && time->has_property("is_time_authority")) time->set("is_time_authority", host_flag);
  print("[World] time_manager.is_time_authority = {}", host_flag ? "true" : "false");
  if (weather && weather->has_property("is_weather_authority"))
    weather->set("is_weather_authority", host_flag);
  print("[World] weather_system.is_weather_authority = {}", host_flag ? "true" : "false");
  int64_t authority = host ? host : own_id();
  // The shared slots follow the host at once: a new host answers their
  // requests from the first moment.
  update_slots_host_id(authority);
  if (host_flag) {
    co_await get_tree()->wait(0.5);
    // The peers are listed after the pause, so one that connected during it gets the weather too.
    for (int peer : get_multiplayer()->get_peers()) sync_weather_for_player(peer);
  }
  if (host_flag) {
    // The host tells all peers, as only it may send this call; the others set their own copy
    // directly.
    rpc("_set_spawner_authority", authority);
  } else {
    _set_spawner_authority(authority);
  }
}

// Reached both as a call from the host and directly from `on_lobby_changed`, so it may run twice
// for one change; setting the same id again alters nothing.
void World::_set_spawner_authority(int64_t id) {
  if (Node* spawner = get_node_or_null("ItemSpawner")) spawner->set_multiplayer_authority(int(id));
  print("[World] _set_spawner_authority: item_spawner authority agora é {} no peer {}", id, own_id());
}

void World::force_server_close_screen() {
  print("[World] Servidor dedicado solicitou fechamento suave.");
  // Leave the lobby and the mesh too, so no frozen player of ours stays with the others.
  if (LobbySystem* l = lobby()) l->user_disconnect();
  // Deferred because this World belongs to the scene being replaced and is still running its own
  // method.
  get_tree()->call_deferred_change_scene("menu/ERROR/server_close");
}

// These two pass the id on as a local signal and change no state in the world.
void World::broadcast_player_death(std::string id) { signal_player_death.emit(id); }
void World::broadcast_player_kill(std::string id) { signal_player_kill.emit(id); }

}  // namespace game
