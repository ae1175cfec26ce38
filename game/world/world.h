#pragma once

#include <map>

#include "engine/canvas/node_2d.h"
#include "engine/core/routine.h"

namespace game {

class LobbySystem;

// The match root "World" (scene "map/modular_chunks/world/world"): decides
// this peer's role, makes one Player per peer under "player_container",
// and moves the shared world's authority to the lobby's host.
class World : public engine::Node2D {
  HT_OBJECT(World, engine::Node2D)
 public:
  static constexpr const char* SCENE = "map/modular_chunks/world/world";
  static constexpr const char* PLAYER_SCENE = "player/player";

  World();
  static void _bind_members(engine::ClassInfo& info);
  void _ready() override;
  void _exit_tree() override;

  void add_player_to_game(int64_t id);
  engine::Node* add_player_to_world(int64_t peer_id, engine::Vector2 spawn_position = {});
  engine::Node* get_local_player() const;
  void update_slots_host_id(int64_t new_host_id);

  // Remote calls.
  void _set_spawner_authority(int64_t new_authority);
  void force_server_close_screen();
  void broadcast_player_death(std::string id);
  void broadcast_player_kill(std::string id);

  std::map<int64_t, bool> players_ready;
  engine::Signal<std::string> signal_player_death;
  engine::Signal<std::string> signal_player_kill;
  engine::Signal<int64_t> player_sync_completed;

  bool is_dedicated_server() const;
  bool is_host() const;

  // Registers this class over the world scene's path (the chunks, spawn
  // points and floor-object layer come from the generated map).
  static void register_scene();

 private:
  void start_chunks();
  void on_player_sync_completed(int64_t peer_id);
  engine::Routine<> on_lobby_changed();
  engine::Routine<> start_music();
  void send_weather_to(int64_t peer_id);
  void set_authorities(bool host);
  LobbySystem* lobby() const;
  int64_t own_id() const;
};

}  // namespace game
