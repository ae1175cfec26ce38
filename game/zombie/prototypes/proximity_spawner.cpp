/*
 * Keeps a population of zombies around the first "player_body" node, driven by countdowns in the
 * physics step. Each step refreshes the player's position before it spawns, despawns, culls and
 * runs queued rays, so the distance checks share one centre. active_zombies holds the spawned
 * zombies still in play; the near and far lists are sorted out of it, and the near one alone
 * counts against the spawn limit. Zombies that despawn or leave the tree are dropped from the
 * lists by forget().
 */
#include "game/zombie/prototypes/proximity_spawner.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/canvas/animation_player.h"
#include "engine/canvas/cpu_particles_2d.h"
#include "engine/core/random.h"
#include "engine/core/scene_tree.h"
#include "engine/io/content.h"

namespace game {
using namespace engine;

namespace {
constexpr int PARTICLE_CAP = 10;

// Squared, to spare the root: compare it with a squared radius, never a plain one.
double dist_sq(Vector2 a, Vector2 b) { return double((a - b).length_squared()); }
}  // namespace

ProximitySpawner::ProximitySpawner() : Node2D("spawn_zombie") {}
ProximitySpawner::~ProximitySpawner() = default;

void ProximitySpawner::_bind_members(ClassInfo& info) {
  info.bind_field("spawn_interval", &ProximitySpawner::spawn_interval);
  info.bind_field("max_zombies_near_player", &ProximitySpawner::max_zombies_near_player);
  info.bind_field("min_spawn_distance", &ProximitySpawner::min_spawn_distance);
  info.bind_field("max_spawn_distance", &ProximitySpawner::max_spawn_distance);
  info.bind_field("despawn_radius", &ProximitySpawner::despawn_radius);
  info.bind_field("performance_level", &ProximitySpawner::performance_level);
  info.bind_field("enable_culling", &ProximitySpawner::enable_culling);
  info.bind_field("cull_distance", &ProximitySpawner::cull_distance);
  info.bind_field("max_spawn_attempts", &ProximitySpawner::max_spawn_attempts);
  info.bind_field("despawn_enabled", &ProximitySpawner::despawn_enabled);
  info.bind_field("despawn_check_interval", &ProximitySpawner::despawn_check_interval);
  info.bind_field("show_debug", &ProximitySpawner::show_debug);
  info.bind_field("debug_font_size", &ProximitySpawner::debug_font_size);
  info.bind_method("set_max_zombies", &ProximitySpawner::set_max_zombies);
  info.bind_method("clear_excess_zombies", &ProximitySpawner::clear_excess_zombies);
  info.bind_method("get_performance_stats", &ProximitySpawner::get_performance_stats);
  info.bind_method("adjust_for_performance", &ProximitySpawner::adjust_for_performance);
}

// --- start-up and teardown ---

void ProximitySpawner::_ready() {
  // Overwrites the exported interval, limit and radii, and the ray budget. At the default level 2
  // the interval goes from 0.5 to 0.1 and the limit from 10 to 50.
  _set_performance_level(performance_level);
  raycast_pool_.clear();
  for (size_t i = 0; i < RAYCAST_POOL_SIZE; ++i) raycast_pool_.push_back(RayQuery{});
  // Deferred because a body may join the group only in its own _ready(), as PrototypeWalker does,
  // and that can come after this one.
  call_deferred([this] {
    if (!player) find_player();
  });
}

void ProximitySpawner::find_player() {
  auto* body = dynamic_cast<Node2D*>(get_tree()->get_first_node_in_group("player_body"));
  player = body;
  if (!body) return;
  // Setting both positions makes the next movement test start from zero.
  player_position = last_player_position = body->get_global_position();
}

// Checks the ancestors as well: when a parent is being freed, the spawner leaves with it without
// being queued itself.
bool ProximitySpawner::being_deleted() const {
  for (const Node* n = this; n; n = n->get_parent())
    if (n->is_queued_for_deletion()) return true;
  return false;
}

void ProximitySpawner::_exit_tree() {
  // Leaving for good takes its zombies along; a move to another parent does not.
  if (!being_deleted()) return;
  raycast_queries_.clear();
  raycast_pool_.clear();
  // The zombies are the spawner's siblings, so they would outlive it unless freed here. The list
  // is moved to a local first, so the loop never walks one that forget() could shrink.
  const auto zombies = std::move(active_zombies);
  active_zombies.clear();
  zombies_near_player.clear();
  zombies_far.clear();
  for (const auto& z : zombies)
    if (Node2D* n = z.get(); n && !n->is_queued_for_deletion()) n->queue_free();
}

// --- levels ---

void ProximitySpawner::_set_performance_level(int level) {
  struct Level {
    double interval;
    int max_near;
    double min_d, max_d, despawn;
    int rays;
  };
  // Levels 1 to 3 in order. In each row the despawn radius lies beyond the spawn ring, so a new
  // zombie is not removed at once.
  static constexpr Level LEVELS[3] = {
      {1.0, 20, 250, 400, 600, 1},
      {0.1, 50, 400, 500, 700, 1},
      {1.0, 20, 400, 600, 800, 3},
  };
  // An unknown level leaves the present settings as they are.
  if (level < 1 || level > 3) return;
  const Level& l = LEVELS[level - 1];
  spawn_interval = l.interval;
  max_zombies_near_player = l.max_near;
  min_spawn_distance = l.min_d;
  max_spawn_distance = l.max_d;
  despawn_radius = l.despawn;
  max_raycasts_per_frame = l.rays;
}

void ProximitySpawner::adjust_for_performance(double fps) {
  // The bounds belong to the higher level: 25 fps gives level 2 and 40 gives level 3.
  _set_performance_level(fps < 25 ? 1 : fps < 40 ? 2 : 3);
}

// --- the step ---

void ProximitySpawner::_physics_process(double delta) {
  // The reference also turns null when the player is freed. The step then only searches, and
  // timers and queued rays wait until a later one.
  if (!player) {
    find_player();
    return;
  }
  const Vector2 at = player->get_global_position();
  // Zombies are re-sorted only after the player has moved more than the threshold, so
  // player_position may trail the real one by up to 50 units by default.
  if (dist_sq(at, last_player_position) > player_movement_threshold * player_movement_threshold) {
    player_position = last_player_position = at;
    _update_zombie_categories();
  }
  spawn_timer -= delta;
  if (spawn_timer <= 0) {
    _try_spawn_zombies();
    // Reset, not added to, so a late step is not made up for. With an interval of 0.1 and steps of
    // 0.03, the next try comes after four steps, at 0.12.
    spawn_timer = spawn_interval;
  }
  // Counts down even while despawning is off, so switching it on can bring a check in the very
  // next step.
  despawn_timer -= delta;
  if (despawn_enabled && despawn_timer <= 0) {
    _check_despawn();
    despawn_timer = despawn_check_interval;
  }
  if (enable_culling) {
    cull_timer -= delta;
    if (cull_timer <= 0) {
      _update_culling();
      cull_timer = CULL_CHECK_INTERVAL;
    }
  }
  _process_raycasts();
}

void ProximitySpawner::_process(double delta) {
  if (!show_debug) return;
  overlay_timer_ -= delta;
  if (overlay_timer_ > 0) return;
  overlay_timer_ = DEBUG_UPDATE_INTERVAL;
  // Filled by position: the values must keep the order of Overlay's fields. _draw() shows this
  // copy, not the live counts.
  overlay_ = {active_zombies.size(), zombies_near_player.size(), max_zombies_near_player, current_raycasts_this_frame,
              max_raycasts_per_frame,    player_position,            min_spawn_distance,      max_spawn_distance};
}

// --- near and far ---

void ProximitySpawner::set_zombie_processing(Node2D* zombie, bool on) {
  // Only a zombie that offers the switch is paused or woken.
  if (!zombie->has_method("set_processing")) return;
  zombie->set_physics_process(on);
  zombie->set_process(on);
  // The animation player is a node with its own processing, so it is switched separately. Only
  // direct children are looked at.
  for (Node* c : zombie->get_children())
    if (auto* anim = dynamic_cast<AnimationPlayer*>(c)) anim->set_process(on);
}

void ProximitySpawner::_update_zombie_categories() {
  zombies_near_player.clear();
  zombies_far.clear();
  // With a ring of 500 and a cull distance of 800, a zombie at 450 is near and awake, one at 650
  // is far and paused, and one at 900 is paused and in neither list.
  const double near_sq = max_spawn_distance * max_spawn_distance;
  const double far_sq = cull_distance * cull_distance;
  for (const auto& ref : active_zombies) {
    Node2D* z = ref.get();
    if (!z) continue;
    const double d = dist_sq(z->get_global_position(), player_position);
    if (d <= near_sq) {
      zombies_near_player.push_back(ref);
      set_zombie_processing(z, true);
    } else if (d <= far_sq) {
      zombies_far.push_back(ref);
      set_zombie_processing(z, false);
    } else {
      set_zombie_processing(z, false);
    }
  }
}

// Lowering the limit stops further spawns but removes nobody; clear_excess_zombies() does that.
void ProximitySpawner::set_max_zombies(int limit) {
  max_zombies_near_player = limit;
  _update_zombie_categories();
}

// --- spawning ---

void ProximitySpawner::_try_spawn_zombies() {
  if (int(zombies_near_player.size()) >= max_zombies_near_player) return;
  RandomNumberGenerator& rng = get_tree()->rng();
  // At most one zombie comes of a call. If no attempt finds a valid point, the next try waits for
  // the timer.
  for (int i = 0; i < max_spawn_attempts; ++i) {
    const double angle = rng.randf_range(0.0, 2.0 * std::numbers::pi);
    // The distance is drawn evenly, not by area, so points are denser towards the inner edge of
    // the ring.
    const double distance = rng.randf_range(min_spawn_distance, max_spawn_distance);
    const Vector2 point = player_position + Vector2(float(std::cos(angle)), float(std::sin(angle))) * float(distance);
    if (!_is_valid_spawn_point(point)) continue;
    _spawn_zombie_optimized(point);
    return;
  }
}

bool ProximitySpawner::_is_valid_spawn_point(Vector2 point) const {
  // Repeats the ring's inner limit for callers that pass a point of their own.
  if (dist_sq(point, player_position) < min_spawn_distance * min_spawn_distance) return false;
  for (const auto& ref : zombies_near_player)
    if (const Node2D* z = ref.get(); z && dist_sq(z->get_global_position(), point) < MIN_ZOMBIE_DISTANCE_SQ)
      return false;
  return true;
}

Node2D* ProximitySpawner::_spawn_zombie_optimized(Vector2 point) {
  if (zombie_scenes.empty() || !get_parent()) return nullptr;
  // The upper bound is inclusive, hence the size minus one.
  const std::string& path =
      zombie_scenes[size_t(get_tree()->rng().randi_range(0, int64_t(zombie_scenes.size()) - 1))];
  std::unique_ptr<Node> node = content().instantiate(path);
  // This plain pointer stays usable after `node` is moved into the parent, which then owns the
  // zombie. If the scene is no Node2D, `node` frees it on return.
  auto* zombie = dynamic_cast<Node2D*>(node.get());
  if (!zombie) return nullptr;
  // Named here so siblings need no renaming; nothing outside this peer knows it.
  zombie->set_name("ProximityZombie_" + std::to_string(total_zombies_spawned + 1));
  // Its own start-up runs as it enters, before it is placed.
  get_parent()->add_child_node(std::move(node));
  zombie->set_global_position(point);
  if (auto* shadow = dynamic_cast<CanvasItem*>(zombie->get_node_or_null(NodePath("Shadow")))) shadow->hide();
  zombie->set_physics_process(true);
  zombie->set_process(true);
  // Lowers the amount to 10 at most and leaves a smaller one alone.
  if (auto* particles = dynamic_cast<CPUParticles2D*>(zombie->get_node_or_null(NodePath("Particles"))))
    particles->set_amount(std::min(particles->get_amount(), PARTICLE_CAP));
  Ref<Node2D> ref(zombie);
  active_zombies.push_back(ref);
  ++total_zombies_spawned;
  // A point given by a caller may lie outside the ring; such a zombie stays in active_zombies
  // alone until the next sort.
  if (dist_sq(point, player_position) <= max_spawn_distance * max_spawn_distance) zombies_near_player.push_back(ref);
  // Covers zombies that leave in other ways than despawn(). The captured pointer is only compared,
  // never followed.
  zombie->tree_exited.connect(this, [this, zombie] { forget(zombie); }, CONNECT_ONE_SHOT);
  return zombie;
}

void ProximitySpawner::forget(Node2D* zombie) {
  auto drop = [zombie](std::vector<Ref<Node2D>>& list) {
    // Also clears references whose zombie is already gone. A second call for the same zombie does
    // nothing more, as when tree_exited follows despawn().
    std::erase_if(list, [zombie](const Ref<Node2D>& r) { return r.get() == zombie || !r; });
  };
  drop(active_zombies);
  drop(zombies_near_player);
  drop(zombies_far);
}

void ProximitySpawner::despawn(Node2D* zombie) {
  // Forgotten at once, because queue_free() acts later and the counts must drop now.
  forget(zombie);
  ++zombies_despawned;
  zombie->queue_free();
}

// --- despawn, trim, culling ---

void ProximitySpawner::_check_despawn() {
  if (!despawn_enabled || !player) return;
  const double r_sq = despawn_radius * despawn_radius;
  // Collected first, since despawn() erases from active_zombies and would upset a loop over it.
  std::vector<Node2D*> far;
  for (const auto& ref : active_zombies)
    if (Node2D* z = ref.get(); z && !z->is_queued_for_deletion() && dist_sq(z->get_global_position(), player_position) > r_sq)
      far.push_back(z);
  for (Node2D* z : far) despawn(z);
}

void ProximitySpawner::clear_excess_zombies() {
  const int excess = int(zombies_near_player.size()) - max_zombies_near_player;
  if (excess <= 0) return;
  // A copy, because despawn() edits the near list. Dead references go before the sort, whose
  // comparison follows each one.
  std::vector<Ref<Node2D>> order = zombies_near_player;
  std::erase_if(order, [](const Ref<Node2D>& r) { return !r; });
  std::stable_sort(order.begin(), order.end(), [this](const Ref<Node2D>& a, const Ref<Node2D>& b) {
    return dist_sq(a->get_global_position(), player_position) > dist_sq(b->get_global_position(), player_position);
  });
  // The farthest come first: with 23 near and a limit of 20, the first three go.
  for (int i = 0; i < excess && i < int(order.size()); ++i) despawn(order[size_t(i)].get());
}

// Catches zombies that have wandered past the cull distance since the last sort, which happens
// only when the player moves. It only freezes; waking is up to _update_zombie_categories().
void ProximitySpawner::_update_culling() {
  if (!enable_culling || !player) return;
  const double r_sq = cull_distance * cull_distance;
  for (const auto& ref : active_zombies) {
    Node2D* z = ref.get();
    if (!z || dist_sq(z->get_global_position(), player_position) <= r_sq) continue;
    z->set_physics_process(false);
    for (Node* c : z->get_children())
      if (auto* anim = dynamic_cast<AnimationPlayer*>(c)) {
        anim->pause();
        anim->set_process(false);
      }
  }
}

// --- rays ---

PhysicsSpace2D* ProximitySpawner::space() {
  // Looked up once, and a null result is kept too, so the first ray must not come before the
  // physics space exists.
  if (!space_looked_up_) {
    space_looked_up_ = true;
    space_ = PhysicsSpace2D::get(get_tree());
  }
  return space_.get();
}

bool ProximitySpawner::queue_raycast(Vector2 from, Vector2 to, Object* owner, RayCallback callback,
                                     std::vector<ObjectID> exclude) {
  if (raycast_queries_.size() >= MAX_QUEUED_RAYCASTS) return false;
  // The flag tells a request made without an owner from one whose owner has been freed, since the
  // reference is null in both cases.
  raycast_queries_.push_back({from, to, Ref<Object>(owner), owner != nullptr, std::move(callback), std::move(exclude)});
  return true;
}

Dictionary ProximitySpawner::cast_pooled(PhysicsSpace2D& s, Vector2 from, Vector2 to,
                                          const std::vector<ObjectID>& exclude) {
  // Taken out for the length of the cast and replaced by a fresh one, so the pool ends up as full
  // as before.
  RayQuery q = raycast_pool_.back();
  raycast_pool_.pop_back();
  q.from = from;
  q.to = to;
  q.mask = RAY_MASK;
  q.collide_with_bodies = q.collide_with_areas = true;
  Dictionary hit = s.intersect_ray(q.from, q.to, q.mask, exclude, q.collide_with_bodies, q.collide_with_areas);
  // Back to the pool, reset, unless it is full.
  if (raycast_pool_.size() < RAYCAST_POOL_SIZE) raycast_pool_.push_back(RayQuery{});
  return hit;
}

// Does not count towards the rays allowed per step.
Dictionary ProximitySpawner::immediate_raycast(Vector2 from, Vector2 to, const std::vector<ObjectID>& exclude) {
  PhysicsSpace2D* s = space();
  if (!s || raycast_pool_.empty()) return {};
  return cast_pooled(*s, from, to, exclude);
}

void ProximitySpawner::_process_raycasts() {
  current_raycasts_this_frame = 0;
  // A dropped request uses up a turn too, but current_raycasts_this_frame counts only rays really
  // cast.
  for (int i = 0; i < max_raycasts_per_frame && !raycast_queries_.empty(); ++i) {
    // Moved out and popped before the callback runs, so the callback may queue another ray.
    RayRequest r = std::move(raycast_queries_.front());
    raycast_queries_.pop_front();
    // A caller that is gone wants no answer, and a freed one cannot take it.
    if (r.owned && !r.owner) continue;
    PhysicsSpace2D* s = space();
    if (!s || raycast_pool_.empty()) continue;
    Dictionary hit = cast_pooled(*s, r.from, r.to, r.exclude);
    ++current_raycasts_this_frame;
    if (r.callback && (!r.owned || r.owner)) r.callback(hit);
  }
}

// --- statistics and overlay ---

Dictionary ProximitySpawner::get_performance_stats() const {
  Dictionary d;
  d["active_zombies"] = int64_t(active_zombies.size());
  d["near_player"] = int64_t(zombies_near_player.size());
  // Leaves out zombies beyond the cull distance, so near and far together can be fewer than
  // active.
  d["far_zombies"] = int64_t(zombies_far.size());
  d["total_spawned"] = total_zombies_spawned;
  d["total_despawned"] = zombies_despawned;
  d["raycast_queue"] = int64_t(raycast_queries_.size());
  d["current_fps"] = get_tree() ? get_tree()->get_fps() : 0.0;
  return d;
}

void ProximitySpawner::_draw(DrawList& list) const {
  if (!show_debug || !player) return;
  list.add_rect(Rect2(Vector2(5, 25), Vector2(200, 80)), Color(0, 0, 0, 0.5f));
  const std::string lines[4] = {
      "ZUMBI (MOBILE):",
      "Ativos: " + std::to_string(overlay_.active),
      "Perto: " + std::to_string(overlay_.near) + "/" + std::to_string(overlay_.max_near),
      "Raycasts: " + std::to_string(overlay_.rays) + "/" + std::to_string(overlay_.max_rays),
  };
  for (int i = 0; i < 4; ++i)
    list.add_text(Vector2(10, float(30 + i * (debug_font_size + 4))), lines[i], debug_font_size, Color(1, 1, 1, 1));
  // The rings are left out at 30 fps or below, and only the text is drawn.
  if (!get_tree() || get_tree()->get_fps() <= 30) return;
  // Drawing is relative to this node, so its own position is taken off the player's.
  const Vector2 centre = overlay_.player - get_global_position();
  auto ring = [&](double r, Color c) {
    std::vector<Vector2> pts;
    // Seventeen points for sixteen sides: the last repeats the first and closes the ring.
    for (int k = 0; k <= 16; ++k) {
      const double a = 2.0 * std::numbers::pi * k / 16;
      pts.push_back(centre + Vector2(float(std::cos(a)), float(std::sin(a))) * float(r));
    }
    list.add_polyline(std::move(pts), c, 1.0f);
  };
  ring(overlay_.min_r, Color(1, 0, 0, 1));
  ring(overlay_.max_r, Color(0, 1, 0, 1));
}

}  // namespace game
