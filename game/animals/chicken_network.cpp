// A chicken's stream to the other peers, its hits, its death and its sounds.
#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/audio/audio_stream_player.h"
#include "engine/audio/audio_stream_player_2d.h"
#include "engine/canvas/animated_sprite_2d.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/core/timer.h"
#include "engine/physics/area_2d.h"
#include "game/animals/chicken.h"
#include "game/animals/chicken_keeper.h"
#include "game/core/death_drops.h"
#include "game/zombie/zombie_manager.h"

namespace game {
using namespace engine;

namespace {
// A period counts as over a hair early, so a sum of steps that rounding leaves just short of it
// does not wait for one more step.
bool reached(double elapsed, double period) { return elapsed >= period - SceneTree::TIMER_EPSILON; }
constexpr int CLUCKS = 4;
// A cluck travels as an index into this table, so the order has to be the same on every peer.
constexpr const char* CLUCK_NAMES[CLUCKS] = {"sounds/ChickenClucking", "sounds/ChickenClucking2",
                                            "sounds/ChickenClucking3", "sounds/ChickenClucking4"};
constexpr const char* CRY_NAMES[2] = {"sounds/ChickenDie", "sounds/ChickenDie2"};
// What a hit that names no amount takes without the attacker's own figure.
constexpr double UNNAMED_HIT = 5.0;

// The stream a holder keeps, or null.
std::shared_ptr<AudioStream> held_stream(const Node* owner, const char* path) {
  // The players under "sounds" serve as shelves here: their streams are lent to the chicken's own
  // positional player.
  auto* holder = owner->get_node<AudioStreamPlayer>(path);
  return holder ? holder->get_stream() : nullptr;
}
}  // namespace

double Chicken::local_time() const { return double(get_tree()->get_ticks_msec()) / 1000.0; }

// --- sending, on the authority ---

void Chicken::send_step(double step) {
  sync_timer += step;
  if (reached(sync_timer, sync_interval)) {
    // The overshoot is dropped, not carried over: with steps of 0.1 s and an interval of 0.15 s
    // the send falls at 0.2 s, then again 0.2 s later.
    sync_timer = 0;
    // With a zombie manager in reach the position is queued there under the chicken's id;
    // otherwise the chicken sends it by itself.
    if (ZombieManager* m = ZombieManager::of(this))
      m->queue_position(this, chicken_id);
    else
      rpc("_rpc_sync_position", get_global_position());
  }
  _state_sync_timer += step;
  if (reached(_state_sync_timer, STATE_SYNC_INTERVAL)) {
    _state_sync_timer = 0;
    AnimatedSprite2D* s = sprite();
    rpc("_rpc_sync_state", int64_t(state), s ? s->get_animation() : std::string("idle_down"),
        s ? s->is_flipped_h() : false);
  }
}

// --- receiving, on the other peers ---

void Chicken::_rpc_sync_position(Vector2 position) {
  // A position that arrives after the death must not refill the buffer that rpc_die emptied.
  if (is_dead) return;
  // The stamp is the arrival time on this peer's clock, so the clocks of two peers need not agree.
  _position_buffer.push_back({position, local_time()});
  while (_position_buffer.size() > MAX_BUFFER_SIZE) _position_buffer.pop_front();
  // The first sample places the copy at once; later ones move it through _interpolate_position.
  if (!_has_initial_position) {
    _has_initial_position = true;
    set_global_position(position);
  }
}

void Chicken::_rpc_sync_state(int64_t remote_state, const std::string& animation, bool mirrored) {
  if (is_dead) return;
  AnimatedSprite2D* s = sprite();
  // The message is checked whole before anything is applied: the state must lie within the enum
  // and the sprite must know the animation.
  if (remote_state < 0 || remote_state > int64_t(State::RUN) || (s && !s->has_animation(animation))) {
    print_warning("[Chicken] estado recusado: {} \"{}\"", remote_state, animation.substr(0, 32));
    return;
  }
  if (!s) return;
  s->set_flip_h(mirrored);
  if (s->get_animation() != animation) s->play(animation);
  // The remote state picks the playback speed; the copy's own `state` is left as it was.
  s->set_speed_scale(remote_state == int64_t(State::RUN) ? ANIM_SPEED_RUN : ANIM_SPEED_WALK);
}

bool Chicken::_interpolate_position() {
  if (_position_buffer.empty()) return false;
  double now = local_time();
  double render = now - INTERPOLATION_DELAY;
  // One sample is kept however old it is, so front() and back() below stay valid and a silent
  // stream leaves the copy at its last known place.
  while (_position_buffer.size() > 1 && _position_buffer.front().time < now - SAMPLE_MAX_AGE)
    _position_buffer.pop_front();
  const Sample& oldest = _position_buffer.front();
  const Sample& newest = _position_buffer.back();
  if (_position_buffer.size() == 1 || render <= oldest.time) {
    set_global_position(oldest.position);
    return true;
  }
  // Past the newest sample the copy runs on at the speed of the last two: x 10 at 1.00 s and 13 at
  // 1.15 s give 20 per second, so at 1.20 s it stands at 14. This ends when the pruning above
  // leaves a single sample.
  if (render >= newest.time) {
    const Sample& before = _position_buffer[_position_buffer.size() - 2];
    double dt = newest.time - before.time;
    Vector2 velocity = dt > 0 ? (newest.position - before.position) / float(dt) : Vector2();
    set_global_position(newest.position + velocity * float(render - newest.time));
    return true;
  }
  for (size_t i = 0; i + 1 < _position_buffer.size(); ++i) {
    const Sample& a = _position_buffer[i];
    const Sample& b = _position_buffer[i + 1];
    if (render < a.time || render > b.time) continue;
    double span = b.time - a.time;
    // Samples at 2.00 and 2.20 s with a render time of 2.05 s give t = 0.25. Two samples with the
    // same stamp take the later one, which avoids a division by zero.
    float t = span > 0 ? float((render - a.time) / span) : 1.0f;
    set_global_position(a.position.lerp(b.position, t));
    return true;
  }
  return true;
}

// --- hits ---

bool Chicken::hit_from_area(const Node2D* target, const Area2D* area, AreaHit& hit) {
  // On false `hit` is left untouched, so callers must test the result before reading it.
  if (!target || !area || !(area->is_in_group("damage") || area->is_in_group("player_attack"))) return false;
  // An amount of 0 means "not named": receive_damage then looks up the attacker's own figure.
  hit.amount = area->has_meta("damage_amount") ? area->get_meta("damage_amount").as_float(0.0) : 0.0;
  hit.attacker.clear();
  Vector2 from = area->get_global_position();
  if (area->has_meta("owner_name")) {
    hit.attacker = area->get_meta("owner_name").to_string();
  } else {
    // Without an owner name the climb stops at the nearest "player_body" ancestor; with none the
    // attacker stays empty and the direction starts at the area itself.
    for (Node* n = area->get_parent(); n; n = n->get_parent())
      if (n->is_in_group("player_body")) {
        hit.attacker = n->get_name();
        if (auto* n2 = dynamic_cast<Node2D*>(n)) from = n2->get_global_position();
        break;
      }
  }
  Vector2 d = target->get_global_position() - from;
  hit.direction = d.length_squared() > 0 ? d.normalized() : Vector2();
  return true;
}

void Chicken::_on_chicken_hitbox_area_entered(Area2D* area) {
  AreaHit hit;
  if (!hit_from_area(this, area, hit)) return;
  // Health changes on the authority alone, so another peer that sees the overlap forwards it.
  // Several reports of one blow count once if they arrive within the cooldown.
  if (is_multiplayer_authority())
    receive_damage(hit.attacker, hit.amount, hit.direction, false);
  else
    rpc_id(get_multiplayer_authority(), "receive_damage", hit.attacker, hit.amount, hit.direction, false);
}

void Chicken::receive_damage(const std::string& attacker, double amount, Vector2, bool) {
  if (!is_multiplayer_authority() || is_dead || !can_take_damage) return;
  // Any peer may hit: a hit that is no number, or a name longer than any
  // peer's, is refused; a huge one is only a kill.
  if (!std::isfinite(amount) || attacker.size() > MAX_ATTACKER_NAME) {
    print_warning("[Chicken] dano recusado de \"{}\"", attacker.substr(0, MAX_ATTACKER_NAME));
    return;
  }
  amount = std::clamp(amount, 0.0, MAX_HIT);
  // Negative amounts were clamped to 0 just above, so they too are replaced by the attacker's
  // figure.
  if (amount <= 0) amount = ZombieManager::attacker_damage(this, attacker, UNNAMED_HIT);
  // The fraction is cut off: a hit of 7.9 takes 7, which leaves 3 of the initial 10.
  health -= int(amount);
  can_take_damage = false;
  // With the scene's timer the death is checked at once and the timeout lifts the cooldown;
  // without it the routine does both, so the death comes 0.3 s after the hit.
  if (Timer* cooldown = damage_cooldown_.get()) {
    cooldown->start();
    check_death();
    return;
  }
  (void)lift_cooldown_then_check();
}

Routine<> Chicken::lift_cooldown_then_check() {
  co_await get_tree()->wait(DAMAGE_COOLDOWN);
  can_take_damage = true;
  check_death();
}

void Chicken::_on_take_damage_cooldown_timeout() { can_take_damage = true; }

void Chicken::check_death() {
  if (health <= 0 && !is_dead) rpc("rpc_die");
}

// --- the death ---

void Chicken::rpc_die() {
  // A repeated call ends here, so the drops are rolled once and one finish_death runs.
  if (is_dead || _death_started) return;
  _death_started = true;
  is_dead = true;
  set_velocity(Vector2());
  set_physics_process(false);
  if (Timer* t = wander_timer()) t->stop();
  if (!is_multiplayer_authority()) _position_buffer.clear();
  if (AnimatedSprite2D* s = sprite()) {
    s->set_speed_scale(1.0);
    if (s->has_animation("dead")) s->play("dead");
  }
  std::vector<std::shared_ptr<AudioStream>> cries;
  for (const char* name : CRY_NAMES)
    if (auto stream = held_stream(this, name)) cries.push_back(std::move(stream));
  if (auto* player = voice_.get(); player && !cries.empty()) {
    // Each peer draws its own cry, so two peers may hear different ones.
    player->set_stream(cries[size_t(get_tree()->rng().randi_range(0, int64_t(cries.size()) - 1))]);
    player->play();
  }
  // Rolled on the authority alone, or each peer would ask for its own set of items.
  if (is_multiplayer_authority()) DeathDrops::roll(this, death_drops, 5.0, 25.0);
  (void)finish_death();
}

Routine<> Chicken::finish_death() {
  // Every peer that ran rpc_die waits and hides its own body; from there on just the authority
  // acts.
  co_await get_tree()->wait(DEATH_HIDE_DELAY);
  if (AnimatedSprite2D* s = sprite()) s->set_visible(false);
  if (!is_multiplayer_authority()) co_return;
  // A first node that is no ChickenKeeper counts as no keeper.
  if (auto* keeper = dynamic_cast<ChickenKeeper*>(get_tree()->get_first_node_in_group("zombie_spawn"))) {
    keeper->chicken_died(this, chunk_key, chicken_id);
    co_return;
  }
  // Without a keeper the host's copy goes; the others stay, hidden.
  queue_free();
}

// --- sounds ---

void Chicken::cluck_step(double step) {
  chicken_sound_timer += step;
  if (!reached(chicken_sound_timer, chicken_sound_interval)) return;
  chicken_sound_timer = 0;
  // The next pause is drawn before the checks below, so a cluck that finds the voice busy is
  // skipped and not retried on the next step.
  chicken_sound_interval = get_tree()->rng().randf_range(4.0, 9.0);
  auto* player = voice_.get();
  if (is_dead || !player || player->is_playing()) return;
  rpc("rpc_play_chicken_sound", get_tree()->rng().randi_range(0, CLUCKS - 1));
}

void Chicken::rpc_play_chicken_sound(int64_t index) {
  // The index comes from another peer and is used on the table below, so it is checked first.
  if (index < 0 || index >= CLUCKS) {
    print_warning("[Chicken] som recusado: {}", index);
    return;
  }
  auto* player = voice_.get();
  if (is_dead || !player) return;
  if (auto stream = held_stream(this, CLUCK_NAMES[index])) {
    player->set_stream(stream);
    player->play();
  }
}

}  // namespace game
