#include "engine/physics/physics_space_2d.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <typeinfo>

#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/physics/area_2d.h"
#include "engine/physics/character_body_2d.h"
#include "engine/physics/circle_shape_2d.h"
#include "engine/physics/collision_shape_2d.h"
#include "engine/physics/ray_cast_2d.h"
#include "engine/tiles/tile_map_layer.h"

namespace engine {

PhysicsSpace2D::PhysicsSpace2D() : Node(NODE_NAME) {}
PhysicsSpace2D::~PhysicsSpace2D() = default;

PhysicsSpace2D* PhysicsSpace2D::get(SceneTree* tree, bool create) {
  if (!tree) return nullptr;
  Node* root = tree->get_root();
  if (auto* s = dynamic_cast<PhysicsSpace2D*>(root->get_node_or_null(NodePath(NODE_NAME)))) return s;
  if (!create) return nullptr;
  return root->create_child<PhysicsSpace2D>();
}

void PhysicsSpace2D::_enter_tree() {
  active_ = true;
  hook_ = get_tree()->add_hook(TreeHook::PHYSICS_STEP, [this](double) { step(); });
  // Layers that entered before the space existed.
  for (Node* n : get_tree()->get_nodes_in_group(TileMapLayer::GROUP))
    if (auto* l = dynamic_cast<TileMapLayer*>(n)) tile_layer_entered(l);
}

void PhysicsSpace2D::_exit_tree() {
  // Leaving the tree (in practice: the tree going away) ends the space
  // without signals; members forget it.
  get_tree()->remove_hook(hook_);
  active_ = false;
  for (size_t p = 0; p < proxies_.size(); ++p) {
    Proxy& pr = proxies_[p];
    if (pr.kind == Kind::FREE) continue;
    if (pr.kind == Kind::LAYER) {
      if (pr.ref) {
        pr.layer->collision_changed.disconnect(pr.conn);
        pr.layer->cell_changed.disconnect(pr.cell_conn);
      }
    } else if (pr.ref) {
      pr.object->_set_proxy(nullptr, -1);
    }
  }
  proxies_.clear();
  briefs_.clear();
  free_.clear();
  by_id_.clear();
  layers_.clear();
  objects_ = BroadPhase2D(128.0f, 512);
  layer_grid_ = BroadPhase2D(1024.0f, 256);
  rays_.clear();
  dirty_.clear();
  polled_.clear();
  layer_proxies_.clear();
  contact_holders_.clear();
  holders_gone_ = 0;
  area_order_.clear();
  area_order_valid_ = false;
  watchers_ = BroadPhase2D(128.0f, 512);
  stale_.clear();
  stale_list_.clear();
  watch_moved_.clear();
  touches_.clear();
  cell_touches_.clear();
  dirty_layers_.clear();
  tile_sets_.clear();
  all_stale_ = true;
  tile_layers_valid_ = false;
}

int PhysicsSpace2D::alloc_proxy() {
  if (!free_.empty()) {
    int p = free_.back();
    free_.pop_back();
    proxies_[size_t(p)] = Proxy();
    briefs_[size_t(p)] = Brief();
    return p;
  }
  proxies_.emplace_back();
  briefs_.emplace_back();
  stale_.push_back(0);
  return int(proxies_.size()) - 1;
}

void PhysicsSpace2D::free_proxy(int p) {
  Proxy& pr = proxies_[size_t(p)];
  if (pr.bp >= 0) (pr.kind == Kind::LAYER ? layer_grid_ : objects_).remove(pr.bp);
  if (pr.wbp >= 0) watchers_.remove(pr.wbp);
  if (pr.queued) std::erase(dirty_layers_, p);
  if (pr.holder) ++holders_gone_;
  if (pr.polled) std::erase(polled_, p);
  if (pr.kind == Kind::LAYER) std::erase(layer_proxies_, p);
  if (pr.kind == Kind::AREA) area_order_valid_ = false;
  by_id_.erase(pr.id);
  pr = Proxy();
  briefs_[size_t(p)] = Brief();
  free_.push_back(p);
}

int PhysicsSpace2D::proxy_of(ObjectID id) const {
  auto it = by_id_.find(id);
  return it == by_id_.end() ? -1 : it->second;
}

// --- registration ---

bool PhysicsSpace2D::_add_object(CollisionObject2D* object) {
  if (!active_ || object->_proxy() >= 0) return false;
  int p = alloc_proxy();
  Proxy& pr = proxies_[size_t(p)];
  switch (object->get_kind()) {
    case CollisionObject2D::Kind::STATIC:
      pr.kind = Kind::STATIC;
      break;
    case CollisionObject2D::Kind::CHARACTER:
      pr.kind = Kind::CHARACTER;
      break;
    case CollisionObject2D::Kind::AREA:
      pr.kind = Kind::AREA;
      pr.monitoring = static_cast<Area2D*>(object)->is_monitoring();
      pr.monitorable = static_cast<Area2D*>(object)->is_monitorable();
      area_order_valid_ = false;
      break;
  }
  pr.polled = !object->_global_transform_followable();
  if (pr.polled) polled_.push_back(p);
  pr.object = object;
  pr.ref = object;
  pr.id = object->get_instance_id();
  by_id_[pr.id] = p;
  object->_set_proxy(this, p);
  // Right under an object of this space: follow it. (Parents enter the tree
  // first, so the host has its proxy already.)
  auto* host = dynamic_cast<CollisionObject2D*>(object->get_parent());
  bool follows = host && host->get_space() == this && host->_proxy() >= 0;
  if (follows) {
    pr.host = host->_proxy();
    proxies_[size_t(pr.host)].followers.push_back(p);
    object->_follow_own_transform();
  }
  sync_object(p);
  return follows;
}

void PhysicsSpace2D::_remove_object(CollisionObject2D* object) {
  int p = object->_proxy();
  if (!active_ || p < 0) return;
  ObjectID id = object->get_instance_id();
  // Its own contacts end (an area), then every area's contacts with it.
  if (proxies_[size_t(p)].kind == Kind::AREA) {
    drop_contacts([id](const Proxy& area, const Contact&) { return area.id == id; });
  }
  drop_contacts([id](const Proxy&, const Contact& c) { return c.other == id; });
  object->_set_proxy(nullptr, -1);
  detach(p);
  free_proxy(p);
}

void PhysicsSpace2D::_object_destroyed(CollisionObject2D* object) {
  // Only reached if it died without leaving the tree: forgotten without
  // signals, as nothing may be said about a half-destroyed node. Contacts
  // with it end at the next step, where its id no longer finds a node.
  int p = object->_proxy();
  if (!active_ || p < 0) return;
  touch(proxies_[size_t(p)].aabb);
  object->_set_proxy(nullptr, -1);
  detach(p);
  free_proxy(p);
}

void PhysicsSpace2D::_object_shapes_changed(CollisionObject2D* object) {
  int p = object->_proxy();
  if (!active_ || p < 0) return;
  // Contacts of shapes whose index now names another shape end; the rest stay.
  const auto& now = object->get_shapes();
  const auto& was = proxies_[size_t(p)].shape_nodes;
  size_t first = 0;
  while (first < now.size() && first < was.size() && now[first] == was[first]) ++first;
  if (first < was.size()) {
    ObjectID id = object->get_instance_id();
    int64_t k = int64_t(first);
    drop_contacts([id, k](const Proxy& area, const Contact& c) {
      return (c.other == id && c.other_shape >= k) || (area.id == id && c.local_shape >= k);
    });
  }
  sync_object(p);
}

void PhysicsSpace2D::_object_moved(CollisionObject2D* object, bool shapes_too) {
  int p = object->_proxy();
  if (!active_ || p < 0) return;
  // A follower hears only of its own moves: its transform is read again.
  proxies_[size_t(p)].own_moved = true;
  mark_dirty(p, shapes_too);
  mark_followers(p);
}

void PhysicsSpace2D::mark_followers(int p) {
  for (int f : proxies_[size_t(p)].followers) {
    // A top-level follower goes its own way.
    if (proxies_[size_t(f)].top_level) continue;
    mark_dirty(f);
    mark_followers(f);
  }
}

void PhysicsSpace2D::detach(int p) {
  Proxy& pr = proxies_[size_t(p)];
  if (pr.host >= 0) std::erase(proxies_[size_t(pr.host)].followers, p);
  pr.host = -1;
  // Followers that stay (their host left without them) hear for themselves.
  for (int f : pr.followers) {
    Proxy& fr = proxies_[size_t(f)];
    fr.host = -1;
    if (fr.ref) {
      fr.object->_follow_global_transform();
      mark_dirty(f, true);
    }
  }
  pr.followers.clear();
}

Transform2D PhysicsSpace2D::global_transform(Proxy& pr) {
  if (pr.host < 0) return pr.object->get_global_transform();
  if (pr.own_moved) {
    pr.local = pr.object->get_transform();
    pr.top_level = pr.object->is_top_level();
    pr.own_moved = false;
  }
  // As CanvasItem::get_global_transform, from the host up: the follower's
  // parent item is its host unless it is top level.
  Transform2D t = pr.local;
  if (!pr.top_level)
    for (const CanvasItem* q = proxies_[size_t(pr.host)].object; q; q = q->get_parent_item())
      t = q->get_transform() * t;
  return t;
}

void PhysicsSpace2D::mark_dirty(int p, bool reread) {
  Proxy& pr = proxies_[size_t(p)];
  pr.reread |= reread;
  if (pr.dirty) return;
  pr.dirty = true;
  dirty_.push_back(p);
}

void PhysicsSpace2D::_shape_disabled(CollisionObject2D* object, int shape_index) {
  int p = object->_proxy();
  if (!active_ || p < 0) return;
  ObjectID id = object->get_instance_id();
  int64_t k = shape_index;
  drop_contacts([id, k](const Proxy& area, const Contact& c) {
    return (c.other == id && c.other_shape == k) || (area.id == id && c.local_shape == k);
  });
  sync_object(p);
}

void PhysicsSpace2D::_object_filter_changed(CollisionObject2D* object) {
  int p = object->_proxy();
  if (!active_ || p < 0) return;
  Proxy& pr = proxies_[size_t(p)];
  pr.layer_bits = object->get_collision_layer();
  pr.mask = object->get_collision_mask();
  object_layers_ |= pr.layer_bits;
  (pr.kind == Kind::AREA ? area_layers_ : body_layers_) |= pr.layer_bits;
  if (pr.bp >= 0) objects_.set_bits(pr.bp, grid_bits(pr));
  refresh_brief(p);
  mark_stale(p);
  touch(pr.aabb);
  ObjectID id = pr.id;
  drop_contacts([this, id](const Proxy& area, const Contact& c) {
    if (area.id != id && c.other != id) return false;
    int op = proxy_of(c.other);
    if (op < 0) return true;
    const Proxy& other = proxies_[size_t(op)];
    if (other.kind == Kind::LAYER) {
      const TileData* d = other.layer->tile_data_at(TileMapLayer::get_coords_for_shape_index(c.other_shape));
      return !d || !(d->get_collision_layer_bits() & area.mask);
    }
    return !(other.layer_bits & area.mask);
  });
}

void PhysicsSpace2D::_area_monitoring_changed(Area2D* area) {
  int p = area->_proxy();
  if (!active_ || p < 0) return;
  proxies_[size_t(p)].monitoring = area->is_monitoring();
  refresh_brief(p);
  mark_stale(p);
  if (area->is_monitoring()) return;
  ObjectID id = area->get_instance_id();
  drop_contacts([id](const Proxy& a, const Contact&) { return a.id == id; });
}

void PhysicsSpace2D::_area_monitorable_changed(Area2D* area) {
  int p = area->_proxy();
  if (!active_ || p < 0) return;
  proxies_[size_t(p)].monitorable = area->is_monitorable();
  refresh_brief(p);
  touch(proxies_[size_t(p)].aabb);
  if (area->is_monitorable()) return;
  ObjectID id = area->get_instance_id();
  drop_contacts([id](const Proxy&, const Contact& c) { return c.other == id; });
}

void PhysicsSpace2D::_add_ray(RayCast2D* ray) {
  if (active_) rays_.emplace_back(ray);
}

void PhysicsSpace2D::_remove_ray(RayCast2D* ray) {
  std::erase_if(rays_, [ray](const Ref<RayCast2D>& r) { return !r || r.get() == ray; });
}

void PhysicsSpace2D::tile_layer_entered(TileMapLayer* layer) {
  if (!active_ || layers_.count(layer)) return;
  int p = alloc_proxy();
  Proxy& pr = proxies_[size_t(p)];
  pr.kind = Kind::LAYER;
  pr.layer = layer;
  pr.ref = layer;
  pr.id = layer->get_instance_id();
  by_id_[pr.id] = p;
  layers_[layer] = p;
  layer_proxies_.insert(std::upper_bound(layer_proxies_.begin(), layer_proxies_.end(), p), p);
  layer->_follow_global_transform();
  pr.polled = !layer->_global_transform_followable();
  if (pr.polled) polled_.push_back(p);
  ObjectID id = pr.id;
  // Switching collision off ends the layer's contacts at once, cell by cell;
  // either way the layer is read again at the next step.
  pr.conn = layer->collision_changed.connect(this, [this, layer, id] {
    auto it = layers_.find(layer);
    if (it == layers_.end()) return;
    queue_layer(it->second);
    tile_layers_valid_ = false;
    if (layer->is_colliding()) return;
    drop_contacts([id](const Proxy&, const Contact& c) { return c.other == id; });
    proxies_[size_t(it->second)].colliding = false;
  });
  pr.cell_conn = layer->cell_changed.connect(this, [this, p](Vector2i cell) { cell_touched(p, cell); });
  sync_layer(p);
  refresh_brief(p);
}

void PhysicsSpace2D::queue_layer(int p) {
  Proxy& pr = proxies_[size_t(p)];
  if (pr.queued) return;
  pr.queued = true;
  dirty_layers_.push_back(p);
}

void PhysicsSpace2D::cell_touched(int p, Vector2i cell) {
  Proxy& pr = proxies_[size_t(p)];
  // Cells change chunk by chunk (a chunk streaming in sets all of its own):
  // one touch per chunk.
  CellTouch t{p, TileMapLayer::chunk_of(cell)};
  if (!all_stale_ && (cell_touches_.empty() || !(cell_touches_.back() == t))) {
    cell_touches_.push_back(t);
    if (cell_touches_.size() > proxies_.size() + 64) set_all_stale();
  }
  if (pr.extent_version != pr.layer->get_extent_version()) queue_layer(p);
}

void PhysicsSpace2D::watch_tile_set(const std::shared_ptr<TileSet>& set) {
  if (!set) return;
  for (const WatchedSet& w : tile_sets_)
    if (w.raw == set.get() && !w.set.expired()) return;
  tile_sets_.push_back({set, set.get(), set->get_physics_version()});
}

void PhysicsSpace2D::check_tile_sets() {
  bool changed = false;
  for (size_t k = 0; k < tile_sets_.size();) {
    WatchedSet& w = tile_sets_[k];
    // (Nothing else runs meanwhile: a set not expired is alive, and its
    // pointer good, without taking a reference each step.)
    if (w.set.expired()) {
      w = tile_sets_.back();
      tile_sets_.pop_back();
      continue;
    }
    if (w.raw->get_physics_version() != w.physics_version) {
      w.physics_version = w.raw->get_physics_version();
      changed = true;
    }
    ++k;
  }
  if (!changed) return;
  // Rare (a tile's collision edited): every layer is read again, and every
  // area's contacts worked out anew.
  for (int lp : layer_proxies_)
    if (proxies_[size_t(lp)].ref) queue_layer(lp);
  set_all_stale();
}

void PhysicsSpace2D::tile_layer_moved(TileMapLayer* layer) {
  // Layers are few and all looked at in each step; the flag says that the
  // transform needs reading again.
  auto it = layers_.find(layer);
  if (!active_ || it == layers_.end()) return;
  proxies_[size_t(it->second)].dirty = true;
  queue_layer(it->second);
}

void PhysicsSpace2D::tile_layer_exited(TileMapLayer* layer) {
  auto it = layers_.find(layer);
  if (!active_ || it == layers_.end()) return;
  int p = it->second;
  ObjectID id = proxies_[size_t(p)].id;
  drop_contacts([id](const Proxy&, const Contact& c) { return c.other == id; });
  layer->collision_changed.disconnect(proxies_[size_t(p)].conn);
  layer->cell_changed.disconnect(proxies_[size_t(p)].cell_conn);
  layers_.erase(layer);
  free_proxy(p);
  tile_layers_valid_ = false;
}

// --- syncing with the nodes ---

void PhysicsSpace2D::sync_object(int p) {
  Proxy& pr = proxies_[size_t(p)];
  pr.dirty = pr.reread = false;
  const Rect2 was = pr.aabb;
  const bool had = pr.bp >= 0, was_seen = pr.layer_bits != 0;
  CollisionObject2D* o = pr.object;
  pr.layer_bits = o->get_collision_layer();
  pr.mask = o->get_collision_mask();
  object_layers_ |= pr.layer_bits;
  (pr.kind == Kind::AREA ? area_layers_ : body_layers_) |= pr.layer_bits;
  const auto& shapes = o->get_shapes();
  pr.shapes.resize(shapes.size());
  pr.shape_nodes.assign(shapes.begin(), shapes.end());
  pr.own_moved = true;
  Transform2D gt = global_transform(pr);
  pr.has_shapes = false;
  for (size_t i = 0; i < shapes.size(); ++i) {
    CollisionShape2D* cs = shapes[i];
    bool on = !cs->is_disabled() && cs->get_shape();
    pr.shapes.set_on(i, on);
    if (!on) continue;
    ProxyShapes::Source& src = pr.shapes.source(i);
    src.shape = cs->get_shape().get();
    src.local = cs->get_transform();
    src.circle = typeid(*src.shape) == typeid(CircleShape2D);
    place(src, gt * src.local, pr.shapes[i], true);
    pr.aabb = pr.has_shapes ? pr.aabb.merge(pr.shapes[i].aabb) : pr.shapes[i].aabb;
    pr.has_shapes = true;
  }
  if (!pr.has_shapes) pr.aabb = Rect2(gt.origin, Vector2());
  pr.placed = gt;
  pr.placed_ok = true;
  if (pr.bp < 0) {
    pr.bp = objects_.create(pr.aabb, uint32_t(p), grid_bits(pr));
  } else {
    objects_.move(pr.bp, pr.aabb);
    objects_.set_bits(pr.bp, grid_bits(pr));
  }
  refresh_brief(p);
  if (pr.kind == Kind::AREA) {
    watch_later(p);
    mark_stale(p);
  }
  // What no query can see (no layer) changes nobody's contacts.
  if (was_seen && had) touch(was);
  if (pr.layer_bits && !(had && was_seen && was == pr.aabb)) touch(pr.aabb);
}

void PhysicsSpace2D::sync_transform(int p) {
  // As sync_object, from what it read of the shapes: only the object's
  // global transform may have changed since.
  Proxy& pr = proxies_[size_t(p)];
  pr.dirty = false;
  Transform2D gt = global_transform(pr);
  // Told of a move that left it where it was (a parent moved and back, or
  // moved a sibling): nothing to place.
  if (pr.placed_ok && gt == pr.placed) return;
  const Rect2 was = pr.aabb;
  pr.has_shapes = false;
  for (size_t i = 0; i < pr.shapes.size(); ++i) {
    if (!pr.shapes.on(i)) continue;
    ProxyShapes::Source& src = pr.shapes.source(i);
    place(src, gt * src.local, pr.shapes[i], false);
    pr.aabb = pr.has_shapes ? pr.aabb.merge(pr.shapes[i].aabb) : pr.shapes[i].aabb;
    pr.has_shapes = true;
  }
  if (!pr.has_shapes) pr.aabb = Rect2(gt.origin, Vector2());
  pr.placed = gt;
  pr.placed_ok = true;
  objects_.move(pr.bp, pr.aabb);
  refresh_brief(p);
  if (pr.kind == Kind::AREA) {
    watch_later(p);
    mark_stale(p);
  }
  if (pr.layer_bits) {
    touch(was);
    if (!(was == pr.aabb)) touch(pr.aabb);
  }
}

void PhysicsSpace2D::place(ProxyShapes::Source& src, const Transform2D& xf, ConvexShape& out, bool fresh) {
  if (src.circle && !fresh && std::memcmp(&xf.x, &src.basis_x, sizeof(Vector2)) == 0 &&
      std::memcmp(&xf.y, &src.basis_y, sizeof(Vector2)) == 0) {
    // CircleShape2D::to_convex with the radius it gave for this basis.
    out.count = 1;
    out.points[0] = xf.origin;
    out.radius = src.radius;
    out.compute_aabb();
    return;
  }
  src.shape->to_convex(xf, out);
  src.basis_x = xf.x;
  src.basis_y = xf.y;
  src.radius = out.radius;
}

void PhysicsSpace2D::resync(int p) {
  if (proxies_[size_t(p)].reread)
    sync_object(p);
  else
    sync_transform(p);
}

void PhysicsSpace2D::sync_layer(int p) {
  Proxy& pr = proxies_[size_t(p)];
  TileMapLayer* l = pr.layer;
  watch_tile_set(l->get_tile_set());
  bool moved = false;
  const bool was_colliding = pr.colliding, had = pr.bp >= 0;
  const Rect2 was = pr.aabb;
  if (pr.dirty || pr.polled || pr.bp < 0) {
    pr.dirty = false;
    Transform2D xf = l->get_global_transform();
    pr.invertible = xf.affine_inverse(pr.inv);
    moved = !(xf == pr.xform);
    pr.xform = xf;
    pr.offset_only = xf.x == Vector2(1, 0) && xf.y == Vector2(0, 1);
  }
  const Transform2D& xf = pr.xform;
  bool invertible = pr.invertible;
  const auto& set = l->get_tile_set();
  pr.colliding = invertible && l->is_colliding();
  tile_layers_valid_ = false;
  uint64_t pv = set ? set->get_physics_version() : 0;
  if (pv != pr.physics_version) {
    pr.physics_version = pv;
    pr.tile_size = l->get_tile_size();
    // How many cells beyond its own a tile's collision may reach, and on
    // which layers any tile collides at all.
    float reach = 0;
    pr.tile_bits = 0;
    for (int sid : set ? set->get_source_ids() : std::vector<int>{})
      if (auto* a = set->get_atlas_source(sid))
        for (Vector2i t : a->get_tile_ids())
          for (int alt : a->get_alternative_tile_ids(t)) {
            const TileData* d = a->get_tile_data(t, alt);
            if (!d || !d->get_collision_layer_bits()) continue;
            pr.tile_bits |= d->get_collision_layer_bits();
            // In the diamond norm a cell's own outline measures 1.
            float hw = pr.tile_size.x * 0.5f, hh = pr.tile_size.y * 0.5f;
            for (const TileCollisionShape& piece : d->get_collision_shapes())
              for (Vector2 v : piece.points) reach = std::max(reach, std::abs(v.x) / hw + std::abs(v.y) / hh);
          }
    pr.reach = std::clamp(int(std::ceil(reach - 1e-4f)) - 1, 0, 8);
    moved = true;
  }
  // Where the layer's pieces were and are now, when they may have changed
  // other than cell by cell (the cells tell of themselves). A layer that
  // stopped colliding by its switch ended its contacts then; one that does
  // not collide meets nothing.
  const bool touched = moved || pr.colliding != was_colliding;
  if (!moved && pr.extent_version == l->get_extent_version() && pr.bp >= 0) {
    if (touched && pr.colliding) touch(pr.aabb);
    return;
  }
  pr.extent_version = l->get_extent_version();
  pr.has_cells = l->get_chunk_cell_bounds(pr.cell_lo, pr.cell_hi);
  Rect2 box(xf.origin, Vector2());
  if (pr.has_cells && invertible) box = cells_box(pr, pr.cell_lo, pr.cell_hi);
  pr.aabb = box;
  if (pr.bp < 0)
    pr.bp = layer_grid_.create(box, uint32_t(p));
  else
    layer_grid_.move(pr.bp, box);
  if (touched || !had) {
    if (had && was_colliding) touch(was);
    if (pr.colliding) touch(box);
  }
}

Rect2 PhysicsSpace2D::cells_box(const Proxy& l, Vector2i lo, Vector2i hi) {
  double u0 = lo.x - l.reach, v0 = lo.y - l.reach;
  double u1 = hi.x + 1 + l.reach, v1 = hi.y + 1 + l.reach;
  Vector2 c[4] = {IsoCell::from_cell_space(u0, v0, l.tile_size), IsoCell::from_cell_space(u1, v0, l.tile_size),
                  IsoCell::from_cell_space(u0, v1, l.tile_size), IsoCell::from_cell_space(u1, v1, l.tile_size)};
  Rect2 box(l.xform.xform(c[0]), Vector2());
  for (Vector2 v : c) box = box.expand(l.xform.xform(v));
  return box.grow(float(l.tile_size.y));
}

void PhysicsSpace2D::sync_all() {
  for (size_t p = 0; p < proxies_.size(); ++p) {
    Proxy& pr = proxies_[p];
    if (pr.kind == Kind::FREE || !pr.ref) continue;
    if (pr.kind == Kind::LAYER)
      sync_layer(int(p));
    else
      sync_object(int(p));
  }
  dirty_.clear();
  for (int p : dirty_layers_) proxies_[size_t(p)].queued = false;
  dirty_layers_.clear();
  set_all_stale();
}

void PhysicsSpace2D::sync_changed() {
  uint64_t edits = Shape2D::edit_count();
  if (edits != shape_edits_) {
    // Some shape somewhere changed its size: which objects use it is not
    // known, so everything is read again.
    shape_edits_ = edits;
    sync_all();
    return;
  }
  check_tile_sets();
  for (int p : polled_)
    if (proxies_[size_t(p)].kind != Kind::LAYER)
      mark_dirty(p, true);
    else
      queue_layer(p);
  if (!dirty_.empty()) {
    // In proxy order, as a full pass would: the grid's cell lists then come
    // out the same, and so does the order in which queries meet objects.
    // Bodies mark themselves and then their children as they move, so the
    // list comes mostly in order already.
    if (!std::is_sorted(dirty_.begin(), dirty_.end())) std::sort(dirty_.begin(), dirty_.end());
    for (int p : dirty_) {
      Proxy& pr = proxies_[size_t(p)];
      // (An object always leaves the space before it dies; see _object_destroyed.)
      if (pr.dirty && pr.kind != Kind::FREE && pr.kind != Kind::LAYER) resync(p);
    }
    dirty_.clear();
  }
  // Only the layers that told of a change: a still town costs nothing here.
  if (!dirty_layers_.empty()) {
    std::sort(dirty_layers_.begin(), dirty_layers_.end());
    for (int p : dirty_layers_) {
      Proxy& pr = proxies_[size_t(p)];
      pr.queued = false;
      if (pr.kind == Kind::LAYER && pr.ref) sync_layer(p);
    }
    dirty_layers_.clear();
  }
}

void PhysicsSpace2D::watch_later(int p) {
  Proxy& pr = proxies_[size_t(p)];
  if (pr.watch_moved) return;
  pr.watch_moved = true;
  watch_moved_.push_back(p);
}

void PhysicsSpace2D::mark_stale(int p) {
  if (proxies_[size_t(p)].kind != Kind::AREA || stale_[size_t(p)]) return;
  stale_[size_t(p)] = 1;
  stale_list_.push_back(p);
}

void PhysicsSpace2D::resolve_touches(size_t area_count) {
  // Past about one touch per area, or with half the areas stale already (a
  // horde on the move carries its areas along), finding the areas near each
  // touch costs more than working out all of them.
  if (touches_.size() + cell_touches_.size() > area_count || stale_list_.size() * 2 >= area_count)
    all_stale_ = true;
  if (!all_stale_) {
    std::sort(cell_touches_.begin(), cell_touches_.end(), [](const CellTouch& a, const CellTouch& b) {
      if (a.layer != b.layer) return a.layer < b.layer;
      return a.chunk.x != b.chunk.x ? a.chunk.x < b.chunk.x : a.chunk.y < b.chunk.y;
    });
    cell_touches_.erase(std::unique(cell_touches_.begin(), cell_touches_.end()), cell_touches_.end());
    for (const CellTouch& t : cell_touches_) {
      const Proxy& l = proxies_[size_t(t.layer)];
      if (l.kind != Kind::LAYER || !l.ref || !l.invertible) continue;
      Vector2i lo = t.chunk * TileMapLayer::CHUNK_SIZE;
      touch(cells_box(l, lo, lo + Vector2i(TileMapLayer::CHUNK_SIZE - 1, TileMapLayer::CHUNK_SIZE - 1)));
    }
    // Grown by far more than rounding: a box that overlapping shapes lie in
    // always meets the boxes of both.
    // The areas' boxes, as of now (a moving horde's areas are not filed
    // again while every step works out all of them anyway).
    for (int p : watch_moved_) {
      Proxy& pr = proxies_[size_t(p)];
      if (pr.kind != Kind::AREA || !pr.watch_moved) continue;
      pr.watch_moved = false;
      if (pr.wbp < 0)
        pr.wbp = watchers_.create(pr.aabb, uint32_t(p));
      else
        watchers_.move(pr.wbp, pr.aabb);
    }
    watch_moved_.clear();
    for (const Rect2& box : touches_) watchers_.query(box.grow(1.0f), [this](uint32_t p) { mark_stale(int(p)); });
  }
  touches_.clear();
  cell_touches_.clear();
}

bool PhysicsSpace2D::tiles_may_collide(const Proxy& l, uint32_t mask) const {
  if (l.tile_bits & mask) return true;
  // Bits read before the tile set last changed prove nothing.
  const auto& set = l.layer->get_tile_set();
  return (set ? set->get_physics_version() : 0) != l.physics_version;
}

void PhysicsSpace2D::refresh_brief(int p) {
  const Proxy& pr = proxies_[size_t(p)];
  Brief& b = briefs_[size_t(p)];
  b.aabb = pr.aabb;
  b.layer_bits = pr.layer_bits;
  b.id = pr.id;
  b.kind = pr.kind;
  b.has_shapes = pr.has_shapes;
  b.monitorable = pr.monitorable;
  b.watch = pr.kind == Kind::AREA && pr.monitoring ? pr.mask : 0;
  b.round = pr.shapes.size() == 1 && pr.shapes.on(0) && pr.shapes[0].count == 1;
  if (b.round) {
    b.centre = pr.shapes[0].points[0];
    b.radius = pr.shapes[0].radius;
    b.aabb = pr.shapes[0].aabb;
  }
}

bool PhysicsSpace2D::overlaps_round(const ConvexShape& a, const Brief& b) {
  // shapes_overlap of two single corners, step for step: the separating
  // axes have nothing to test, and the nearest points are the corners.
  if (a.count == 1) {
    Vector2 da = a.points[0] - a.points[0], db = b.centre - b.centre;
    if (da.dot(da) <= 1e-12f && db.dot(db) <= 1e-12f) {
      if (!a.aabb.intersects(b.aabb)) return false;
      float rr = a.radius + b.radius;
      if (rr <= 0) return false;
      float d = (a.points[0] - b.centre).length_squared();
      float dist = std::sqrt(d < INFINITY ? d : INFINITY);
      if (dist >= rr) return false;
      return rr - dist > 1e-5f;
    }
  }
  ConvexShape s;
  b.shape(s);
  return shapes_overlap(a, s);
}

bool PhysicsSpace2D::passes(const Brief& other, uint32_t mask, bool bodies, bool areas) {
  switch (other.kind) {
    case Kind::AREA:
      return areas && (other.layer_bits & mask) && other.monitorable;
    case Kind::STATIC:
    case Kind::CHARACTER:
      return bodies && (other.layer_bits & mask);
    default:
      return false;
  }
}

void PhysicsSpace2D::emit(const Event& e) {
  Area2D* area = e.area.get();
  if (!area) return;
  Object* obj = Object::from_id(e.contact.other);
  Node* other = dynamic_cast<Node*>(obj);
  if (!other) return;
  const Contact& c = e.contact;
  if (c.other_is_area) {
    auto* oa = static_cast<Area2D*>(other);
    if (e.enter) {
      if (e.whole) area->area_entered.emit(oa);
      if (e.area) area->area_shape_entered.emit(c.other, oa, c.other_shape, c.local_shape);
    } else {
      area->area_shape_exited.emit(c.other, oa, c.other_shape, c.local_shape);
      if (e.whole && e.area) area->area_exited.emit(oa);
    }
  } else {
    if (e.enter) {
      if (e.whole) area->body_entered.emit(other);
      if (e.area) area->body_shape_entered.emit(c.other, other, c.other_shape, c.local_shape);
    } else {
      area->body_shape_exited.emit(c.other, other, c.other_shape, c.local_shape);
      if (e.whole && e.area) area->body_exited.emit(other);
    }
  }
}

bool PhysicsSpace2D::touches(std::span<const Contact> list, ObjectID id) {
  auto it = std::lower_bound(list.begin(), list.end(), id, [](const Contact& c, ObjectID v) { return c.other < v; });
  return it != list.end() && it->other == id;
}

template <class F>
void PhysicsSpace2D::drop_contacts(F&& drop) {
  // Most changes (an item nobody stands on going) end no contact: look first,
  // before the areas are put in tree order, which renumbers a changed tree.
  bool any = false;
  for (int holder : contact_holders_) {
    const Proxy& p = proxies_[size_t(holder)];
    if (p.kind != Kind::AREA || p.contacts.empty()) continue;
    for (const Contact& c : p.contacts)
      if (drop(p, c)) {
        any = true;
        break;
      }
    if (any) break;
  }
  if (!any) return;
  std::vector<Event> events;
  for (int ap : areas_in_tree_order()) {
    Proxy& a = proxies_[size_t(ap)];
    auto* area = static_cast<Area2D*>(a.object);
    if (a.contacts.empty()) continue;
    std::vector<Contact> gone;
    std::erase_if(a.contacts, [&](const Contact& c) {
      if (!drop(std::as_const(a), c)) return false;
      gone.push_back(c);
      return true;
    });
    for (size_t k = 0; k < gone.size(); ++k) {
      bool last_of_node = (k + 1 == gone.size() || !(gone[k + 1].other == gone[k].other)) &&
                          !touches(a.contacts, gone[k].other);
      events.push_back({Ref<Area2D>(area), gone[k], false, last_of_node});
    }
  }
  for (const Event& e : events) emit(e);
}

}  // namespace engine
