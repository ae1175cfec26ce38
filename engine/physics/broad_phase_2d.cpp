/*
 * Maintains the grid behind the box and segment queries. A handle indexes items_ and hot_ alike,
 * and each cell an ordinary item covers holds an entry with a copy of its filter bits, while large
 * items sit in large_ instead. Erasing walks the cell range stored at insertion, so that range
 * must stay untouched until the entries are gone. Changing a cell marks it stale, and its per-word
 * lists are rebuilt when a query next needs them.
 */
#include "engine/physics/broad_phase_2d.h"

#include <algorithm>
#include <bit>

namespace engine {

int BroadPhase2D::create(const Rect2& box, uint32_t user, Filter bits) {
  int h;
  if (!free_.empty()) {
    h = free_.back();
    free_.pop_back();
  } else {
    h = int(items_.size());
    items_.emplace_back();
    hot_.emplace_back();
  }
  Item& it = items_[size_t(h)];
  // A recycled handle still carries its former item's range and flags, so they are reset before
  // insertion.
  it = Item();
  hot_[size_t(h)] = {box, 0, user, bits};
  it.alive = true;
  insert_cells(h);
  return h;
}

void BroadPhase2D::move(int handle, const Rect2& box) {
  Item& it = items_[size_t(handle)];
  // Stored before the early returns, because queries test the exact box even when the cells stay
  // the same: with cells of 128, going from x 10..50 to 20..60 stays in column 0.
  hot_[size_t(handle)].box = box;
  int x0, y0, x1, y1;
  range(box, x0, y0, x1, y1);
  bool large = int64_t(x1 - x0 + 1) * (y1 - y0 + 1) > large_cells_;
  if (!it.large && !large && x0 == it.x0 && y0 == it.y0 && x1 == it.x1 && y1 == it.y1) return;
  if (it.large && large) return;
  erase_cells(handle);
  insert_cells(handle);
}

void BroadPhase2D::set_bits(int handle, Filter bits) {
  Hot& hot = hot_[size_t(handle)];
  if (hot.bits.first == bits.first && hot.bits.second == bits.second) return;
  hot.bits = bits;
  const Item& it = items_[size_t(handle)];
  if (it.large) return;
  for (int y = it.y0; y <= it.y1; ++y)
    for (int x = it.x0; x <= it.x1; ++x) {
      Cell* c = find_cell(key(x, y));
      if (!c) continue;
      for (Entry& e : c->all)
        if (e.h == handle) e.bits = bits;
      c->stale = true;
    }
}

void BroadPhase2D::remove(int handle) {
  erase_cells(handle);
  items_[size_t(handle)].alive = false;
  free_.push_back(handle);
}

void BroadPhase2D::split(Cell& c) {
  for (auto& list : c.by_word) list.clear();
  for (const Entry& e : c.all) {
    // An entry with bits in both words lands in both lists; one with none lands in neither, as no
    // mask could match it.
    if (e.bits.first) c.by_word[0].push_back(e);
    if (e.bits.second) c.by_word[1].push_back(e);
  }
  c.stale = false;
}

BroadPhase2D::Cell& BroadPhase2D::cell(uint64_t k) {
  if (cells_.size() + 1 > slots_.size() / 2) {
    // Grow to keep probes short; the lists stay where they are.
    size_t n = slots_.empty() ? 64 : slots_.size() * 2;
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(n, Slot());
    // Keeps just the top bits of the hash as the index: 64 slots give a shift of 58, so 6 bits
    // remain, 0 to 63.
    shift_ = 64 - std::countr_zero(n);
    for (const Slot& s : old)
      if (s.list >= 0) {
        size_t i = slot_of(s.key);
        while (slots_[i].list >= 0) i = (i + 1) & (n - 1);
        slots_[i] = s;
      }
  }
  size_t mask = slots_.size() - 1;
  size_t i = slot_of(k);
  for (; slots_[i].list >= 0; i = (i + 1) & mask)
    if (slots_[i].key == k) return cells_[size_t(slots_[i].list)];
  slots_[i] = {k, int32_t(cells_.size())};
  // The reference holds only until another cell is added, since cells_ may then reallocate.
  return cells_.emplace_back();
}

void BroadPhase2D::insert_cells(int h) {
  Item& it = items_[size_t(h)];
  range(hot_[size_t(h)].box, it.x0, it.y0, it.x1, it.y1);
  it.large = int64_t(it.x1 - it.x0 + 1) * (it.y1 - it.y0 + 1) > large_cells_;
  if (it.large) {
    large_.push_back(h);
    return;
  }
  for (int y = it.y0; y <= it.y1; ++y)
    for (int x = it.x0; x <= it.x1; ++x) {
      Cell& c = cell(key(x, y));
      c.all.push_back({h, hot_[size_t(h)].bits});
      c.stale = true;
    }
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
      Cell* c = find_cell(key(x, y));
      if (!c) continue;
      auto& v = c->all;
      auto p = std::find_if(v.begin(), v.end(), [h](const Entry& e) { return e.h == h; });
      if (p != v.end()) {
        *p = v.back();
        v.pop_back();
        c->stale = true;
      }
    }
  // Leaves an empty range, so erasing again before the next insertion visits no cell.
  it.x1 = it.x0 - 1;
}

}  // namespace engine
