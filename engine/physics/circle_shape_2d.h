/*
 * Gives a circle as one point with a radius; a single radius cannot describe an ellipse, so one
 * scale factor from the transform is applied to it.
 */
#pragma once

#include "engine/physics/shape_2d.h"

namespace engine {

class CircleShape2D : public Shape2D {
 public:
  explicit CircleShape2D(float radius = 10) : radius_(radius) {}
  Type get_type() const override { return Type::CIRCLE; }
  void set_radius(float r) {
    radius_ = r;
    edited();
  }
  float get_radius() const { return radius_; }
  void to_convex(const Transform2D& xform, ConvexShape& out) const override {
    out.count = 1;
    out.points[0] = xform.origin;
    out.radius = radius_ * max_scale(xform);
    out.compute_aabb();
  }

 private:
  float radius_;
};

}  // namespace engine
