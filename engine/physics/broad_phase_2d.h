#pragma once

#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/core/math.h"

namespace engine {

// A uniform hash grid over world space. Items are boxes carrying a user
// value; very large ones sit in a short list checked on every query. A
// query reports each item once.
class BroadPhase2D {
 public:
  explicit BroadPhase2D(float cell_size = 128, int large_cells = 256)
      : cell_(cell_size), inv_cell_(1.0f / cell_size), large_cells_(large_cells) {}

  int create(const Rect2& box, uint32_t user);
  void move(int handle, const Rect2& box);
  void remove(int handle);
  const Rect2& get_box(int handle) const { return items_[size_t(handle)].box; }
  size_t size() const { return items_.size() - free_.size(); }

  // Calls fn(user) for each item whose box meets `box`.
  template <class F>
  void query(const Rect2& box, F&& fn) {
    ++stamp_;
    for (int h : large_) visit(h, box, fn);
    int x0, y0, x1, y1;
    range(box, x0, y0, x1, y1);
    if (int64_t(x1 - x0 + 1) * (y1 - y0 + 1) > 4096) {
      // A huge query: walking every item beats walking every cell.
      for (size_t h = 0; h < items_.size(); ++h)
        if (items_[h].alive && !items_[h].large) visit(int(h), box, fn);
      return;
    }
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) {
        auto it = cells_.find(key(x, y));
        if (it == cells_.end()) continue;
        for (int h : it->second) visit(h, box, fn);
      }
  }

  // Calls fn(user, t_enter) for items whose box the segment may cross, in
  // the order the segment reaches their grid cells; fn returns the best t
  // found so far (1 when none) and the walk stops past it.
  template <class F>
  void query_segment(Vector2 from, Vector2 to, F&& fn, float best = 1.0f) {
    ++stamp_;
    Rect2 seg_box(Vector2(std::min(from.x, to.x), std::min(from.y, to.y)),
                  Vector2(std::abs(to.x - from.x), std::abs(to.y - from.y)));
    for (int h : large_) {
      Item& it = items_[size_t(h)];
      if (it.stamp == stamp_) continue;
      it.stamp = stamp_;
      if (box_meets(it.box, seg_box)) best = fn(it.user);
    }
    // Amanatides-Woo walk over the grid cells the segment crosses.
    Vector2 d = to - from;
    int x = cell_of(from.x), y = cell_of(from.y);
    int xe = cell_of(to.x), ye = cell_of(to.y);
    int sx = d.x > 0 ? 1 : (d.x < 0 ? -1 : 0), sy = d.y > 0 ? 1 : (d.y < 0 ? -1 : 0);
    float tdx = sx ? cell_ / std::abs(d.x) : INFINITY, tdy = sy ? cell_ / std::abs(d.y) : INFINITY;
    float tx = sx ? ((sx > 0 ? (x + 1) * cell_ : x * cell_) - from.x) / d.x : INFINITY;
    float ty = sy ? ((sy > 0 ? (y + 1) * cell_ : y * cell_) - from.y) / d.y : INFINITY;
    float t_enter = 0;
    for (int guard = 0; guard < 100000; ++guard) {
      if (t_enter > best) break;
      auto c = cells_.find(key(x, y));
      if (c != cells_.end())
        for (int h : c->second) {
          Item& it = items_[size_t(h)];
          if (it.stamp == stamp_) continue;
          it.stamp = stamp_;
          if (box_meets(it.box, seg_box)) best = fn(it.user);
        }
      if (x == xe && y == ye) break;
      if (tx < ty) {
        t_enter = tx;
        tx += tdx;
        x += sx;
      } else {
        t_enter = ty;
        ty += tdy;
        y += sy;
      }
      if (t_enter > 1.0f) break;
    }
  }

 private:
  struct Item {
    Rect2 box;
    int x0 = 0, y0 = 0, x1 = -1, y1 = -1;
    uint32_t user = 0;
    uint32_t stamp = 0;
    bool alive = false;
    bool large = false;
  };
  static bool box_meets(const Rect2& a, const Rect2& b) {
    return a.position.x <= b.position.x + b.size.x && b.position.x <= a.position.x + a.size.x &&
           a.position.y <= b.position.y + b.size.y && b.position.y <= a.position.y + a.size.y;
  }
  template <class F>
  void visit(int h, const Rect2& box, F& fn) {
    Item& it = items_[size_t(h)];
    if (it.stamp == stamp_) return;
    it.stamp = stamp_;
    if (box_meets(it.box, box)) fn(it.user);
  }
  int cell_of(float v) const {
    float c = std::floor(v * inv_cell_);
    return c < -1e9f ? -1000000000 : (c > 1e9f ? 1000000000 : int(c));
  }
  void range(const Rect2& b, int& x0, int& y0, int& x1, int& y1) const {
    x0 = cell_of(b.position.x);
    y0 = cell_of(b.position.y);
    x1 = cell_of(b.position.x + b.size.x);
    y1 = cell_of(b.position.y + b.size.y);
  }
  static uint64_t key(int x, int y) { return (uint64_t(uint32_t(x)) << 32) | uint32_t(y); }
  void insert_cells(int h);
  void erase_cells(int h);

  float cell_, inv_cell_;
  int large_cells_;
  std::vector<Item> items_;
  std::vector<int> free_;
  std::vector<int> large_;
  std::unordered_map<uint64_t, std::vector<int>> cells_;
  uint32_t stamp_ = 0;
};

}  // namespace engine
