#pragma once

#include "engine/canvas/node_2d.h"

namespace game {

// A soft dark ellipse on the ground under a creature: a few nested,
// fainter-outward ellipses, drawn beneath its sprites.
class SoftShadow : public engine::Node2D {
  HT_OBJECT(SoftShadow, engine::Node2D)
 public:
  explicit SoftShadow(engine::Vector2 radii = {12, 5}, std::string name = "shadow");
  void _draw(engine::DrawList& list) const override;

  engine::Vector2 radii;
  float opacity = 0.45f;
};

}  // namespace game
