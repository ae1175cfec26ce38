/*
 * Keeps an outline's corners in local space and hands them, placed by a transform, to the solver
 * as a ConvexShape without radius.
 */
#pragma once

#include <vector>

#include "engine/physics/shape_2d.h"

namespace engine {

// A convex outline of up to ConvexShape::MAX_POINTS corners (more are cut).
class ConvexPolygonShape2D : public Shape2D {
 public:
  ConvexPolygonShape2D() = default;
  explicit ConvexPolygonShape2D(std::vector<Vector2> points) : points_(std::move(points)) {}
  Type get_type() const override { return Type::CONVEX_POLYGON; }
  void set_points(std::vector<Vector2> p) {
    points_ = std::move(p);
    edited();
  }
  const std::vector<Vector2>& get_points() const { return points_; }
  void to_convex(const Transform2D& xform, ConvexShape& out) const override {
    // Of 20 corners the first 16 get through; get_points still returns all 20.
    out.set_polygon(points_.data(), int(points_.size()), xform);
  }

 private:
  std::vector<Vector2> points_;
};

}  // namespace engine
