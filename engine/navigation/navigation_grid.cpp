#include "engine/navigation/navigation_grid.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace engine {

void NavigationGrid::add_walkable_layer(TileMapLayer* layer) {
  if (layer) walkable_.emplace_back(layer);
}

void NavigationGrid::add_obstacle_layer(TileMapLayer* layer, uint32_t collision_mask) {
  if (layer) obstacles_.push_back({Ref<TileMapLayer>(layer), collision_mask});
}

void NavigationGrid::clear_layers() {
  walkable_.clear();
  obstacles_.clear();
}

TileMapLayer* NavigationGrid::grid_layer() const {
  for (const auto& l : walkable_)
    if (l) return l.get();
  return nullptr;
}

bool NavigationGrid::is_walkable(Vector2i cell) const {
  bool floor = false;
  for (const auto& ref : walkable_) {
    const TileMapLayer* l = ref.get();
    if (!l || !l->is_enabled() || !l->is_navigation_enabled()) continue;
    const TileData* d = l->tile_data_at(cell);
    if (d && (d->get_navigation_layer_bits() & nav_mask_)) {
      floor = true;
      break;
    }
  }
  if (!floor) return false;
  for (const auto& o : obstacles_) {
    const TileMapLayer* l = o.layer.get();
    if (!l || !l->is_colliding()) continue;
    const TileData* d = l->tile_data_at(cell);
    if (d && (d->get_collision_layer_bits() & o.mask)) return false;
  }
  return true;
}

namespace {
// What a step between two cells costs: the distance between their centres.
float step_cost(Vector2i tile, Vector2i a, Vector2i b) {
  return (IsoCell::to_local(b, tile) - IsoCell::to_local(a, tile)).length();
}

// Boxes beyond this many cells (chunks far apart) search through hash maps
// instead, so the scratch never grows without bound (8 bytes a cell).
constexpr int64_t MAX_DENSE_CELLS = int64_t(1) << 20;
// The search's neighbour order, which with the heap's order among equal
// keys picks among equally short paths: both searches share it.
const Vector2i STEPS[8] = {{0, -1}, {0, 1}, {-1, 0}, {1, 0}, {-1, -1}, {1, -1}, {-1, 1}, {1, 1}};

// Node::tag below the stamp.
constexpr uint32_t WALK_KNOWN = 1, WALKABLE = 2, CLOSED = 4, PARENT_SHIFT = 3;

}  // namespace

// The open list: a binary heap on the least key, step for step the one
// std::push_heap and std::pop_heap keep (the hole sinks to a leaf, then the
// last item rises), so the order among equal keys, and so the path chosen
// among equally short ones, is what it always was, and both searches share
// it whatever the library. Written out, the way down picks its child
// without a branch, which a search popping thousands of cells feels.
template <class T>
void NavigationGrid::OpenList<T>::push(float key, T value) {
  items.push_back({key, value});
  rise(ptrdiff_t(items.size()) - 1, 0, items.back());
}

template <class T>
T NavigationGrid::OpenList<T>::pop() {
  T top = items.front().value;
  Item last = items.back();
  items.pop_back();
  ptrdiff_t len = ptrdiff_t(items.size());
  if (len == 0) return top;
  ptrdiff_t hole = 0, child = 0;
  while (child < (len - 1) / 2) {
    child = 2 * (child + 1);
    child -= items[size_t(child)].key > items[size_t(child - 1)].key;
    items[size_t(hole)] = items[size_t(child)];
    hole = child;
  }
  if ((len & 1) == 0 && child == (len - 2) / 2) {
    child = 2 * (child + 1);
    items[size_t(hole)] = items[size_t(child - 1)];
    hole = child - 1;
  }
  rise(hole, 0, last);
  return top;
}

template <class T>
void NavigationGrid::OpenList<T>::rise(ptrdiff_t hole, ptrdiff_t top, Item item) {
  ptrdiff_t parent = (hole - 1) / 2;
  while (hole > top && items[size_t(parent)].key > item.key) {
    items[size_t(hole)] = items[size_t(parent)];
    hole = parent;
    parent = (hole - 1) / 2;
  }
  items[size_t(hole)] = item;
}

bool NavigationGrid::begin_search() const {
  Scratch& s = scratch_;
  s.floors.clear();
  s.obstacles.clear();
  bool any = false;
  Vector2i lo, hi;
  for (const auto& ref : walkable_) {
    const TileMapLayer* l = ref.get();
    if (!l || !l->is_enabled() || !l->is_navigation_enabled()) continue;
    s.floors.push_back({l, nav_mask_});
    Vector2i a, b;
    if (!l->get_chunk_cell_bounds(a, b)) continue;
    lo = any ? Vector2i{std::min(lo.x, a.x), std::min(lo.y, a.y)} : a;
    hi = any ? Vector2i{std::max(hi.x, b.x), std::max(hi.y, b.y)} : b;
    any = true;
  }
  for (const auto& o : obstacles_) {
    const TileMapLayer* l = o.layer.get();
    if (l && l->is_colliding()) s.obstacles.push_back({l, o.mask});
  }
  // A margin of one cell, so every neighbour of a walkable cell is inside.
  s.lo = any ? Vector2i{lo.x - 1, lo.y - 1} : Vector2i{0, 0};
  s.w = any ? int64_t(hi.x) - lo.x + 3 : 0;
  s.h = any ? int64_t(hi.y) - lo.y + 3 : 0;
  if (s.w * s.h > MAX_DENSE_CELLS) return false;
  if (s.nodes.size() < size_t(s.w * s.h)) s.nodes.resize(size_t(s.w * s.h));
  if (++s.stamp == (1u << 24)) {
    std::fill(s.nodes.begin(), s.nodes.end(), Node());
    s.stamp = 1;
  }
  return true;
}

void NavigationGrid::work_out_walkable(Node& n, Vector2i cell) const {
  // As is_walkable, with the layers picked once for the search.
  auto hit = [cell](Reader& r, auto bits) {
    const TileData* d = r.layer->tile_data_at(cell);
    if (!d) return false;
    if (d != r.last) {
      r.last = d;
      r.last_hit = (bits(d) & r.mask) != 0;
    }
    return r.last_hit;
  };
  auto nav = [](const TileData* d) { return d->get_navigation_layer_bits(); };
  auto solid = [](const TileData* d) { return d->get_collision_layer_bits(); };
  Scratch& s = scratch_;
  bool ok = false;
  for (Reader& r : s.floors)
    if (hit(r, nav)) {
      ok = true;
      break;
    }
  for (size_t k = 0; ok && k < s.obstacles.size(); ++k)
    if (hit(s.obstacles[k], solid)) ok = false;
  n.tag |= ok ? WALK_KNOWN | WALKABLE : WALK_KNOWN;
}

inline bool NavigationGrid::node_walkable(int64_t index, Vector2i cell) const {
  Scratch& s = scratch_;
  Node& n = s.nodes[size_t(index)];
  if ((n.tag >> 8) != s.stamp) n = {s.stamp << 8, INFINITY};
  if (!(n.tag & WALK_KNOWN)) work_out_walkable(n, cell);
  return n.tag & WALKABLE;
}

bool NavigationGrid::cached_walkable(Vector2i cell) const {
  const Scratch& s = scratch_;
  int64_t dx = int64_t(cell.x) - s.lo.x, dy = int64_t(cell.y) - s.lo.y;
  // Outside every walkable layer's chunks no floor tile can be.
  if (dx < 0 || dy < 0 || dx >= s.w || dy >= s.h) return false;
  return node_walkable(dy * s.w + dx, cell);
}

std::vector<Vector2i> NavigationGrid::find_cell_path(Vector2i from, Vector2i to) const {
  return begin_search() ? find_cell_path_dense(from, to) : find_cell_path_sparse(from, to);
}

std::vector<Vector2i> NavigationGrid::find_cell_path_dense(Vector2i from, Vector2i to) const {
  TileMapLayer* grid = grid_layer();
  if (!grid || !cached_walkable(from) || !cached_walkable(to)) return {};
  Vector2i tile = grid->get_tile_size();
  auto cost = [tile](Vector2i a, Vector2i b) { return step_cost(tile, a, b); };
  Scratch& s = scratch_;
  // Cell centres, (i - j) * w / 2 and (i + j + 1) * h / 2, are exact in
  // float, and so are their differences, while they stay below 2^22 pixels
  // over the box; then a step costs the same everywhere, and the eight
  // costs are worked out once, to the bit what cost() would give.
  double span_u = std::max(std::abs(double(s.lo.x) - double(s.lo.y + s.h)),
                           std::abs(double(s.lo.x + s.w) - double(s.lo.y)));
  double span_v =
      std::max(std::abs(double(s.lo.x) + s.lo.y), std::abs(double(s.lo.x + s.w) + (s.lo.y + s.h))) + 1;
  bool exact = span_u * std::abs(tile.x) * 0.5 < 4194304.0 && span_v * std::abs(tile.y) * 0.5 < 4194304.0;
  float step_cost[8];
  for (int k = 0; k < 8; ++k) step_cost[k] = cost(from, from + STEPS[k]);
  int64_t w = s.w;
  auto index = [&s, w](Vector2i c) { return int32_t((int64_t(c.y) - s.lo.y) * w + (int64_t(c.x) - s.lo.x)); };
  // Neighbours of a walkable cell are inside the box (its margin), and so
  // need no bounds test; their indexes are the cell's plus these.
  int32_t step_index[8];
  for (int k = 0; k < 8; ++k) step_index[k] = int32_t(STEPS[k].y * w + STEPS[k].x);
  auto node = [&s](int32_t i) -> Node& {
    Node& n = s.nodes[size_t(i)];
    if ((n.tag >> 8) != s.stamp) n = {s.stamp << 8, INFINITY};
    return n;
  };
  OpenList<int32_t>& open = s.open;
  open.items.clear();
  int32_t fi = index(from), ti = index(to);
  node(fi).g = 0;
  open.push(cost(from, to), fi);
  int visited = 0;
  while (!open.items.empty()) {
    int32_t ci = open.pop();
    Node& cn = node(ci);
    if (cn.tag & CLOSED) continue;
    cn.tag |= CLOSED;
    if (ci == ti) break;
    if (++visited > max_visited_) return {};
    Vector2i cur{int32_t(s.lo.x + ci % w), int32_t(s.lo.y + ci / w)};
    float g = cn.g;
    bool open_at[8];
    for (int k = 0; k < 8; ++k) open_at[k] = node_walkable(ci + step_index[k], cur + STEPS[k]);
    for (int k = 0; k < 8; ++k) {
      if (!open_at[k]) continue;
      Vector2i st = STEPS[k];
      // A diagonal needs both sides open, so the path never cuts a wall's
      // corner: the sides are the steps (st.x, 0) and (0, st.y).
      if (k >= 4 && (!open_at[st.x < 0 ? 2 : 3] || !open_at[st.y < 0 ? 0 : 1])) continue;
      Vector2i n = cur + st;
      float ng = g + (exact ? step_cost[k] : cost(cur, n));
      int32_t ni = ci + step_index[k];
      Node& nn = node(ni);
      if ((nn.tag & CLOSED) || nn.g <= ng) continue;
      nn.g = ng;
      nn.tag = (nn.tag & ~(7u << PARENT_SHIFT)) | uint32_t(k) << PARENT_SHIFT;
      open.push(ng + cost(n, to), ni);
    }
  }
  const Node& goal = s.nodes[size_t(ti)];
  if ((goal.tag >> 8) != s.stamp || !(goal.tag & CLOSED)) return {};
  // Back along the steps each cell was reached by.
  std::vector<Vector2i> path{to};
  Vector2i c = to;
  for (int32_t i = ti; i != fi;) {
    int k = int((s.nodes[size_t(i)].tag >> PARENT_SHIFT) & 7);
    i -= step_index[k];
    c = c - STEPS[k];
    path.push_back(c);
  }
  std::reverse(path.begin(), path.end());
  return path;
}

std::vector<Vector2i> NavigationGrid::find_cell_path_sparse(Vector2i from, Vector2i to) const {
  TileMapLayer* grid = grid_layer();
  if (!grid || !is_walkable(from) || !is_walkable(to)) return {};
  Vector2i tile = grid->get_tile_size();
  auto cost = [tile](Vector2i a, Vector2i b) { return step_cost(tile, a, b); };
  struct Visit {
    float g;
    Vector2i parent;
    bool closed;
  };
  std::unordered_map<Vector2i, Visit> seen;
  seen.reserve(1024);
  OpenList<Vector2i> open;
  seen[from] = {0, from, false};
  open.push(cost(from, to), from);
  int visited = 0;
  while (!open.items.empty()) {
    Vector2i cur = open.pop();
    Visit& cv = seen[cur];
    if (cv.closed) continue;
    cv.closed = true;
    if (cur == to) break;
    if (++visited > max_visited_) return {};
    float g = cv.g;
    for (Vector2i s : STEPS) {
      Vector2i n = cur + s;
      if (!is_walkable(n)) continue;
      // A diagonal needs both sides open, so the path never cuts a wall's corner.
      if (s.x != 0 && s.y != 0 && (!is_walkable({cur.x + s.x, cur.y}) || !is_walkable({cur.x, cur.y + s.y})))
        continue;
      float ng = g + cost(cur, n);
      auto it = seen.find(n);
      if (it != seen.end() && (it->second.closed || it->second.g <= ng)) continue;
      seen[n] = {ng, cur, false};
      open.push(ng + cost(n, to), n);
    }
  }
  auto goal = seen.find(to);
  if (goal == seen.end() || !goal->second.closed) return {};
  std::vector<Vector2i> path{to};
  for (Vector2i c = to; !(c == from);) {
    c = seen[c].parent;
    path.push_back(c);
  }
  std::reverse(path.begin(), path.end());
  return path;
}

bool NavigationGrid::is_line_walkable(Vector2 a, Vector2 b) const { return line_walkable(a, b, false); }

bool NavigationGrid::line_walkable(Vector2 a, Vector2 b, bool cached) const {
  auto walk = [this, cached](Vector2i c) { return cached ? cached_walkable(c) : is_walkable(c); };
  TileMapLayer* grid = grid_layer();
  if (!grid) return false;
  Vector2i tile = grid->get_tile_size();
  double u0, v0, u1, v1;
  IsoCell::to_cell_space(a, tile, u0, v0);
  IsoCell::to_cell_space(b, tile, u1, v1);
  int cu = int(std::floor(u0)), cv = int(std::floor(v0));
  int eu = int(std::floor(u1)), ev = int(std::floor(v1));
  double du = u1 - u0, dv = v1 - v0;
  int su = du > 0 ? 1 : (du < 0 ? -1 : 0), sv = dv > 0 ? 1 : (dv < 0 ? -1 : 0);
  double tdu = su ? 1.0 / std::abs(du) : 1e30, tdv = sv ? 1.0 / std::abs(dv) : 1e30;
  double tu = su ? ((su > 0 ? cu + 1.0 : double(cu)) - u0) / du : 1e30;
  double tv = sv ? ((sv > 0 ? cv + 1.0 : double(cv)) - v0) / dv : 1e30;
  int guard = std::abs(eu - cu) + std::abs(ev - cv) + 2;
  for (int g = 0; g <= guard; ++g) {
    if (!walk({cu, cv})) return false;
    if (cu == eu && cv == ev) return true;
    if (std::abs(tu - tv) < 1e-9) {
      // Through a grid corner: both cells beside it must be open too.
      if (!walk({cu + su, cv}) || !walk({cu, cv + sv})) return false;
      tu += tdu;
      tv += tdv;
      cu += su;
      cv += sv;
    } else if (tu < tv) {
      tu += tdu;
      cu += su;
    } else {
      tv += tdv;
      cv += sv;
    }
  }
  return false;
}

std::vector<Vector2> NavigationGrid::find_path(Vector2 from, Vector2 to) const {
  TileMapLayer* grid = grid_layer();
  if (!grid) return {};
  auto a = grid->world_to_map(from), b = grid->world_to_map(to);
  if (!a || !b) return {};
  // One scratch for the search and the string pulling after it.
  bool dense = begin_search();
  std::vector<Vector2i> cells = dense ? find_cell_path_dense(*a, *b) : find_cell_path_sparse(*a, *b);
  if (cells.empty()) return {};
  // Layer-space points: the real ends, cell centres between.
  std::vector<Vector2> pts;
  pts.reserve(cells.size() + 1);
  pts.push_back(grid->to_local(from));
  for (size_t i = 1; i + 1 < cells.size(); ++i) pts.push_back(grid->map_to_local(cells[i]));
  pts.push_back(grid->to_local(to));
  // Pull the string: from each kept point go as far as the line stays clear.
  std::vector<Vector2> out{grid->to_global(pts[0])};
  size_t anchor = 0;
  while (anchor + 1 < pts.size()) {
    size_t k = anchor + 1;
    while (k + 1 < pts.size() && line_walkable(pts[anchor], pts[k + 1], dense)) ++k;
    out.push_back(grid->to_global(pts[k]));
    anchor = k;
  }
  return out;
}

}  // namespace engine
