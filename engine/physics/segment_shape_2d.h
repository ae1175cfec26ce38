/*
 * Gives the solver a line between two local points as a polygon of two corners, placed by the
 * transform.
 */
#pragma once

#include "engine/physics/shape_2d.h"

namespace engine {

class SegmentShape2D : public Shape2D {
 public:
  SegmentShape2D(Vector2 a = {}, Vector2 b = {0, 10}) : a_(a), b_(b) {}
  Type get_type() const override { return Type::SEGMENT; }
  void set_a(Vector2 a) {
    a_ = a;
    // Counted after the new end is stored, so that spaces read the geometry again.
    edited();
  }
  Vector2 get_a() const { return a_; }
  void set_b(Vector2 b) {
    b_ = b;
    edited();
  }
  Vector2 get_b() const { return b_; }
  void to_convex(const Transform2D& xform, ConvexShape& out) const override {
    Vector2 pts[2] = {a_, b_};
    out.set_polygon(pts, 2, xform);
  }

 private:
  Vector2 a_, b_;
};

}  // namespace engine
