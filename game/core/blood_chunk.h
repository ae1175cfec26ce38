#pragma once

#include "engine/core/math.h"

namespace game {

// What a chunk offers to the blood routing.
class BloodChunk {
 public:
  virtual ~BloodChunk() = default;
  virtual void add_blood_hit(engine::Vector2 position, engine::Vector2 direction) = 0;
  virtual void add_blood_death(engine::Vector2 position, engine::Vector2 direction) = 0;
  virtual void add_blood_floor_single(engine::Vector2 position) = 0;
  virtual void add_blood_floor_hit(engine::Vector2 position, engine::Vector2 direction) = 0;
  // Only its presence matters to the routing.
  virtual bool has_floor_at_position(engine::Vector2 position) = 0;
};

// Optional capabilities a chunk may add.
class ChunkRect {
 public:
  virtual ~ChunkRect() = default;
  virtual engine::Rect2 get_rect() const = 0;
};
class BloodGate {
 public:
  virtual ~BloodGate() = default;
  virtual bool can_add_blood(engine::Vector2 position) = 0;
};
class BloodPositionGate {
 public:
  virtual ~BloodPositionGate() = default;
  virtual bool can_add_blood_at_position(engine::Vector2 position) = 0;
};

}  // namespace game
