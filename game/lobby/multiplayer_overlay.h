#pragma once

#include "engine/canvas/node_2d.h"

namespace game {

// The scene "menu/multiplayer/main" (root "Main" under "main_menu"): holds
// the lobby front end and, once the match starts, the match root "World" as
// its first child, so the match root has the same path on every peer.
class MultiplayerOverlay : public engine::Node2D {
  HT_OBJECT(MultiplayerOverlay, engine::Node2D)
 public:
  static constexpr const char* SCENE = "menu/multiplayer/main";
  static constexpr const char* WORLD_SCENE = "map/modular_chunks/world/world";
  MultiplayerOverlay();
  static void _bind_members(engine::ClassInfo& info);
  void _ready() override;
  void _exit_tree() override;

  void new_game_connection();
  void reset_game_world();
  bool use_quick_connect = false;
  engine::Node* get_current_world() const { return current_world_.get(); }
  bool is_world_loaded() const { return world_already_loaded_; }

  engine::Signal<> multiplayer_closed;

 private:
  engine::NodeRef<engine::Node> current_world_;
  bool world_already_loaded_ = false;
  engine::Connection started_;
};

}  // namespace game
