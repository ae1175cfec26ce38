// The shotgun: pump or fire by the length of the press, the blast and the
// pellets, bear traps on a pellet's way, the shot's sounds and flash on
// every peer, and the gunshot alert through the host.
#include "game/player/player_shotgun.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/audio/audio_stream_player.h"
#include "engine/audio/audio_stream_player_2d.h"
#include "engine/canvas/animated_sprite_2d.h"
#include "engine/canvas/canvas_modulate.h"
#include "engine/canvas/point_light_2d.h"
#include "engine/core/log.h"
#include "engine/core/multiplayer.h"
#include "engine/core/scene_tree.h"
#include "engine/core/tween.h"
#include "engine/physics/ray_cast_2d.h"
#include "engine/ui/progress_bar.h"
#include "game/core/game_mode.h"
#include "game/core/mortal.h"
#include "game/lobby/lobby_system.h"
#include "game/player/held_item_slot.h"
#include "game/player/player.h"
#include "game/player/player_body.h"
#include "game/player/player_melee.h"

namespace game {
using namespace engine;

namespace {
// Both the held press and the shot pose these layers, so a layer left out of the list would keep
// its earlier animation through either one.
constexpr int POSE_LAYERS[] = {Player::HEAD,  Player::HAIR,     Player::HEAD_OVERLAY,    Player::BODY,
                               Player::LEGS,  Player::SHOES,    Player::HANDS,           Player::BACKPACK,
                               Player::BACKPACK_WEAPON, Player::WEAPONS};
// Stands in when a layer has no animation for the aimed direction. If the body lacks this one too,
// the pose methods return before they touch a layer.
const std::string RIFLE_DOWN = "rifle_down";

// Gives the zero vector for zero input, so callers need no check of their own before a dot product
// or a scale.
Vector2 unit(Vector2 v) { return v.length_squared() > 0 ? v.normalized() : Vector2(); }
// Accepts null, so the result of a failed cast can go straight in.
bool usable(const Node* n) { return n && n->is_inside_tree() && !n->is_queued_for_deletion(); }
float radians(float degrees) { return float(degrees * PI / 180.0); }
}  // namespace

RayCast2D* PlayerShotgun::bullet_ray() const {
  return p_.player_body ? p_.player_body->get_node<RayCast2D>("bullet_raycast") : nullptr;
}

// Null when the slot is empty or is not a Node. Callers then reach the shells and the cocked state
// by property name, so every use has to test the result first.
Node* PlayerShotgun::hand() const { return dynamic_cast<Node*>(p_.hand_slot); }

Vector2 PlayerShotgun::body_position() const {
  return p_.player_body ? p_.player_body->get_global_position() : p_.get_global_position();
}

// Takes the charge direction, then the last motion, then straight down, so the result has length 1
// even for a survivor that has not moved yet. The blast's cone test relies on that length.
Vector2 PlayerShotgun::shot_direction() const {
  Vector2 d = p_.charge_direction.length_squared() > 0 ? p_.charge_direction : p_.previous_motion;
  if (d.length_squared() == 0) d = Vector2(0, 1);
  return d.normalized();
}

void PlayerShotgun::setup() {
  RayCast2D* r = bullet_ray();
  if (!r) return;
  r->set_enabled(false);
  // The ray starts at the body's own position plus MUZZLE_OFFSET, so without these exceptions it
  // could stop at the shooter's own shapes.
  r->add_exception(p_.player_body);
  for (const char* own : {"player_hitbox", "bullet_hitbox"})
    if (Node* a = p_.player_body->get_node_or_null(own)) r->add_exception(a);
}

// --- the press ---

void PlayerShotgun::start_charge_shotgun() {
  if (!p_.is_owner() || !p_.player_alive || !p_.is_shotgun_equipped) return;
  // A press that is already running keeps its timers; a second start changes nothing.
  if (p_.charge_state != Player::ChargeState::NONE) return;
  p_.melee().begin_press(FULL_CHARGE_TIME);
}

// Chooses by the state the press has reached: SHORT_PRESS pumps, a later state fires, or clicks
// when there is no hand slot or no shell. The timers stop before the state is read, and the reset
// comes last because the branches still read the state and the aim.
void PlayerShotgun::release_charge_shotgun() {
  if (!p_.is_owner() || p_.charge_state == Player::ChargeState::NONE) return;
  p_.melee().stop_timers();
  if (p_.charge_state == Player::ChargeState::SHORT_PRESS) {
    perform_shotgun_pump();
  } else if (Node* h = hand(); !h || h->get("current_ammo").as_int(0) <= 0) {
    p_.rpc("rpc_play_shotgun_unloaded");
  } else {
    perform_charged_shotgun_raycast();
  }
  p_.melee().reset_charge_state();
}

void PlayerShotgun::update_charge_animation_shotgun() {
  // Works like shot_direction() but keeps the zero case apart, so that a survivor with no
  // direction gets the unflipped "down" pose.
  Vector2 d = p_.charge_direction.length_squared() > 0 ? p_.charge_direction : p_.previous_motion;
  Player::BaseAndFlip dir = d.length_squared() > 0 ? Player::base_for_motion(d) : Player::BaseAndFlip{"down", false};
  p_.set_current_flip(dir.flip);
  std::string pose = std::string("rifle_") + dir.anim_base;
  if (!p_.has_anim(Player::BODY, pose)) {
    if (!p_.has_anim(Player::BODY, RIFLE_DOWN)) return;
    pose = RIFLE_DOWN;
  }
  p_.apply_attack_speed();
  for (int i : POSE_LAYERS) {
    AnimatedSprite2D* l = p_.layer(i);
    if (!l) continue;
    if (i == Player::HEAD_OVERLAY && !l->get_sprite_frames()) continue;
    // A hidden weapon layer is left alone, so holding the press does not start an animation on it.
    if (i == Player::WEAPONS && (!l->is_visible() || !l->get_sprite_frames())) continue;
    if (p_.has_anim(i, pose))
      l->play(pose);
    else if (p_.has_anim(i, RIFLE_DOWN))
      l->play(RIFLE_DOWN);
    // play() picks the animation and this puts it back on its first frame, so repeated calls hold
    // the pose while the press lasts.
    l->set_frame(0);
  }
}

// Aims the bullet ray along the current direction plus a random wobble and records what it meets
// in aimed_player or aimed_zombie. It deals no damage; the shot makes its own casts.
void PlayerShotgun::update_aim_raycast(double delta) {
  RayCast2D* r = bullet_ray();
  if (!p_.is_owner() || !r || !p_.is_shotgun_equipped) return;
  Vector2 dir = shot_direction();
  aim_wobble_timer -= delta;
  if (aim_wobble_timer <= 0) {
    aim_wobble_timer = Player::AIM_WOBBLE_INTERVAL;
    float spread = get_dynamic_shotgun_spread();
    // With panic at 70 the spread is 10 degrees, so the angle falls between about -0.175 and 0.175
    // radians. A calm survivor gets exactly 0.
    aim_wobble_angle = spread > 0 ? float(p_.get_tree()->rng().randf_range(-radians(spread), radians(spread))) : 0.0f;
    // Set even when the spread is 0, so a steady aim is still cast again once per interval and
    // notices targets that have moved.
    p_._aim_dirty = true;
  }
  // Without a new direction or a new wobble the last result stands and the cast is saved.
  if (dir == p_._last_aim_direction && !p_._aim_dirty) return;
  p_._last_aim_direction = dir;
  p_._aim_dirty = false;
  r->set_global_position(body_position() + MUZZLE_OFFSET);
  r->set_target_position(dir.rotated(aim_wobble_angle) * shotgun_range);
  r->set_enabled(true);
  r->force_raycast_update();
  // Both are cleared before the new result goes in, so at most one of them is set and a lost
  // target does not linger.
  p_.aimed_player = nullptr;
  p_.aimed_zombie = nullptr;
  // The ray usually meets a child area, so the search climbs from there to the node that can take
  // damage.
  Node* target = r->is_colliding() ? find_damageable_node(r->get_collider()) : nullptr;
  if (auto* other = dynamic_cast<Player*>(target); other && other != &p_)
    p_.aimed_player = other;
  else if (target && target->is_in_group("zombie"))
    p_.aimed_zombie = target;
}

// --- the pump ---

namespace {
// Carries the serial of its own pump through the wait, so end_pump() can tell whether that pump is
// still the current one.
Routine<> pump_wait(Player* p, uint64_t serial) {
  co_await p->get_tree()->wait(PlayerShotgun::PUMP_TIME);
  p->shotgun().end_pump(serial);
}

// Holds the body layer through a Ref and tests it after get(), so a layer that is gone counts as
// nothing to wait for.
Routine<> shot_wait(Player* p, Ref<AnimatedSprite2D> body, uint64_t serial) {
  // Nothing played (a sprite set without the pose): nothing to wait for.
  if (AnimatedSprite2D* b = body.get(); b && b->is_playing()) co_await b->animation_finished;
  p->shotgun().end_shot_animation(serial);
}
}  // namespace

void PlayerShotgun::perform_shotgun_pump() {
  if (!p_.is_owner() || !p_.player_alive || p_.is_pumping) return;
  p_.is_pumping = true;
  // Pumps and shots draw from one counter that is raised before use, so the first serial is 1 and
  // 0 is free to mean that nothing is waiting.
  pump_serial_ = ++next_serial_;
  if (TextureProgressBar* bar = p_.texture_progress_bar()) {
    bar->set_value(0);
    bar->set_visible(true);
    auto tween = p_.create_tween();
    // The bar fills in the same PUMP_TIME that pump_wait() waits, so it is full as the pump ends.
    tween->tween_property(bar, "value", bar->get_max(), PUMP_TIME);
  }
  // The variant is drawn once here and sent along, so every peer plays the same one. The range 1
  // to 3 has to match the cases of pump_sound().
  p_.rpc("rpc_play_shotgun_pump", int64_t(p_.get_tree()->rng().randi_range(1, 3)));
  (void)pump_wait(&p_, pump_serial_);
}

void PlayerShotgun::end_pump(uint64_t serial) {
  // Drops a wait that has been overtaken. If pump 4 is cancelled, pump_serial_ is 0 when its wait
  // returns with 4, and nothing is pumped.
  if (serial != pump_serial_ || !p_.is_pumping) return;
  pump_serial_ = 0;
  if (Node* h = hand()) {
    // The hand ejects a pending casing (the shells stay in), or sheds one
    // live shell of a cocked gun onto the ground when the drop can go; it
    // then cocks the gun.
    int64_t before = h->get("current_ammo").as_int(0);
    // Read before the call below, because pumping changes the cocked state and the casing. A
    // cocked gun with no casing that goes from 5 shells to 4 has wasted one, and only that case
    // prints.
    bool cocked = h->get("shotgun_cocked").as_bool(false);
    bool spent = h->get("spent_shell_available").as_bool(false);
    h->call("pump_shotgun");
    int64_t after = h->get("current_ammo").as_int(0);
    if (cocked && !spent && after < before) print("Pump desperdiçado! Shell dropada no chão.");
  }
  if (TextureProgressBar* bar = p_.texture_progress_bar()) {
    bar->set_visible(false);
    bar->set_value(0);
  }
  p_.is_pumping = false;
}

void PlayerShotgun::cancel() {
  // The routines are not stopped; they wake later, find that their serial no longer matches and
  // return. Their clean-up is skipped with them, so is_pumping, attack_ip and the progress bar
  // keep the values they have here.
  pump_serial_ = 0;
  shot_serial_ = 0;
}

// --- the shot ---

float PlayerShotgun::get_dynamic_shotgun_spread() const {
  // Tested from the highest step down, so the first match wins. The result is degrees to either
  // side: a panic of 60 gives 10, a cone 20 degrees wide.
  if (p_.panic >= 90) return 15;
  if (p_.panic >= 60) return 10;
  if (p_.panic >= 30) return 5;
  return 0;
}

float PlayerShotgun::calculate_shotgun_damage_by_distance(Vector2 muzzle, Vector2 position) const {
  // Falls in a straight line with distance. With the default values a hit at 250 of 500 gives 110
  // + (50 - 110) * 250 / 500 = 80, and the clamp keeps a point past the range at 50.
  float d = std::clamp(muzzle.distance_to(position), 0.0f, shotgun_range);
  // Keeps a zero range from dividing by zero below.
  if (shotgun_range <= 0) return MIN_DAMAGE;
  return shotgun_damage + (MIN_DAMAGE - shotgun_damage) * d / shotgun_range;
}

Node* PlayerShotgun::find_damageable_node(Node* node) {
  // Starts at the node itself and climbs, so the nearest node with either method wins. Null means
  // that nothing on the way up can be hurt.
  for (Node* n = node; n; n = n->get_parent())
    if (n->has_method("take_damage") || n->has_method("receive_damage")) return n;
  return nullptr;
}

Node* PlayerShotgun::get_bear_trap_from_collider(Node* collider) {
  // Returns the group member, which may be a parent of the collider. The ray exception needs the
  // collider itself, so find_shotgun_target() keeps both.
  for (Node* n = collider; n; n = n->get_parent())
    if (n->is_in_group("bear_trap")) return n;
  return nullptr;
}

void PlayerShotgun::activate_bear_trap_from_bullet(Node* trap) {
  // The "activated" test makes this harmless to repeat: a later pellet that meets the same trap
  // neither counts it nor reports it again.
  if (!p_.is_owner() || !usable(trap) || trap->get("activated").as_bool(false)) return;
  // Sprung on this peer first, without waiting for the answer that comes by way of the World.
  trap->call("apply_activated_state");
  ++report_.traps_sprung;
  // The match root plays it and springs it on every peer, by the host's word.
  Node* world = p_.get_tree()->get_first_node_in_group("World");
  if (!world) return;
  Variant cell = trap->get("cell");
  if (world->has_method("notify_bear_trap_sound")) world->call("notify_bear_trap_sound", {cell});
  if (world->has_method("notify_bear_trap_activated")) world->call("notify_bear_trap_activated", {cell});
}

PlayerShotgun::ShotgunTargetResult PlayerShotgun::find_shotgun_target(Vector2 direction, Vector2 origin) {
  ShotgunTargetResult result;
  Vector2 dir = unit(direction);
  // The default result is a miss at the far end of the range, which stands when no cast finds a
  // target.
  result.position = origin + dir * shotgun_range;
  RayCast2D* r = bullet_ray();
  if (!r) return result;
  r->set_enabled(true);
  std::vector<Node*> passed;
  // One cast more than MAX_TRAPS_PASSED: after five traps the sixth cast can still find what
  // stands behind them.
  for (int cast = 0; cast <= MAX_TRAPS_PASSED; ++cast) {
    r->set_global_position(origin);
    r->set_target_position(dir * shotgun_range);
    r->force_raycast_update();
    Node* collider = r->is_colliding() ? r->get_collider() : nullptr;
    if (!collider) break;
    if (Node* trap = get_bear_trap_from_collider(collider)) {
      activate_bear_trap_from_bullet(trap);
      // Each cast starts again from the same origin, so without this exception the next one would
      // stop at the same trap.
      r->add_exception(collider);
      passed.push_back(collider);
      continue;
    }
    result.hit = true;
    result.position = r->get_collision_point();
    result.collider = collider;
    break;
  }
  // Traps are ignored for this pellet only. The exceptions made in setup() are not in the list and
  // stay in force.
  for (Node* n : passed) r->remove_exception(n);
  return result;
}

// Hits only the nearest target in a short cone in front of the muzzle, at full damage. Returns its
// id, or an empty set, so the caller can keep the pellets from hurting it a second time.
std::set<ObjectID> PlayerShotgun::try_hit_by_proximity_shotgun(Vector2 direction, Vector2 muzzle) {
  Node* best = nullptr;
  float best_distance = 0;
  auto consider = [&](Node* n, Vector2 pos) {
    Vector2 to = pos - muzzle;
    float d = to.length();
    // A dot of 0.5 allows 60 degrees to either side. Aiming along (1, 0), a target 20 right and 20
    // down is 28.3 away with a dot of 0.71 and counts; one at (10, 30) has 0.32 and does not. A
    // target exactly on the muzzle gives 0 and is passed over.
    if (d > BLAST_RANGE || unit(to).dot(direction) < BLAST_DOT) return;
    // The strict comparison keeps the first of two equally near targets, so a creature wins over a
    // survivor.
    if (!best || d < best_distance) {
      best = n;
      best_distance = d;
    }
  };
  SceneTree* tree = p_.get_tree();
  for (Node2D* z : PlayerMelee::creatures_near(tree, muzzle, BLAST_RANGE)) consider(z, z->get_global_position());
  for (Node* n : tree->get_nodes_in_group("players")) {
    auto* other = dynamic_cast<Player*>(n);
    if (other && other != &p_ && !other->is_dead && usable(other->player_body))
      consider(other, other->player_body->get_global_position());
  }
  report_.blast_target = best;
  if (!best) return {};
  damage_target(best, shotgun_damage, direction);
  return {best->get_instance_id()};
}

void PlayerShotgun::damage_target(Node* target, float amount, Vector2 dir) {
  report_.last_damage = amount;
  // Survivors and creatures take damage by different calls, so the cast decides the path. Anything
  // that is not a Player is treated and counted as a zombie.
  if (auto* victim = dynamic_cast<Player*>(target)) {
    ++report_.survivor_hits;
    victim->remote_take_damage(amount, int64_t(p_.get_instance_id().value));
    // The bleed is applied by the peer that has authority over the victim: directly when that is
    // this one, otherwise by a call to that peer alone.
    if (victim->is_owner())
      victim->increase_bleed(HIT_BLEED);
    else
      victim->rpc_id(victim->get_multiplayer_authority(), "increase_bleed_rpc", HIT_BLEED);
    return;
  }
  ++report_.zombie_hits;
  // A shot is never an unarmed blow.
  target->rpc("receive_damage", p_.get_name(), double(amount), dir, false);
}

void PlayerShotgun::perform_charged_shotgun_raycast() {
  if (!p_.is_owner() || !p_.player_alive) return;
  Node* h = hand();
  if (!h || !h->get("shotgun_cocked").as_bool(false)) {
    print("Shotgun não engatilhada, não pode atirar.");
    return;
  }
  // The release checks the shells as well; this covers a direct call and leaves the last report
  // untouched.
  if (h->get("current_ammo").as_int(0) <= 0) {
    p_.rpc("rpc_play_shotgun_unloaded");
    return;
  }
  // Cleared before the blast, because the blast and the pellets both add to it.
  report_ = ShotReport{};
  // Direction and muzzle are fixed once, so the blast and all pellets of a shot share them.
  const Vector2 dir = shot_direction();
  const Vector2 muzzle = body_position() + MUZZLE_OFFSET;
  // Has to come before the pellets, which skip whatever it returns.
  std::set<ObjectID> blasted = try_hit_by_proximity_shotgun(dir, muzzle);
  if (RayCast2D* r = bullet_ray()) r->set_enabled(true);
  const float spread = radians(get_dynamic_shotgun_spread());
  for (int i = 0; i < shotgun_pellet_count; ++i) {
    float angle = spread > 0 ? float(p_.get_tree()->rng().randf_range(-spread, spread)) : 0.0f;
    Vector2 pellet = dir.rotated(angle);
    ShotgunTargetResult result = find_shotgun_target(pellet, muzzle);
    print_debug("[Player] {}: chumbo em {} ({})", p_.get_name(), result.position.to_string(),
                result.collider ? result.collider->get_path().text() : std::string("nada"));
    Node* target = result.hit ? find_damageable_node(result.collider) : nullptr;
    auto* survivor = dynamic_cast<Player*>(target);
    bool zombie = target && !survivor && target->is_in_group("zombie");
    // Only another survivor or a member of "zombie" is hurt. A pellet that meets anything else, a
    // wall for instance, is spent without damage.
    if ((!survivor || survivor == &p_) && !zombie) continue;
    if (blasted.count(target->get_instance_id())) continue;
    // Measured to the point where the ray struck, not to the target's centre.
    damage_target(target, calculate_shotgun_damage_by_distance(muzzle, result.position), pellet);
  }
  // Outside the pellet loop: a shot costs one call however many pellets it has, and it is made
  // even when all of them miss.
  h->call("consume_shotgun_ammo");
  p_.rpc("rpc_trigger_fire_flash");
  alert_nearby_zombies_to_gunshot();
  p_.rpc("rpc_play_shotgun_fire");
  Player::BaseAndFlip base = Player::base_for_motion(dir);
  p_.attack_ip = true;
  p_.set_current_flip(base.flip);
  perform_attack_shotgun(std::string("rifle_") + base.anim_base, p_.attack_charged_animation_speed);
  // A new serial makes the wait of an earlier shot stale, so its end cannot cut this animation
  // short.
  shot_serial_ = ++next_serial_;
  (void)shot_wait(&p_, Ref<AnimatedSprite2D>(p_.layer(Player::BODY)), shot_serial_);
}

void PlayerShotgun::end_shot_animation(uint64_t serial) {
  if (serial != shot_serial_) return;
  shot_serial_ = 0;
  if (RayCast2D* r = bullet_ray()) r->set_enabled(false);
  p_.attack_ip = false;
  // A press begun while the animation ran has its own direction, which must survive the end of the
  // old shot.
  if (p_.charge_state == Player::ChargeState::NONE) p_.charge_direction = Vector2();
  p_.aimed_player = nullptr;
  p_.aimed_zombie = nullptr;
}

// Unlike the held pose this sets no frame, so the animation runs on, and shot_wait() waits for the
// body layer to finish it.
void PlayerShotgun::perform_attack_shotgun(const std::string& name, float speed) {
  p_.apply_attack_speed(1.0f, speed);
  std::string pose = name;
  if (!p_.has_anim(Player::BODY, pose)) {
    if (!p_.has_anim(Player::BODY, RIFLE_DOWN)) return;
    pose = RIFLE_DOWN;
  }
  for (int i : POSE_LAYERS) {
    AnimatedSprite2D* l = p_.layer(i);
    if (!l) continue;
    if ((i == Player::HEAD_OVERLAY || i == Player::WEAPONS) && !l->get_sprite_frames()) continue;
    if (i == Player::WEAPONS && !l->is_visible()) continue;
    // The body's pose is settled above; any other layer falls back by itself, and one with neither
    // animation keeps what it had.
    if (p_.has_anim(i, pose))
      l->play(pose);
    else if (i != Player::BODY && p_.has_anim(i, RIFLE_DOWN))
      l->play(RIFLE_DOWN);
  }
}

// --- sounds ---

const char* PlayerShotgun::pump_sound(int64_t variant) {
  // A number outside 1 to 3 gives an empty name, which play_on() takes as no sound.
  switch (variant) {
    case 1: return "ShotgunPump";
    case 2: return "ShotgunPump2";
    case 3: return "ShotgunPump3";
    default: return "";
  }
}

const char* PlayerShotgun::reload_sound(int64_t variant) {
  switch (variant) {
    case 1: return "ShotgunReload1";
    case 2: return "ShotgunReload2";
    case 3: return "ShotgunReload3";
    default: return "";
  }
}

namespace {
// One of the "shotgun" sounds on one of the body's positional players.
void play_on(Player& p, const char* player_name, const char* sound) {
  // Borrows the stream of the named sound and plays it from the body, so it is heard from where
  // the survivor stands. Pump, reload and empty click share one output, so each replaces the one
  // before; the shot has its own.
  if (!*sound || p.is_dedicated_server() || !p.player_body) return;
  auto* source = p.get_node<AudioStreamPlayer>(std::string("shotgun/") + sound);
  auto* out = p.player_body->get_node<AudioStreamPlayer2D>(player_name);
  if (!source || !out || !source->get_stream()) return;
  out->set_stream(source->get_stream());
  out->play();
}
}  // namespace

void PlayerShotgun::play_fire() { play_on(p_, "audio_stream_player_shot", "ShotgunFire"); }
void PlayerShotgun::play_pump(int64_t variant) { play_on(p_, "audio_stream_player_2d", pump_sound(variant)); }
void PlayerShotgun::play_reload(int64_t variant) { play_on(p_, "audio_stream_player_2d", reload_sound(variant)); }

void PlayerShotgun::play_unloaded() {
  // Only sounds that have a stream enter the draw, so the pick cannot land on a silent one. Each
  // peer draws for itself, so peers may hear different clicks.
  std::vector<const char*> have;
  for (const char* s : {"ShotgunUnloaded1", "ShotgunUnloaded2"})
    if (auto* src = p_.get_node<AudioStreamPlayer>(std::string("shotgun/") + s); src && src->get_stream())
      have.push_back(s);
  if (have.empty()) return;
  const char* pick = have[size_t(p_.get_tree()->rng().randi_range(0, int64_t(have.size()) - 1))];
  play_on(p_, "audio_stream_player_2d", pick);
}

// --- the flash ---

bool PlayerShotgun::is_dark_enough_for_flash() const {
  if (!p_.is_inside_tree()) return false;
  auto* tint = dynamic_cast<CanvasModulate*>(p_.get_tree()->get_first_node_in_group("day_night"));
  // A scene without a "day_night" tint counts as bright, so no flash shows there.
  if (!tint) return false;
  Color c = tint->get_color();
  // Compares the plain average of the channels: (0.5, 0.5, 0.7) gives 0.57 and is dark enough,
  // (0.6, 0.6, 0.7) gives 0.63 and is not.
  return (c.r + c.g + c.b) / 3.0f < FLASH_BRIGHTNESS;
}

void PlayerShotgun::trigger_fire_flash() {
  if (p_.is_dedicated_server() || !p_.player_body) return;
  auto* light = p_.player_body->get_node<PointLight2D>("fire_light");
  // Each peer knows only of its own copy whether the shooter is indoors.
  if (!light || !is_dark_enough_for_flash() || p_._is_inside_house || !p_._is_player_visible_to_local()) return;
  ++flashes_;
  // The old tween would go on dimming the light, and its callback would switch it off in the
  // middle of the new flash.
  if (flash_tween_) flash_tween_->kill();
  light->set_energy(float(p_.get_tree()->rng().randf_range(2.5, 3.5)));
  light->set_enabled(true);
  flash_tween_ = p_.create_tween();
  flash_tween_->tween_property(light, "energy", 0.0, 0.15).set_trans(TransitionType::SINE).set_ease(EaseType::IN);
  // The callback runs after the fade, so it holds a Ref and tests it instead of trusting the raw
  // pointer.
  Ref<PointLight2D> ref(light);
  flash_tween_->tween_callback([ref] {
    if (PointLight2D* l = ref.get()) {
      l->set_enabled(false);
      l->set_energy(0);
    }
  });
}

void PlayerShotgun::update_fire_light() {
  auto* light = p_.player_body ? p_.player_body->get_node<PointLight2D>("fire_light") : nullptr;
  if (!light) return;
  // This only ever turns the light off; lighting it is left to trigger_fire_flash().
  if (p_._is_inside_house || !p_.player_alive || !p_._is_player_visible_to_local() || !is_dark_enough_for_flash()) {
    light->set_enabled(false);
    light->set_energy(0);
  }
}

// --- the gunshot alert ---

bool PlayerShotgun::is_host_or_server() const {
  // A dedicated server decides first, then the lobby, if there is one, has the last word.
  if (p_.is_dedicated_server()) return true;
  if (LobbySystem* lobby = get_lobby_system(&p_)) return lobby->is_local_player_host();
  // A game without a lobby is a game of its own.
  MultiplayerApi* mp = p_.get_multiplayer();
  return !mp || !mp->has_multiplayer_peer();
}

void PlayerShotgun::alert_nearby_zombies_to_gunshot() {
  if (!p_.is_owner()) return;
  const std::string name = p_.get_name();
  const Vector2 at = body_position();
  if (is_host_or_server()) {
    // Filled in only when the shooter's peer is the host itself; on a client the count stays 0,
    // since the host does the telling.
    report_.alerts_sent = do_alert_zombies(name, at);
    return;
  }
  LobbySystem* lobby = get_lobby_system(&p_);
  // Zero stands for no known host, and the alert is then dropped with a warning.
  int64_t host = lobby ? lobby->host_peer_id : 0;
  if (host <= 0) {
    print_warning("[Player] tiro de {} sem host para alertar os zumbis", name);
    return;
  }
  p_.rpc_id(int(host), "_server_alert_zombies_to_gunshot", name, at);
}

void PlayerShotgun::server_alert_zombies_to_gunshot(const std::string& shooter_name, Vector2 shooter_pos) {
  if (!is_host_or_server()) return;
  MultiplayerApi* mp = p_.get_multiplayer();
  // Zero when the call did not come from a remote peer, and such a call is refused below. Players
  // are named after their peer, so sender 7 may speak for "7" but not for "8".
  int sender = mp ? mp->get_remote_sender_id() : 0;
  // A peer alerts for its own shots only: the horde goes after the one who fired.
  if (sender <= 0 || shooter_name != std::to_string(sender)) {
    // The name comes from another peer, so only its first 32 characters go into the log.
    print_warning("[Player] alerta de tiro recusado: peer {} falou por \"{}\"", sender, shooter_name.substr(0, 32));
    return;
  }
  do_alert_zombies(shooter_name, shooter_pos);
}

int PlayerShotgun::do_alert_zombies(const std::string& shooter_name, Vector2 shooter_pos) {
  // Compares squared distances, which spares a root per creature: 600 becomes 360000, and a
  // creature at exactly 600 still hears the shot.
  const float radius2 = gunshot_zombie_search_radius * gunshot_zombie_search_radius;
  MultiplayerApi* mp = p_.get_multiplayer();
  // Without a multiplayer API this peer counts as 1, so nodes whose authority is 1 are called
  // directly.
  const int own = mp ? mp->get_unique_id() : 1;
  int told = 0;
  for (Node* n : p_.get_tree()->get_nodes_in_group("zombie")) {
    auto* z = dynamic_cast<Node2D*>(n);
    // usable() also turns away the null left by a failed cast, so it has to come first.
    if (!usable(z) || Mortal::is_dead_node(z)) continue;
    if (z->get_global_position().distance_squared_to(shooter_pos) > radius2) continue;
    // Only a creature's authority (the host's, as a rule) acts on the shot:
    // it alone is told, so a shot into a horde sends the other peers nothing.
    const int authority = z->get_multiplayer_authority();
    if (authority == own)
      z->call("alert_to_gunshot", {Variant(shooter_name), Variant(shooter_pos)});
    else
      z->rpc_id(authority, "alert_to_gunshot", shooter_name, shooter_pos);
    ++told;
  }
  return told;
}

}  // namespace game
