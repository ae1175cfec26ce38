#pragma once

#include "engine/core/node.h"

namespace game {

// "/root/GameMode": whether this process is a dedicated server, decided once
// when it is ready, before any scene reads it.
class GameMode : public engine::Node {
  HT_OBJECT(GameMode, engine::Node)
 public:
  GameMode() : Node("GameMode") {}
  void _ready() override;
  // The build feature "dedicated_server", the argument "--server", or a
  // display server named "headless".
  static bool detect();
  bool is_server = false;
};

// Whether the tree of `any` runs as a dedicated server (false outside a tree
// or without the service).
bool is_dedicated_server(const engine::Node* any);

}  // namespace game
