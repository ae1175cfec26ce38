#include "engine/physics/physics_space_2d.h"

#include <algorithm>
#include <cstdlib>

#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/physics/area_2d.h"
#include "engine/physics/character_body_2d.h"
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
      if (pr.ref) pr.layer->collision_changed.disconnect(pr.conn);
    } else if (pr.ref) {
      pr.object->_set_proxy(nullptr, -1);
    }
  }
  proxies_.clear();
  free_.clear();
  by_id_.clear();
  layers_.clear();
  objects_ = BroadPhase2D(128.0f, 512);
  layer_grid_ = BroadPhase2D(1024.0f, 256);
  rays_.clear();
}

int PhysicsSpace2D::alloc_proxy() {
  if (!free_.empty()) {
    int p = free_.back();
    free_.pop_back();
    proxies_[size_t(p)] = Proxy();
    return p;
  }
  proxies_.emplace_back();
  return int(proxies_.size()) - 1;
}

void PhysicsSpace2D::free_proxy(int p) {
  Proxy& pr = proxies_[size_t(p)];
  if (pr.bp >= 0) (pr.kind == Kind::LAYER ? layer_grid_ : objects_).remove(pr.bp);
  by_id_.erase(pr.id);
  pr = Proxy();
  free_.push_back(p);
}

int PhysicsSpace2D::proxy_of(ObjectID id) const {
  auto it = by_id_.find(id);
  return it == by_id_.end() ? -1 : it->second;
}

// --- registration ---

void PhysicsSpace2D::_add_object(CollisionObject2D* object) {
  if (!active_ || object->_proxy() >= 0) return;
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
      break;
  }
  pr.object = object;
  pr.ref = object;
  pr.id = object->get_instance_id();
  by_id_[pr.id] = p;
  object->_set_proxy(this, p);
  sync_object(p);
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
  if (!active_ || p < 0 || area->is_monitoring()) return;
  ObjectID id = area->get_instance_id();
  drop_contacts([id](const Proxy& a, const Contact&) { return a.id == id; });
}

void PhysicsSpace2D::_area_monitorable_changed(Area2D* area) {
  int p = area->_proxy();
  if (!active_ || p < 0 || area->is_monitorable()) return;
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
  ObjectID id = pr.id;
  // Switching collision off ends the layer's contacts at once, cell by cell.
  pr.conn = layer->collision_changed.connect(this, [this, layer, id] {
    if (layer->is_colliding()) return;
    drop_contacts([id](const Proxy&, const Contact& c) { return c.other == id; });
    auto it = layers_.find(layer);
    if (it != layers_.end()) proxies_[size_t(it->second)].colliding = false;
  });
  sync_layer(p);
}

void PhysicsSpace2D::tile_layer_exited(TileMapLayer* layer) {
  auto it = layers_.find(layer);
  if (!active_ || it == layers_.end()) return;
  int p = it->second;
  ObjectID id = proxies_[size_t(p)].id;
  drop_contacts([id](const Proxy&, const Contact& c) { return c.other == id; });
  layer->collision_changed.disconnect(proxies_[size_t(p)].conn);
  layers_.erase(layer);
  free_proxy(p);
}

// --- syncing with the nodes ---

void PhysicsSpace2D::sync_object(int p) {
  Proxy& pr = proxies_[size_t(p)];
  CollisionObject2D* o = pr.object;
  pr.layer_bits = o->get_collision_layer();
  pr.mask = o->get_collision_mask();
  object_layers_ |= pr.layer_bits;
  const auto& shapes = o->get_shapes();
  pr.shapes.resize(shapes.size());
  pr.enabled.resize(shapes.size());
  pr.shape_nodes.assign(shapes.begin(), shapes.end());
  Transform2D gt = o->get_global_transform();
  pr.has_shapes = false;
  for (size_t i = 0; i < shapes.size(); ++i) {
    CollisionShape2D* cs = shapes[i];
    bool on = !cs->is_disabled() && cs->get_shape();
    pr.enabled[i] = on;
    if (!on) continue;
    cs->get_shape()->to_convex(gt * cs->get_transform(), pr.shapes[i]);
    pr.aabb = pr.has_shapes ? pr.aabb.merge(pr.shapes[i].aabb) : pr.shapes[i].aabb;
    pr.has_shapes = true;
  }
  if (!pr.has_shapes) pr.aabb = Rect2(gt.origin, Vector2());
  if (pr.bp < 0)
    pr.bp = objects_.create(pr.aabb, uint32_t(p));
  else
    objects_.move(pr.bp, pr.aabb);
}

void PhysicsSpace2D::sync_layer(int p) {
  Proxy& pr = proxies_[size_t(p)];
  TileMapLayer* l = pr.layer;
  Transform2D xf = l->get_global_transform();
  bool invertible = xf.affine_inverse(pr.inv);
  const auto& set = l->get_tile_set();
  pr.colliding = invertible && l->is_colliding();
  bool moved = !(xf == pr.xform);
  pr.xform = xf;
  pr.offset_only = xf.x == Vector2(1, 0) && xf.y == Vector2(0, 1);
  uint64_t pv = set ? set->get_physics_version() : 0;
  if (pv != pr.physics_version) {
    pr.physics_version = pv;
    pr.tile_size = l->get_tile_size();
    // How many cells beyond its own a tile's collision may reach.
    float reach = 0;
    for (int sid : set ? set->get_source_ids() : std::vector<int>{})
      if (auto* a = set->get_atlas_source(sid))
        for (Vector2i t : a->get_tile_ids())
          for (int alt : a->get_alternative_tile_ids(t)) {
            const TileData* d = a->get_tile_data(t, alt);
            if (!d || !d->get_collision_layer_bits()) continue;
            // In the diamond norm a cell's own outline measures 1.
            float hw = pr.tile_size.x * 0.5f, hh = pr.tile_size.y * 0.5f;
            for (const TileCollisionShape& piece : d->get_collision_shapes())
              for (Vector2 v : piece.points) reach = std::max(reach, std::abs(v.x) / hw + std::abs(v.y) / hh);
          }
    pr.reach = std::clamp(int(std::ceil(reach - 1e-4f)) - 1, 0, 8);
    moved = true;
  }
  if (!moved && pr.extent_version == l->get_extent_version() && pr.bp >= 0) return;
  pr.extent_version = l->get_extent_version();
  pr.has_cells = l->get_chunk_cell_bounds(pr.cell_lo, pr.cell_hi);
  Rect2 box(xf.origin, Vector2());
  if (pr.has_cells && invertible) {
    double u0 = pr.cell_lo.x - pr.reach, v0 = pr.cell_lo.y - pr.reach;
    double u1 = pr.cell_hi.x + 1 + pr.reach, v1 = pr.cell_hi.y + 1 + pr.reach;
    Vector2 c[4] = {
        IsoCell::from_cell_space(u0, v0, pr.tile_size), IsoCell::from_cell_space(u1, v0, pr.tile_size),
        IsoCell::from_cell_space(u0, v1, pr.tile_size), IsoCell::from_cell_space(u1, v1, pr.tile_size)};
    box = Rect2(xf.xform(c[0]), Vector2());
    for (Vector2 v : c) box = box.expand(xf.xform(v));
    box = box.grow(float(pr.tile_size.y));
  }
  pr.aabb = box;
  if (pr.bp < 0)
    pr.bp = layer_grid_.create(box, uint32_t(p));
  else
    layer_grid_.move(pr.bp, box);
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
}

std::vector<Area2D*> PhysicsSpace2D::areas_in_tree_order() {
  std::vector<Area2D*> out;
  for (Node* n : get_tree()->get_nodes_in_group(Area2D::GROUP))
    if (auto* a = dynamic_cast<Area2D*>(n); a && a->_proxy() >= 0) out.push_back(a);
  return out;
}

bool PhysicsSpace2D::passes(const Proxy& other, uint32_t mask, bool bodies, bool areas) const {
  switch (other.kind) {
    case Kind::AREA:
      return areas && (other.layer_bits & mask) && static_cast<Area2D*>(other.object)->is_monitorable();
    case Kind::STATIC:
    case Kind::CHARACTER:
      return bodies && (other.layer_bits & mask);
    default:
      return false;
  }
}

// --- contacts ---

template <class F>
void PhysicsSpace2D::for_each_tile_shape(const Proxy& lp, const Rect2& box, uint32_t mask, F&& fn) {
  if (!lp.has_cells || !lp.colliding) return;
  // The box in the layer's space, then the cells it may reach.
  Rect2 local;
  if (lp.offset_only) {
    local = Rect2(box.position - lp.xform.origin, box.size);
  } else {
    Vector2 c[4] = {box.position, {box.end().x, box.position.y}, {box.position.x, box.end().y}, box.end()};
    local = Rect2(lp.inv.xform(c[0]), Vector2());
    for (Vector2 v : c) local = local.expand(lp.inv.xform(v));
  }
  double u0 = 1e18, v0 = 1e18, u1 = -1e18, v1 = -1e18;
  Vector2 lc[4] = {
      local.position, {local.end().x, local.position.y}, {local.position.x, local.end().y}, local.end()};
  for (Vector2 v : lc) {
    double u, w;
    IsoCell::to_cell_space(v, lp.tile_size, u, w);
    u0 = std::min(u0, u);
    u1 = std::max(u1, u);
    v0 = std::min(v0, w);
    v1 = std::max(v1, w);
  }
  int iu0 = std::max(IsoCell::floor_saturate(u0) - lp.reach, lp.cell_lo.x);
  int iu1 = std::min(IsoCell::floor_saturate(u1) + lp.reach, lp.cell_hi.x);
  int iv0 = std::max(IsoCell::floor_saturate(v0) - lp.reach, lp.cell_lo.y);
  int iv1 = std::min(IsoCell::floor_saturate(v1) + lp.reach, lp.cell_hi.y);
  ConvexShape s;
  for (int v = iv0; v <= iv1; ++v)
    for (int u = iu0; u <= iu1; ++u) {
      const TileData* d = lp.layer->tile_data_at({u, v});
      if (!d || !(d->get_collision_layer_bits() & mask)) continue;
      Vector2 centre = IsoCell::to_local({u, v}, lp.tile_size);
      for (const TileCollisionShape& piece : d->get_collision_shapes()) {
        if (!(piece.layer & mask)) continue;
        Rect2 pb(piece.bounds.position + centre, piece.bounds.size);
        if (!pb.grow(0.01f).intersects(local)) continue;
        s.count = std::min(int(piece.points.size()), ConvexShape::MAX_POINTS);
        s.radius = 0;
        if (lp.offset_only) {
          Vector2 off = centre + lp.xform.origin;
          for (int k = 0; k < s.count; ++k) s.points[size_t(k)] = piece.points[size_t(k)] + off;
        } else {
          for (int k = 0; k < s.count; ++k)
            s.points[size_t(k)] = lp.xform.xform(piece.points[size_t(k)] + centre);
        }
        s.compute_aabb();
        fn(Vector2i{u, v}, s);
      }
    }
}

void PhysicsSpace2D::compute_contacts(int ap, std::vector<Contact>& out) {
  out.clear();
  const Proxy& a = proxies_[size_t(ap)];
  auto* area = static_cast<Area2D*>(a.object);
  if (!area->is_monitoring() || !a.has_shapes || !a.mask) return;
  for (size_t i = 0; i < a.shapes.size(); ++i) {
    if (!a.enabled[i]) continue;
    const ConvexShape& mine = a.shapes[i];
    if (a.mask & object_layers_) {
      objects_.query(mine.aabb, [&](uint32_t op) {
        if (int(op) == ap) return;
        const Proxy& o = proxies_[op];
        if (!o.has_shapes || !passes(o, a.mask, true, true)) return;
        for (size_t j = 0; j < o.shapes.size(); ++j)
          if (o.enabled[j] && shapes_overlap(mine, o.shapes[j]))
            out.push_back({o.id, int64_t(j), int(i), o.kind == Kind::AREA});
      });
    }
    layer_grid_.query(mine.aabb, [&](uint32_t lp) {
      const Proxy& l = proxies_[lp];
      if (!l.colliding) return;
      int64_t last = INT64_MIN;
      for_each_tile_shape(l, mine.aabb, a.mask, [&](Vector2i cell, const ConvexShape& s) {
        int64_t key = TileMapLayer::get_shape_index_for_coords(cell);
        if (key == last) return;  // one contact per cell
        if (shapes_overlap(mine, s)) {
          out.push_back({l.id, key, int(i), false});
          last = key;
        }
      });
    });
  }
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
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

namespace {
// Whether `list` (sorted) holds any contact with `id`.
bool touches(const std::vector<PhysicsSpace2D::Contact>& list, ObjectID id) {
  auto it = std::lower_bound(list.begin(), list.end(), id,
                             [](const PhysicsSpace2D::Contact& c, ObjectID v) { return c.other < v; });
  return it != list.end() && it->other == id;
}
}  // namespace

template <class F>
void PhysicsSpace2D::drop_contacts(F&& drop) {
  // Most changes (an item nobody stands on going) end no contact: look first,
  // before the areas are put in tree order, which renumbers a changed tree.
  bool any = false;
  for (const Proxy& p : proxies_) {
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
  for (Area2D* area : areas_in_tree_order()) {
    Proxy& a = proxies_[size_t(area->_proxy())];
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

void PhysicsSpace2D::step() {
  if (!active_) return;
  sync_all();
  events_.clear();
  std::vector<Event> enters;
  for (Area2D* area : areas_in_tree_order()) {
    int ap = area->_proxy();
    compute_contacts(ap, scratch_);
    Proxy& a = proxies_[size_t(ap)];
    const std::vector<Contact>& old = a.contacts;
    const std::vector<Contact>& now = scratch_;
    Ref<Area2D> ref(area);
    // Both lists are sorted: walk them together.
    size_t i = 0, j = 0;
    while (i < old.size() || j < now.size()) {
      if (j == now.size() || (i < old.size() && old[i] < now[j])) {
        bool last =
            (i + 1 == old.size() || !(old[i + 1].other == old[i].other)) && !touches(now, old[i].other);
        events_.push_back({ref, old[i], false, last});
        ++i;
      } else if (i == old.size() || now[j] < old[i]) {
        bool first = (j == 0 || !(now[j - 1].other == now[j].other)) && !touches(old, now[j].other);
        enters.push_back({ref, now[j], true, first});
        ++j;
      } else {
        ++i;
        ++j;
      }
    }
    a.contacts.swap(scratch_);
  }
  // Every exit before any entry; a handler may have ended a contact meanwhile.
  events_.insert(events_.end(), enters.begin(), enters.end());
  std::vector<Event> events = std::move(events_);
  events_.clear();
  for (const Event& e : events) {
    if (e.enter) {
      Area2D* area = e.area.get();
      if (!area || area->_proxy() < 0) continue;
      const auto& cur = proxies_[size_t(area->_proxy())].contacts;
      if (!std::binary_search(cur.begin(), cur.end(), e.contact)) continue;
    }
    emit(e);
  }
  // Rays last, so they see this step's world.
  std::vector<Ref<RayCast2D>> rays = rays_;
  for (auto& r : rays)
    if (RayCast2D* ray = r.get(); ray && ray->is_enabled() && ray->is_inside_tree()) ray->_update(*this);
}

const std::vector<PhysicsSpace2D::Contact>* PhysicsSpace2D::_contacts(const Area2D* area) const {
  int p = area->_proxy();
  return p < 0 ? nullptr : &proxies_[size_t(p)].contacts;
}

// --- direct queries ---

namespace {
bool is_excluded(const std::vector<ObjectID>* list, ObjectID id) {
  return list && std::find(list->begin(), list->end(), id) != list->end();
}
}  // namespace

std::optional<RayHit> PhysicsSpace2D::cast_ray(const RayQuery& q) {
  if (!active_ || !q.from.is_finite() || !q.to.is_finite()) return std::nullopt;
  float best = 2.0f;
  RayHit hit;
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
    layer_grid_.query_segment(q.from, q.to, [&](uint32_t lp) {
      const Proxy& l = proxies_[lp];
      if (!l.colliding || !l.has_cells || is_excluded(q.exclude, l.id)) return std::min(best, 1.0f);
      // Walk the cells the ray crosses in the layer's cell space, nearest first.
      Vector2 a = l.inv.xform(q.from), b = l.inv.xform(q.to);
      double u0, v0, u1, v1;
      IsoCell::to_cell_space(a, l.tile_size, u0, v0);
      IsoCell::to_cell_space(b, l.tile_size, u1, v1);
      int cu = IsoCell::floor_saturate(u0), cv = IsoCell::floor_saturate(v0);
      int eu = IsoCell::floor_saturate(u1), ev = IsoCell::floor_saturate(v1);
      double du = u1 - u0, dv = v1 - v0;
      int su = du > 0 ? 1 : (du < 0 ? -1 : 0), sv = dv > 0 ? 1 : (dv < 0 ? -1 : 0);
      double tdu = su ? 1.0 / std::abs(du) : 1e30, tdv = sv ? 1.0 / std::abs(dv) : 1e30;
      double tu = su ? ((su > 0 ? cu + 1.0 : double(cu)) - u0) / du : 1e30;
      double tv = sv ? ((sv > 0 ? cv + 1.0 : double(cv)) - v0) / dv : 1e30;
      double t_enter = 0;
      int64_t guard = std::abs(int64_t(eu) - cu) + std::abs(int64_t(ev) - cv) + 2;
      // The ray test reads only the corners, so the piece needs no box.
      ConvexShape& s = ray_piece_;
      Vector2* pts = s.points.data();
      const TileMapLayer* layer = l.layer;
      const int64_t lo_u = l.cell_lo.x, lo_v = l.cell_lo.y;
      const uint64_t span_u = uint64_t(int64_t(l.cell_hi.x) - lo_u),
                     span_v = uint64_t(int64_t(l.cell_hi.y) - lo_v);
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
        if (t_enter > best) break;
        if (reach == 0) {
          test_cell(cu, cv);
        } else {
          for (int ov = -reach; ov <= reach; ++ov)
            for (int ou = -reach; ou <= reach; ++ou) test_cell(cu + ou, cv + ov);
        }
        if (cu == eu && cv == ev) break;
        if (tu < tv) {
          t_enter = tu;
          tu += tdu;
          cu += su;
        } else {
          t_enter = tv;
          tv += tdv;
          cv += sv;
        }
        if (t_enter > 1.0) break;
      }
      return std::min(best, 1.0f);
    });
  }
  if (q.mask & object_layers_) {
    objects_.query_segment(
        q.from, q.to,
        [&](uint32_t op) {
          const Proxy& o = proxies_[op];
          if (o.has_shapes && passes(o, q.mask, q.collide_with_bodies, q.collide_with_areas) &&
              !is_excluded(q.exclude, o.id))
            for (size_t j = 0; j < o.shapes.size(); ++j) {
              float t;
              Vector2 n;
              if (o.enabled[j] && shape_raycast(o.shapes[j], q.from, q.to, q.hit_from_inside, t, n))
                take(o, int64_t(j), t, n);
            }
          return std::min(best, 1.0f);
        },
        std::min(best, 1.0f));
  }
  if (best > 1.0f) return std::nullopt;
  hit.point = q.from + (q.to - q.from) * best;
  return hit;
}

Dictionary PhysicsSpace2D::intersect_ray(Vector2 from, Vector2 to, uint32_t mask,
                                         const std::vector<ObjectID>& exclude, bool collide_with_bodies,
                                         bool collide_with_areas, bool hit_from_inside) {
  RayQuery q{from, to, mask, collide_with_bodies, collide_with_areas, hit_from_inside, &exclude};
  Dictionary out;
  if (auto hit = cast_ray(q)) {
    out.set(Variant("collider"), Variant(hit->collider_id));
    out.set(Variant("collider_id"), Variant(int64_t(hit->collider_id.value)));
    out.set(Variant("shape"), Variant(hit->shape));
    out.set(Variant("position"), Variant(hit->point));
    out.set(Variant("normal"), Variant(hit->normal));
  }
  return out;
}

std::vector<ShapeHit> PhysicsSpace2D::intersect_shape(const Shape2D& shape, const Transform2D& xform,
                                                      uint32_t mask, int max_results,
                                                      const std::vector<ObjectID>& exclude,
                                                      bool collide_with_bodies, bool collide_with_areas) {
  std::vector<ShapeHit> out;
  if (!active_ || max_results <= 0) return out;
  if (!xform.origin.is_finite() || !xform.x.is_finite() || !xform.y.is_finite()) return out;
  ConvexShape cs;
  shape.to_convex(xform, cs);
  objects_.query(cs.aabb, [&](uint32_t op) {
    const Proxy& o = proxies_[op];
    if (int(out.size()) >= max_results || !o.has_shapes) return;
    if (!passes(o, mask, collide_with_bodies, collide_with_areas) || is_excluded(&exclude, o.id)) return;
    for (size_t j = 0; j < o.shapes.size() && int(out.size()) < max_results; ++j)
      if (o.enabled[j] && shapes_overlap(cs, o.shapes[j]))
        out.push_back({static_cast<Node*>(o.ref.get()), o.id, int64_t(j)});
  });
  if (collide_with_bodies)
    layer_grid_.query(cs.aabb, [&](uint32_t lp) {
      const Proxy& l = proxies_[lp];
      if (is_excluded(&exclude, l.id)) return;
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
  Rect2 box(point, Vector2());
  objects_.query(box, [&](uint32_t op) {
    const Proxy& o = proxies_[op];
    if (int(out.size()) >= max_results || !o.has_shapes) return;
    if (!passes(o, mask, collide_with_bodies, collide_with_areas) || is_excluded(&exclude, o.id)) return;
    for (size_t j = 0; j < o.shapes.size() && int(out.size()) < max_results; ++j)
      if (o.enabled[j] && shape_has_point(o.shapes[j], point))
        out.push_back({static_cast<Node*>(o.ref.get()), o.id, int64_t(j)});
  });
  if (collide_with_bodies)
    layer_grid_.query(box, [&](uint32_t lp) {
      const Proxy& l = proxies_[lp];
      if (is_excluded(&exclude, l.id)) return;
      int64_t last = INT64_MIN;
      for_each_tile_shape(l, box, mask, [&](Vector2i cell, const ConvexShape& s) {
        int64_t key = TileMapLayer::get_shape_index_for_coords(cell);
        if (key == last || int(out.size()) >= max_results || !shape_has_point(s, point)) return;
        last = key;
        out.push_back({static_cast<Node*>(l.ref.get()), l.id, key});
      });
    });
  return out;
}

// --- moving character bodies ---

void PhysicsSpace2D::gather_obstacles(int self, const Rect2& box, uint32_t mask) {
  obstacles_.clear();
  if (mask & object_layers_)
    objects_.query(box, [&](uint32_t op) {
      if (int(op) == self) return;
      const Proxy& o = proxies_[op];
      if ((o.kind != Kind::STATIC && o.kind != Kind::CHARACTER) || !(o.layer_bits & mask) || !o.has_shapes)
        return;
      for (size_t j = 0; j < o.shapes.size(); ++j)
        if (o.enabled[j] && o.shapes[j].aabb.intersects(box))
          obstacles_.push_back({o.shapes[j], int(op), int64_t(j)});
    });
  layer_grid_.query(box, [&](uint32_t lp) {
    for_each_tile_shape(proxies_[lp], box, mask, [&](Vector2i cell, const ConvexShape& s) {
      obstacles_.push_back({s, int(lp), TileMapLayer::get_shape_index_for_coords(cell)});
    });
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
  sync_object(p);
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

  std::vector<ConvexShape> moved;
  moved.reserve(pr.shapes.size());
  float min_extent = 1e30f;
  for (size_t i = 0; i < pr.shapes.size(); ++i)
    if (pr.enabled[i]) {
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
  auto deepest = [&](float& best, Vector2& best_n) -> const Obstacle* {
    const Obstacle* hit = nullptr;
    for (const ConvexShape& m : moved)
      for (const Obstacle& ob : obstacles_) {
        Vector2 n;
        float d;
        if (shape_penetration(m, ob.shape, n, d) && d > best) {
          best = d;
          best_n = n;
          hit = &ob;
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
      c.collider = static_cast<Node*>(proxies_[size_t(hit->proxy)].ref.get());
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
    again.aabb.position += offset;
    objects_.move(again.bp, again.aabb);
    body->_set_real_velocity(offset / float(SceneTree::PHYSICS_STEP));
  }
  return collided;
}

}  // namespace engine
