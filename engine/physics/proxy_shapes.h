#pragma once

#include <cstdint>
#include <vector>

#include "engine/physics/convex_shape.h"

namespace engine {

class Shape2D;

// An object's shapes in world space with a flag per shape (on: enabled and
// holding geometry), and where each came from. Most objects have one shape:
// it lives in place, next to what a query reads first, so a candidate costs
// one trip to memory instead of three. More shapes move to the heap, still
// side by side.
class ProxyShapes {
 public:
  // The geometry and the shape node's own transform, as last read: an
  // object that only moved is placed again from these alone.
  struct Source {
    const Shape2D* shape = nullptr;
    Transform2D local;
    // A plain circle's radius grows with the scale of its placing: kept
    // with the basis it was worked out for, it needs no square roots again
    // until that basis changes.
    bool circle = false;
    Vector2 basis_x, basis_y;
    float radius = 0;
  };

  size_t size() const { return n_; }
  bool empty() const { return n_ == 0; }
  // Old contents need not survive: every shape that is on gets rewritten.
  void resize(size_t n) {
    if (n > 1) {
      heap_.resize(n);
      heap_sources_.resize(n);
    } else {
      heap_.clear();
      heap_sources_.clear();
    }
    if (n > 64) high_.resize(n - 64);
    n_ = uint32_t(n);
  }
  ConvexShape* data() { return n_ > 1 ? heap_.data() : &one_; }
  const ConvexShape* data() const { return n_ > 1 ? heap_.data() : &one_; }
  ConvexShape& operator[](size_t i) { return data()[i]; }
  const ConvexShape& operator[](size_t i) const { return data()[i]; }
  ConvexShape* begin() { return data(); }
  ConvexShape* end() { return data() + n_; }
  const ConvexShape* begin() const { return data(); }
  const ConvexShape* end() const { return data() + n_; }

  Source& source(size_t i) { return n_ > 1 ? heap_sources_[i] : one_source_; }
  const Source& source(size_t i) const { return n_ > 1 ? heap_sources_[i] : one_source_; }

  bool on(size_t i) const { return i < 64 ? (low_ >> i) & 1 : high_[i - 64] != 0; }
  void set_on(size_t i, bool v) {
    if (i < 64)
      low_ = v ? low_ | (uint64_t(1) << i) : low_ & ~(uint64_t(1) << i);
    else
      high_[i - 64] = v;
  }

 private:
  uint32_t n_ = 0;
  uint64_t low_ = 0;  // flags of the first 64 shapes
  // Where the one shape came from, then the shape's first bytes: all that
  // placing a moved circle again reads and writes, side by side.
  Source one_source_;
  ConvexShape one_;
  std::vector<ConvexShape> heap_;
  std::vector<Source> heap_sources_;
  std::vector<uint8_t> high_;
};

}  // namespace engine
