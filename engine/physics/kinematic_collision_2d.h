#pragma once

#include <cstdint>

#include "engine/core/math.h"
#include "engine/core/node.h"

namespace engine {

// One contact met while moving. For a tile layer `collider_shape` names the
// cell (TileMapLayer::get_coords_for_shape_index).
struct KinematicCollision2D {
  Vector2 position;
  Vector2 normal;
  float depth = 0;
  ObjectID collider_id;
  int64_t collider_shape = 0;
  // Null once the collider is gone. Found by id when asked: a move meets
  // far more contacts than anyone reads.
  Node* get_collider() const { return dynamic_cast<Node*>(Object::from_id(collider_id)); }
};

}  // namespace engine
