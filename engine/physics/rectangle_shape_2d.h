/*
 * Gives the solver a box as four corners around the local origin, leaving position, rotation and
 * scale to the transform.
 */
#pragma once

#include "engine/physics/shape_2d.h"

namespace engine {

// An axis-aligned box of `size`, centred on its node.
class RectangleShape2D : public Shape2D {
 public:
  explicit RectangleShape2D(Vector2 size = {20, 20}) : size_(size) {}
  Type get_type() const override { return Type::RECTANGLE; }
  void set_size(Vector2 s) {
    size_ = s;
    edited();
  }
  Vector2 get_size() const { return size_; }
  void to_convex(const Transform2D& xform, ConvexShape& out) const override {
    // Size (20, 20) gives corners from (-10, -10) to (10, 10), in order around the outline.
    Vector2 h = size_ * 0.5f;
    Vector2 pts[4] = {{-h.x, -h.y}, {h.x, -h.y}, {h.x, h.y}, {-h.x, h.y}};
    out.set_polygon(pts, 4, xform);
  }

 private:
  Vector2 size_;
};

}  // namespace engine
