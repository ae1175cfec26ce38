#pragma once

#include <vector>

#include "engine/canvas/node_2d.h"

namespace game {

// The stand-in survivor of the zombie prototypes' scenes: a marked point in
// "player_body" that walks its waypoints round and round with the camera on
// it. It is no Player: the zombies do not hunt it.
class PrototypeWalker : public engine::Node2D {
  HT_OBJECT(PrototypeWalker, engine::Node2D)
 public:
  PrototypeWalker(std::vector<engine::Vector2> waypoints, double speed);
  void _ready() override;
  void _physics_process(double delta) override;
  void _draw(engine::DrawList& list) const override;

  std::vector<engine::Vector2> waypoints;
  double speed = 60.0;
  size_t next = 0;
};

// A point the global navigation's scene moves along the shared path.
class PathMarker : public engine::Node2D {
  HT_OBJECT(PathMarker, engine::Node2D)
 public:
  explicit PathMarker(std::string name) : Node2D(std::move(name)) {}
  void _draw(engine::DrawList& list) const override;
};

}  // namespace game
