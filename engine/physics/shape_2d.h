#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "engine/core/math.h"
#include "engine/physics/convex_shape.h"

namespace engine {

// A collision shape's geometry, shared by the nodes that use it. Sizes may
// be set at any time; the space picks them up at the next step.
class Shape2D {
 public:
  enum class Type { RECTANGLE, CIRCLE, CAPSULE, CONVEX_POLYGON, SEGMENT };
  virtual ~Shape2D() = default;
  virtual Type get_type() const = 0;
  // The shape placed by `xform`, as the solver sees it.
  virtual void to_convex(const Transform2D& xform, ConvexShape& out) const = 0;
  // Counts every size change of any shape in the process: a space that sees
  // it move re-reads all its shapes (sizes change seldom, and a shape does
  // not know who uses it).
  static uint64_t edit_count() { return edits_.load(std::memory_order_relaxed); }

 protected:
  static void edited() { edits_.fetch_add(1, std::memory_order_relaxed); }

 private:
  inline static std::atomic<uint64_t> edits_{0};
};

using Shape2DRef = std::shared_ptr<Shape2D>;

// The largest axis scale of a transform: radii grow by it.
inline float max_scale(const Transform2D& t) {
  Vector2 s = t.get_scale();
  return std::max(std::abs(s.x), std::abs(s.y));
}

}  // namespace engine
