// What hurts a zombie: hits from any peer, the slowdown, the authority's
// push and its copies' replay of it, the death with its blood, splash,
// drops and report.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/audio/audio_stream_player.h"
#include "engine/audio/audio_stream_player_2d.h"
#include "engine/canvas/animated_sprite_2d.h"
#include "engine/canvas/camera_2d.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/core/timer.h"
#include "engine/io/content.h"
#include "engine/physics/area_2d.h"
#include "engine/physics/circle_shape_2d.h"
#include "engine/physics/collision_shape_2d.h"
#include "engine/physics/rectangle_shape_2d.h"
#include "game/core/death_drops.h"
#include "game/core/global.h"
#include "game/lobby/lobby_system.h"
#include "game/player/blood_splash.h"
#include "game/zombie/zombie.h"
#include "game/zombie/zombie_container.h"
#include "game/zombie/zombie_manager.h"

namespace game {
using namespace engine;

namespace {
// Bounds on what a call may bring. An oversized hit is cut down to MAX_HIT, while an oversized
// push or name is refused outright.
constexpr double MAX_HIT = 1000.0;
constexpr size_t MAX_ATTACKER_NAME = 32;
constexpr double MAX_PUSH_FORCE = 1000.0;
constexpr double MAX_PUSH_DURATION = 1.0;
// What a hit that names no amount takes without the attacker's own figure.
constexpr double UNNAMED_HIT = 10.0;

Vector2 random_unit(RandomNumberGenerator& rng) {
  double a = rng.randf_range(0.0, 2.0 * std::numbers::pi);
  return Vector2(float(std::cos(a)), float(std::sin(a)));
}

// Shortens a vector without letting it turn round: (30, 40) less 10 goes from length 50 to 40,
// giving (24, 32). A vector no longer than the amount becomes zero, which also keeps a zero length
// out of the division.
Vector2 toward_zero(Vector2 v, float amount) {
  float len = v.length();
  return len <= amount ? Vector2() : v * ((len - amount) / len);
}

bool finite(Vector2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }
}  // namespace

// --- hits ---

void Zombie::receive_damage(const std::string& attacker, double amount, Vector2 hit_direction, bool unarmed) {
  // can_take_damage is false while the cooldown runs, so a hit that comes in that time is dropped,
  // not saved up.
  if (is_dead || !can_take_damage) return;
  // Has to come before the clamp: NaN passes through std::clamp, and turning it into an int below
  // would be undefined.
  if (!std::isfinite(amount) || !finite(hit_direction) || attacker.size() > MAX_ATTACKER_NAME) {
    print_warning("[Zombie] {}: dano recusado de \"{}\"", zombie_id, attacker.substr(0, MAX_ATTACKER_NAME));
    return;
  }
  amount = std::clamp(amount, 0.0, MAX_HIT);
  // Zero means "look the amount up by attacker". A negative amount lands here too, as the clamp
  // has already made it zero.
  if (amount <= 0) amount = ZombieManager::attacker_damage(this, attacker, UNNAMED_HIT);
  // The fraction is cut off: a hit of 12.9 takes 12, and one of 0.5 takes nothing.
  health -= int(amount);
  // Every peer applies the hit; only the authority tells them what it sounds like.
  if (is_multiplayer_authority()) {
    if (health > 0) rpc("rpc_play_zombie_sound", std::string("impact"));
    if (get_tree()->rng().randf() < 0.8) rpc("rpc_play_zombie_sound", std::string("hit"));
  }
  can_take_damage = false;
  if (Timer* cooldown = get_node<Timer>("Take_damage_cooldown")) cooldown->start();
  // A hit without a usable direction, such as the zero vector sent from the hitbox handler, gets
  // one worked out from the zombie's own movement or target.
  Vector2 dir = hit_direction.length_squared() > 0.01f ? hit_direction.normalized() : calculate_blood_direction();
  if (!unarmed) {
    if (Global* g = get_global(this)) {
      Vector2 at = get_global_position();
      g->add_blood_hit(calculate_blood_position_with_direction(at, dir), dir);
      // Two more sprays around the main one, each starting 10 to 30 units aside and flying outward
      // from the hit.
      for (int i = 0; i < 2; ++i) {
        Vector2 off = random_unit(get_tree()->rng()) * float(get_tree()->rng().randf_range(10.0, 30.0));
        Vector2 off_dir = off.normalized();
        g->add_blood_hit(calculate_blood_position_with_direction(at + off, off_dir), off_dir);
      }
    }
  }
  if (health <= 0) {
    // More than one peer can count the health down to zero and send this; rpc_die_with_dir ignores
    // a call once is_dead is set.
    rpc("rpc_die_with_dir", dir, unarmed);
    return;
  }
  if (is_multiplayer_authority() && is_chasing()) _stop_chasing_return_patrol();
}

void Zombie::_on_take_damage_cooldown_timeout() {
  if (current_lod != LOD_Level::LOD_0) return;
  can_take_damage = true;
  if (Timer* cooldown = get_node<Timer>("Take_damage_cooldown")) cooldown->stop();
}

void Zombie::_on_enemy_hitbox_area_entered(Area2D* area) {
  if (current_lod != LOD_Level::LOD_0 || is_dead || !area) return;
  if (!area->is_in_group("damage") && !area->is_in_group("player_attack")) return;
  // Slows this peer's own zombie at once, even if no player body is found above the area.
  apply_slowdown();
  Node* body = area->get_parent();
  while (body && !body->is_in_group("player_body")) body = body->get_parent();
  if (!body) return;
  // The amount goes as zero, so the receiving side looks up the damage by the attacker's name. The
  // authority calls directly instead of sending to itself.
  if (is_multiplayer_authority())
    receive_damage(body->get_name(), 0.0, Vector2(), false);
  else
    rpc_id(get_multiplayer_authority(), "receive_damage", body->get_name(), 0.0, Vector2(), false);
}

void Zombie::apply_slowdown() { (void)slow_down(); }

Routine<> Zombie::slow_down() {
  speed *= slow_down_factor;
  co_await get_tree()->wait(slow_down_duration);
  // Sets the stored speed back instead of dividing the factor out, so repeated hits leave no
  // lasting loss.
  speed = original_speed;
}

// --- blood ---

Vector2 Zombie::calculate_blood_direction() {
  if (get_velocity().length_squared() > 0) return (-get_velocity()).normalized();
  if (Node2D* t = target_player.get()) {
    Vector2 d = get_global_position() - t->get_global_position();
    if (d.length_squared() > 0) return d.normalized();
  }
  return random_unit(get_tree()->rng());
}

// How far the lower edge of the body lies under its centre, taken from the first rectangle or
// circle that is not the wall collider. A rectangle 40 high gives 20, a circle of radius 12 gives
// 12. Without a fitting shape the drop is zero.
float Zombie::shape_drop() const {
  if (!use_collision_for_position) return 0;
  for (CollisionShape2D* shape : get_shapes()) {
    if (shape->get_name() == "wall_collider") continue;
    if (auto* rect = dynamic_cast<const RectangleShape2D*>(shape->get_shape().get())) return rect->get_size().y / 2;
    if (auto* circle = dynamic_cast<const CircleShape2D*>(shape->get_shape().get())) return circle->get_radius();
  }
  return 0;
}

Vector2 Zombie::calculate_blood_position(Vector2 base) {
  RandomNumberGenerator& rng = get_tree()->rng();
  Vector2 p = base + blood_position_offset + Vector2(0, shape_drop());
  // The scatter is drawn for each axis alone, so it fills a square of side 2r and not a disc.
  float r = float(blood_offset_range);
  return p + Vector2(float(rng.randf_range(-r, r)), float(rng.randf_range(-r, r)));
}

Vector2 Zombie::calculate_blood_position_with_direction(Vector2 base, Vector2 dir) {
  float d = float(get_tree()->rng().randf_range(min_blood_distance, max_blood_distance));
  return calculate_blood_position(base + dir * d);
}

// --- the push ---

void Zombie::apply_knockback_rpc(double force, double duration) {
  if (!is_multiplayer_authority() || is_dead) return;
  if (!std::isfinite(force) || !std::isfinite(duration) || force < 0 || force > MAX_PUSH_FORCE || duration < 0 ||
      duration > MAX_PUSH_DURATION) {
    print_warning("[Zombie] {}: empurrão recusado ({}, {})", zombie_id, force, duration);
    return;
  }
  // A zombie that is nearly still has no useful velocity, so its last direction serves, and
  // straight down if that is empty too.
  Vector2 move = get_velocity().length() > 1.0f ? get_velocity() : direction;
  if (move.length() < 0.01f) move = Vector2(0, 1);
  move = move.normalized();
  _knockback_facing_dir = move;
  // The push goes backwards while the facing stays forward: moving along (1, 0) with force 300
  // gives a velocity of (-300, 0), and the zombie still looks right.
  _knockback_velocity = -move * float(force);
  _knockback_timer = duration;
  rpc("_sync_knockback", get_global_position(), _knockback_velocity, duration, move,
      int64_t(get_tree()->get_ticks_msec()));
}

double Zombie::push_elapsed(int sender) const {
  // Two processes' clocks say nothing of each other: half the link's
  // round trip is how long ago the push began.
  auto* lobby = dynamic_cast<LobbySystem*>(get_tree()->get_root()->get_node_or_null("LobbySystem"));
  int64_t ping = lobby ? lobby->get_peer_ping(sender) : -1;
  // Halves the round trip and turns milliseconds into seconds: a ping of 80 gives 0.04. An unknown
  // ping counts as no delay.
  return ping > 0 ? double(ping) / 2000.0 : 0.0;
}

// Starts the push on a copy as if it had begun when the authority sent it: the time already gone
// is taken off the velocity, the duration and the distance left.
void Zombie::_sync_knockback(Vector2 start, Vector2 velocity, double duration, Vector2 facing, int64_t) {
  if (is_multiplayer_authority()) return;
  if (!finite(start) || !finite(velocity) || !finite(facing) || !std::isfinite(duration) || duration < 0 ||
      duration > MAX_PUSH_DURATION || velocity.length() > MAX_PUSH_FORCE) {
    print_warning("[Zombie] {}: empurrão recusado", zombie_id);
    return;
  }
  // A delay longer than the push counts as the whole push, so the remaining time cannot go
  // negative.
  double elapsed = std::clamp(push_elapsed(get_multiplayer()->get_remote_sender_id()), 0.0, duration);
  Vector2 decayed = toward_zero(velocity, float(KNOCKBACK_DECELERATION * elapsed));
  // Under steady braking the distance is the mean velocity times the time: from 200 down to 160
  // over 0.1 seconds is 18 units.
  Vector2 estimate = start + (velocity + decayed) * 0.5f * float(elapsed);
  // Positions buffered before the push would otherwise still be there to draw the copy back to its
  // old path.
  _position_buffer.clear();
  place_copy(estimate);
  // push_step moves the copy with move_and_slide, which needs enabled shapes to be stopped by
  // walls.
  for (CollisionShape2D* shape : get_shapes()) shape->set_disabled(false);
  _knockback_facing_dir = facing;
  _knockback_velocity = decayed;
  _remote_knockback_timer = duration - elapsed;
  if (_remote_knockback_timer <= 0) {
    _remote_knockback_timer = 0;
    _knockback_velocity = Vector2();
  }
}

// Returns true when this step was spent on the push. Authority and copies run the same movement,
// each on its own timer; afterwards the authority sends its step, and a copy carries its smoothing
// along.
bool Zombie::push_step(double step) {
  double& timer = is_multiplayer_authority() ? _knockback_timer : _remote_knockback_timer;
  if (timer <= 0) return false;
  timer -= step;
  set_velocity(_knockback_velocity);
  move_and_slide();
  if (_is_on_screen) _update_animation_from_direction(_knockback_facing_dir);
  // Braked after the move, so the first step goes at the full push velocity.
  _knockback_velocity = toward_zero(_knockback_velocity, float(KNOCKBACK_DECELERATION * step));
  if (is_multiplayer_authority()) {
    send_step(step);
  } else {
    // Keeps the smoothed position on the body, so that smoothing goes on from where the push
    // ended.
    _smoothed_position = get_global_position();
    if (timer <= 0) {
      timer = 0;
      _position_buffer.clear();
      _extrapolate_velocity = Vector2();
    }
  }
  return true;
}

// --- the death ---

void Zombie::rpc_die() {
  if (!is_dead) _die(Vector2(0, 1), false);
}

void Zombie::rpc_die_with_dir(Vector2 death_direction, bool skip_blood_effects) {
  if (is_dead) return;
  // A broken direction is replaced, not refused, because the death itself must still take place.
  if (!finite(death_direction)) death_direction = Vector2(0, 1);
  _die(death_direction, skip_blood_effects);
}

// Ends the zombie on this peer. The flags come first and the areas are switched off next, so
// handlers that test is_dead stop before the blood, sound and animation begin. The removal follows
// later in finish_death.
void Zombie::_die(Vector2 death_direction, bool skip_blood_effects) {
  if (_death_started) return;
  _death_started = true;
  is_dead = true;
  set_velocity(Vector2());
  for (int area = 0; area < AREA_COUNT; ++area) set_area_shape(Area(area), false);
  _position_buffer.clear();
  _extrapolate_velocity = Vector2();
  current_state = ZombieState::PATROL;
  disable_ray();
  // Drops are rolled on the authority alone; a roll on each peer would give several results for
  // one death.
  if (is_multiplayer_authority()) _drop_death_item();
  _pending_death_splats.clear();
  if (!skip_blood_effects) {
    RandomNumberGenerator& rng = get_tree()->rng();
    if (Global* g = get_global(this)) g->add_blood_death(calculate_blood_position(get_global_position()), death_direction);
    // One splat is placed at once; these wait in the queue, and drain_death_splats lays them down
    // one at a time.
    int64_t n = rng.randi_range(DEATH_BLOOD_SPLATS_MIN, DEATH_BLOOD_SPLATS_MAX);
    for (int64_t i = 0; i < n; ++i) {
      // Distance is drawn evenly from zero to the radius, which crowds the splats toward the
      // centre.
      Vector2 off = random_unit(rng) * float(rng.randf() * DEATH_BLOOD_RADIUS);
      Vector2 dir = off.length() < 0.01f ? Vector2(0, 1) : off.normalized();
      _pending_death_splats.push_back({get_global_position() + off, dir});
    }
    (void)splash_next_frame(death_direction);
  }
  if (auto* shadow = get_node<CanvasItem>("shadow")) shadow->set_visible(false);
  ZombieLook::play_parts(present_layers(), "death_down");
  _play_zombie_sound_local(skip_blood_effects ? "impact_punch" : "splat");
  if (auto* cooldown = get_node<Timer>("attack_cooldown")) cooldown->stop();
  (void)finish_death();
}

Routine<> Zombie::splash_next_frame(Vector2 death_direction) {
  co_await get_tree()->next_frame();
  _spawn_blood_splash(get_global_position(), death_direction);
}

// Lays at most one queued splat per interval. True means the queue was not empty when called, even
// if this call took the last one.
bool Zombie::drain_death_splats(double delta) {
  if (_pending_death_splats.empty()) return false;
  _death_splat_timer += delta;
  if (_death_splat_timer < DEATH_SPLAT_INTERVAL - SceneTree::TIMER_EPSILON) return true;
  _death_splat_timer = 0;
  // Copied out before the erase, which would leave a reference to the front pointing at another
  // splat or at nothing.
  PendingDeathSplat s = _pending_death_splats.front();
  _pending_death_splats.erase(_pending_death_splats.begin());
  if (Global* g = get_global(this)) g->add_blood_death(s.pos, s.dir);
  return true;
}

void Zombie::_drop_death_item() { DeathDrops::roll(this, death_drops, 5.0, 30.0); }

void Zombie::_spawn_blood_splash(Vector2 position, Vector2 dir) {
  Node* parent = get_tree()->get_first_node_in_group("world");
  if (!parent) parent = get_tree()->get_current_scene();
  if (!parent) parent = get_tree()->get_root();
  std::unique_ptr<Node> node = content().instantiate(BloodSplash::SCENE);
  auto* splash = dynamic_cast<BloodSplash*>(node.get());
  // If the scene is of another type, node still owns it and frees it on return.
  if (!splash) return;
  splash->set_modulate(get_modulate());
  bool top = true;
  // In the upper half of the screen, or without a camera, the splash sits 21 units down; in the
  // lower half it sits 35 down and is flipped upside down.
  if (Camera2D* camera = get_viewport_camera()) top = position.y <= camera->get_screen_center_position().y;
  splash->set_global_position(position + Vector2(dir.x * 10.0f, top ? 21.0f : 35.0f));
  auto* s = splash->get_node<AnimatedSprite2D>("AnimatedSprite2D");
  if (s) {
    s->set_flip_h(dir.x > 0);
    s->set_flip_v(!top);
    s->set_frame(0);
  }
  // Ownership passes to the tree here. The raw pointer s stays usable because the sprite still
  // belongs to the same node, and it plays once that node is in the tree.
  parent->add_child_node(std::move(node));
  if (s) s->play("blood_splash");
}

// Waits for the death animation, for two seconds at most in case its signal does not come, or one
// second if nothing plays. With the three seconds after that, the body is hidden about five
// seconds after death at the latest.
Routine<> Zombie::finish_death() {
  if (AnimatedSprite2D* skin = layer(0); skin && skin->is_playing())
    co_await wait_signal_or_timeout(get_tree(), skin->animation_finished, 2.0);
  else
    co_await get_tree()->wait(1.0);
  co_await get_tree()->wait(3.0);
  _set_parts_visible(false);
  // Such a zombie leaves its removal to whoever listens to died, so the container hears nothing of
  // it.
  if (leaves_by_signal()) {
    died.emit();
    co_return;
  }
  // Copies stop here, hidden; the authority alone reports the death, so it is counted once.
  if (!is_multiplayer_authority()) co_return;
  if (auto* container = dynamic_cast<ZombieContainer*>(get_tree()->get_first_node_in_group("zombie_container")))
    container->zombie_died(this, chunk_key, zombie_id);
}

}  // namespace game
