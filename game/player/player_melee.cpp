// The hammer and the fists: the attack press, the two swings and the hit
// at the third frame of a swing.
#include "game/player/player_melee.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/canvas/animated_sprite_2d.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/core/timer.h"
#include "engine/physics/area_2d.h"
#include "engine/physics/circle_shape_2d.h"
#include "engine/physics/physics_space_2d.h"
#include "engine/physics/ray_cast_2d.h"
#include "engine/ui/progress_bar.h"
#include "game/core/mortal.h"
#include "game/player/player.h"
#include "game/player/player_body.h"

namespace game {
using namespace engine;

namespace {
// Layers that play the swing, in the order a swing visits them.
constexpr int SWING_LAYERS[] = {Player::HEAD,  Player::HAIR,     Player::HEAD_OVERLAY,    Player::BODY,
                                Player::LEGS,  Player::SHOES,    Player::HANDS,           Player::BACKPACK,
                                Player::BACKPACK_WEAPON, Player::WEAPONS};

// A zero vector stays zero instead of being normalized. Its dot product with a direction is then
// 0, below both CLOSE_DOT and PROXIMITY_DOT, so a target exactly on the measuring point is not
// picked.
Vector2 unit(Vector2 v) { return v.length_squared() > 0 ? v.normalized() : Vector2(); }

bool usable(const Node* n) { return n && n->is_inside_tree() && !n->is_queued_for_deletion(); }
}  // namespace

RayCast2D* PlayerMelee::ray() const {
  return p_.player_body ? p_.player_body->get_node<RayCast2D>("meele_raycast") : nullptr;
}

// Distances are measured from the body, which moves by itself under the player node; the node's
// own position is only the fallback.
Vector2 PlayerMelee::body_position() const {
  return p_.player_body ? p_.player_body->get_global_position() : p_.get_global_position();
}

void PlayerMelee::setup() {
  RayCast2D* r = ray();
  if (!r) return;
  r->set_collide_with_areas(true);
  r->set_collide_with_bodies(false);
  r->set_collision_mask(RAY_MASK);
  r->set_enabled(false);
  r->add_exception(p_.player_body);
  // The ray starts at the survivor, so without these exceptions its own areas could be the first
  // hit and hide the target behind them.
  for (const char* own : {"player_hitbox", "bullet_hitbox", "panic_area"})
    if (Node* a = p_.player_body->get_node_or_null(own)) r->add_exception(a);
}

// The result is a coarse candidate list: the circle is widened by SHAPE_MARGIN, so a radius of 20
// searches 68. Callers must still test distance and angle themselves. Without a tree or a physics
// space the list is empty.
std::vector<Node2D*> PlayerMelee::creatures_near(SceneTree* tree, Vector2 centre, float radius) {
  std::vector<Node2D*> out;
  PhysicsSpace2D* space = tree ? PhysicsSpace2D::get(tree, false) : nullptr;
  if (!space) return out;
  CircleShape2D circle(radius + SHAPE_MARGIN);
  Transform2D at;
  at.origin = centre;
  for (const ShapeHit& hit : space->intersect_shape(circle, at, 0xFFFFFFFFu, 512, {}, true, true)) {
    // A creature's body or one of its areas (a few levels down at most).
    Node* n = hit.collider;
    // The climb can also stop at the depth limit or at the root, so the group is tested again
    // below before the node is taken.
    for (int depth = 0; n && depth < 4 && !n->is_in_group("zombie"); ++depth) n = n->get_parent();
    auto* c = n && n->is_in_group("zombie") ? dynamic_cast<Node2D*>(n) : nullptr;
    // One creature can be reported several times, once for its body and once for each area; the
    // search in the list keeps it single.
    if (!usable(c) || Mortal::is_dead_node(c) || std::find(out.begin(), out.end(), c) != out.end()) continue;
    out.push_back(c);
  }
  // In tree order, the order the group walks them in.
  std::sort(out.begin(), out.end(), [](const Node* a, const Node* b) { return a->is_before(b); });
  return out;
}

// --- the press ---

void PlayerMelee::stop_timers() {
  for (Timer* t : {p_.short_press_timer(), p_.long_charge_timer()})
    if (t) t->stop();
}

// The direction is the current input, else the last motion, else down. Both timers start together,
// so with a full time of 1.0 the press becomes CHARGING at 0.2 s and FULLY_CHARGED at 1.0 s.
void PlayerMelee::begin_press(double full_charge_time) {
  Vector2 dir = p_.read_movement_input();
  if (dir.length_squared() > 0) {
    dir = dir.normalized();
  } else {
    // The last motion is a velocity and is not normalized here; attack_direction normalizes
    // whatever it picks.
    dir = p_.previous_motion.length_squared() > 0 ? p_.previous_motion : Vector2(0, 1);
  }
  p_.charge_direction = dir;
  p_.set_current_flip(Player::base_for_motion(dir).flip);
  p_.charge_state = Player::ChargeState::SHORT_PRESS;
  if (Timer* t = p_.short_press_timer()) t->start(SHORT_PRESS_TIME);
  if (Timer* t = p_.long_charge_timer()) t->start(full_charge_time);
}

void PlayerMelee::start_charge() {
  if (!p_.is_owner() || !p_.player_alive || p_.is_shotgun_equipped) return;
  // A second press during a running one is ignored, so it cannot restart the timers.
  if (p_.charge_state != Player::ChargeState::NONE) return;
  begin_press(FULL_CHARGE_TIME);
}

void PlayerMelee::on_short_press_timeout() {
  // A timeout that arrives after a release or a cancel finds another state and does nothing.
  if (p_.charge_state != Player::ChargeState::SHORT_PRESS) return;
  p_.charge_state = Player::ChargeState::CHARGING;
  if (p_.is_shotgun_equipped) {
    // The aim shows no bar: the gun is ready as soon as this runs out.
    p_.update_charge_animation_shotgun();
    return;
  }
  update_charge_animation();
  if (TextureProgressBar* bar = p_.texture_progress_bar()) {
    bar->set_value(0);
    bar->set_visible(true);
  }
}

void PlayerMelee::on_long_charge_timeout() {
  // Full charge is reached only from CHARGING, so begin_press needs a full time longer than
  // SHORT_PRESS_TIME; a shorter one would time out during SHORT_PRESS and be ignored here.
  if (p_.charge_state != Player::ChargeState::CHARGING) return;
  p_.charge_state = Player::ChargeState::FULLY_CHARGED;
  print("Ataque carregado completamente!");
  if (TextureProgressBar* bar = p_.texture_progress_bar()) {
    bar->set_value(bar->get_max());
    bar->set_visible(false);
  }
}

// The state at release picks the swing: letting go at 0.6 s of a 1.0 s charge gives the basic one.
// The timers stop first so that no timeout can change the state afterwards.
void PlayerMelee::release_charge() {
  if (!p_.is_owner() || p_.charge_state == Player::ChargeState::NONE) return;
  stop_timers();
  if (p_.charge_state == Player::ChargeState::FULLY_CHARGED)
    perform_charged_attack();
  else
    perform_basic_attack();
  // The reset comes last because the charged attack still reads charge_direction for its
  // animation. Once that is cleared, a hit landing later aims by previous_motion, which
  // player_movement keeps equal to the aim during charging.
  reset_charge_state();
}

// Ends a press without a swing. With no press running it returns before the reset, so the
// animation and the aim are left alone.
void PlayerMelee::cancel_charge() {
  if (p_.charge_state == Player::ChargeState::NONE) return;
  stop_timers();
  p_.charge_direction = Vector2();
  reset_charge_state();
}

// Both weapons end a press here, so the gun's ray and aimed player are cleared along with the
// charge bar.
void PlayerMelee::reset_charge_state() {
  p_.charge_state = Player::ChargeState::NONE;
  p_.charge_direction = Vector2();
  p_.update_animation(p_.previous_motion);
  if (TextureProgressBar* bar = p_.texture_progress_bar()) bar->set_visible(false);
  if (p_.player_body)
    if (auto* bullet = p_.player_body->get_node<RayCast2D>("bullet_raycast")) bullet->set_enabled(false);
  p_.aimed_player = nullptr;
}

void PlayerMelee::update_charge_animation() {
  AnimatedSprite2D* body = p_.layer(Player::BODY);
  if (!body) return;
  Player::BaseAndFlip dir = Player::base_for_motion(p_.charge_direction);
  std::string name = std::string("attack_") + dir.anim_base;
  const std::string fallback = "attack_down";
  // The body layer decides which animation the swing uses. If it has neither the directional one
  // nor the fallback, no layer is touched.
  if (!p_.has_anim(Player::BODY, name)) {
    if (!p_.has_anim(Player::BODY, fallback)) return;
    name = fallback;
  }
  p_.apply_attack_speed(1.0f);
  for (int i : SWING_LAYERS) {
    AnimatedSprite2D* l = p_.layer(i);
    if (!l) continue;
    if ((i == Player::HEAD_OVERLAY || i == Player::WEAPONS) && !l->get_sprite_frames()) continue;
    if (i == Player::WEAPONS && !l->is_visible()) continue;
    // A layer without the chosen animation tries the downward one; with neither it keeps its
    // current animation, though it still goes to frame 0.
    if (p_.has_anim(i, name))
      l->play(name);
    else if (i != Player::BODY && p_.has_anim(i, fallback))
      l->play(fallback);
    // player_movement calls this on each step of a held press, so rewinding here keeps the layers
    // in the opening pose until release.
    l->set_frame(0);
  }
  p_.set_current_flip(dir.flip);
}

// --- the swings ---

float PlayerMelee::stamina_swing_factor(float stamina) {
  if (stamina <= 30) return 0.25f;
  if (stamina <= 50) return 0.45f;
  if (stamina <= 70) return 0.65f;
  if (stamina <= 90) return 0.85f;
  return 1.0f;
}

void PlayerMelee::perform_attack_hammer(const std::string& name, float speed) {
  // The speed is taken from the stamina before this swing is paid for. At 92 the swing plays at
  // factor 1.0 and leaves 88.5, so the next one plays at 0.85.
  p_.apply_attack_speed(stamina_swing_factor(p_.stamina), speed);
  for (int i : SWING_LAYERS) {
    AnimatedSprite2D* l = p_.layer(i);
    if (!l) continue;
    if (i == Player::WEAPONS) {
      if (!l->is_visible() || !l->get_sprite_frames()) continue;
      // The weapon layer may have a single "attack" animation for all directions; with neither
      // name it keeps what it shows.
      if (p_.has_anim(i, name))
        l->play(name);
      else if (p_.has_anim(i, "attack"))
        l->play("attack");
      continue;
    }
    // Backpack layers without this animation are passed over, while the remaining layers are told
    // to play it without a check.
    if ((i == Player::BACKPACK || i == Player::BACKPACK_WEAPON) && !p_.has_anim(i, name)) continue;
    l->play(name);
  }
  p_.stamina = std::max(p_.stamina - STAMINA_PER_SWING, 0.0f);
}

// The connection is made once and stays. The test for an existing one keeps a frame change from
// being handled twice, and on_body_frame_changed ignores frames outside a swing.
void PlayerMelee::connect_hit_trigger() {
  AnimatedSprite2D* body = p_.layer(Player::BODY);
  if (body && !body->frame_changed.is_connected(&p_, &Player::_on_frame_changed_hammer))
    body->frame_changed.connect(&p_, &Player::_on_frame_changed_hammer);
}

namespace {
// Waits for the body layer's animation to finish, then closes the swing.
// A routine of the Player: it dies with it.
Routine<> await_swing(Player* p, Ref<AnimatedSprite2D> body, uint64_t serial) {
  // Without a body layer there is nothing to wait for and the swing ends at once, so attack_ip
  // does not stay set.
  if (AnimatedSprite2D* b = body.get()) co_await b->animation_finished;
  p->melee().finish_swing(serial);
}
}  // namespace

// The serial ties a routine to its own swing. If swing 4 starts while the routine of swing 3 still
// waits, that routine arrives with 3, finds 4 and leaves the newer swing's flags alone.
void PlayerMelee::finish_swing(uint64_t serial) {
  // A later swing, a death or a respawn has taken over: nothing of this one is left.
  if (!swing_.active || swing_.serial != serial) return;
  swing_ = Swing{};
  p_.attack_ip = false;
  p_._is_charged_unarmed_attack = false;
}

// Clearing the swing makes its waiting routine return early in finish_swing. attack_ip is not
// touched here and that routine no longer clears it, so the caller has to. next_serial_ keeps
// counting, so an old serial cannot match a new swing.
void PlayerMelee::cancel_swings() {
  swing_ = Swing{};
  p_._is_charged_unarmed_attack = false;
}

void PlayerMelee::perform_basic_attack() {
  if (!p_.is_owner() || !p_.player_alive) return;
  p_.rpc("rpc_play_hit_sound", std::string("swing"));
  Player::BaseAndFlip dir = p_.previous_motion.length_squared() > 0 ? Player::base_for_motion(p_.previous_motion)
                                                                  : Player::BaseAndFlip{"down", false};
  p_.attack_ip = true;
  // The swing is recorded before the trigger is connected and the animation played, because a
  // frame change is ignored while no swing is active.
  swing_ = Swing{true, false, false, BASIC_BONUS, ++next_serial_};
  p_._is_charged_unarmed_attack = false;
  p_.set_current_flip(dir.flip);
  connect_hit_trigger();
  perform_attack_hammer(std::string("attack_") + dir.anim_base, p_.attack_animation_speed);
  (void)await_swing(&p_, Ref<AnimatedSprite2D>(p_.layer(Player::BODY)), swing_.serial);
}

void PlayerMelee::perform_charged_attack() {
  if (!p_.is_owner() || !p_.player_alive) return;
  // Despite its name, charged_damage_multiplier is added to the damage, not multiplied: a value of
  // 10 turns the base 20 into 30 before the other terms. Bare fists ignore it and use the charged
  // flag instead.
  swing_ = Swing{true, false, true, p_.charged_damage_multiplier, ++next_serial_};
  p_._is_charged_unarmed_attack = true;
  p_.rpc("rpc_play_hit_sound", std::string("swing"));
  // The charged swing faces the aimed direction, so this must run before reset_charge_state clears
  // it.
  Player::BaseAndFlip dir = p_.charge_direction.length_squared() > 0 ? Player::base_for_motion(p_.charge_direction)
                                                                   : Player::BaseAndFlip{"down", false};
  p_.attack_ip = true;
  p_.set_current_flip(dir.flip);
  connect_hit_trigger();
  perform_attack_hammer(std::string("attack_") + dir.anim_base, p_.attack_charged_animation_speed);
  (void)await_swing(&p_, Ref<AnimatedSprite2D>(p_.layer(Player::BODY)), swing_.serial);
}

void PlayerMelee::on_body_frame_changed() {
  AnimatedSprite2D* body = p_.layer(Player::BODY);
  if (!body || !swing_.active || swing_.hit_done) return;
  // Frames count from zero, so 2 is the third. The name test keeps a walk or idle animation that
  // reaches frame 2 during the swing from landing the hit.
  if (body->get_frame() != 2 || !body->get_animation().starts_with("attack_")) return;
  // Marked before the test runs, so a swing whose body returns to frame 2 does not hit again.
  swing_.hit_done = true;
  perform_hit_test(swing_.bonus, swing_.charged);
}

// --- the hit ---

PlayerMelee::Amounts PlayerMelee::amounts(float bonus, bool charged) const {
  // Fists use fixed values picked by the charged flag and ignore the bonus. Armed damage sums its
  // terms with a floor of 1: weapon 5, bonus 2, panic 3 and hunger 4 give 20 + 5 + 2 - 3 - 4 = 20.
  Amounts a;
  a.unarmed = !p_.is_hammer_equipped && !p_.is_shotgun_equipped;
  a.reach = a.unarmed ? unarmed_punch_raycast_length : meele_raycast_length;
  if (!a.unarmed) {
    // The survivor's damage with this swing's own bonus on top.
    float armed = std::max(20.0f + p_.weapon_damage + bonus + p_.hunger_damage_buff - p_.panic_damage -
                               p_.hunger_damage,
                           1.0f);
    a.zombie = a.survivor = armed;
    return a;
  }
  a.zombie = charged ? unarmed_charged_punch_damage_zombie : unarmed_punch_damage_zombie;
  a.survivor = charged ? unarmed_charged_punch_damage_player : unarmed_punch_damage_player;
  // Only fists push; an armed hit returned above with knockback 0.
  a.knockback = (charged ? unarmed_charged_punch_knockback_force : unarmed_punch_knockback_force) *
                p_.get_hunger_knockback_multiplier();
  return a;
}

Vector2 PlayerMelee::attack_direction() const {
  Vector2 d = p_.charge_direction.length_squared() > 0 ? p_.charge_direction : p_.previous_motion;
  // A direction shorter than 0.1 counts as none and becomes down, so the result always has a
  // usable length.
  if (d.length_squared() < 0.01f) d = Vector2(0, 1);
  return d.normalized();
}

PlayerMelee::Hit PlayerMelee::hit_zombie(Node* zombie, Vector2 dir, const Amounts& a, Hit::Pass pass) {
  zombie->rpc("receive_damage", p_.get_name(), double(a.zombie), dir, a.unarmed);
  // The push is sent only to creatures that have the method, yet the returned Hit notes the
  // unarmed knockback either way.
  if (a.unarmed && zombie->has_method("apply_knockback_rpc"))
    zombie->rpc("apply_knockback_rpc", double(a.knockback), double(unarmed_punch_knockback_duration));
  Hit h;
  h.kind = Hit::ZOMBIE;
  h.pass = pass;
  h.target = zombie;
  h.amount = a.zombie;
  h.knockback = a.unarmed ? a.knockback : 0;
  return h;
}

PlayerMelee::Hit PlayerMelee::hit_survivor(Player* victim, const Amounts& a, Hit::Pass pass) {
  // The victim gets the attacker's instance id but no direction or push, so the knockback in the
  // returned Hit stays 0.
  victim->remote_take_damage(a.survivor, int64_t(p_.get_instance_id().value), a.unarmed);
  Hit h;
  h.kind = Hit::SURVIVOR;
  h.pass = pass;
  h.target = victim;
  h.amount = a.survivor;
  return h;
}

// Passes run from near to wide and the first success returns. The counter and the cleared last hit
// come before the ownership test, so even a refused call is counted and leaves no stale result.
PlayerMelee::Hit PlayerMelee::perform_hit_test(float bonus, bool charged) {
  ++hit_tests_;
  last_hit_ = Hit{};
  if (!p_.is_owner() || !p_.is_inside_tree()) return last_hit_;
  SceneTree* tree = p_.get_tree();
  const Vector2 dir = attack_direction();
  const Vector2 at = body_position();
  const Vector2 origin = at + ORIGIN_OFFSET;
  const Amounts a = amounts(bonus, charged);
  // Close range: the first living member in front, zombies before survivors.
  // One look at the grid serves this pass and the cone's.
  nearby_ = creatures_near(tree, at, std::max(CLOSE_RANGE, a.reach + 10.0f - ORIGIN_OFFSET.y));
  for (Node2D* z : nearby_) {
    Vector2 to = z->get_global_position() - at;
    // A dot product above 0.3 means within about 72 degrees of the attack direction. The first
    // match in tree order is taken, not the nearest.
    if (to.length() < CLOSE_RANGE && unit(to).dot(dir) > CLOSE_DOT)
      return last_hit_ = hit_zombie(z, dir, a, Hit::CLOSE);
  }
  for (Node* n : tree->get_nodes_in_group("players")) {
    auto* other = dynamic_cast<Player*>(n);
    if (!other || other == &p_ || !usable(other->player_body) || other->is_dead) continue;
    Vector2 to = other->player_body->get_global_position() - at;
    if (to.length() < CLOSE_RANGE && unit(to).dot(dir) > CLOSE_DOT)
      return last_hit_ = hit_survivor(other, a, Hit::CLOSE);
  }
  if (RayCast2D* r = ray()) {
    r->set_collide_with_areas(true);
    r->set_collide_with_bodies(false);
    r->set_collision_mask(RAY_MASK);
    r->set_position(ORIGIN_OFFSET);
    r->set_target_position(dir * a.reach);
    r->set_enabled(true);
    // The ray has just been turned, so it is cast now instead of using the result of the last
    // physics step.
    r->force_raycast_update();
    if (Node* collider = r->is_colliding() ? r->get_collider() : nullptr)
      return last_hit_ = apply_hammer_hit(collider, dir, a);
    // A ray that meets nothing still leaves the cone a chance.
    return last_hit_ = try_hit_by_proximity(origin, dir, a);
  }
  // No melee ray in the scene: a fan of three, each collider once.
  if (!p_.player_body) return last_hit_;
  std::vector<Node*> seen;
  // The width serves as an angle in degrees: 20 gives rays at -10, 0 and 10 around the direction.
  const float half = meele_raycast_width * 0.5f;
  for (float degrees : {-half, 0.0f, half}) {
    Vector2 d = dir.rotated(float(degrees * PI / 180.0));
    auto* fan = p_.player_body->create_child<RayCast2D>("meele_fan");
    fan->set_collide_with_areas(true);
    fan->set_collide_with_bodies(false);
    fan->set_collision_mask(RAY_MASK);
    fan->add_exception(p_.player_body);
    fan->set_position(ORIGIN_OFFSET);
    fan->set_target_position(d * a.reach);
    fan->set_enabled(true);
    fan->force_raycast_update();
    // The collider is read before the ray is removed, since the ray no longer exists after that.
    Node* collider = fan->is_colliding() ? fan->get_collider() : nullptr;
    p_.player_body->remove_child(fan);  // freed here, at once
    if (!collider || std::find(seen.begin(), seen.end(), collider) != seen.end()) continue;
    seen.push_back(collider);
    Hit h = apply_hammer_hit(collider, d, a);
    // Each new collider is struck in turn, and the last one that counted is what the caller sees.
    if (h.kind != Hit::NONE) last_hit_ = h;
  }
  return last_hit_;
}

// The ray reports an area, so the climb through its parents finds the creature or survivor it
// belongs to.
PlayerMelee::Hit PlayerMelee::apply_hammer_hit(Node* collider, Vector2 dir, const Amounts& a) {
  for (Node* n = collider; n; n = n->get_parent()) {
    if (n->is_in_group("zombie")) {
      // A dead creature does not absorb the blow: the climb ends and the cone looks for a living
      // target.
      if (Mortal::is_dead_node(n)) break;
      return hit_zombie(n, dir, a, Hit::RAY);
    }
    if (auto* other = dynamic_cast<Player*>(n)) {
      if (other == &p_) continue;
      return hit_survivor(other, a, Hit::RAY);
    }
  }
  // A wall, a house or a loot area: what stands in the cone instead.
  return try_hit_by_proximity(body_position() + ORIGIN_OFFSET, dir, a);
}

// Relies on nearby_ as filled by the running hit test, so it must not be called outside one.
PlayerMelee::Hit PlayerMelee::try_hit_by_proximity(Vector2 origin, Vector2 dir, const Amounts& a) {
  const float range = a.reach + 10.0f;
  Node* best = nullptr;
  Player* best_player = nullptr;
  float best_score = -1e30f;
  auto consider = [&](Node* n, Player* as_player, Vector2 pos) {
    Vector2 to = pos - origin;
    float d = to.length();
    if (d > range) return;
    float dot = unit(to).dot(dir);
    if (dot < PROXIMITY_DOT) return;
    // Facing counts more than distance. With range 37, a target straight ahead at 37 scores 1 -
    // 0.3 = 0.7, while one at 45 degrees and distance 3.7 scores about 0.71 - 0.03 = 0.68 and
    // loses.
    float score = dot - (d / range) * 0.3f;
    // Creatures are considered before survivors and a tie does not replace the best, so an equal
    // score stays with the creature.
    if (score > best_score) {
      best_score = score;
      best = n;
      best_player = as_player;
    }
  };
  SceneTree* tree = p_.get_tree();
  for (Node2D* z : nearby_)
    if (usable(z)) consider(z, nullptr, z->get_global_position());
  for (Node* n : tree->get_nodes_in_group("players")) {
    auto* other = dynamic_cast<Player*>(n);
    if (!other || other == &p_ || other->is_dead) continue;
    Vector2 pos = usable(other->player_body) ? other->player_body->get_global_position() : other->get_global_position();
    consider(other, other, pos);
  }
  if (best_player) return hit_survivor(best_player, a, Hit::PROXIMITY);
  if (best) return hit_zombie(best, dir, a, Hit::PROXIMITY);
  return Hit{};
}

void PlayerMelee::update_ray_direction() {
  // The ray is left alone during an attack, so this step does not turn it away from the direction
  // of the hit test.
  if (!p_.is_owner() || p_.attack_ip || !p_.player_body) return;
  RayCast2D* r = ray();
  if (!r) return;
  bool unarmed = !p_.is_hammer_equipped && !p_.is_shotgun_equipped;
  float reach = unarmed ? unarmed_punch_raycast_length : meele_raycast_length;
  Vector2 v = p_.player_body->get_velocity();
  // Standing still, the ray keeps the last facing; a survivor that has not moved yet has none, and
  // the ray is switched off.
  Vector2 d = v.length_squared() > 0 ? v.normalized() : unit(p_.previous_motion);
  if (d.length_squared() == 0) {
    r->set_enabled(false);
    return;
  }
  // Its filter is set once (setup); the physics step casts it, and a hit
  // test casts it again for itself.
  r->set_position(ORIGIN_OFFSET);
  r->set_target_position(d * reach);
  r->set_enabled(true);
}

}  // namespace game
