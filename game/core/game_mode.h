#pragma once

#include "engine/core/node.h"

namespace game {

// "/root/GameMode": whether this process is a dedicated server. Decided once
// at start by the server bootstrap's detection.
class GameMode : public engine::Node {
  HT_OBJECT(GameMode, engine::Node)
 public:
  GameMode() : Node("GameMode") {}
  bool is_server = false;
};

}  // namespace game
