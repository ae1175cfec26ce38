/*
 * Holds what one tile carries: custom values, collision outlines and navigation outlines, each in
 * a list indexed by layer that grows on demand. The tile set supplies layer names, defaults and
 * bits, so without one much of this reads as empty. Collision outlines are turned into convex
 * pieces only when asked for; edits mark that cache dirty and notify the set, and the getters for
 * shapes, bits and bounds rebuild it first if needed.
 */
#include "engine/tiles/tile_data.h"

#include <algorithm>

#include "engine/tiles/tile_set.h"

namespace engine {

namespace {

// Shared empties, so that getters returning a reference have something to refer to when an index
// is out of range.
const std::vector<Vector2> NO_POINTS;
const std::vector<std::vector<Vector2>> NO_OUTLINES;

// Half the sum of the cross products of neighbouring corners; the sign tells the winding. The
// square (0, 0), (1, 0), (1, 1), (0, 1) sums to 2 and gives 1; reversed it gives -1.
float signed_area(const std::vector<Vector2>& p) {
  float a = 0;
  for (size_t i = 0; i < p.size(); ++i) a += p[i].cross(p[(i + 1) % p.size()]);
  return a * 0.5f;
}

bool is_convex(const std::vector<Vector2>& p) {
  int sign = 0;
  for (size_t i = 0; i < p.size(); ++i) {
    Vector2 a = p[i], b = p[(i + 1) % p.size()], c = p[(i + 2) % p.size()];
    float cr = (b - a).cross(c - b);
    // Corners that hardly turn, on a straight run or a repeated point, have no say in the
    // direction.
    if (std::abs(cr) < 1e-6f) continue;
    int s = cr > 0 ? 1 : -1;
    if (sign == 0) sign = s;
    if (s != sign) return false;
  }
  return true;
}

bool point_in_triangle(Vector2 p, Vector2 a, Vector2 b, Vector2 c) {
  float d1 = (b - a).cross(p - a), d2 = (c - b).cross(p - b), d3 = (a - c).cross(p - c);
  // A point on an edge gives a zero, which is neither sign, so it counts as inside; either winding
  // of the triangle works.
  bool neg = d1 < 0 || d2 < 0 || d3<0, pos = d1> 0 || d2 > 0 || d3 > 0;
  return !(neg && pos);
}

// Ear clipping: a concave outline as triangles, each a convex piece.
std::vector<std::vector<Vector2>> triangulate(std::vector<Vector2> p) {
  std::vector<std::vector<Vector2>> out;
  // The reflex test below takes a positive cross product for a convex corner, which holds only
  // with this winding.
  if (signed_area(p) < 0) std::reverse(p.begin(), p.end());
  size_t guard = p.size() * p.size() + 8;
  while (p.size() > 3 && guard-- > 0) {
    bool clipped = false;
    for (size_t i = 0; i < p.size(); ++i) {
      size_t ia = (i + p.size() - 1) % p.size(), ic = (i + 1) % p.size();
      Vector2 a = p[ia], b = p[i], c = p[ic];
      if ((b - a).cross(c - b) <= 0) continue;  // reflex corner
      bool inside = false;
      // A triangle holding another corner of the outline would cover ground outside it, so it
      // cannot be cut off.
      for (size_t k = 0; k < p.size() && !inside; ++k)
        if (k != ia && k != i && k != ic) inside = point_in_triangle(p[k], a, b, c);
      if (inside) continue;
      out.push_back({a, b, c});
      p.erase(p.begin() + long(i));
      clipped = true;
      // The erase shifted the indices, so the search starts over. Five corners take two cuts, and
      // the three left make the third piece.
      break;
    }
    if (!clipped) break;  // degenerate outline: keep what is left as one piece
  }
  if (p.size() >= 3) out.push_back(p);
  return out;
}

}  // namespace

void TileData::set_custom_data(std::string_view layer_name, const Variant& value) {
  // Without a set or with an unknown name the id is -1 and the value is dropped silently.
  int id = set_ ? set_->get_custom_data_layer_by_name(layer_name) : -1;
  if (id >= 0) set_custom_data_by_layer_id(id, value);
}

Variant TileData::get_custom_data(std::string_view layer_name) const {
  int id = set_ ? set_->get_custom_data_layer_by_name(layer_name) : -1;
  return id >= 0 ? get_custom_data_by_layer_id(id) : Variant();
}

bool TileData::has_custom_data(std::string_view layer_name) const {
  int id = set_ ? set_->get_custom_data_layer_by_name(layer_name) : -1;
  // Asks for the tile's own value only: this can be false while get_custom_data still returns the
  // layer's default.
  return id >= 0 && size_t(id) < custom_.size() && !custom_[size_t(id)].is_nil();
}

void TileData::set_custom_data_by_layer_id(int layer, const Variant& value) {
  if (layer < 0) return;
  if (size_t(layer) >= custom_.size()) custom_.resize(size_t(layer) + 1);
  custom_[size_t(layer)] = value;
}

Variant TileData::get_custom_data_by_layer_id(int layer) const {
  // A nil entry counts as unset, so gaps left by growing the list read as the default, and storing
  // nil brings the default back.
  if (layer >= 0 && size_t(layer) < custom_.size() && !custom_[size_t(layer)].is_nil())
    return custom_[size_t(layer)];
  return set_ ? set_->get_custom_data_default(layer) : Variant();
}

int TileData::get_collision_polygons_count(int physics_layer) const {
  if (physics_layer < 0 || size_t(physics_layer) >= collision_.size()) return 0;
  return int(collision_[size_t(physics_layer)].size());
}

int TileData::add_collision_polygon(int physics_layer, std::vector<Vector2> points) {
  if (physics_layer < 0) return -1;
  // Adding to layer 2 first leaves layers 0 and 1 with empty lists.
  if (size_t(physics_layer) >= collision_.size()) collision_.resize(size_t(physics_layer) + 1);
  auto& polys = collision_[size_t(physics_layer)];
  polys.push_back(std::move(points));
  shapes_dirty_ = true;
  if (set_) set_->_physics_changed();
  return int(polys.size()) - 1;
}

void TileData::set_collision_polygon_points(int physics_layer, int index, std::vector<Vector2> points) {
  // The count is 0 for a layer out of range, so this one test covers both indices.
  if (index < 0 || index >= get_collision_polygons_count(physics_layer)) return;
  collision_[size_t(physics_layer)][size_t(index)] = std::move(points);
  shapes_dirty_ = true;
  if (set_) set_->_physics_changed();
}

const std::vector<Vector2>& TileData::get_collision_polygon_points(int physics_layer, int index) const {
  if (index < 0 || index >= get_collision_polygons_count(physics_layer)) return NO_POINTS;
  return collision_[size_t(physics_layer)][size_t(index)];
}

void TileData::remove_collision_polygon(int physics_layer, int index) {
  if (index < 0 || index >= get_collision_polygons_count(physics_layer)) return;
  auto& polys = collision_[size_t(physics_layer)];
  // Polygons after this one move down an index, so indices kept by callers no longer match.
  polys.erase(polys.begin() + index);
  shapes_dirty_ = true;
  if (set_) set_->_physics_changed();
}

void TileData::clear_collision_polygons(int physics_layer) {
  // With nothing to clear, the cache stays valid and the set is not notified.
  if (get_collision_polygons_count(physics_layer) == 0) return;
  collision_[size_t(physics_layer)].clear();
  shapes_dirty_ = true;
  if (set_) set_->_physics_changed();
}

// Works out pieces, joined layer bits and joined bounds together, so the three always match. It is
// const because it only refreshes cached fields.
void TileData::rebuild_shapes() const {
  shapes_.clear();
  shape_bits_ = 0;
  shape_bounds_ = Rect2();
  bool first = true;
  for (size_t l = 0; l < collision_.size(); ++l) {
    // Polygons on layers the set does not define stay stored but make no shapes.
    if (!set_ || int(l) >= set_->get_physics_layers_count()) break;
    uint32_t layer = set_->get_physics_layer_collision_layer(int(l));
    uint32_t mask = set_->get_physics_layer_collision_mask(int(l));
    for (const auto& poly : collision_[l]) {
      // Two points pass as a segment; fewer make no shape.
      if (poly.size() < 2) continue;
      std::vector<std::vector<Vector2>> pieces;
      if (poly.size() <= 3 || is_convex(poly))
        pieces.push_back(poly);
      else
        pieces = triangulate(poly);
      for (auto& piece : pieces) {
        TileCollisionShape s;
        s.points = std::move(piece);
        s.layer = layer;
        s.mask = mask;
        s.physics_layer = int(l);
        Vector2 lo = s.points[0], hi = s.points[0];
        for (Vector2 p : s.points) {
          lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
          hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
        }
        s.bounds = Rect2(lo, hi - lo);
        // The first piece replaces the empty starting rectangle instead of being merged with it.
        shape_bounds_ = first ? s.bounds : shape_bounds_.merge(s.bounds);
        first = false;
        shape_bits_ |= layer;
        shapes_.push_back(std::move(s));
      }
    }
  }
  // Remembered so that a later change in the set, such as other layer bits, shows as a different
  // version.
  shapes_version_ = set_ ? set_->get_physics_version() : 0;
  shapes_dirty_ = false;
}

const std::vector<TileCollisionShape>& TileData::get_collision_shapes() const {
  // Stale either by an edit of this tile or by a change of the set's version. The reference
  // returned is to the cache, whose elements the next rebuild replaces.
  if (shapes_dirty_ || (set_ && shapes_version_ != set_->get_physics_version())) rebuild_shapes();
  return shapes_;
}

uint32_t TileData::get_collision_layer_bits() const {
  // Called only to bring the cached bits up to date.
  get_collision_shapes();
  return shape_bits_;
}

Rect2 TileData::get_collision_bounds() const {
  get_collision_shapes();
  return shape_bounds_;
}

void TileData::set_navigation_polygon(int nav_layer, std::vector<std::vector<Vector2>> outlines) {
  if (nav_layer < 0) return;
  if (size_t(nav_layer) >= navigation_.size()) navigation_.resize(size_t(nav_layer) + 1);
  navigation_[size_t(nav_layer)] = std::move(outlines);
  // Navigation is no part of the shape cache, so nothing is marked dirty here.
  if (set_) set_->_changed();
}

const std::vector<std::vector<Vector2>>& TileData::get_navigation_polygon(int nav_layer) const {
  if (nav_layer < 0 || size_t(nav_layer) >= navigation_.size()) return NO_OUTLINES;
  return navigation_[size_t(nav_layer)];
}

bool TileData::has_navigation(int nav_layer) const { return !get_navigation_polygon(nav_layer).empty(); }

uint32_t TileData::get_navigation_layer_bits() const {
  // Joins the bits of the layers that have outlines and exist in the set: layers with bits 1 and 4
  // give 5, and without a set the result is 0.
  uint32_t bits = 0;
  for (size_t l = 0; l < navigation_.size(); ++l)
    if (!navigation_[l].empty() && set_ && int(l) < set_->get_navigation_layers_count())
      bits |= set_->get_navigation_layer_layers(int(l));
  return bits;
}

}  // namespace engine
