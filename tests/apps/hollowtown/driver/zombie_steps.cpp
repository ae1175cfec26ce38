#include "tests/apps/hollowtown/driver/zombie_steps.h"

#include <cmath>
#include <numbers>

#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/physics/collision_shape_2d.h"
#include "engine/physics/physics_space_2d.h"
#include "game/animals/chicken.h"
#include "game/lobby/lobby_system.h"
#include "game/player/player.h"
#include "game/player/player_body.h"
#include "game/world/world.h"
#include "game/zombie/zombie.h"
#include "game/zombie/zombie_spawn_manager.h"

using namespace engine;
using namespace game;

namespace {
constexpr float NEAR = 600.0f;
constexpr float ZOMBIE_DISTANCE = 120.0f;
// Within a chicken's 150 units of fright.
constexpr float CHICKEN_DISTANCE = 60.0f;
constexpr double SETTLE_SECONDS = 2.0;
// The zombie's feet, where its sight ray starts.
constexpr Vector2 FEET(0, 23);
}  // namespace

void ZombieSteps::after_frame(World* world, bool ready) {
  // A survivor of another peer stands where its owner put it once its
  // positions have come in: the zombie waits a moment for them.
  if (ready && ready_at_ < 0) ready_at_ = tree_.get_time();
  if ((zombie_ || chicken_) && !placed_ && ready_at_ >= 0 && tree_.get_time() >= ready_at_ + SETTLE_SECONDS)
    place(world);
  report_near(world);
  report_chicken(world);
  report_spawned();
}

void ZombieSteps::place(World* world) {
  LobbySystem* lobby = get_lobby_system(world);
  int64_t host = lobby ? lobby->get_host_id() : 0;
  Node* container = world->get_node_or_null("player_container");
  auto* survivor = container ? dynamic_cast<Player*>(container->get_node_or_null(std::to_string(host))) : nullptr;
  PlayerBody* body = survivor ? survivor->player_body : nullptr;
  if (!host || !body) return;
  placed_ = true;
  // Where a ray would look at the survivor: the middle of the body's shape.
  Vector2 at = body->get_global_position();
  Vector2 eye = body->get_shape_count() > 0 ? body->get_shapes().front()->get_global_position() : at;
  PhysicsSpace2D* space = PhysicsSpace2D::get(&tree_);
  auto clear_spot = [&](float distance) {
    for (int i = 0; i < 8; ++i) {
      double a = std::numbers::pi / 4 * i;
      Vector2 candidate = at + Vector2(float(std::cos(a)), float(std::sin(a))) * distance;
      if (space && space->intersect_ray(candidate + FEET, eye, layer_bit(8)).empty()) return candidate;
    }
    return at + Vector2(distance, 0);
  };
  std::string id = std::to_string(host) + "_1";
  if (zombie_) {
    Node* zombies = world->get_node_or_null("zombies");
    if (!zombies) zombies = world->create_child<Node2D>("zombies");
    if (!Zombie::spawn(zombies, id, "civil", clear_spot(ZOMBIE_DISTANCE), int(host)))
      print_error("--zombie: o zumbi não foi criado");
  }
  if (chicken_) {
    Node* chickens = world->get_node_or_null("chickens");
    if (!chickens) chickens = world->create_child<Node2D>("chickens");
    bool mine = lobby->is_local_player_host();
    if (!Chicken::spawn(chickens, id, "", clear_spot(CHICKEN_DISTANCE), int(host), mine))
      print_error("--chicken: a galinha não foi criada");
  }
}

void ZombieSteps::report_chicken(World* world) {
  Node* chickens = world->get_node_or_null("chickens");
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
  std::string line = "spawned zombies " + std::to_string(m->_count_all_zombies()) + " chickens " +
                     std::to_string(m->_count_all_chickens()) + " count " + std::to_string(m->global_zombie_count) +
                     "/" + std::to_string(m->global_chicken_count);
  if (line != last_spawned_) {
    last_spawned_ = line;
    report_(line);
  }
}
