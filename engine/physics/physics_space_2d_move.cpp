#include "engine/physics/physics_space_2d.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "engine/core/scene_tree.h"
#include "engine/physics/area_2d.h"
#include "engine/physics/character_body_2d.h"
#include "engine/physics/collision_shape_2d.h"
#include "engine/physics/ray_cast_2d.h"
#include "engine/tiles/tile_map_layer.h"

namespace engine {
// --- moving character bodies ---

ConvexShape& PhysicsSpace2D::add_obstacle(int proxy, int64_t shape_index) {
  // Slots are kept from move to move and filled in again: a new one is
  // hundreds of bytes to clear, of which a test reads a few.
  if (obstacle_count_ == obstacles_.size()) obstacles_.emplace_back();
  Obstacle& ob = obstacles_[obstacle_count_++];
  ob.proxy = proxy;
  ob.shape_index = shape_index;
  ob.polygon = false;
  return ob.shape;
}

void PhysicsSpace2D::gather_obstacles(int self, const Rect2& box, uint32_t mask) {
  obstacle_count_ = 0;
  if (mask & object_layers_)
    objects_.query(
        box,
        [&](uint32_t op) {
          if (int(op) == self) return;
          const Brief& b = briefs_[op];
          if ((b.kind != Kind::STATIC && b.kind != Kind::CHARACTER) || !(b.layer_bits & mask) || !b.has_shapes)
            return;
          if (b.round) {
            if (b.aabb.intersects(box)) b.shape(add_obstacle(int(op), 0));
            return;
          }
          const Proxy& o = proxies_[op];
          for (size_t j = 0; j < o.shapes.size(); ++j)
            if (o.shapes.on(j) && o.shapes[j].aabb.intersects(box)) add_obstacle(int(op), int64_t(j)) = o.shapes[j];
        },
        {mask, 0});  // bodies only
  layer_grid_.query(
      box,
      [&](uint32_t lp) {
        // Each piece is made right in its obstacle.
        for_each_tile_shape(
            proxies_[lp], box, mask,
            [&](Vector2i cell) -> ConvexShape& {
              return add_obstacle(int(lp), TileMapLayer::get_shape_index_for_coords(cell));
            },
            [](Vector2i, const ConvexShape&) {});
      });
}

bool PhysicsSpace2D::_move(CharacterBody2D* body, Vector2 motion, bool slide, bool test_only,
                           KinematicCollision2D* first) {
  int p = body->_proxy();
  if (!motion.is_finite()) return false;  // a NaN velocity must not poison the position
  if (!active_ || p < 0) {
    if (!test_only) body->set_global_position(body->get_global_position() + motion);
    return false;
  }
  // Read again only what may have changed since the last read.
  if (Shape2D::edit_count() != shape_edits_ || proxies_[size_t(p)].polled)
    sync_object(p);
  else if (proxies_[size_t(p)].dirty)
    resync(p);
  Proxy& pr = proxies_[size_t(p)];
  if (!pr.has_shapes || !pr.mask) {
    if (!test_only) body->set_global_position(body->get_global_position() + motion);
    sync_object(p);
    return false;
  }
  Rect2 start = pr.aabb;
  // Sliding can carry the body sideways as far as the motion is long.
  Rect2 sweep = start.grow(motion.length() + 1.0f);
  gather_obstacles(p, sweep, pr.mask);

  std::vector<ConvexShape>& moved = moved_;
  moved.clear();
  float min_extent = 1e30f;
  for (size_t i = 0; i < pr.shapes.size(); ++i)
    if (pr.shapes.on(i)) {
      moved.push_back(pr.shapes[i]);
      min_extent = std::min({min_extent, pr.shapes[i].aabb.size.x, pr.shapes[i].aabb.size.y});
    }
  // Small steps, so a fast body cannot pass through a thin wall.
  float step_len = std::max(0.5f, min_extent * 0.5f);
  int steps = std::clamp(int(std::ceil(motion.length() / step_len)), 1, 16);
  Vector2 step = motion / float(steps);
  Vector2 offset;
  bool collided = false, stop = false;
  auto& collisions = body->_collisions();
  if (slide) collisions.clear();
  auto shift = [&](Vector2 by) {
    offset += by;
    for (auto& m : moved) m.translate(by);
  };
  // A round body against wall pieces takes the tests that work out what
  // they read of each piece once (the same answers, bit for bit).
  bool round = false;
  for (const ConvexShape& m : moved) round |= PolygonFacts::is_round(m);
  std::span<Obstacle> obstacles(obstacles_.data(), obstacle_count_);
  if (round)
    for (Obstacle& ob : obstacles)
      if ((ob.polygon = PolygonFacts::fits(ob.shape))) ob.facts.reset(ob.shape);
  auto deepest = [&](float& best, Vector2& best_n) -> const Obstacle* {
    const Obstacle* hit = nullptr;
    for (const ConvexShape& m : moved) {
      bool m_round = PolygonFacts::is_round(m);
      for (Obstacle& ob : obstacles) {
        Vector2 n;
        float d;
        bool deeper = m_round && ob.polygon
                          ? ob.facts.may_exceed(m, ob.shape, best) && ob.facts.penetration(m, ob.shape, n, d)
                          : penetration_may_exceed(m, ob.shape, best) && shape_penetration(m, ob.shape, n, d);
        if (deeper && d > best) {
          best = d;
          best_n = n;
          hit = &ob;
        }
      }
    }
    return hit;
  };
  for (int s = 0; s < steps && !stop; ++s) {
    Vector2 before = offset;
    shift(step);
    for (int iter = 0;; ++iter) {
      float best = 1e-4f;
      Vector2 best_n;
      const Obstacle* hit = deepest(best, best_n);
      if (!hit) break;
      if (iter == 8) {
        // Wedged where pushing out of one wall pushes into another: this
        // part of the move is not taken.
        shift(before - offset);
        stop = true;
        break;
      }
      shift(best_n * (best + 1e-3f));
      collided = true;
      KinematicCollision2D c;
      c.normal = best_n;
      c.depth = best;
      c.position = moved[0].center() - best_n * moved[0].radius;
      c.collider_id = proxies_[size_t(hit->proxy)].id;
      c.collider_shape = hit->shape_index;
      if (first && !first->collider_id.is_valid()) *first = c;
      if (!slide) {
        stop = true;
        break;
      }
      collisions.push_back(c);
      // Slide along the new wall; if that runs into a wall met before, the
      // body is in a corner and goes no further that way.
      auto clip = [&](Vector2 v) {
        float into = v.dot(best_n);
        if (into >= 0) return v;
        v -= best_n * into;
        for (const auto& prev : collisions)
          if (v.dot(prev.normal) < -1e-4f) return Vector2();
        return v;
      };
      step = clip(step);
      body->set_velocity(clip(body->get_velocity()));
    }
  }
  if (!test_only) {
    body->set_global_position(body->get_global_position() + offset);
    Proxy& again = proxies_[size_t(p)];
    for (auto& sh : again.shapes) sh.translate(offset);
    // Areas meet the body where it was and where it is now; the shapes no
    // longer sit where the last placing put them.
    if (again.layer_bits) touch(again.aabb);
    again.placed_ok = false;
    again.aabb.position += offset;
    objects_.move(again.bp, again.aabb);
    refresh_brief(p);
    // The step reads the body again from its new place: the shapes moved
    // here by the offset may differ from that in the last bit.
    mark_dirty(p);
    body->_set_real_velocity(offset / float(SceneTree::PHYSICS_STEP));
  }
  return collided;
}

}  // namespace engine
