#pragma once

#include "engine/canvas/node_2d.h"

namespace game {

// Stands in for the match root until the world is built: one node per peer
// in "player", and the server-closed call. Registered under the world
// scene's path only while no real world scene is.
class PlaceholderWorld : public engine::Node2D {
  HT_OBJECT(PlaceholderWorld, engine::Node2D)
 public:
  PlaceholderWorld();
  static void _bind_members(engine::ClassInfo& info);
  void _ready() override;
  void add_player_to_game(int64_t peer_id);
  void force_server_close_screen();
};

}  // namespace game
