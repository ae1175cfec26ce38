// The vision system's per-target rays, visibility states and fades, and the
// silhouettes while the local survivor is dead.
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/physics/collision_object_2d.h"
#include "engine/physics/ray_cast_2d.h"
#include "game/player/player.h"
#include "game/player/vision_system.h"

namespace game {
using namespace engine;

namespace {
// Clocks are sums of frame steps and can fall just short of a limit. Ten steps of 0.1 add up to
// 0.9999999999999999, which without this margin would miss a limit of 1 and cost another frame.
constexpr double CLOCK_EPSILON = 1e-6;
bool reached(double clock, double limit) { return clock + CLOCK_EPSILON >= limit; }

const Color WHITE(1, 1, 1, 1);
// BLACK and TRANSPARENT share the black tint and differ only in alpha, so a silhouette fades out
// without changing colour.
Color look(bool visible, float alpha) { return visible ? Color(1, 1, 1, alpha) : Color(0, 0, 0, alpha); }
}  // namespace

VisionSystem::TargetEntry& VisionSystem::entry_for(Node2D* target) {
  // Indexing creates a blank, untracked entry on first use. The target must not be null here;
  // find_entry is the lookup that accepts null and adds nothing.
  TargetEntry& e = targets_[target->get_instance_id()];
  if (!e.node) e.node = target;
  return e;
}

const VisionSystem::TargetEntry* VisionSystem::find_entry(const Node* target) const {
  if (!target) return nullptr;
  auto it = targets_.find(target->get_instance_id());
  return it == targets_.end() ? nullptr : &it->second;
}

VisionSystem::TargetEntry& VisionSystem::track(Node2D* target) {
  TargetEntry& e = entry_for(target);
  if (!e.tracked) {
    // Until the first tick reaches it a target keeps its own look; from then
    // on it is unseen until a ray finds it.
    e.tracked = true;
    e.state = TRANSPARENT;
    e.target_alpha = 0;
    target->set_modulate(look(false, 0));
  }
  return e;
}

size_t VisionSystem::tracked_count() const {
  size_t n = 0;
  // Entries can exist without being tracked, so the size of the map would be too high.
  for (const auto& [id, e] : targets_) n += e.tracked ? 1 : 0;
  return n;
}

size_t VisionSystem::ray_count() const {
  size_t n = 0;
  // Rays passed to queue_free remain children for a while, so they are left out, as is the
  // template.
  for (Node* c : get_children())
    if (dynamic_cast<RayCast2D*>(c) && c != fallback_template_.get() && !c->is_queued_for_deletion()) ++n;
  return n;
}

// --- rays ---

RayCast2D* VisionSystem::_get_target_raycast(TargetEntry& e) {
  // Reused while it lives here; one taken out of the tree is replaced.
  if (RayCast2D* r = e.ray.get(); r && !r->is_queued_for_deletion() && r->get_parent() == this) return r;
  Node2D* target = e.node.get();
  auto ray = std::make_unique<RayCast2D>("vision_ray_" + std::to_string(target ? target->get_instance_id().value : 0));
  // A template supplies the mask, the inside-hit setting and its exceptions; without one the ray
  // gets only the fallback mask. The settings are copied once, so later edits to the template do
  // not reach rays already made.
  if (RayCast2D* t = raycast_template_.get()) {
    ray->set_collision_mask(t->get_collision_mask());
    ray->set_hit_from_inside(t->is_hit_from_inside_enabled());
    for (ObjectID id : t->get_exceptions()) ray->add_exception_id(id);
  } else {
    ray->set_collision_mask(FALLBACK_RAY_MASK);
  }
  ray->set_collide_with_areas(false);
  ray->set_collide_with_bodies(true);
  // Cast on demand only: an enabled ray would also be cast after every
  // physics step, for nothing.
  ray->set_enabled(false);
  // The survivor never blocks its own sight.
  if (CollisionObject2D* own = own_character_body_.get()) ray->add_exception(own);
  // The tree owns the ray from here on and the entry merely refers to it, so an entry must pass
  // through free_ray before it is erased.
  e.ray = add_child(std::move(ray));
  return e.ray.get();
}

bool VisionSystem::cast_at(TargetEntry& e, Node2D* target, Vector2 from, Vector2 to) {
  // The result is true when sight is clear, not when something was struck.
  RayCast2D* ray = _get_target_raycast(e);
  // This node is top level at the origin: the ray's space is the world.
  ray->set_position(from);
  // The end point is relative to the ray's own position: from (100, 50) to (130, 90) gives (30,
  // 40). The forced update is needed because the ray is disabled and would otherwise report an old
  // result.
  ray->set_target_position(to - from);
  ray->force_raycast_update();
  if (!ray->is_colliding()) return true;
  Node* hit = ray->get_collider();
  if (!hit || hit == target) return true;
  // Zombies under one parent, or chickens under one, never hide each other.
  if (hit->get_parent() && hit->get_parent() == target->get_parent()) return true;
  // The collider may be a part of the target or a node that holds it; either way the ray has
  // reached the target.
  return hit->is_ancestor_of(target) || target->is_ancestor_of(hit);
}

void VisionSystem::free_ray(TargetEntry& e) {
  if (RayCast2D* r = e.ray.get()) {
    // Deletion is deferred, so the ray is switched off at once, and the reference is dropped below
    // so that nobody reuses it.
    r->set_enabled(false);
    r->queue_free();
  }
  e.ray.reset();
}

// --- state changes ---

void VisionSystem::announce_seen(TargetEntry& e, Node2D* target) {
  // The flag makes this a single announcement per sighting; it has to be cleared before the target
  // can be announced again.
  if (e.hit) return;
  e.hit = true;
  if (is_player_body(target)) {
    player_detected.emit(target);
    return;
  }
  zombie_detected.emit(target);
  // A zombie that someone has seen must not despawn, on any peer.
  if (target->has_method("rpc_cancel_despawn")) target->rpc("rpc_cancel_despawn");
}

void VisionSystem::announce_lost(Node* target) {
  if (is_player_body(target))
    player_lost.emit(target);
  else
    zombie_lost.emit(target);
}

void VisionSystem::become_black(TargetEntry& e) {
  // Starting black_timer is what gives this silhouette an end; advance_silhouette ignores a BLACK
  // entry without a clock.
  e.state = BLACK;
  e.target_alpha = 1;
  e.black_timer = 0.0;
}

void VisionSystem::advance_silhouette(TargetEntry& e, double step) {
  // The silhouettes made by _on_player_died have no clock, so they return here and do not run out
  // by themselves.
  if (e.state != BLACK || !e.black_timer) return;
  *e.black_timer += step;
  if (!reached(*e.black_timer, black_duration)) return;
  e.state = TRANSPARENT;
  e.target_alpha = 0;
  e.transparency_timer = 0.0;
  Node2D* n = e.node.get();
  // The fade starts from the alpha now on screen. Starting from 1 would make a target that was
  // still fading in jump to full strength first.
  e.starting_alpha = n ? n->get_modulate().a : 1.0f;
  e.black_timer.reset();
}

bool VisionSystem::_process_target_raycast(Node2D* target, double step) {
  if (!target || is_own_body(target)) return false;
  Vector2 eye = _last_fov_pos;
  Vector2 aim = _get_target_position(target);
  if (!eye.is_finite() || !aim.is_finite()) return false;
  // Closer than one unit there is no useful direction to cast in, so the target is skipped with
  // its state untouched.
  if (eye.distance_squared_to(aim) < 1.0f) return false;
  if (!fov_ids_.count(target->get_instance_id())) return false;
  // Tracking starts after the checks above, because track blanks a new target and a skipped one
  // must keep its look.
  TargetEntry& e = track(target);
  if (cast_at(e, target, eye, aim)) {
    e.hidden_timer.reset();
    // The first clear cast starts the clock at 0 instead of adding a step. With a minimum of 0.1
    // and steps of 0.05 the clock reads 0, 0.05, 0.1, so the third clear cast in a row makes the
    // target VISIBLE.
    if (!e.visible_timer)
      e.visible_timer = 0.0;
    else
      *e.visible_timer += step;
    if (reached(*e.visible_timer, min_visible_time) && e.state != VISIBLE) {
      e.state = VISIBLE;
      e.target_alpha = 1;
      // A target seen again halfway through a silhouette or fade drops those clocks, or the old
      // fade would go on steering its alpha.
      e.black_timer.reset();
      e.transparency_timer.reset();
      e.starting_alpha.reset();
      announce_seen(e, target);
    }
  } else {
    // A single blocked cast breaks the run of clear ones, just as a clear cast resets hidden_timer
    // above.
    e.visible_timer.reset();
    if (!e.hidden_timer)
      e.hidden_timer = 0.0;
    else
      *e.hidden_timer += step;
    // Until the target has been hidden long enough it keeps its state, so a thin obstacle does not
    // make it flicker. After that, the first pass turns VISIBLE to BLACK and later ones run the
    // silhouette's clock.
    if (reached(*e.hidden_timer, min_hidden_time)) {
      if (e.state == VISIBLE) {
        become_black(e);
        if (e.hit) {
          e.hit = false;
          announce_lost(target);
        }
      } else {
        advance_silhouette(e, step);
      }
    }
  }
  // A signal handler may have untracked it meanwhile.
  const TargetEntry* now = find_entry(target);
  return now && now->tracked && now->state == VISIBLE;
}

void VisionSystem::_process_target_state_only(Node2D* target, double step) {
  if (!target || is_own_body(target)) return;
  TargetEntry& e = track(target);
  // No ray is cast here, so min_hidden_time does not apply and a VISIBLE target turns BLACK at
  // once.
  if (e.state == VISIBLE)
    // The hit flag stays: the change check at the end of the tick clears it.
    become_black(e);
  else
    advance_silhouette(e, step);
}

// --- per frame ---

void VisionSystem::_update_transparency_step(double step) {
  _cleanup_invalid_targets();
  for (auto it = targets_.begin(); it != targets_.end();) {
    TargetEntry& e = it->second;
    Node2D* n = e.node.get();
    if (!n) {
      free_ray(e);
      it = targets_.erase(it);
      continue;
    }
    // Moved on before the continues below, so each of them goes to the next entry; the erase above
    // gets its next iterator from the map.
    ++it;
    if (!e.tracked || is_own_body(n)) continue;
    if (debug_always_visible) {
      n->set_modulate(WHITE);
      continue;
    }
    float current = n->get_modulate().a;
    float alpha;
    if (e.transparency_timer) {
      *e.transparency_timer += step;
      float start = e.starting_alpha.value_or(1.0f);
      double progress = transparency_duration > 0 ? std::clamp(*e.transparency_timer / transparency_duration, 0.0, 1.0) : 1.0;
      // Straight-line fade: from 0.8 to 0 over 2 seconds, 0.5 seconds in, progress is 0.25 and
      // alpha 0.6.
      alpha = start + (e.target_alpha - start) * float(progress);
      if (reached(*e.transparency_timer, transparency_duration)) {
        alpha = e.target_alpha;
        e.transparency_timer.reset();
        e.starting_alpha.reset();
      }
    } else {
      // Without a fade clock the alpha covers a share of the remaining gap at each step: at rate 5
      // and step 0.1 it goes from 0 to 0.5, then to 0.75.
      float rate = e.target_alpha > current ? fade_in_speed_draw : fade_out_speed_draw;
      alpha = current + (e.target_alpha - current) * rate * float(step);
    }
    // The tint switches at once with the state; only the alpha moves gradually.
    n->set_modulate(look(e.state == VISIBLE, alpha));
  }
}

void VisionSystem::_cleanup_target_by_id(ObjectID id) {
  auto it = targets_.find(id);
  if (it == targets_.end()) return;
  free_ray(it->second);
  targets_.erase(it);
}

void VisionSystem::_cleanup_invalid_targets() {
  for (auto it = targets_.begin(); it != targets_.end();) {
    TargetEntry& e = it->second;
    if (!e.node || is_own_body(e.node.get())) {
      free_ray(e);
      it = targets_.erase(it);
      continue;
    }
    // An untracked entry keeps its place in the map but gives up its ray; _get_target_raycast
    // makes another if it is needed.
    if (!e.tracked && e.ray) free_ray(e);
    ++it;
  }
  auto prune = [this](std::vector<Ref<Node2D>>& list) {
    // Walks backwards so that an erase shifts only elements already checked.
    for (size_t i = list.size(); i-- > 0;)
      if (!list[i] || is_own_body(list[i].get())) list.erase(list.begin() + std::ptrdiff_t(i));
  };
  prune(_targets_in_fov);
  prune(detected_targets_cache);
  prune(detected_player_cache);
}

void VisionSystem::forget_all_targets() {
  for (auto& [id, e] : targets_) free_ray(e);
  targets_.clear();
}

// --- death and revival ---

void VisionSystem::start_fresh(TargetEntry& e, TargetState state, float alpha) {
  // Node, ray, hit flag and last_raycast_time are left as they are; callers that want those
  // cleared do it themselves.
  e.tracked = true;
  e.state = state;
  e.target_alpha = alpha;
  e.visible_timer.reset();
  e.hidden_timer.reset();
  e.black_timer.reset();
  e.transparency_timer.reset();
  e.starting_alpha.reset();
}

void VisionSystem::restart_all_targets(TargetState state, float alpha, bool drop_rays) {
  _all_targets_cache_time = -1;
  for (Node2D* t : valid_targets()) {
    if (is_own_body(t)) continue;
    TargetEntry& e = entry_for(t);
    start_fresh(e, state, alpha);
    // Cleared without a lost signal, so the next time the target is seen it is announced as new.
    e.hit = false;
    e.last_raycast_time.reset();
    // Death drops the rays, while revival keeps them for reuse.
    if (drop_rays) free_ray(e);
    // Applied at once and equal to target_alpha, so the per-frame update has nothing left to fade.
    t->set_modulate(look(state == VISIBLE, alpha));
  }
  detected_targets_cache.clear();
  detected_player_cache.clear();
  _targets_in_fov.clear();
  fov_ids_.clear();
  _last_detected_targets.clear();
}

void VisionSystem::_on_player_died() {
  // A paused, cleaned-up or never initialised system ignores the death and leaves all looks alone.
  if (!is_active_ || !is_initialized_) return;
  // Every creature and survivor an opaque silhouette, wherever it is; no
  // lost signal is raised.
  _global_black_mode = true;
  restart_all_targets(BLACK, 1, true);
  _was_player_alive = false;
}

void VisionSystem::_reset_from_black_mode() {
  // Alive again: everything has to be seen anew.
  _global_black_mode = false;
  // Survivors and creatures start hidden and must again stay in clear sight for min_visible_time
  // before they show.
  restart_all_targets(TRANSPARENT, 0, false);
  print("Modo BLACK global desativado: sistema de visão resetado.");
}

}  // namespace game
