#include "engine/physics/broad_phase_2d.h"

#include <algorithm>

namespace engine {

int BroadPhase2D::create(const Rect2& box, uint32_t user) {
  int h;
  if (!free_.empty()) {
    h = free_.back();
    free_.pop_back();
  } else {
    h = int(items_.size());
    items_.emplace_back();
  }
  Item& it = items_[size_t(h)];
  it = Item();
  it.box = box;
  it.user = user;
  it.alive = true;
  insert_cells(h);
  return h;
}

void BroadPhase2D::move(int handle, const Rect2& box) {
  Item& it = items_[size_t(handle)];
  it.box = box;
  int x0, y0, x1, y1;
  range(box, x0, y0, x1, y1);
  bool large = int64_t(x1 - x0 + 1) * (y1 - y0 + 1) > large_cells_;
  if (!it.large && !large && x0 == it.x0 && y0 == it.y0 && x1 == it.x1 && y1 == it.y1) return;
  if (it.large && large) return;
  erase_cells(handle);
  insert_cells(handle);
}

void BroadPhase2D::remove(int handle) {
  erase_cells(handle);
  items_[size_t(handle)].alive = false;
  free_.push_back(handle);
}

void BroadPhase2D::insert_cells(int h) {
  Item& it = items_[size_t(h)];
  range(it.box, it.x0, it.y0, it.x1, it.y1);
  it.large = int64_t(it.x1 - it.x0 + 1) * (it.y1 - it.y0 + 1) > large_cells_;
  if (it.large) {
    large_.push_back(h);
    return;
  }
  for (int y = it.y0; y <= it.y1; ++y)
    for (int x = it.x0; x <= it.x1; ++x) cells_[key(x, y)].push_back(h);
}

void BroadPhase2D::erase_cells(int h) {
  Item& it = items_[size_t(h)];
  if (it.large) {
    std::erase(large_, h);
    it.large = false;
    return;
  }
  for (int y = it.y0; y <= it.y1; ++y)
    for (int x = it.x0; x <= it.x1; ++x) {
      auto c = cells_.find(key(x, y));
      if (c == cells_.end()) continue;
      auto& v = c->second;
      auto p = std::find(v.begin(), v.end(), h);
      if (p != v.end()) {
        *p = v.back();
        v.pop_back();
      }
    }
  it.x1 = it.x0 - 1;
}

}  // namespace engine
