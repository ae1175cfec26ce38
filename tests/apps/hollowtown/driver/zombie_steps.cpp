/*
 * Drives one test peer's zombies and chickens from a per-frame call, and reports what that peer
 * sees as text lines. after_frame first runs the steps that change the world (placing, moving to
 * the horde, striking, shooting), then the reports, so a line shows the state after that frame's
 * steps. The steps share two clocks: ready_at_ starts the settling wait, and placed_at_, set by
 * place or by go_to_horde, starts the one-second wait before a blow or a shot. A step that lacks
 * something it needs returns without advancing its state, and so is tried again next frame.
 */
#include "tests/apps/hollowtown/driver/zombie_steps.h"

#include <chrono>
#include <cmath>
#include <map>
#include <numbers>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/input/input.h"
#include "engine/input/input_events.h"
#include "engine/physics/area_2d.h"
#include "engine/physics/collision_shape_2d.h"
#include "engine/physics/physics_space_2d.h"
#include "game/animals/chicken.h"
#include "game/lobby/lobby_system.h"
#include "game/player/item_slot.h"
#include "game/player/player.h"
#include "game/player/player_body.h"
#include "game/world/world.h"
#include "game/zombie/zombie.h"
#include "game/zombie/zombie_spawn_manager.h"

using namespace engine;
using namespace game;

namespace {
// Inclusive: at exactly 600 units a zombie or chicken still counts in report_near.
constexpr float NEAR = 600.0f;
constexpr float ZOMBIE_DISTANCE = 120.0f;
// Within a chicken's 150 units of fright.
constexpr float CHICKEN_DISTANCE = 60.0f;
// Counted from the first ready frame; ready_at_ is not reset if `ready` later turns false.
constexpr double SETTLE_SECONDS = 2.0;
// The zombie's feet, where its sight ray starts.
constexpr Vector2 FEET(0, 23);
}  // namespace

void ZombieSteps::after_frame(World* world, bool ready) {
  // A survivor of another peer stands where its owner put it once its
  // positions have come in: the zombie waits a moment for them.
  if (ready && ready_at_ < 0) ready_at_ = tree_.get_time();
  // place leaves placed_ false while the host's survivor is absent, so this condition holds again
  // next frame.
  if ((zombie_ || chicken_) && !placed_ && ready_at_ >= 0 && tree_.get_time() >= ready_at_ + SETTLE_SECONDS)
    place(world);
  // Called even after the move is done, because go_to_horde must still release the keys it
  // pressed.
  if (horde_ && ready_at_ >= 0 && tree_.get_time() >= ready_at_ + SETTLE_SECONDS) go_to_horde(world);
  // struck_ is set only once a target is found, so a missing zombie delays the blow instead of
  // using it up.
  if (hit_ && placed_ && !struck_ && tree_.get_time() >= placed_at_ + 1.0) strike(world);
  if (shoot_ && placed_ && tree_.get_time() >= placed_at_ + 1.0) shoot(world);
  report_health(world);
  report_near(world);
  report_horde();
  report_chicken(world);
  report_spawned();
  report_dead();
}

namespace {
ZombieSpawnManager* spawn_manager(SceneTree& tree) {
  return dynamic_cast<ZombieSpawnManager*>(tree.get_first_node_in_group("zombie_spawn"));
}

// The manager's living zombie nearest `at`.
Zombie* nearest_spawned(SceneTree& tree, Vector2 at) {
  ZombieSpawnManager* m = spawn_manager(tree);
  if (!m) return nullptr;
  Zombie* best = nullptr;
  // Searches every chunk's list. An entry whose node is null or not a Zombie fails the cast and is
  // skipped.
  for (const auto& [key, list] : m->spawned_zombies)
    for (const auto& e : list)
      if (auto* z = dynamic_cast<Zombie*>(e.node.get()); z && !z->is_dead)
        if (!best || z->get_global_position().distance_to(at) < best->get_global_position().distance_to(at)) best = z;
  return best;
}

// A spot `distance` from `at` from which a ray reaches `eye` past the walls.
Vector2 clear_spot(SceneTree& tree, Vector2 at, Vector2 eye, float distance) {
  PhysicsSpace2D* space = PhysicsSpace2D::get(&tree);
  // Eight directions, 45 degrees apart, starting at +x: i = 2 gives `at` + (0, distance). The
  // first clear one wins, so peers with the same positions and walls choose the same spot.
  for (int i = 0; i < 8; ++i) {
    double a = std::numbers::pi / 4 * i;
    Vector2 candidate = at + Vector2(float(std::cos(a)), float(std::sin(a))) * distance;
    // The ray starts at the candidate's feet, not its origin. Without a physics space no candidate
    // passes and the fallback below is used.
    if (space && space->intersect_ray(candidate + FEET, eye, layer_bit(8)).empty()) return candidate;
  }
  // With no clear direction this returns the i = 0 spot anyway, so callers get a position even
  // where a wall stands between.
  return at + Vector2(distance, 0);
}
}  // namespace

void ZombieSteps::strike(World* world) {
  Node* zombies = world->get_node_or_null("zombies");
  auto* player = dynamic_cast<Player*>(world->get_local_player());
  if (!player) return;
  Zombie* target = nullptr;
  // The first living child of "zombies" is preferred; the manager's horde is searched only when
  // there is none and horde_ is set.
  if (zombies)
    for (Node* n : zombies->get_children())
      if (auto* z = dynamic_cast<Zombie*>(n); z && !z->is_dead) {
        target = z;
        break;
      }
  if (!target && horde_ && player->player_body) target = nearest_spawned(tree_, player->player_body->get_global_position());
  if (!target) return;
  struck_ = true;
  // Sent by name as an rpc, so the blow takes the game's own damage path instead of changing
  // health here.
  target->rpc("receive_damage", player->get_name(), 30.0, Vector2(1, 0), false);
}

void ZombieSteps::go_to_horde(World* world) {
  // From step 2 on, the only work left is to let go of the movement keys when their time is up.
  if (horde_step_ >= 2) {
    if (!face_keys_.empty() && tree_.get_time() >= face_until_) {
      for (const std::string& k : face_keys_) Input::of(&tree_)->action_release(k);
      face_keys_.clear();
    }
    return;
  }
  auto* player = dynamic_cast<Player*>(world->get_local_player());
  PlayerBody* body = player ? player->player_body : nullptr;
  ZombieSpawnManager* m = spawn_manager(tree_);
  if (!body || !m) return;
  // A point half a chunk left of the map origin and half a chunk down: a chunk size of 16 by 16
  // would give map (-8, 8).
  const Vector2 side = m->map_to_world(-0.5 * m->chunk_size.x, 0.5 * m->chunk_size.y);
  if (horde_step_ == 0) {
    body->set_global_position(side);
    horde_step_ = 1;
    return;
  }
  // The chunk fills in about half a second; let it, then stand where the
  // nearest of it sees the survivor.
  if (m->_count_all_zombies() == 0) return;
  // Latched at the first non-empty count, so the one-second wait runs from the first zombie and
  // not from the latest.
  if (horde_seen_at_ < 0) horde_seen_at_ = tree_.get_time();
  if (tree_.get_time() < horde_seen_at_ + 1.0) return;
  // Measured from the chunk's side point, not from the body, so the choice does not depend on
  // where the survivor has drifted.
  Zombie* z = nearest_spawned(tree_, side);
  if (!z) return;
  const Vector2 eye = z->get_global_position() + FEET;
  body->set_global_position(clear_spot(tree_, z->get_global_position(), eye, 300.0f));
  horde_step_ = 2;
  // A few steps toward it, as a player would walk up: the survivor faces it.
  Vector2 w = z->get_global_position() - body->get_global_position();
  // Turns a world offset into movement axes, undoing a 2:1 isometric view. An offset of (300, 0)
  // gives x = 150, y = -150, so right and up are pressed together; (200, 100) gives x = 200, y =
  // 0, so only right.
  float x = (w.x + 2 * w.y) / 2, y = (2 * w.y - w.x) / 2, big = std::max(std::abs(x), std::abs(y));
  face_keys_.clear();
  // An axis counts only above 40% of the larger one, which drops a slight sideways lean. A zero
  // offset presses nothing.
  if (x > 0.4f * big) face_keys_.push_back("move_right");
  if (x < -0.4f * big) face_keys_.push_back("move_left");
  if (y > 0.4f * big) face_keys_.push_back("move_down");
  if (y < -0.4f * big) face_keys_.push_back("move_up");
  for (const std::string& k : face_keys_) Input::of(&tree_)->action_press(k);
  face_until_ = tree_.get_time() + 0.3;
  // Starts the clock for strike and shoot, unless place has already started it.
  if (!placed_) {
    placed_ = true;
    placed_at_ = tree_.get_time();
  }
}

void ZombieSteps::report_horde() {
  const int64_t second =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
  // At most one line per second. The second is marked as used before the manager is checked, so a
  // second without zombies is not retried.
  if (second == last_horde_second_) return;
  last_horde_second_ = second;
  ZombieSpawnManager* m = spawn_manager(tree_);
  if (!m || m->_zombie_id_to_chunk.empty()) return;
  // Sorted by id, so the line's order does not depend on the order of chunks or lists.
  std::map<std::string, Vector2> by_id;
  for (const auto& [key, list] : m->spawned_zombies)
    for (const auto& e : list)
      if (Node2D* n = e.node.get()) by_id[e.id] = n->get_global_position();
  std::string line = "horde " + std::to_string(second) + " ";
  for (const auto& [id, p] : by_id) {
    // The header ends in a space, so the first entry gets no separator: "horde 12 a@10,20;b@-5,7".
    if (line.back() != ' ') line += ";";
    line += id + "@" + std::to_string(std::lround(p.x)) + "," + std::to_string(std::lround(p.y));
  }
  report_(line);
}

void ZombieSteps::report_dead() {
  int dead = 0;
  for (Node* n : tree_.get_nodes_in_group("zombie_ai"))
    if (auto* z = dynamic_cast<Zombie*>(n); z && z->is_dead) ++dead;
  // last_dead_ starts at -1, so the first call reports even zero dead; a falling count is reported
  // too.
  if (dead == last_dead_) return;
  last_dead_ = dead;
  report_("zombies dead " + std::to_string(dead));
}

void ZombieSteps::place(World* world) {
  LobbySystem* lobby = get_lobby_system(world);
  int64_t host = lobby ? lobby->get_host_id() : 0;
  Node* container = world->get_node_or_null("player_container");
  auto* survivor = container ? dynamic_cast<Player*>(container->get_node_or_null(std::to_string(host))) : nullptr;
  PlayerBody* body = survivor ? survivor->player_body : nullptr;
  if (!host || !body) return;
  // Set before spawning, so a failed spawn prints an error and is not attempted again.
  placed_ = true;
  placed_at_ = tree_.get_time();
  // Where a ray would look at the survivor: the middle of the body's shape.
  Vector2 at = body->get_global_position();
  Vector2 eye = body->get_shape_count() > 0 ? body->get_shapes().front()->get_global_position() : at;
  // Built from the host's id alone, so peers agree on the name without a message: host 7 gives
  // "7_1". Zombie and chicken can share it because their containers differ.
  std::string id = std::to_string(host) + "_1";
  if (zombie_) {
    Node* zombies = world->get_node_or_null("zombies");
    if (!zombies) zombies = world->create_child<Node2D>("zombies");
    if (!Zombie::spawn(zombies, id, "civil", clear_spot(tree_, at, eye, ZOMBIE_DISTANCE), int(host)))
      print_error("--zombie: o zumbi não foi criado");
  }
  if (chicken_) {
    Node* chickens = world->get_node_or_null("chickens");
    if (!chickens) chickens = world->create_child<Node2D>("chickens");
    // lobby cannot be null here: without it host is 0 and the function has already returned.
    bool mine = lobby->is_local_player_host();
    if (!Chicken::spawn(chickens, id, "", clear_spot(tree_, at, eye, CHICKEN_DISTANCE), int(host), mine))
      print_error("--chicken: a galinha não foi criada");
  }
}

void ZombieSteps::report_chicken(World* world) {
  Node* chickens = world->get_node_or_null("chickens");
  // The half-second pause starts only when a line is sent, so a chicken that has stood still is
  // reported as soon as it moves.
  if (!chickens || tree_.get_time() < next_chicken_report_) return;
  for (Node* n : chickens->get_children()) {
    auto* c = dynamic_cast<Chicken*>(n);
    if (!c) continue;
    Vector2 p = c->get_global_position();
    std::string line = "chicken " + std::to_string(int(std::lround(p.x))) + "," + std::to_string(int(std::lround(p.y)));
    if (line != last_chicken_) {
      last_chicken_ = line;
      next_chicken_report_ = tree_.get_time() + 0.5;
      report_(line);
    }
    // Only the first chicken in the container is followed.
    return;
  }
}

void ZombieSteps::report_near(World* world) {
  auto* player = dynamic_cast<Player*>(world->get_local_player());
  PlayerBody* body = player ? player->player_body : nullptr;
  if (!body) return;
  Vector2 at = body->get_global_position();
  int patrol = 0, chasing = 0, chickens = 0;
  for (Node* n : tree_.get_nodes_in_group("zombie_ai")) {
    auto* z = dynamic_cast<Zombie*>(n);
    if (!z || z->is_dead || z->get_global_position().distance_to(at) > NEAR) continue;
    // The conditional yields the counter itself, so exactly one of the two is incremented.
    ++(z->is_chasing() ? chasing : patrol);
  }
  for (Node* n : tree_.get_nodes_in_group("chicken"))
    if (auto* c = dynamic_cast<Node2D*>(n); c && c->get_global_position().distance_to(at) <= NEAR) ++chickens;
  std::string line = "near zombies " + std::to_string(patrol + chasing) + " patrol " + std::to_string(patrol) +
                     " chasing " + std::to_string(chasing) + " chickens " + std::to_string(chickens);
  if (line != last_near_) {
    last_near_ = line;
    report_(line);
  }
}

void ZombieSteps::report_spawned() {
  auto* m = dynamic_cast<game::ZombieSpawnManager*>(tree_.get_first_node_in_group("zombie_spawn"));
  if (!m) return;
  // Puts the manager's counted totals beside its running counters in one line, so a difference
  // between them shows up.
  std::string line = "spawned zombies " + std::to_string(m->_count_all_zombies()) + " chickens " +
                     std::to_string(m->_count_all_chickens()) + " count " + std::to_string(m->global_zombie_count) +
                     "/" + std::to_string(m->global_chicken_count);
  if (line != last_spawned_) {
    last_spawned_ = line;
    report_(line);
  }
}

namespace {
// Unlike the search in strike, this one accepts a dead zombie, so its health is still reported
// after it dies.
Zombie* first_zombie(World* world) {
  Node* zombies = world->get_node_or_null("zombies");
  if (!zombies) return nullptr;
  for (Node* n : zombies->get_children())
    if (auto* z = dynamic_cast<Zombie*>(n)) return z;
  return nullptr;
}
}  // namespace

void ZombieSteps::shoot(World* world) {
  // Stages: 0 arm, 1 aim and press, 2 aim and release, 3 report, 4 done. shoot_next_ sets the
  // least time between them.
  if (shoot_stage_ >= 4 || tree_.get_time() < shoot_next_) return;
  auto* player = dynamic_cast<Player*>(world->get_local_player());
  // Handled before the zombie lookup, so the result is reported even if the shot removed the
  // zombie. Ammo reads -1 when the hand slot is missing.
  if (player && shoot_stage_ == 3) {
    shoot_stage_ = 4;
    Node* hand = player->get_node_or_null("ui/hand_container/hand_1/slot_hand_1");
    report_("shot ammo " + std::to_string(hand ? hand->get("current_ammo").as_int(-1) : -1) + " hits " +
            std::to_string(player->shotgun().last_shot().zombie_hits));
    return;
  }
  Zombie* z = first_zombie(world);
  if (!player || !player->player_body || !z) return;
  // Within the shotgun's reach, with room to spare.
  if (shoot_stage_ <= 1 && z->get_global_position().distance_to(player->player_body->get_global_position()) > 350)
    return;
  if (shoot_stage_ == 0) {
    // A loaded, cocked shotgun, as if picked up and loaded.
    auto* hand = player->get_node<ItemSlot>("ui/hand_container/hand_1/slot_hand_1");
    if (!hand) return;
    hand->update_from_network("itens/textures/guns/shotgun.png", 1, 4242, 2, true);
    shoot_stage_ = 1;
    shoot_next_ = tree_.get_time() + 0.5;
    return;
  }
  // Face the zombie's bullet hitbox from the muzzle: at the press, and again
  // just before the release, since the zombie moves meanwhile.
  Vector2 target = z->get_global_position();
  if (auto* box = z->get_node<Area2D>("bullet_hitbox"); box && box->get_shape_count() > 0)
    target = box->get_shapes().front()->get_global_position();
  const Vector2 muzzle = player->player_body->get_global_position() + PlayerShotgun::MUZZLE_OFFSET;
  Vector2 facing = target - muzzle;
  // Only along a clear line: the zombie may chase Ana, who can stand in the way.
  std::vector<ObjectID> own{player->player_body->get_instance_id()};
  for (const char* a : {"player_hitbox", "bullet_hitbox"})
    if (Node* n = player->player_body->get_node_or_null(a)) own.push_back(n->get_instance_id());
  PhysicsSpace2D* space = PhysicsSpace2D::get(&tree_);
  Node* first = nullptr;
  if (space) {
    // Runs 4 units past the aim point so that it ends beyond it: a target 100 units away gives a
    // ray of 104.
    Dictionary hit = space->intersect_ray(muzzle, target + facing.normalized() * 4.0f, PlayerShotgun::BULLET_RAY_MASK,
                                          own, true, true);
    first = dynamic_cast<Node*>(Object::from_id(hit.get("collider").as_object_id()));
  }
  bool clear = false;
  // The collider may be a part of the zombie, such as its hitbox, so its ancestors are searched
  // for the zombie itself.
  for (Node* n = first; n && !clear; n = n->get_parent()) clear = n == z;
  // The stage stays as it is, so the aim is retried next frame; in stage 2 "attack" stays held
  // meanwhile, which makes 0.3 s the shortest hold.
  if (!clear) return;
  if (shoot_stage_ == 1) {
    player->previous_motion = facing;
    InputEventAction press("attack", true);
    tree_.push_input(press);
    shoot_stage_ = 2;
    shoot_next_ = tree_.get_time() + 0.3;
    return;
  }
  if (shoot_stage_ == 2) {
    // Both directions are set before the release is pushed, so the shot uses the fresh aim and not
    // the one from the press.
    player->previous_motion = player->charge_direction = facing.normalized();
    InputEventAction release("attack", false);
    tree_.push_input(release);
    shoot_stage_ = 3;
    // Gives the shot a moment to be processed before its ammo and hits are read.
    shoot_next_ = tree_.get_time() + 0.1;
    return;
  }
}

void ZombieSteps::report_health(World* world) {
  Zombie* z = first_zombie(world);
  if (!z) return;
  std::string line = "zombie health " + std::to_string(z->health);
  // Compared as text, so a line goes out only when the printed health changes.
  if (line != last_health_) {
    last_health_ = line;
    report_(line);
  }
}
