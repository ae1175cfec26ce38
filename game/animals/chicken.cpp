/*
 * Runs a chicken's behaviour on the peer that has authority over it, while other peers interpolate
 * its position. On that peer a timer picks random walks or pauses, and the physics step looks for
 * threats, moves the body and sends the result. The periodic scan, the detection area and gunshots
 * all lead to start_running, which sets the target and the RUN state. flight_step then steers away
 * until the target is far enough or gone, and _stop_running returns to wandering.
 */
#include "game/animals/chicken.h"

#include <cmath>
#include <numbers>

#include "engine/audio/audio_stream_player_2d.h"
#include "engine/canvas/animated_sprite_2d.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/core/timer.h"
#include "engine/io/content.h"
#include "engine/physics/area_2d.h"
#include "game/core/death_drops.h"
#include "game/player/player.h"
#include "game/player/player_body.h"
#include "game/zombie/zombie.h"
#include "game/zombie/zombie_manager.h"

namespace game {
using namespace engine;

namespace {
// One over the square root of two, which gives the diagonal vectors length 1 and so the same speed
// as the straight ones.
constexpr float DIAG = 0.70710678f;
constexpr RpcConfig ANY_LOCAL_RELIABLE{RpcCaller::ANY_PEER, true, RpcTransfer::RELIABLE};
constexpr RpcConfig AUTHORITY_UNRELIABLE{RpcCaller::AUTHORITY, false, RpcTransfer::UNRELIABLE};
// Shots are heard by the host, which alone tells the creatures.
constexpr RpcConfig HOST_LOCAL_RELIABLE{RpcCaller::HOST, true, RpcTransfer::RELIABLE};

// Summed steps can end a hair short of the period through rounding; without the tolerance the
// event would slip to the next step.
bool reached(double elapsed, double period) { return elapsed >= period - SceneTree::TIMER_EPSILON; }
}  // namespace

// Each row holds a key, an animation suffix, whether the sprite is mirrored, and a movement
// vector. Left-facing rows reuse the right-facing animations mirrored, and the three upward rows
// share one animation and one vector. The first row doubles as the fallback in direction.
const std::array<Chicken::Direction, 8> Chicken::direction_map = {{
    {"right", "right", false, {1, 0}},
    {"down_right", "down_right", false, {DIAG, DIAG}},
    {"down", "down", false, {0, 1}},
    {"down_left", "down_right", true, {-DIAG, DIAG}},
    {"left", "right", true, {-1, 0}},
    {"up_left", "up", false, {0, -1}},
    {"up", "up", false, {0, -1}},
    {"up_right", "up", false, {0, -1}},
}};

Chicken::Chicken() : CharacterBody2D("Chicken") {
  death_drops.push_back(DeathDrops::entry(DeathDrops::RAW_DRUMSTICK, 0, 1, 1.0));
}

Chicken::~Chicken() = default;

void Chicken::_bind_members(ClassInfo& info) {
  info.bind_field("is_dead", &Chicken::is_dead);
  info.bind_field("health", &Chicken::health);
  info.bind_field("chicken_id", &Chicken::chicken_id);
  info.bind_field("chunk_key", &Chicken::chunk_key);
  info.bind_method("set_chicken_id", &Chicken::set_chicken_id);
  info.bind_method("get_chicken_id", &Chicken::get_chicken_id);
  info.bind_method("set_chunk_key", &Chicken::set_chunk_key);
  info.bind_method("get_chunk_key", &Chicken::get_chunk_key);
  info.bind_method("set_is_mine", &Chicken::set_is_mine);
  info.bind_method("get_is_mine", &Chicken::get_is_mine);
  info.bind_rpc("_rpc_sync_position", &Chicken::_rpc_sync_position, AUTHORITY_UNRELIABLE);
  info.bind_rpc("_rpc_sync_state", &Chicken::_rpc_sync_state, AUTHORITY_UNRELIABLE);
  info.bind_rpc("receive_damage", &Chicken::receive_damage, ANY_LOCAL_RELIABLE,
                {Variant(0.0), Variant(Vector2()), Variant(false)});
  info.bind_rpc("rpc_die", &Chicken::rpc_die, ANY_LOCAL_RELIABLE);
  info.bind_rpc("rpc_play_chicken_sound", &Chicken::rpc_play_chicken_sound, ANY_LOCAL_RELIABLE);
  info.bind_rpc("alert_to_gunshot", &Chicken::alert_to_gunshot, HOST_LOCAL_RELIABLE);
}

// Builds a chicken from its scene and returns a pointer to it, or null without a container or a
// usable scene. The container takes ownership. Identity, chunk key and authority are set before
// the node is added, because _ready reads the id and the authority.
Chicken* Chicken::spawn(Node* container, const std::string& id, const std::string& key, Vector2 position,
                        int authority, bool mine) {
  std::unique_ptr<Node> node = content().instantiate(SCENE);
  auto* chicken = dynamic_cast<Chicken*>(node.get());
  if (!container || !chicken) {
    print_error("[Chicken] cena \"{}\" não disponível", SCENE);
    return nullptr;
  }
  chicken->set_position(position);
  chicken->set_name("Chicken_" + id);
  chicken->set_multiplayer_authority(authority);
  chicken->set_chicken_id(id);
  chicken->set_chunk_key(key);
  chicken->set_is_mine(mine);
  container->add_child_node(std::move(node));
  return chicken;
}

// --- start-up ---

void Chicken::_exit_tree() {
  if (ZombieManager* m = ZombieManager::of(this)) m->unkey_creature(this, chicken_id);
  CharacterBody2D::_exit_tree();
}

void Chicken::_ready() {
  sprite_ = find_child_of_type<AnimatedSprite2D>();
  wander_timer_ = get_node<Timer>("Timer");
  damage_cooldown_ = get_node<Timer>("Take_damage_cooldown");
  detection_ = get_node<Area2D>("player_detection");
  voice_ = get_node<AudioStreamPlayer2D>("chicken_streamplayer");
  add_to_group("chicken");
  // The threat search uses "zombie_ai" and not this group, so chickens do not flee from each
  // other.
  add_to_group("zombie");
  // Its positions travel with the zombies' in the target service's stream.
  if (ZombieManager* m = ZombieManager::of(this)) m->key_creature(this, chicken_id);
  set_physics_process(true);
  chicken_sound_interval = get_tree()->rng().randf_range(4.0, 9.0);
  // Remembered so that the physics step reports a handover only when the authority changes after
  // this point.
  authority_seen_ = get_multiplayer_authority();
  if (is_multiplayer_authority()) {
    _change_to_random_state();
    restart_wander_timer();
  } else if (Timer* t = wander_timer()) {
    // Wandering is decided by the authority alone, so the timer rests on the other peers until
    // take_over restarts it.
    t->stop();
  }
}

void Chicken::take_over() {
  // A chicken handed to this peer walks again at once instead of standing
  // until something scares it.
  if (is_dead || state == State::RUN) return;
  _change_to_random_state();
  restart_wander_timer();
}

// --- directions ---

const char* Chicken::_vector_to_direction_key(Vector2 v) {
  // With y down, (1, 1) gives 45 degrees and sector 1, while (0, -1) gives -90, shifted to 270,
  // and sector 6. A zero vector gives sector 0.
  double a = std::atan2(double(v.y), double(v.x));
  if (a < 0) a += 2 * std::numbers::pi;
  // Rounding centres each sector on its direction. 350 degrees rounds to 8, and the modulo wraps
  // that back to 0.
  int sector = int(std::lround(a / (std::numbers::pi / 4))) % 8;
  std::string_view key = direction_keys[size_t(sector)];
  return key == "up_left" || key == "up_right" ? "up" : direction_keys[size_t(sector)];
}

const Chicken::Direction& Chicken::direction(const char* key) {
  for (const Direction& d : direction_map)
    if (std::string_view(d.key) == key) return d;
  return direction_map[0];
}

void Chicken::play(const char* prefix, const Direction& d, double speed) {
  AnimatedSprite2D* s = sprite();
  if (!s) return;
  s->set_flip_h(d.mirrored);
  s->set_speed_scale(speed);
  std::string name = std::string(prefix) + "_" + d.suffix;
  // An animation that is already playing is not restarted, so calling this on each flight step
  // does not freeze it on its first frame. Flip and speed are updated regardless.
  if (s->get_animation() != name || !s->is_playing())
    if (s->has_animation(name)) s->play(name);
}

// --- wandering ---

void Chicken::_change_to_random_state() {
  RandomNumberGenerator& rng = get_tree()->rng();
  bool walk = rng.randf() < 0.5;
  // Rows 5 to 7 hold the same vector, so three of the eight equally likely draws lead to the same
  // upward direction.
  const Direction& d = direction(_vector_to_direction_key(direction_map[size_t(rng.randi_range(0, 7))].vector));
  state = walk ? State::WALK : State::IDLE;
  play(walk ? "walk" : "idle", d, ANIM_SPEED_WALK);
  // A pause keeps the drawn direction for the sprite's facing but has no movement.
  current_direction = walk ? d.vector : Vector2();
  set_velocity(current_direction * WALK_SPEED);
}

void Chicken::restart_wander_timer() {
  if (Timer* t = wander_timer()) t->start(get_tree()->rng().randf_range(2.0, 5.0));
}

void Chicken::_on_timer_timeout() {
  // A timeout must not replace a flight with a random walk, nor move a chicken that is dead or
  // controlled elsewhere.
  if (!is_multiplayer_authority() || is_dead || state == State::RUN) return;
  _change_to_random_state();
  restart_wander_timer();
}

// --- threats ---

Node2D* Chicken::_find_nearest_threat() const {
  Vector2 here = get_global_position();
  // Starting from the squared radius makes it the limit of the search: a candidate has to be
  // strictly nearer than this, and later strictly nearer than the best so far.
  float best = float(flee_detection_radius * flee_detection_radius);
  Node2D* found = nullptr;
  auto consider = [&](Node* n, bool skip_dead) {
    auto* c = dynamic_cast<Node2D*>(n);
    if (!c || (skip_dead && Mortal::is_dead_node(c))) return;
    float d2 = here.distance_squared_to(c->get_global_position());
    if (d2 < best) {
      best = d2;
      found = c;
    }
  };
  // Survivors before zombies: the first met wins a tie.
  get_tree()->for_each_in_group("player_body", [&](Node* n) { consider(n, false); });
  // The target service holds the tree's zombies already cast.
  if (ZombieManager* m = ZombieManager::of(this)) {
    for (const Ref<Zombie>& ref : m->zombies()) {
      Zombie* z = ref.get();
      if (!z || z->is_dead) continue;
      float d2 = here.distance_squared_to(z->get_global_position());
      if (d2 < best) {
        best = d2;
        found = z;
      }
    }
    // With a manager the search ends here, so the group walk below is just the fallback for a tree
    // without one.
    return found;
  }
  get_tree()->for_each_in_group("zombie_ai", [&](Node* n) { consider(n, true); });
  return found;
}

void Chicken::start_running(Node2D* threat) {
  player_ref = threat;
  state = State::RUN;
  // A new flight starts in the near phase. A caller that wants the distance-limited phase must set
  // the flag after this call, as alert_to_gunshot does.
  is_extra_flee = false;
  if (Timer* t = wander_timer()) t->stop();
}

void Chicken::_stop_running() {
  player_ref.reset();
  is_extra_flee = false;
  _fleeing_from_gunshot = false;
  state = State::IDLE;
  _change_to_random_state();
  restart_wander_timer();
}

void Chicken::_on_player_detection_body_entered(Node* body) {
  auto* b = dynamic_cast<Node2D*>(body);
  if (!is_multiplayer_authority() || is_dead || !b) return;
  if (b->is_in_group("player_body") || b->is_in_group("zombie_ai")) start_running(b);
}

void Chicken::_on_player_detection_body_exited(Node* body) {
  if (!is_multiplayer_authority()) return;
  // Leaving the area does not end the flight; it switches to running until a set distance is
  // reached. Other bodies leaving are ignored.
  if (body && player_ref.get() == body) is_extra_flee = true;
}

void Chicken::alert_to_gunshot(const std::string& shooter_name, Vector2 shooter_pos) {
  if (!is_multiplayer_authority() || is_dead || state == State::RUN) return;
  // A NaN position would pass the radius test below, since comparisons with NaN are false.
  if (!std::isfinite(shooter_pos.x) || !std::isfinite(shooter_pos.y)) return;
  if (double(get_global_position().distance_to(shooter_pos)) > gunshot_alert_radius) return;
  Node2D* body = nullptr;
  get_tree()->for_each_in_group("players", [&](Node* p) {
    // The first player with the name wins; once a body is found, the rest of the group is passed
    // over.
    if (body || p->get_name() != shooter_name) return;
    auto* survivor = dynamic_cast<Player*>(p);
    if (survivor && survivor->player_body)
      body = survivor->player_body;
    else
      body = p->find_child_of_type<CharacterBody2D>();
  });
  if (!body) return;
  start_running(body);
  // Both flags follow start_running, which clears the first. Together they select the gunshot
  // distance as the limit in flight_step.
  is_extra_flee = true;
  _fleeing_from_gunshot = true;
}

// --- the fixed-rate step ---

void Chicken::_physics_process(double) {
  if (is_dead) return;
  int authority = get_multiplayer_authority();
  // Handover is noticed by comparing with the last step's value, so take_over runs once per change
  // and not on each step.
  if (authority != authority_seen_) {
    authority_seen_ = authority;
    if (is_multiplayer_authority()) take_over();
  }
  if (!is_multiplayer_authority()) {
    _interpolate_position();
    return;
  }
  const double step = SceneTree::PHYSICS_STEP;
  cluck_step(step);
  if (state != State::RUN) {
    _flee_scan_timer += step;
    if (reached(_flee_scan_timer, FLEE_SCAN_INTERVAL)) {
      _flee_scan_timer = 0;
      if (Node2D* threat = _find_nearest_threat()) start_running(threat);
    }
  }
  // Set by flight_step when it gives up. That step then neither moves nor sends, and the new
  // wandering velocity takes effect from the next one.
  flight_ended_this_step_ = false;
  if (state == State::RUN)
    flight_step();
  else if (state == State::IDLE)
    set_velocity(Vector2());
  if (flight_ended_this_step_ || is_dead) return;
  move_and_slide();
  send_step(step);
}

void Chicken::flight_step() {
  Node2D* threat = player_ref.get();
  // The target may have left the game during the flight; an empty reference ends it.
  if (!threat) {
    flight_ended_this_step_ = true;
    _stop_running();
    return;
  }
  Vector2 away = get_global_position() - threat->get_global_position();
  if (is_extra_flee) {
    float limit = _fleeing_from_gunshot ? GUNSHOT_FLEE_DISTANCE : EXTRA_FLEE_DISTANCE;
    if (away.length() > limit) {
      flight_ended_this_step_ = true;
      _stop_running();
      return;
    }
  } else {
    Area2D* detect = detection_.get();
    // Covers a threat that was never inside the area, such as one found by the scan. The distance
    // limit applies from the next step.
    if (!detect || !detect->overlaps_body(threat)) is_extra_flee = true;
  }
  // Standing exactly on the threat gives no direction to run in, so the chicken stays put for this
  // step.
  set_velocity(away.length_squared() > 0 ? away.normalized() * RUN_SPEED : Vector2());
  play("walk", direction(_vector_to_direction_key(away)), ANIM_SPEED_RUN);
}

}  // namespace game
