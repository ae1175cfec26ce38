#pragma once

#include "engine/canvas/node_2d.h"

namespace game {

// A plain paved square under a prototype, in isometric tiles, so movement
// shows against something.
class PrototypeGround : public engine::Node2D {
  HT_OBJECT(PrototypeGround, engine::Node2D)
 public:
  explicit PrototypeGround(int half_tiles = 24) : Node2D("ground"), half_tiles_(half_tiles) { set_z_index(-10); }
  void _draw(engine::DrawList& list) const override;

 private:
  int half_tiles_;
};

}  // namespace game
