#pragma once

#include "engine/core/node.h"
#include "engine/core/routine.h"

namespace game {

// "/root/ServerLobby": brings a dedicated server up (connects as the official
// user, loads the match root under /root/main_menu/Main, creates and starts
// the official lobby) and shuts it down on the quit notice. Does nothing on a
// client.
class ServerLobby : public engine::Node {
  HT_OBJECT(ServerLobby, engine::Node)
 public:
  static constexpr const char* SERVER_NAME = "ORV OFFICIAL #1";
  static constexpr const char* WORLD_SCENE = "map/modular_chunks/world/world";
  ServerLobby() : Node("ServerLobby") {}
  void _ready() override;

  engine::Routine<> _start_server();
  engine::Routine<> _graceful_shutdown();
  bool is_shutting_down() const { return shutting_down_; }

 private:
  engine::Routine<> iniciar_partida();
  bool shutting_down_ = false;
};

}  // namespace game
