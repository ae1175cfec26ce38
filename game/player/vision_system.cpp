// The vision system's set-up, its schedule, the eye and facing, the
// isometric field of view and the pass that sorts the targets each tick.
#include "game/player/vision_system.h"

#include <algorithm>
#include <cmath>

#include "engine/canvas/camera_2d.h"
#include "engine/canvas/point_light_2d.h"
#include "engine/core/scene_tree.h"
#include "engine/input/input.h"
#include "engine/input/virtual_joystick.h"
#include "engine/physics/collision_object_2d.h"
#include "engine/physics/ray_cast_2d.h"
#include "game/player/player.h"
#include "game/player/player_body.h"

namespace game {
using namespace engine;

namespace {
// Clocks add up steps of 1/60 s; a sum meant to reach a limit may fall short
// of it by rounding alone.
constexpr double CLOCK_EPSILON = 1e-6;
// A ray counts as due this close before its interval ends: the tick clock
// reads whole steps, so an interval of one tick may read a hair short.
constexpr double DUE_SLACK = 1e-3;
}  // namespace

const char* VisionSystem::state_name(int state) {
  switch (state) {
    case VISIBLE:
      return "VISIBLE";
    case BLACK:
      return "BLACK";
    case TRANSPARENT:
      return "TRANSPARENT";
    // The argument is a plain int, so a value outside the enum ends here instead of being read as
    // a state.
    default:
      return "UNKNOWN";
  }
}

VisionSystem::VisionSystem() : Node2D("vision_system") {
  // Its drawing (the debug view) and its rays live in world space.
  set_top_level(true);
  set_z_index(100);
  set_unshaded(true);
}
VisionSystem::~VisionSystem() = default;

void VisionSystem::_bind_members(ClassInfo& info) {
  info.bind_signal("zombies_detected", &VisionSystem::zombies_detected);
  info.bind_signal("zombie_detected", &VisionSystem::zombie_detected);
  info.bind_signal("zombie_lost", &VisionSystem::zombie_lost);
  info.bind_signal("player_detected", &VisionSystem::player_detected);
  info.bind_signal("player_lost", &VisionSystem::player_lost);
  info.bind_field("black_duration", &VisionSystem::black_duration);
  info.bind_field("transparency_duration", &VisionSystem::transparency_duration);
  info.bind_field("min_visible_time", &VisionSystem::min_visible_time);
  info.bind_field("min_hidden_time", &VisionSystem::min_hidden_time);
  info.bind_field("debug_show_fov", &VisionSystem::debug_show_fov);
  info.bind_method("pause_detection", &VisionSystem::pause_detection);
  info.bind_method("resume_detection", &VisionSystem::resume_detection);
  info.bind_method("set_black_duration", &VisionSystem::set_black_duration);
  info.bind_method("set_transparency_duration", &VisionSystem::set_transparency_duration);
  info.bind_method("set_min_visible_time", &VisionSystem::set_min_visible_time);
  info.bind_method("set_min_hidden_time", &VisionSystem::set_min_hidden_time);
  info.bind_method("add_target_group", &VisionSystem::add_target_group);
  info.bind_method("remove_target_group", &VisionSystem::remove_target_group);
  info.bind_method("get_black_duration", &VisionSystem::get_black_duration);
  info.bind_method("get_current_draw_distance", &VisionSystem::get_current_draw_distance);
  info.bind_method("cleanup", &VisionSystem::cleanup);
  info.bind_method("toggle_debug_fov", &VisionSystem::toggle_debug_fov);
  info.bind_method("toggle_debug_always_visible", &VisionSystem::toggle_debug_always_visible);
  info.bind_method("debug_show_target_status", &VisionSystem::debug_show_target_status);
}

// The answer is null for a null node, a node outside any tree or an empty group, so callers must
// check it before use.
VisionSystem* VisionSystem::find_local(const Node* from) {
  SceneTree* tree = from ? from->get_tree() : nullptr;
  return tree ? dynamic_cast<VisionSystem*>(tree->get_first_node_in_group(GROUP)) : nullptr;
}

void VisionSystem::_enter_tree() {
  is_active_ = false;
  // Unit-circle points in equal steps of TAU / 32, or 11.25 degrees: point 0 is (1, 0) and point 8
  // lies a quarter turn on. They carry no radius, so one set serves circles of different sizes.
  for (size_t i = 0; i < _debug_circle_points.size(); ++i)
    _debug_circle_points[i] = Vector2::from_angle(float(TAU * double(i) / double(_debug_circle_points.size())));
  // A node can enter the tree more than once; the is_connected test keeps one stick move from
  // calling the handler twice.
  if (VirtualJoystick* j = joystick_ref.get())
    if (!j->joystick_changed.is_connected(this, &VisionSystem::_on_joystick_changed))
      j->joystick_changed.connect(this, &VisionSystem::_on_joystick_changed);
  // Zombies ask the first member of the group; an idle copy (another
  // player's) would always answer "not seen", so only a set-up system joins.
  if (is_initialized_) add_to_group(GROUP);
  _last_detected_targets.clear();
  // Idle until set up: the callbacks have nothing to do.
  set_physics_process(is_initialized_);
  set_process(is_initialized_);
}

void VisionSystem::_exit_tree() { cleanup(); }

// --- set-up ---

void VisionSystem::setup(Player* player, Camera2D* camera, VirtualJoystick* joystick) {
  // A second call changes nothing, even with another player, camera or joystick.
  if (is_initialized_) return;
  player_ref_ = player;
  camera_ref_ = camera;
  joystick_ref = joystick;
  if (player && !player->player_died.is_connected(this, &VisionSystem::_on_player_died))
    player->player_died.connect(this, &VisionSystem::_on_player_died);
  // Finds the survivor's own body, either a direct child of the player or the player itself, so
  // that is_own_body can keep it out of the targets. This needs the tree and "player_body" among
  // the target groups; otherwise own_player_body_ stays unset and is_own_body answers false for
  // every node.
  if (player && std::find(target_groups.begin(), target_groups.end(), "player_body") != target_groups.end() &&
      get_tree()) {
    for (Node* n : get_tree()->get_nodes_in_group("player_body"))
      if (n->get_parent() == player || n == player) {
        own_player_body_ = n;
        break;
      }
  }
  // find_camera starts its search at player_ref_, so the player must already be stored by now.
  if (!camera) camera_ref_ = find_camera();
  // The body next to this system's place in the scene, else the player's.
  Node* root = get_parent() ? get_parent()->get_parent() : nullptr;
  auto* body = root ? root->get_node<CollisionObject2D>("body") : nullptr;
  if (!body && player) body = player->get_node<CollisionObject2D>("body");
  own_character_body_ = body;
  RayCast2D* tmpl = player ? player->get_node<RayCast2D>("body/vision_raycast") : nullptr;
  // Without a ray on the player's body the system makes its own template and owns it as a child.
  // The raw pointer is taken before the move, because the unique_ptr is empty afterwards.
  if (!tmpl) {
    auto fallback = std::make_unique<RayCast2D>("vision_raycast_template");
    fallback->set_enabled(false);
    fallback->set_collide_with_bodies(true);
    fallback->set_collide_with_areas(false);
    fallback->set_collision_mask(FALLBACK_RAY_MASK);
    fallback_template_ = fallback.get();
    tmpl = add_child(std::move(fallback));
  }
  raycast_template_ = tmpl;
  if (joystick && !joystick->joystick_changed.is_connected(this, &VisionSystem::_on_joystick_changed))
    joystick->joystick_changed.connect(this, &VisionSystem::_on_joystick_changed);
  // Starting from the player's present state keeps the first physics step from mistaking a living
  // player for one just revived.
  _was_player_alive = player ? player->player_alive : true;
  is_initialized_ = true;
  is_active_ = true;
  // When set-up runs outside the tree, joining the group is left to _enter_tree, which sees
  // is_initialized_ set.
  if (is_inside_tree()) add_to_group(GROUP);
  set_physics_process(true);
  set_process(true);
}

// Looks close to the player first, then widens: the player's parent, the "camera" group, the
// current scene. A null result is allowed; the draw distance then stays at BASE_DRAW_DISTANCE.
Camera2D* VisionSystem::find_camera() const {
  Player* p = player_ref_.get();
  if (p && p->get_parent())
    if (auto* c = p->get_parent()->find_child_of_type<Camera2D>()) return c;
  SceneTree* tree = get_tree();
  if (!tree) return nullptr;
  for (Node* n : tree->get_nodes_in_group("camera"))
    if (auto* c = dynamic_cast<Camera2D*>(n)) return c;
  if (Node* scene = tree->get_current_scene())
    if (auto* c = scene->find_child_of_type<Camera2D>()) return c;
  return nullptr;
}

// --- schedule ---

void VisionSystem::_physics_process(double delta) {
  if (!is_initialized_ || !is_active_) return;
  if (Player* p = player_ref_.get()) {
    // Revival is the step from dead to alive, so the old flag is compared before it is
    // overwritten. This runs on each physics step, ahead of the tick gate, so a revival need not
    // wait for the next tick.
    if (p->player_alive && !_was_player_alive) _reset_from_black_mode();
    _was_player_alive = p->player_alive;
  }
  vision_tick_accumulator += delta;
  // With physics steps of 1/60 s the third one brings the sum to 0.05; the small margin keeps
  // rounding from delaying the tick to the fourth.
  if (vision_tick_accumulator + 1e-9 < VISION_TICK_RATE) return;
  // Subtracting keeps the remainder, so the average rate holds. A call runs one tick at most: a
  // delta of 0.2 on an empty sum runs one and leaves 0.15 for later calls.
  vision_tick_accumulator -= VISION_TICK_RATE;
  run_tick();
}

void VisionSystem::run_tick() {
  ++ticks_;
  // The order matters: the pass filters with the distance set here, and the change check compares
  // the two lists that the pass has just replaced.
  _update_draw_distance_based_on_zoom();
  _process_vision_tick(VISION_TICK_RATE);
  _check_target_detection_changes();
}

void VisionSystem::_process(double delta) {
  if (!is_initialized_ || !is_active_) return;
  vision_tick_accumulator_process += delta;
  if (vision_tick_accumulator_process + 1e-9 >= VISION_TICK_RATE) {
    vision_tick_accumulator_process -= VISION_TICK_RATE;
    _update_transparency_step(VISION_TICK_RATE);
  } else {
    _update_transparency_step(delta);
  }
  // The debug view draws the eye and the triangle as they are this frame.
  if (debug_show_fov && player_ref_) {
    _update_fov_references();
    _calculate_fov_polygon();
  }
}

// Tree time in seconds, the common time base for the target cache and the ray intervals. Outside a
// tree it reads 0.
double VisionSystem::clock() const { return get_tree() ? get_tree()->get_time() : 0.0; }

// --- eye, facing, field of view ---

void VisionSystem::_update_fov_references() {
  Player* p = player_ref_.get();
  // Without a player or its light the previous eye and facing stay in force.
  if (!p || !p->fov_de_visao) return;
  _last_fov_pos = p->fov_de_visao->get_global_position() + Vector2(0, EYE_OFFSET_Y);
  // With a joystick the facing comes from _on_joystick_changed alone, and the keys must not
  // overwrite it.
  if (joystick_ref) return;
  Input* in = Input::of(this);
  if (!in) return;
  Vector2 dir;
  // Up wins over down and left over right when both are held. Up with right gives (1, -1), stored
  // as about (0.71, -0.71); with no key held the last facing remains.
  if (in->is_action_pressed("move_up"))
    dir.y = -1;
  else if (in->is_action_pressed("move_down"))
    dir.y = 1;
  if (in->is_action_pressed("move_left"))
    dir.x = -1;
  else if (in->is_action_pressed("move_right"))
    dir.x = 1;
  if (dir.length_squared() > 0) _last_forward_dir = dir.normalized();
}

void VisionSystem::_on_joystick_changed(Vector2 move) {
  // A stick back at its centre reports zero, which has no direction; the survivor goes on looking
  // where it last did.
  if (move.length_squared() == 0) return;
  _last_forward_dir = move.normalized();
}

Vector2 VisionSystem::_apply_isometric_transform(Vector2 v) {
  // A 45-degree turn (y down), then half the height: the same mapping that
  // turns keys into the walking direction.
  Vector2 r = v.rotated(float(deg_to_rad(ISOMETRIC_ANGLE)));
  r.y *= 0.5f;
  return r.normalized();
}

// The edges are turned by 45 degrees each way before the projection, so the opening on screen
// varies with the facing: (0, -1) gives edges straight up and right, 90 degrees apart, while (1,
// -1) normalized gives about 53. The far side is a straight chord, so the middle reaches less than
// the distance: about 707 of 1000 for a 90-degree opening.
std::array<Vector2, 3> VisionSystem::fov_triangle(Vector2 eye, Vector2 facing, float distance) {
  float half = float(deg_to_rad(FOV_DEGREES * 0.5f));
  Vector2 a = _apply_isometric_transform(facing.rotated(-half));
  Vector2 b = _apply_isometric_transform(facing.rotated(half));
  return {eye, eye + a * distance, eye + b * distance};
}

void VisionSystem::_calculate_fov_polygon() {
  _fov_polygon_cache = fov_triangle(_last_fov_pos, _last_forward_dir, _current_draw_distance);
}

// Even-odd test: each edge crossed by a line from the point towards +x flips the answer.
bool VisionSystem::_is_point_in_fov_polygon(Vector2 p, const std::array<Vector2, 3>& poly) {
  bool inside = false;
  for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
    const Vector2& a = poly[i];
    const Vector2& b = poly[j];
    // The first condition holds only when the edge's ends lie on different sides of p.y, so a
    // level edge is skipped and the division never meets zero.
    if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) inside = !inside;
  }
  return inside;
}

float VisionSystem::draw_distance_for_zoom(float zoom_x) {
  // Written as a negation so that NaN is caught along with zero and negative zoom.
  if (!(zoom_x > 0)) zoom_x = 1;
  // Zoom 2 gives 500. Zoom 0.4 would give 2500 and is held at 2000; zoom 10 would give 100 and is
  // raised to 120.
  return std::clamp(BASE_DRAW_DISTANCE / zoom_x, 2 * MIN_VIEW_DISTANCE, 2 * BASE_DRAW_DISTANCE);
}

void VisionSystem::_update_draw_distance_based_on_zoom() {
  Camera2D* cam = camera_ref_.get();
  _current_draw_distance = cam ? draw_distance_for_zoom(cam->get_zoom().x) : BASE_DRAW_DISTANCE;
  // Kept in step with the distance, since the target filter compares squared lengths.
  _current_draw_distance_sq = _current_draw_distance * _current_draw_distance;
}

// --- targets ---

const std::vector<Ref<Node2D>>& VisionSystem::_get_all_targets_from_groups() {
  double now = clock();
  // A negative time means nothing has been gathered yet. Later the list is reused until 0.1 s have
  // passed, so a node that joins a group can go unnoticed that long. A node in two target groups
  // is listed twice.
  if (_all_targets_cache_time >= 0 && now - _all_targets_cache_time < ALL_TARGETS_CACHE_TTL - CLOCK_EPSILON)
    return _all_targets_cache;
  _all_targets_cache.clear();
  if (SceneTree* tree = get_tree())
    for (const std::string& group : target_groups)
      for (Node* n : tree->get_nodes_in_group(group))
        if (auto* n2 = dynamic_cast<Node2D*>(n)) _all_targets_cache.emplace_back(n2);
  _all_targets_cache_time = now;
  return _all_targets_cache;
}

// The cache can outlive its nodes, so freed ones are dropped on each call. The raw pointers
// returned hold only until something frees a node, such as a signal handler.
std::vector<Node2D*> VisionSystem::valid_targets() {
  std::vector<Node2D*> out;
  const auto& all = _get_all_targets_from_groups();
  out.reserve(all.size());
  for (const Ref<Node2D>& r : all)
    if (Node2D* n = r.get()) out.push_back(n);
  return out;
}

bool VisionSystem::is_own_body(const Node* node) const {
  return node && own_player_body_ && own_player_body_.get() == node;
}

bool VisionSystem::is_player_body(const Node* node) { return node && node->is_in_group("player_body"); }

Vector2 VisionSystem::_get_target_position(const Node2D* target) const {
  Vector2 p = target->get_global_position();
  if (target->is_in_group("animals")) return p;
  return p + Vector2(0, TARGET_AIM_OFFSET_Y);
}

void VisionSystem::_filter_targets_by_fov_polygon(const std::vector<Node2D*>& targets) {
  _targets_in_fov.clear();
  fov_ids_.clear();
  for (Node2D* t : targets) {
    if (is_own_body(t)) continue;
    Vector2 aim = _get_target_position(t);
    float d2 = aim.distance_squared_to(_last_fov_pos);
    // Closer than 60 units a target counts in any direction, even behind the survivor. Further out
    // it must lie inside the triangle; the distance comparison comes first as the cheaper test.
    bool in = d2 < MIN_VIEW_DISTANCE_SQ ||
              (d2 <= _current_draw_distance_sq && _is_point_in_fov_polygon(aim, _fov_polygon_cache));
    if (!in) continue;
    _targets_in_fov.emplace_back(t);
    // The ids mirror the list so that the pass can quickly tell which targets still need the
    // state-only step.
    fov_ids_.insert(t->get_instance_id());
  }
}

// --- the pass ---

void VisionSystem::_process_vision_tick(double tick) {
  Player* p = player_ref_.get();
  if (!p || !p->player_alive || _global_black_mode) return;
  // The triangle is built from the eye and facing, so they are refreshed first, and the filter
  // needs both.
  _update_fov_references();
  _calculate_fov_polygon();
  std::vector<Node2D*> targets = valid_targets();
  if (targets.empty()) return;
  if (debug_always_visible) {
    run_always_visible(targets);
    return;
  }
  _filter_targets_by_fov_polygon(targets);

  const double now = clock();
  std::vector<Ref<Node2D>> seen, seen_players;
  // The field list is copied: a ray step's signal handler may change it.
  std::vector<Ref<Node2D>> in_field = _targets_in_fov;
  for (const Ref<Node2D>& r : in_field) {
    Node2D* t = r.get();
    if (!t) continue;
    const TargetEntry* e = find_entry(t);
    TargetState state = e && e->tracked ? e->state : TRANSPARENT;
    // A target never cast at counts as last cast one interval before time zero, which makes it due
    // even when the clock reads 0.
    double last = e && e->last_raycast_time ? *e->last_raycast_time : -RAYCAST_INTERVAL_NORMAL;
    double interval = state == VISIBLE ? RAYCAST_INTERVAL_VISIBLE : RAYCAST_INTERVAL_NORMAL;
    bool counted;
    // A visible target is cast at every 3 s and others every 0.05 s. The ray step receives the
    // time since the last cast, not the tick length.
    if (now - last + DUE_SLACK >= interval) {
      counted = _process_target_raycast(t, now - last);
      // The ray step can run handlers that free the target, so the reference is tested again and
      // the entry looked up afresh.
      if (r) entry_for(t).last_raycast_time = now;
    } else {
      // Between casts a visible target still counts as seen; otherwise it would leave the list on
      // each tick without a ray.
      counted = state == VISIBLE;
    }
    if (!counted || !r) continue;
    seen.push_back(r);
    if (is_player_body(t)) seen_players.push_back(r);
  }
  for (Node2D* t : targets) {
    // A handler above may have freed a target; the list holds raw pointers.
    if (is_own_body(t) || fov_ids_.count(t->get_instance_id())) continue;
    if (!Object::from_id(t->get_instance_id())) continue;
    _process_target_state_only(t, tick);
  }
  // The old list must be saved before it is replaced: the comparison below and
  // _check_target_detection_changes both read the pair.
  _last_detected_targets = detected_targets_cache;
  detected_targets_cache = seen;
  detected_player_cache = seen_players;
  bool changed = seen.size() != _last_detected_targets.size();
  // Compared position by position, so the same targets in another order also count as a change.
  for (size_t i = 0; !changed && i < seen.size(); ++i) changed = seen[i].get() != _last_detected_targets[i].get();
  if (changed) emit_list_changed(seen);
}

void VisionSystem::emit_list_changed(const std::vector<Ref<Node2D>>& list) {
  Array ids;
  for (const Ref<Node2D>& r : list)
    if (r) ids.push_back(Variant(r.id()));
  zombies_detected.emit(ids);
}

void VisionSystem::_check_target_detection_changes() {
  if (debug_always_visible) return;
  std::unordered_set<ObjectID> prev, cur;
  std::vector<Ref<Node2D>> prev_list, cur_list;
  // The sets drop repeated ids, so a target listed twice raises one signal. Both lists are
  // complete before the first signal goes out, so a handler that alters the members cannot disturb
  // the loops.
  for (const Ref<Node2D>& r : _last_detected_targets)
    if (r && prev.insert(r.id()).second) prev_list.push_back(r);
  for (const Ref<Node2D>& r : detected_targets_cache)
    if (r && cur.insert(r.id()).second) cur_list.push_back(r);
  // With A and B seen before and B and C now, C is announced here and A in the loop below, while B
  // raises nothing.
  for (const Ref<Node2D>& r : cur_list) {
    Node2D* t = r.get();
    if (!t || prev.count(r.id())) continue;
    entry_for(t).hit = true;
    if (is_player_body(t))
      player_detected.emit(t);
    else
      zombie_detected.emit(t);
  }
  for (const Ref<Node2D>& r : prev_list) {
    Node2D* t = r.get();
    if (!t || cur.count(r.id())) continue;
    // The flag is cleared before the announcement, so a handler already finds the target marked as
    // not hit. A target freed since the last pass is skipped and raises no signal.
    entry_for(t).hit = false;
    announce_lost(t);
  }
}

}  // namespace game
