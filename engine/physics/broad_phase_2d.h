#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "engine/core/math.h"

namespace engine {

// A uniform hash grid over world space. Items are boxes carrying a user
// value; very large ones sit in a short list checked on every query. A
// query reports each item once.
//
// Each item also carries two words of filter bits, and each query two
// masks: an item whose words meet neither mask is passed over without a
// call (the physics space files a body's layers under the first word and an
// area's under the second, so a query that cannot see an item never reads it).
// A query with one mask empty walks only the items with bits in the other
// word (bodies among many areas, or areas), in the same order.
struct BroadPhaseFilter {
  uint32_t first = ~0u, second = ~0u;
};

class BroadPhase2D {
 public:
  using Filter = BroadPhaseFilter;
  explicit BroadPhase2D(float cell_size = 128, int large_cells = 256)
      : cell_(cell_size), inv_cell_(1.0f / cell_size), large_cells_(large_cells) {}

  int create(const Rect2& box, uint32_t user, Filter bits = {});
  void move(int handle, const Rect2& box);
  void set_bits(int handle, Filter bits);
  void remove(int handle);
  const Rect2& get_box(int handle) const { return hot_[size_t(handle)].box; }
  size_t size() const { return items_.size() - free_.size(); }

  // The tests a query makes of an item's box (first) against its own box,
  // and of the item's bits against its masks. One branch for the four sides
  // (`&`, not `&&`): which side fails is anyone's guess, and a mispredicted
  // branch costs more than the tests.
  static bool boxes_meet(const Rect2& item, const Rect2& box) {
    return (item.position.x <= box.position.x + box.size.x) & (box.position.x <= item.position.x + item.size.x) &
           (item.position.y <= box.position.y + box.size.y) & (box.position.y <= item.position.y + item.size.y);
  }
  static bool seen(Filter bits, Filter masks) {
    return ((bits.first & masks.first) | (bits.second & masks.second)) != 0;
  }

  // Calls fn(user) for each item whose box meets `box` and whose bits meet `masks`.
  template <class F>
  void query(const Rect2& box, F&& fn, Filter masks = {}) {
    ++stamp_;
    for (int h : large_) visit(h, box, masks, fn);
    int x0, y0, x1, y1;
    range(box, x0, y0, x1, y1);
    if (int64_t(x1 - x0 + 1) * (y1 - y0 + 1) > 4096) {
      // A huge query: walking every item beats walking every cell.
      for (size_t h = 0; h < items_.size(); ++h)
        if (items_[h].alive && !items_[h].large) visit(int(h), box, masks, fn);
      return;
    }
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x)
        if (Cell* c = find_cell(key(x, y)))
          for (const Entry& e : entries(*c, masks))
            if (seen(e.bits, masks)) visit(e.h, box, masks, fn);
  }

  // The test a segment query makes of an item's box: false when the
  // segment misses it, or meets it only past `best`. Each box is grown by far
  // more than the rounding of the hit tests (a thousandth of the coordinates'
  // size), so no box holding a hit nearer than `best` is turned down.
  struct SegmentTest {
    Vector2 from, d, inv;
    Rect2 seg_box;
    float pad;
    SegmentTest(Vector2 from, Vector2 to)
        : from(from),
          d(to - from),
          inv(d.x != 0 ? 1.0f / d.x : 0.0f, d.y != 0 ? 1.0f / d.y : 0.0f),
          seg_box(Vector2(std::min(from.x, to.x), std::min(from.y, to.y)),
                  Vector2(std::abs(to.x - from.x), std::abs(to.y - from.y))),
          pad(1e-3f * (1.0f + std::max({std::abs(from.x), std::abs(from.y), std::abs(to.x), std::abs(to.y)}))) {}
    bool crosses(const Rect2& b, float best) const {
      if (!boxes_meet(b, seg_box)) return false;
      float lo = 0, hi = best;
      auto slab = [&](float o, float dd, float iv, float b0, float b1) {
        b0 -= pad;
        b1 += pad;
        if (dd == 0) return o >= b0 && o <= b1;
        float t0 = (b0 - o) * iv, t1 = (b1 - o) * iv;
        // Selects, not a swap: a branch on the direction mispredicts.
        bool back = t0 > t1;
        float t_in = back ? t1 : t0, t_out = back ? t0 : t1;
        lo = std::max(lo, t_in);
        hi = std::min(hi, t_out);
        return lo <= hi;
      };
      return slab(from.x, d.x, inv.x, b.position.x, b.position.x + b.size.x) &&
             slab(from.y, d.y, inv.y, b.position.y, b.position.y + b.size.y);
    }
  };

  // Calls fn(user) for items whose box the segment may cross before the
  // best t so far (SegmentTest), in the order the segment reaches their grid
  // cells; fn returns the best t found so far (1 when none) and the walk
  // stops past it.
  template <class F>
  void query_segment(Vector2 from, Vector2 to, F&& fn, float best = 1.0f, Filter masks = {}) {
    ++stamp_;
    const SegmentTest test(from, to);
    const Vector2 d = test.d;
    auto crosses = [&](const Rect2& b) { return test.crosses(b, best); };
    for (int h : large_) {
      Hot& it = hot_[size_t(h)];
      if (it.stamp == stamp_ || !seen(it.bits, masks)) continue;
      it.stamp = stamp_;
      if (crosses(it.box)) best = fn(it.user);
    }
    // Amanatides-Woo walk over the grid cells the segment crosses.
    int x = cell_of(from.x), y = cell_of(from.y);
    int xe = cell_of(to.x), ye = cell_of(to.y);
    int sx = int(d.x > 0) - int(d.x < 0), sy = int(d.y > 0) - int(d.y < 0);
    float tdx = sx ? cell_ / std::abs(d.x) : INFINITY, tdy = sy ? cell_ / std::abs(d.y) : INFINITY;
    float tx = sx ? ((sx > 0 ? (x + 1) * cell_ : x * cell_) - from.x) / d.x : INFINITY;
    float ty = sy ? ((sy > 0 ? (y + 1) * cell_ : y * cell_) - from.y) / d.y : INFINITY;
    float t_enter = 0;
    for (int guard = 0; guard < 100000; ++guard) {
      if (t_enter > best) break;
      if (Cell* c = find_cell(key(x, y)))
        for (const Entry& e : entries(*c, masks)) {
          if (!seen(e.bits, masks)) continue;
          Hot& it = hot_[size_t(e.h)];
          if (it.stamp == stamp_) continue;
          it.stamp = stamp_;
          if (crosses(it.box)) best = fn(it.user);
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
  // What queries read of every candidate sits in an array of its own
  // (hot_), packed tight for the cache; the rest stays in items_.
  struct Hot {
    Rect2 box;
    uint32_t stamp = 0;
    uint32_t user = 0;
    Filter bits;
  };
  // A cell's entry carries the item's bits too: items no query can see are
  // passed over without reading their boxes.
  struct Entry {
    int32_t h;
    Filter bits;
  };
  struct Cell {
    // The flag and the lists most queries walk first, within one cache line
    // as often as can be: a cell costs a trip to memory less.
    bool stale = false;
    // The entries with bits in the first word, and those with bits in the
    // second, in the order of `all`; made again after `all` changed.
    std::vector<Entry> by_word[2];
    std::vector<Entry> all;
  };
  // What a query with these masks walks of a cell.
  const std::vector<Entry>& entries(Cell& c, Filter masks) {
    if (masks.first != 0 && masks.second != 0) return c.all;
    if (c.stale) split(c);
    return c.by_word[masks.first != 0 ? 0 : 1];
  }
  static void split(Cell& c);
  struct Item {
    int x0 = 0, y0 = 0, x1 = -1, y1 = -1;
    bool alive = false;
    bool large = false;
  };
  template <class F>
  void visit(int h, const Rect2& box, Filter masks, F& fn) {
    Hot& it = hot_[size_t(h)];
    if (it.stamp == stamp_) return;
    it.stamp = stamp_;
    if (boxes_meet(it.box, box) & seen(it.bits, masks)) fn(it.user);
  }
  int cell_of(float v) const {
    float f = v * inv_cell_;
    if (f > -1e9f && f < 1e9f) {
      // The floor by hand: the library call costs more than the walk's step.
      int i = int(f);
      return float(i) > f ? i - 1 : i;
    }
    float c = std::floor(f);
    return c < -1e9f ? -1000000000 : (c > 1e9f ? 1000000000 : int(c));
  }
  void range(const Rect2& b, int& x0, int& y0, int& x1, int& y1) const {
    x0 = cell_of(b.position.x);
    y0 = cell_of(b.position.y);
    x1 = cell_of(b.position.x + b.size.x);
    y1 = cell_of(b.position.y + b.size.y);
  }
  static uint64_t key(int x, int y) { return (uint64_t(uint32_t(x)) << 32) | uint32_t(y); }
  // The grid cells live in an open-addressed table (linear probing, a
  // power-of-two size at most half full) rather than a node-based map: a
  // lookup is a multiply and a shift, and misses cost no division, which a
  // ray walking many empty cells feels. Cells are never removed; an emptied
  // one keeps its slot, as a cell once used tends to be used again.
  struct Slot {
    uint64_t key = 0;
    int32_t list = -1;  // into cells_; -1: the slot is free
  };
  size_t slot_of(uint64_t k) const { return size_t((k * 0x9E3779B97F4A7C15ull) >> shift_); }
  int32_t find_list(uint64_t k) const {
    if (slots_.empty()) return -1;
    size_t mask = slots_.size() - 1;
    for (size_t i = slot_of(k);; i = (i + 1) & mask) {
      const Slot& s = slots_[i];
      if (s.list < 0 || s.key == k) return s.list;
    }
  }
  Cell* find_cell(uint64_t k) {
    int32_t l = find_list(k);
    return l < 0 ? nullptr : &cells_[size_t(l)];
  }
  // The cell, made when missing.
  Cell& cell(uint64_t k);
  void insert_cells(int h);
  void erase_cells(int h);

  float cell_, inv_cell_;
  int large_cells_;
  std::vector<Item> items_;
  std::vector<Hot> hot_;
  std::vector<int> free_;
  std::vector<int> large_;
  std::vector<Slot> slots_;
  std::vector<Cell> cells_;
  int shift_ = 64;
  uint32_t stamp_ = 0;
};

}  // namespace engine
