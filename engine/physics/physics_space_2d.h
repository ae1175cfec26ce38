#pragma once

#include <array>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

#include "engine/core/node.h"
#include "engine/physics/broad_phase_2d.h"
#include "engine/physics/convex_shape.h"
#include "engine/physics/kinematic_collision_2d.h"
#include "engine/physics/polygon_facts.h"
#include "engine/physics/proxy_shapes.h"
#include "engine/physics/shape_2d.h"
#include "engine/tiles/tile_layer_listener.h"
#include "engine/tiles/tile_map_layer.h"

namespace engine {

class Area2D;
class CharacterBody2D;
class CollisionObject2D;
class RayCast2D;
class TileMapLayer;

struct RayHit {
  Node* collider = nullptr;
  ObjectID collider_id;
  // The shape index; for a tile layer the packed cell.
  int64_t shape = 0;
  Vector2 point, normal;
};

struct RayQuery {
  Vector2 from, to;
  uint32_t mask = 0xFFFFFFFF;
  bool collide_with_bodies = true;
  bool collide_with_areas = false;
  bool hit_from_inside = false;
  const std::vector<ObjectID>* exclude = nullptr;
};

struct ShapeHit {
  Node* collider = nullptr;
  ObjectID collider_id;
  int64_t shape = 0;
};

// The tree's 2D physics space: a service node under the root, made by the
// first body, area, ray or tile layer query that needs it. It holds every
// body, area and colliding tile layer in a hash grid, moves character
// bodies, and after each step's physics callbacks recomputes the areas'
// contacts and casts the enabled rays.
class PhysicsSpace2D : public Node, public TileLayerListener {
  HT_OBJECT(PhysicsSpace2D, Node)
 public:
  static constexpr const char* NODE_NAME = "PhysicsSpace2D";
  PhysicsSpace2D();
  ~PhysicsSpace2D() override;
  // The tree's space; made (as a root child) when missing and `create`.
  static PhysicsSpace2D* get(SceneTree* tree, bool create = true);

  // --- direct queries ---
  std::optional<RayHit> cast_ray(const RayQuery& query);
  // {"collider", "collider_id", "shape", "position", "normal"}, or empty.
  Dictionary intersect_ray(Vector2 from, Vector2 to, uint32_t mask = 0xFFFFFFFF,
                           const std::vector<ObjectID>& exclude = {}, bool collide_with_bodies = true,
                           bool collide_with_areas = false, bool hit_from_inside = false);
  std::vector<ShapeHit> intersect_shape(const Shape2D& shape, const Transform2D& xform,
                                        uint32_t mask = 0xFFFFFFFF, int max_results = 32,
                                        const std::vector<ObjectID>& exclude = {},
                                        bool collide_with_bodies = true, bool collide_with_areas = false);
  std::vector<ShapeHit> intersect_point(Vector2 point, uint32_t mask = 0xFFFFFFFF, int max_results = 32,
                                        const std::vector<ObjectID>& exclude = {},
                                        bool collide_with_bodies = true, bool collide_with_areas = false);

  // After the physics callbacks of a step (a tree hook): contacts, then rays.
  void step();

  // --- for bodies, areas and rays ---
  // True when the object was made to follow its parent object here (it then
  // hears of its own moves alone; see _object_moved).
  bool _add_object(CollisionObject2D* object);
  void _remove_object(CollisionObject2D* object);
  void _object_destroyed(CollisionObject2D* object);
  void _object_shapes_changed(CollisionObject2D* object);
  // The object or an ancestor moved; with `shapes_too`, one of its shape
  // nodes moved or got another shape. It is read again at the next step
  // (or move), and so are the objects that follow it.
  void _object_moved(CollisionObject2D* object, bool shapes_too);
  void _object_filter_changed(CollisionObject2D* object);
  void _shape_disabled(CollisionObject2D* object, int shape_index);
  void _area_monitoring_changed(Area2D* area);
  void _area_monitorable_changed(Area2D* area);
  void _add_ray(RayCast2D* ray);
  void _remove_ray(RayCast2D* ray);
  // Moves a character body; see CharacterBody2D.
  bool _move(CharacterBody2D* body, Vector2 motion, bool slide, bool test_only, KinematicCollision2D* first);

  struct Contact {
    ObjectID other;
    int64_t other_shape = 0;
    int local_shape = 0;
    bool other_is_area = false;
    bool operator==(const Contact& o) const {
      return other == o.other && other_shape == o.other_shape && local_shape == o.local_shape;
    }
    bool operator<(const Contact& o) const {
      if (other != o.other) return other < o.other;
      if (other_shape != o.other_shape) return other_shape < o.other_shape;
      return local_shape < o.local_shape;
    }
  };
  // The area's contacts as of the last step, sorted.
  const std::vector<Contact>* _contacts(const Area2D* area) const;
  // For tests: with `on`, every area's contacts are worked out anew at each
  // step, as if everything had changed; off (the default), only those of
  // areas near something that changed.
  void _set_full_contacts(bool on) { full_contacts_ = on; }
  // For tests: whether every area's contacts equal what working them all
  // out anew now gives.
  bool _contacts_match_full_pass();
  // For tests: how many areas the last step worked contacts out for.
  size_t _areas_worked() const { return areas_worked_; }

  void tile_layer_entered(TileMapLayer* layer) override;
  void tile_layer_exited(TileMapLayer* layer) override;
  void tile_layer_moved(TileMapLayer* layer) override;
  void _enter_tree() override;
  void _exit_tree() override;

 private:
  enum class Kind : uint8_t { FREE, STATIC, CHARACTER, AREA, LAYER };
  // What a query reads of each candidate comes first, close together.
  struct Proxy {
    // What a query reads of each candidate comes first, close together;
    // then what a step reads of an object that moved (most objects, most
    // steps), so that takes the fewest trips to memory.
    Kind kind = Kind::FREE;
    bool has_shapes = false;
    // Areas: as the node says, kept here for the contact pass.
    bool monitoring = true, monitorable = true;
    uint32_t layer_bits = 0, mask = 0;
    ObjectID id;
    Rect2 aabb;
    int bp = -1;
    // Changed since it was last read from its node (and listed in dirty_);
    // and not only by moving: the shapes are read again too.
    bool dirty = false;
    bool reread = false;
    // Under a canvas item that places itself (a control): its moves are not
    // told, so it is read at every step.
    bool polled = false;
    // An object right under another object in the space (a zombie's areas
    // under its body) follows that host: the host's moves mark it here, and
    // its global transform is worked out from its own transform, read when
    // it changes, and the host's, step for step as the node does it, so a
    // step need not read the object's node.
    bool top_level = false;
    bool own_moved = true;  // `local` needs reading
    int host = -1;
    Transform2D local;  // the node's own transform, as last read
    ProxyShapes shapes;  // world space
    CollisionObject2D* object = nullptr;
    TileMapLayer* layer = nullptr;
    Ref<Node> ref;
    std::vector<const void*> shape_nodes;  // to tell which indexes changed
    std::vector<int> followers;
    // Tile layers.
    Transform2D xform, inv;
    bool invertible = false;
    bool colliding = false;
    bool offset_only = true;
    int reach = 0;
    uint32_t tile_bits = 0;  // the layers any of its tiles collides on
    Vector2i tile_size{32, 16};
    Vector2i cell_lo, cell_hi;
    bool has_cells = false;
    uint64_t extent_version = 0, physics_version = 0;
    Connection conn, cell_conn;
    bool queued = false;  // in dirty_layers_
    // Objects: the global transform the shapes were last placed by, so a
    // read that finds the object where it was changes nothing.
    bool placed_ok = false;
    Transform2D placed;
    // Areas.
    std::vector<Contact> contacts;
    int wbp = -1;  // in watchers_
    bool watch_moved = false;  // listed in watch_moved_: its box there is out of date
    bool holder = false;  // listed in contact_holders_ as holding contacts
  };
  // What queries read of a candidate first, for every proxy side by side
  // (a proxy is hundreds of bytes; these are a tenth of that): most
  // candidates are turned down on these alone, and one round shape (a
  // circle) is tested from here, without a trip to the proxy. Kept in step
  // with the proxy by refresh_brief.
  struct Brief {
    Rect2 aabb;
    Vector2 centre;  // round: the one shape's corner and radius
    float radius = 0;
    uint32_t layer_bits = 0;
    ObjectID id;
    Kind kind = Kind::FREE;
    bool has_shapes = false;
    bool monitorable = true;
    bool round = false;  // one shape, on, a single corner
    // An area's mask while it monitors, else 0: whether and what it sees.
    uint32_t watch = 0;
    // The round shape as the solver sees it, into `out`.
    void shape(ConvexShape& out) const {
      out.count = 1;
      out.points[0] = centre;
      out.radius = radius;
      out.aabb = aabb;
    }
  };
  struct Obstacle {
    ConvexShape shape;
    int proxy = -1;
    int64_t shape_index = 0;
    // A wall piece a round body meets: what its tests read of it alone.
    bool polygon = false;
    PolygonFacts facts;
  };
  struct Event {
    Ref<Area2D> area;
    Contact contact;
    bool enter;
    bool whole;  // the first or last contact with that node
  };

  int alloc_proxy();
  void free_proxy(int p);
  void sync_object(int p);
  void sync_layer(int p);
  void sync_all();
  // Reads what changed since the last step: the objects told to be dirty
  // (or all of them after a shape's size changed), and the tile layers.
  void sync_changed();
  void mark_dirty(int p, bool reread = false);
  // The followers of `p`, and theirs, as moved.
  void mark_followers(int p);
  // The object's global transform, as its node would give it.
  Transform2D global_transform(Proxy& pr);
  // Ends `p`'s ties to its host and its followers (it is going away).
  void detach(int p);
  // Places the object's shapes again after a move (see ProxyShapes::Source).
  void sync_transform(int p);
  // A shape placed by `xf` into `out`, as its to_convex does (`fresh`: read
  // anew, nothing kept from before may be used).
  static void place(ProxyShapes::Source& src, const Transform2D& xf, ConvexShape& out, bool fresh);
  // sync_object or sync_transform, as the dirty flags say.
  void resync(int p);
  int proxy_of(ObjectID id) const;
  // The area proxies in tree order, kept until the tree or the areas change.
  const std::vector<int>& areas_in_tree_order();
  // Is this node, as a candidate, seen by a query with these settings?
  static bool passes(const Brief& other, uint32_t mask, bool bodies, bool areas);
  // The brief of proxy `p` from the proxy, after any change to it.
  void refresh_brief(int p);
  // shapes_overlap(a, the brief's round shape).
  static bool overlaps_round(const ConvexShape& a, const Brief& b);
  // The grid's filter words: bodies' layers first, areas' second; and the
  // masks of a query, which `passes` then checks in full.
  template <class P>
  static BroadPhase2D::Filter grid_bits(const P& p) {
    return p.kind == Kind::AREA ? BroadPhase2D::Filter{0, p.layer_bits} : BroadPhase2D::Filter{p.layer_bits, 0};
  }
  static BroadPhase2D::Filter query_masks(uint32_t mask, bool bodies, bool areas) {
    return {bodies ? mask : 0, areas ? mask : 0};
  }
  // False when no tile of the layer collides on `mask`.
  bool tiles_may_collide(const Proxy& l, uint32_t mask) const;
  // Every tile piece of layer proxy `lp` near `box` on `mask`: fn(cell, piece).
  template <class F>
  void for_each_tile_shape(const Proxy& lp, const Rect2& box, uint32_t mask, F&& fn) {
    ConvexShape s;
    for_each_tile_shape(lp, box, mask, [&s](Vector2i) -> ConvexShape& { return s; }, fn);
  }
  // The same, each piece made in place, in the shape slot(cell) gives.
  template <class S, class F>
  void for_each_tile_shape(const Proxy& lp, const Rect2& box, uint32_t mask, S&& slot, F&& fn);
  // The contacts of each of `areas` (proxies) as of now, sorted: area k's
  // are fresh_[fresh_at_[k]] up to fresh_[fresh_at_[k + 1]].
  void compute_contacts(const std::vector<int>& areas);
  // Ends, with exits at once, the contacts `drop` picks, areas in tree order.
  template <class F>
  void drop_contacts(F&& drop);
  void emit(const Event& e);
  // Something that areas may meet changed within `box` (where it was, or
  // where it is): the areas there work their contacts out anew at the step.
  void touch(const Rect2& box) {
    if (all_stale_) return;
    touches_.push_back(box);
    // Many changes before a step (or none coming): all areas it is.
    if (touches_.size() > proxies_.size() + 64) set_all_stale();
  }
  void set_all_stale() {
    all_stale_ = true;
    touches_.clear();
    cell_touches_.clear();
  }
  // The area's own shapes, place or filter changed.
  void mark_stale(int p);
  // The area's box in watchers_ is brought up to date before touches are next looked up.
  void watch_later(int p);
  // A cell of layer proxy `p` was set or erased.
  void cell_touched(int p, Vector2i cell);
  // The layer is read again at the next step.
  void queue_layer(int p);
  // The world box that pieces of the cells lo..hi (inclusive) of layer `l` may reach.
  static Rect2 cells_box(const Proxy& l, Vector2i lo, Vector2i hi);
  // The touches of the last step as stale areas (or, when they are many, all areas).
  void resolve_touches(size_t area_count);
  // A tile set whose collision changed makes every layer read again.
  void watch_tile_set(const std::shared_ptr<TileSet>& set);
  void check_tile_sets();
  // Whether `list` (sorted) holds any contact with `id`.
  static bool touches(std::span<const Contact> list, ObjectID id);
  // A new obstacle; its shape to be filled in.
  ConvexShape& add_obstacle(int proxy, int64_t shape_index);
  void gather_obstacles(int self, const Rect2& box, uint32_t mask);

  std::vector<Proxy> proxies_;
  std::vector<Brief> briefs_;  // by proxy
  std::vector<int> free_;
  // The areas that held contacts after the last step (contacts come only
  // from steps), so ending contacts looks at those alone, not at every proxy.
  std::vector<int> contact_holders_;
  std::unordered_map<ObjectID, int> by_id_;
  std::unordered_map<const TileMapLayer*, int> layers_;
  BroadPhase2D objects_{128.0f, 512};
  BroadPhase2D layer_grid_{1024.0f, 256};
  std::vector<Ref<RayCast2D>> rays_;
  std::vector<int> dirty_;
  std::vector<int> polled_;
  std::vector<int> layer_proxies_;  // sorted
  uint64_t shape_edits_ = 0;
  std::vector<int> area_order_;
  uint64_t area_order_version_ = 0;
  bool area_order_valid_ = false;
  // Contacts are worked out again only for areas something may have
  // changed for: the stale ones (by proxy, and listed), those whose boxes
  // meet a touched box, or all of them.
  std::vector<uint8_t> stale_;
  std::vector<int> stale_list_;
  std::vector<Rect2> touches_;
  struct CellTouch {
    int layer;
    Vector2i chunk;
    bool operator==(const CellTouch&) const = default;
  };
  std::vector<CellTouch> cell_touches_;
  bool all_stale_ = true;
  bool full_contacts_ = false;
  size_t areas_worked_ = 0;
  uint32_t tile_layers_ = 0;  // see compute_contacts
  bool tile_layers_valid_ = false;
  // Every area, by its whole box: which areas a touched box meets.
  BroadPhase2D watchers_{128.0f, 512};
  std::vector<int> watch_moved_;
  std::vector<int> work_;  // the areas whose contacts a step works out, in tree order
  size_t holders_gone_ = 0;  // entries of contact_holders_ that hold nothing now
  std::vector<int> dirty_layers_;
  struct WatchedSet {
    std::weak_ptr<TileSet> set;
    const TileSet* raw = nullptr;
    uint64_t physics_version = 0;
  };
  std::vector<WatchedSet> tile_sets_;
  std::vector<Event> events_;
  std::vector<Obstacle> obstacles_;  // the first obstacle_count_ are this move's
  size_t obstacle_count_ = 0;
  std::vector<ConvexShape> moved_;  // the moving body's shapes, during a move
  std::vector<Contact> fresh_;  // the step's new contacts (see compute_contacts)
  std::vector<uint32_t> fresh_at_;
  // At most this many area shapes share one grid query; what each finds.
  static constexpr size_t MAX_GROUP = 8;
  std::array<std::vector<Contact>, MAX_GROUP> group_lists_;
  std::array<ConvexShape, MAX_GROUP> group_shapes_;  // round members' shapes, from their briefs
  struct AreaShape {
    int area;  // an index into the list of areas being worked on
    int shape;
  };
  std::vector<AreaShape> members_;
  // The tile piece a ray is tested against, kept between casts: making one
  // per cast cleared its whole array of corners every time.
  ConvexShape ray_piece_;
  ConvexShape ray_round_;  // and a round object's shape, from its brief
  uint32_t object_layers_ = 0;  // union of every object's layer bits
  uint32_t body_layers_ = 0, area_layers_ = 0;  // and of the bodies' and the areas' alone
  int hook_ = 0;
  bool active_ = false;
};

// Tile pieces are walked by contacts, queries and moves alike.
template <class S, class F>
void PhysicsSpace2D::for_each_tile_shape(const Proxy& lp, const Rect2& box, uint32_t mask, S&& slot, F&& fn) {
  if (!lp.has_cells || !lp.colliding || !tiles_may_collide(lp, mask)) return;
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
  for (int v = iv0; v <= iv1; ++v)
    for (int u = iu0; u <= iu1; ++u) {
      const TileData* d = lp.layer->tile_data_at({u, v});
      if (!d || !(d->get_collision_layer_bits() & mask)) continue;
      Vector2 centre = IsoCell::to_local({u, v}, lp.tile_size);
      for (const TileCollisionShape& piece : d->get_collision_shapes()) {
        if (!(piece.layer & mask)) continue;
        Rect2 pb(piece.bounds.position + centre, piece.bounds.size);
        if (!pb.grow(0.01f).intersects(local)) continue;
        ConvexShape& s = slot(Vector2i{u, v});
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

}  // namespace engine
