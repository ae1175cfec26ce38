/*
 * Turns a radius and a full height into two transformed points with a rounding radius, the form
 * collision tests take.
 */
#pragma once

#include <algorithm>

#include "engine/physics/shape_2d.h"

namespace engine {

// Upright: `height` is the full length, caps included.
class CapsuleShape2D : public Shape2D {
 public:
  CapsuleShape2D(float radius = 10, float height = 30) : radius_(radius), height_(height) {}
  Type get_type() const override { return Type::CAPSULE; }
  void set_radius(float r) {
    radius_ = r;
    edited();
  }
  float get_radius() const { return radius_; }
  void set_height(float h) {
    height_ = h;
    edited();
  }
  float get_height() const { return height_; }
  void to_convex(const Transform2D& xform, ConvexShape& out) const override {
    // Each cap takes one radius off its end: height 30 and radius 10 put the points at -5 and 5. A
    // height below two radii gives 0, so the points coincide and a circle remains.
    float half = std::max(0.0f, height_ * 0.5f - radius_);
    out.count = 2;
    out.points[0] = xform.xform({0, -half});
    out.points[1] = xform.xform({0, half});
    out.radius = radius_ * max_scale(xform);
    out.compute_aabb();
  }

 private:
  float radius_, height_;
};

}  // namespace engine
