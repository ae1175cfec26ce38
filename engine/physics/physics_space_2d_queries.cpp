/*
 * Answers direct queries against the space: the nearest hit along a segment, and the shapes that a
 * given shape or point overlaps. Each query first narrows candidates with two grids, objects_ for
 * areas and bodies and layer_grid_ for tile layers, then runs exact tests on what is left. The ray
 * carries its nearest fraction from the walls into the object walk, while the overlap queries fill
 * one capped list, objects before tiles. Nothing here syncs the proxies, so answers reflect their
 * last synced state. Ray casts also write to scratch shapes kept in the space, so two must not run
 * at once on the same space.
 */
#include "engine/physics/physics_space_2d.h"

#include <algorithm>
#include <cstdlib>

#include "engine/core/scene_tree.h"
#include "engine/physics/area_2d.h"
#include "engine/physics/character_body_2d.h"
#include "engine/physics/collision_shape_2d.h"
#include "engine/physics/ray_cast_2d.h"
#include "engine/tiles/tile_map_layer.h"

namespace engine {
// --- direct queries ---

namespace {
// A null list excludes nothing. The search is linear and runs per candidate, so a long list costs
// on every one.
bool is_excluded(const std::vector<ObjectID>* list, ObjectID id) {
  return list && std::find(list->begin(), list->end(), id) != list->end();
}
}  // namespace

std::optional<RayHit> PhysicsSpace2D::cast_ray(const RayQuery& q) {
  if (!active_ || !q.from.is_finite() || !q.to.is_finite()) return std::nullopt;
  // Hits are fractions of the segment from 0 to 1, so anything above 1 means no hit yet.
  float best = 2.0f;
  RayHit hit;
  // Keeps the strictly nearer hit. On a tie the earlier one stays, and since walls are tested
  // first, a wall wins over an object at the same fraction.
  auto take = [&](const Proxy& o, int64_t shape, float t, Vector2 n) {
    if (t >= best) return;
    best = t;
    hit.collider = static_cast<Node*>(o.ref.get());
    hit.collider_id = o.id;
    hit.shape = shape;
    hit.normal = n;
  };
  // Walls first: their nearest hit cuts the walk over the bodies short.
  if (q.collide_with_bodies) {
    // Returns the fraction beyond which the walk need not look: 1 until something is hit, then the
    // best hit so far.
    auto walls = [&](uint32_t lp) {
      const Proxy& l = proxies_[lp];
      if (!l.colliding || !l.has_cells || !tiles_may_collide(l, q.mask) || is_excluded(q.exclude, l.id))
        return std::min(best, 1.0f);
      // Walk the cells the ray crosses in the layer's cell space, nearest first.
      Vector2 a = l.inv.xform(q.from), b = l.inv.xform(q.to);
      // Only the walk uses cell space. A fraction along the ray means the same there as in the
      // world, which lets t_enter be compared with best.
      double u0, v0, u1, v1;
      IsoCell::to_cell_space(a, l.tile_size, u0, v0);
      IsoCell::to_cell_space(b, l.tile_size, u1, v1);
      int cu = IsoCell::floor_saturate(u0), cv = IsoCell::floor_saturate(v0);
      int eu = IsoCell::floor_saturate(u1), ev = IsoCell::floor_saturate(v1);
      double du = u1 - u0, dv = v1 - v0;
      int su = du > 0 ? 1 : (du < 0 ? -1 : 0), sv = dv > 0 ? 1 : (dv < 0 ? -1 : 0);
      // tdu is the fraction needed to cross one cell in u, tu the fraction at the next u border.
      // From u 0.25 to 2.25, tdu is 0.5 and tu starts at (1 - 0.25) / 2 = 0.375, then 0.875. An
      // axis without movement gets 1e30, so the other one is stepped.
      double tdu = su ? 1.0 / std::abs(du) : 1e30, tdv = sv ? 1.0 / std::abs(dv) : 1e30;
      double tu = su ? ((su > 0 ? cu + 1.0 : double(cu)) - u0) / du : 1e30;
      double tv = sv ? ((sv > 0 ? cv + 1.0 : double(cv)) - v0) / dv : 1e30;
      double t_enter = 0;
      // Border crossings between the two end cells, plus two to spare. Widened to 64 bits because
      // the difference of two saturated ints can overflow an int.
      int64_t guard = std::abs(int64_t(eu) - cu) + std::abs(int64_t(ev) - cv) + 2;
      // The ray test reads only the corners, so the piece needs no box.
      ConvexShape& s = ray_piece_;
      Vector2* pts = s.points.data();
      const TileMapLayer* layer = l.layer;
      const int64_t lo_u = l.cell_lo.x, lo_v = l.cell_lo.y;
      // Lets one unsigned comparison check both ends of the range. With cells 3 to 7 the span is
      // 4: cell 7 gives 4 and passes, cell 2 wraps to a huge number and fails.
      const uint64_t span_u = uint64_t(int64_t(l.cell_hi.x) - lo_u),
                     span_v = uint64_t(int64_t(l.cell_hi.y) - lo_v);
      // How many cells around a crossed one are tested as well; 1 means nine cells per step.
      // Neighbouring steps test some cells again, which is harmless because take ignores a hit
      // that is not nearer.
      const int reach = l.reach;
      // The pieces of a cell with a tile (most cells a ray crosses have none).
      auto test_tile = [&](Vector2i cell, const TileData* d) {
        const auto& pieces = d->get_collision_shapes();
        if (!(d->get_collision_layer_bits() & q.mask)) return;
        Vector2 centre = IsoCell::to_local(cell, l.tile_size);
        for (const TileCollisionShape& piece : pieces) {
          if (!(piece.layer & q.mask)) continue;
          s.count = std::min(int(piece.points.size()), ConvexShape::MAX_POINTS);
          if (s.count < 2) continue;  // a point piece is never hit
          // Corners are stored relative to the cell's centre. They go to world space, where the
          // ray already is, so t and the normal need no conversion back.
          for (int k = 0; k < s.count; ++k) pts[k] = l.xform.xform(piece.points[size_t(k)] + centre);
          float t;
          Vector2 n;
          if (s.count >= 3 ? polygon_raycast(pts, s.count, q.from, q.to, q.hit_from_inside, t, n)
                           : shape_raycast(s, q.from, q.to, q.hit_from_inside, t, n))
            take(l, TileMapLayer::get_shape_index_for_coords(cell), t, n);
        }
      };
      auto test_cell = [&](int u, int v) {
        if (uint64_t(u - lo_u) > span_u || uint64_t(v - lo_v) > span_v) return;
        if (const TileData* d = layer->tile_data_at({u, v})) test_tile({u, v}, d);
      };
      for (int64_t g = 0; g <= guard && g < 1000000; ++g) {
        // The ray enters this cell beyond the nearest hit, so nothing met from here on can be
        // nearer.
        if (t_enter > best) break;
        if (reach == 0) {
          test_cell(cu, cv);
        } else {
          for (int ov = -reach; ov <= reach; ++ov)
            for (int ou = -reach; ou <= reach; ++ou) test_cell(cu + ou, cv + ov);
        }
        if (cu == eu && cv == ev) break;
        // When both borders are equally near, v is stepped first and u on the next round, so a ray
        // through a cell corner also visits one cell beside it.
        if (tu < tv) {
          t_enter = tu;
          tu += tdu;
          cu += su;
        } else {
          t_enter = tv;
          tv += tdv;
          cv += sv;
        }
        // Ends the walk past the segment's end even if rounding made it miss the end cell.
        if (t_enter > 1.0) break;
      }
      return std::min(best, 1.0f);
    };
    // Layers none of whose tiles the ray can meet change nothing: most
    // spaces have a single one it can, and that one needs no walk over the
    // layers' grid, only its box test. That gives what the walk would:
    // near the origin (within NEAR, where rounding stays far below a pixel)
    // the walk enters every cell of a box the ray crosses, and a ray that
    // only grazes the box's pad meets no tile piece, all of which lie a
    // tile's height inside it. Anything else takes the walk.
    int only = -1, seen = 0;
    for (int lp : layer_proxies_) {
      const Proxy& l = proxies_[size_t(lp)];
      // A layer without a grid entry (bp below 0) must be skipped here, as its box is read through
      // bp further down.
      if (l.bp < 0 || !l.colliding || !l.has_cells || !tiles_may_collide(l, q.mask) ||
          is_excluded(q.exclude, l.id))
        continue;
      // Holds the last match, so it is meaningful only while seen is 1.
      only = lp;
      ++seen;
    }
    constexpr float NEAR = 1e5f;
    bool near = std::max(std::max(std::abs(q.from.x), std::abs(q.from.y)),
                         std::max(std::abs(q.to.x), std::abs(q.to.y))) <= NEAR;
    // The shortcut relies on pieces lying a tile's height inside the box, so layers with tiles
    // less than one unit high take the grid walk.
    if (seen == 1 && near && proxies_[size_t(only)].tile_size.y >= 1) {
      const Rect2& box = layer_grid_.get_box(proxies_[size_t(only)].bp);
      if (BroadPhase2D::SegmentTest(q.from, q.to).crosses(box, 1.0f)) walls(uint32_t(only));
    } else if (seen > 0) {
      layer_grid_.query_segment(q.from, q.to, walls, 1.0f);
    }
  }
  if (q.mask & object_layers_) {
    // The walk starts with the wall hit as its limit: with a wall at 0.3, objects further along
    // than that are not of interest.
    objects_.query_segment(
        q.from, q.to,
        [&](uint32_t op) {
          const Brief& b = briefs_[op];
          if (!b.has_shapes || !passes(b, q.mask, q.collide_with_bodies, q.collide_with_areas) ||
              is_excluded(q.exclude, b.id))
            return std::min(best, 1.0f);
          float t;
          Vector2 n;
          // A round object is rebuilt from its brief as shape 0, and its proxy is read only once
          // it is hit.
          if (b.round) {
            b.shape(ray_round_);
            if (shape_raycast(ray_round_, q.from, q.to, q.hit_from_inside, t, n)) take(proxies_[op], 0, t, n);
            return std::min(best, 1.0f);
          }
          const Proxy& o = proxies_[op];
          for (size_t j = 0; j < o.shapes.size(); ++j)
            if (o.shapes.on(j) && shape_raycast(o.shapes[j], q.from, q.to, q.hit_from_inside, t, n))
              take(o, int64_t(j), t, n);
          return std::min(best, 1.0f);
        },
        std::min(best, 1.0f), query_masks(q.mask, q.collide_with_bodies, q.collide_with_areas));
  }
  if (best > 1.0f) return std::nullopt;
  // For a ray from (0, 0) to (100, 0) and a best of 0.25, the point is (25, 0).
  hit.point = q.from + (q.to - q.from) * best;
  return hit;
}

// Dictionary form of cast_ray; an empty result means no hit. The query only points at the exclude
// list, which is fine because it does not outlive this call.
Dictionary PhysicsSpace2D::intersect_ray(Vector2 from, Vector2 to, uint32_t mask,
                                         const std::vector<ObjectID>& exclude, bool collide_with_bodies,
                                         bool collide_with_areas, bool hit_from_inside) {
  RayQuery q{from, to, mask, collide_with_bodies, collide_with_areas, hit_from_inside, &exclude};
  Dictionary out;
  if (auto hit = cast_ray(q)) {
    // Room in one go, and no search for keys that cannot be there yet.
    out.reserve(5);
    // Both collider entries come from the same id: this one keeps it as an ObjectID, the next as a
    // plain integer.
    out.append_new("collider", hit->collider_id);
    out.append_new("collider_id", int64_t(hit->collider_id.value));
    out.append_new("shape", hit->shape);
    out.append_new("position", hit->point);
    out.append_new("normal", hit->normal);
  }
  return out;
}

// max_results counts shapes, not objects: a body with three overlapping shapes can take three
// places. Objects fill the list first, so tiles get only the room left.
std::vector<ShapeHit> PhysicsSpace2D::intersect_shape(const Shape2D& shape, const Transform2D& xform,
                                                      uint32_t mask, int max_results,
                                                      const std::vector<ObjectID>& exclude,
                                                      bool collide_with_bodies, bool collide_with_areas) {
  std::vector<ShapeHit> out;
  if (!active_ || max_results <= 0) return out;
  if (!xform.origin.is_finite() || !xform.x.is_finite() || !xform.y.is_finite()) return out;
  ConvexShape cs;
  shape.to_convex(xform, cs);
  objects_.query(
      cs.aabb,
      [&](uint32_t op) {
        const Proxy& o = proxies_[op];
        if (int(out.size()) >= max_results || !o.has_shapes) return;
        if (!passes(briefs_[op], mask, collide_with_bodies, collide_with_areas) || is_excluded(&exclude, o.id))
          return;
        // The limit is checked again for each shape, since one object can fill the list midway.
        for (size_t j = 0; j < o.shapes.size() && int(out.size()) < max_results; ++j)
          if (o.shapes.on(j) && shapes_overlap(cs, o.shapes[j]))
            out.push_back({static_cast<Node*>(o.ref.get()), o.id, int64_t(j)});
      },
      query_masks(mask, collide_with_bodies, collide_with_areas));
  // Tile layers count as bodies, so a query for areas alone skips them.
  if (collide_with_bodies)
    layer_grid_.query(
        cs.aabb,
        [&](uint32_t lp) {
          const Proxy& l = proxies_[lp];
          if (is_excluded(&exclude, l.id)) return;
          // The last cell reported, so that a tile with several pieces gives one result. It is set
          // only on an overlap: if a cell's first piece misses, its second is still tried.
          int64_t last = INT64_MIN;
          for_each_tile_shape(l, cs.aabb, mask, [&](Vector2i cell, const ConvexShape& s) {
            int64_t key = TileMapLayer::get_shape_index_for_coords(cell);
            if (key == last || int(out.size()) >= max_results || !shapes_overlap(cs, s)) return;
            last = key;
            out.push_back({static_cast<Node*>(l.ref.get()), l.id, key});
          });
        });
  return out;
}

std::vector<ShapeHit> PhysicsSpace2D::intersect_point(Vector2 point, uint32_t mask, int max_results,
                                                      const std::vector<ObjectID>& exclude,
                                                      bool collide_with_bodies, bool collide_with_areas) {
  std::vector<ShapeHit> out;
  if (!active_ || max_results <= 0 || !point.is_finite()) return out;
  // A box of no size is enough to find candidates; shape_has_point then decides.
  Rect2 box(point, Vector2());
  objects_.query(
      box,
      [&](uint32_t op) {
        const Proxy& o = proxies_[op];
        if (int(out.size()) >= max_results || !o.has_shapes) return;
        if (!passes(briefs_[op], mask, collide_with_bodies, collide_with_areas) || is_excluded(&exclude, o.id))
          return;
        for (size_t j = 0; j < o.shapes.size() && int(out.size()) < max_results; ++j)
          if (o.shapes.on(j) && shape_has_point(o.shapes[j], point))
            out.push_back({static_cast<Node*>(o.ref.get()), o.id, int64_t(j)});
      },
      query_masks(mask, collide_with_bodies, collide_with_areas));
  if (collide_with_bodies)
    layer_grid_.query(
        box,
        [&](uint32_t lp) {
          const Proxy& l = proxies_[lp];
          if (is_excluded(&exclude, l.id)) return;
          int64_t last = INT64_MIN;
          for_each_tile_shape(l, box, mask, [&](Vector2i cell, const ConvexShape& s) {
            int64_t key = TileMapLayer::get_shape_index_for_coords(cell);
            // As in intersect_shape, later pieces of a cell already reported are dropped before
            // the exact test.
            if (key == last || int(out.size()) >= max_results || !shape_has_point(s, point)) return;
            last = key;
            out.push_back({static_cast<Node*>(l.ref.get()), l.id, key});
          });
        });
  return out;
}

}  // namespace engine
