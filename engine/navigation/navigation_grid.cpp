#include "engine/navigation/navigation_grid.h"

#include <algorithm>
#include <cmath>
#include <queue>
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

std::vector<Vector2i> NavigationGrid::find_cell_path(Vector2i from, Vector2i to) const {
  TileMapLayer* grid = grid_layer();
  if (!grid || !is_walkable(from) || !is_walkable(to)) return {};
  Vector2i tile = grid->get_tile_size();
  auto cost = [tile](Vector2i a, Vector2i b) {
    Vector2 d = IsoCell::to_local(b, tile) - IsoCell::to_local(a, tile);
    return d.length();
  };
  struct Visit {
    float g;
    Vector2i parent;
    bool closed;
  };
  std::unordered_map<Vector2i, Visit> seen;
  seen.reserve(1024);
  using Item = std::pair<float, Vector2i>;
  auto worse = [](const Item& a, const Item& b) { return a.first > b.first; };
  std::priority_queue<Item, std::vector<Item>, decltype(worse)> open(worse);
  seen[from] = {0, from, false};
  open.push({cost(from, to), from});
  static const Vector2i STEPS[8] = {{0, -1}, {0, 1}, {-1, 0}, {1, 0}, {-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
  int visited = 0;
  while (!open.empty()) {
    Vector2i cur = open.top().second;
    open.pop();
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
      open.push({ng + cost(n, to), n});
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

bool NavigationGrid::is_line_walkable(Vector2 a, Vector2 b) const {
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
    if (!is_walkable({cu, cv})) return false;
    if (cu == eu && cv == ev) return true;
    if (std::abs(tu - tv) < 1e-9) {
      // Through a grid corner: both cells beside it must be open too.
      if (!is_walkable({cu + su, cv}) || !is_walkable({cu, cv + sv})) return false;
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
  std::vector<Vector2i> cells = find_cell_path(*a, *b);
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
    while (k + 1 < pts.size() && is_line_walkable(pts[anchor], pts[k + 1])) ++k;
    out.push_back(grid->to_global(pts[k]));
    anchor = k;
  }
  return out;
}

}  // namespace engine
