#pragma once

#include "engine/physics/collision_object_2d.h"

namespace engine {

// A body that never moves by physics: walls, blockers.
class StaticBody2D : public CollisionObject2D {
  HT_OBJECT(StaticBody2D, CollisionObject2D)
 public:
  explicit StaticBody2D(std::string name = {}) : CollisionObject2D(Kind::STATIC, std::move(name)) {}
};

}  // namespace engine
