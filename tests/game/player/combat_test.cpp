// The hammer, the fists and the shotgun on one offline survivor, against
// stand-in creatures and traps that record what reaches them.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/canvas/animated_sprite_2d.h"
#include "engine/canvas/canvas_modulate.h"
#include "engine/canvas/point_light_2d.h"
#include "engine/core/log.h"
#include "engine/physics/area_2d.h"
#include "engine/physics/circle_shape_2d.h"
#include "engine/physics/collision_object_2d.h"
#include "engine/physics/ray_cast_2d.h"
#include "tests/game/player/player_fixture.h"

using namespace engine;
using game::Player;
using game::PlayerMelee;
using game::PlayerShotgun;

namespace {

constexpr RpcConfig ANY_LOCAL{RpcCaller::ANY_PEER, true, RpcTransfer::RELIABLE};

// A zombie or chicken as the weapons see it: a member of "zombie" with a hit
// area for the melee ray (layer 14) and one for bullets (layer 4).
class Creature : public Node2D {
  HT_OBJECT(Creature, Node2D)
 public:
  static void _bind_members(ClassInfo& info) {
    info.bind_field("is_dead", &Creature::is_dead);
    info.bind_rpc("receive_damage", &Creature::receive_damage, ANY_LOCAL, {Variant(false)});
    info.bind_rpc("apply_knockback_rpc", &Creature::apply_knockback_rpc, ANY_LOCAL);
    info.bind_rpc("alert_to_gunshot", &Creature::alert_to_gunshot, ANY_LOCAL);
  }
  Creature() : Node2D("creature") { add_to_group("zombie"); }
  void receive_damage(std::string, double amount, Vector2, bool) { hits.push_back(amount); }
  void apply_knockback_rpc(double force, double) { knockbacks.push_back(force); }
  void alert_to_gunshot(std::string shooter, Vector2) { alerts.push_back(shooter); }
  bool is_dead = false;
  std::vector<double> hits, knockbacks;
  std::vector<std::string> alerts;
};

// A bear trap as a pellet meets it.
class Trap : public Node2D {
  HT_OBJECT(Trap, Node2D)
 public:
  static void _bind_members(ClassInfo& info) {
    info.bind_field("activated", &Trap::activated);
    info.bind_field("cell", &Trap::cell);
    info.bind_method("apply_activated_state", &Trap::apply_activated_state);
  }
  Trap() : Node2D("trap") { add_to_group("bear_trap"); }
  void apply_activated_state() { activated = true; }
  bool activated = false;
  Vector2i cell;
};

Area2D* hit_area(Node2D* owner, uint32_t layer, float radius = 6.0f) {
  auto* a = owner->create_child<Area2D>("hitbox");
  a->set_collision_layer(layer);
  a->set_collision_mask(0);
  a->add_shape(std::make_shared<CircleShape2D>(radius));
  return a;
}

struct Arena : player_test::OfflinePlayer {
  explicit Arena(const char* tag) : OfflinePlayer(tag) {
    player->previous_motion = Vector2(0, 1);  // facing down
    tree.advance_frames(1);
  }
  Creature* creature(Vector2 at, bool dead = false) {
    auto* c = tree.get_root()->create_child<Creature>();
    c->set_global_position(at);
    c->is_dead = dead;
    hit_area(c, layer_bit(14));
    hit_area(c, layer_bit(4));
    return c;
  }
  Player* survivor(Vector2 at) {
    auto p = game::build_player_scene();
    p->set_name("2");
    p->set_multiplayer_authority(2);
    Player* other = tree.get_root()->add_child(std::move(p));
    other->player_body->set_global_position(at);
    return other;
  }
  Vector2 body() const { return player->player_body->get_global_position(); }
};

}  // namespace

// The length of the press picks the swing: 22 for a basic hammer blow, 30
// for a charged one; the shotgun pumps until 0.2 s and fires from then on.
TEST(PlayerCombat, ThePressLengthPicksTheSwingOrTheShotgunsAction) {
  struct Case {
    const char* what;
    bool shotgun;
    double held;
    double melee_damage;      // hammer swings
    bool pumps;               // shotgun presses
  } cases[] = {{"melee 0.19 s", false, 0.19, 22, false}, {"melee 0.9 s", false, 0.9, 22, false},
               {"melee 1.0 s", false, 1.0, 30, false},   {"shotgun 0.19 s", true, 0.19, 0, true},
               {"shotgun 0.2 s", true, 0.2, 0, false}};
  for (const Case& c : cases) {
    Arena a(c.what);
    Creature* z = a.creature(a.body() + Vector2(0, 10));
    a.tree.advance_frames(1);
    if (c.shotgun) {
      a.player->is_shotgun_equipped = true;
      a.player->start_charge_shotgun();
    } else {
      a.player->is_hammer_equipped = true;
      a.player->start_charge();
    }
    a.tree.advance(c.held);
    const float stamina = a.player->stamina;
    if (c.shotgun) {
      a.player->release_charge_shotgun();
      // No hand slot here: a shot is a dry click, a pump only a pump.
      EXPECT_EQ(a.player->is_pumping, c.pumps) << c.what;
      a.tree.advance(0.6);
      EXPECT_FALSE(a.player->is_pumping) << c.what;
    } else {
      a.player->release_charge();
      EXPECT_TRUE(a.player->attack_ip) << c.what;
      EXPECT_EQ(a.player->stamina, stamina - PlayerMelee::STAMINA_PER_SWING) << c.what;
      a.tree.advance(0.6);
      ASSERT_EQ(z->hits.size(), 1u) << c.what;
      EXPECT_DOUBLE_EQ(z->hits[0], c.melee_damage) << c.what;
      EXPECT_FALSE(a.player->attack_ip) << c.what;
      // The swing's bonus was its own.
      EXPECT_EQ(a.player->weapon_damage, 0.0f) << c.what;
    }
    EXPECT_EQ(a.player->charge_state, Player::ChargeState::NONE) << c.what;
  }
}

// Where the hit lands: the close pass (below 20, dot above 0.3, living
// creatures first), then the ray, then the cone of proximity (dot 0.2 or more).
TEST(PlayerCombat, TheHitTestTakesTheRightTargetByTheRightPass) {
  using Hit = PlayerMelee::Hit;
  const Vector2 origin_offset = PlayerMelee::ORIGIN_OFFSET;
  auto toward = [](float dot, float length) { return Vector2(std::sqrt(1 - dot * dot), dot) * length; };
  struct Case {
    const char* what;
    bool hammer;
    Hit::Kind kind;
    Hit::Pass pass;
    int hit_index;  // which creature takes it (-1: none or a survivor)
  };
  const Case cases[] = {
      {"19.9 ahead: close", true, Hit::ZOMBIE, Hit::CLOSE, 0},
      {"20 ahead: not close, the cone takes it", true, Hit::ZOMBIE, Hit::PROXIMITY, 0},
      {"dot 0.3 at 10: not close, the cone takes it", true, Hit::ZOMBIE, Hit::PROXIMITY, 0},
      {"dot 0.2 in the cone: taken", true, Hit::ZOMBIE, Hit::PROXIMITY, 0},
      {"dot 0.19 in the cone: missed", true, Hit::NONE, Hit::NO_PASS, -1},
      {"a corpse in front of a living zombie", true, Hit::ZOMBIE, Hit::CLOSE, 1},
      {"zombies before survivors", true, Hit::ZOMBIE, Hit::CLOSE, 0},
      {"a wall, then the cone", true, Hit::ZOMBIE, Hit::PROXIMITY, 0},
  };
  for (const Case& c : cases) {
    Arena a(c.what);
    a.player->is_hammer_equipped = c.hammer;
    const Vector2 b = a.body(), o = b + origin_offset;
    std::vector<Creature*> zs;
    std::string what = c.what;
    if (what.starts_with("19.9")) zs.push_back(a.creature(b + Vector2(0, 19.9f)));
    if (what.starts_with("20 ")) zs.push_back(a.creature(b + Vector2(0, 20)));
    if (what.starts_with("dot 0.3")) zs.push_back(a.creature(b + toward(0.3f, 10)));
    // Beyond the close range of the body, inside the hammer's cone of 37.
    if (what.starts_with("dot 0.2 ")) zs.push_back(a.creature(o + toward(0.2f, 30)));
    if (what.starts_with("dot 0.19")) zs.push_back(a.creature(o + toward(0.19f, 30)));
    if (what.starts_with("a corpse")) {
      zs.push_back(a.creature(b + Vector2(0, 10), true));
      zs.push_back(a.creature(b + Vector2(0, 15)));
    }
    if (what.starts_with("zombies")) {
      a.survivor(b + Vector2(0, 8));
      zs.push_back(a.creature(b + Vector2(0, 15)));
    }
    if (what.starts_with("a wall")) {
      // A wall's area straight ahead, the zombie beside it in the cone.
      auto* wall = a.tree.get_root()->create_child<Node2D>("wall");
      wall->set_global_position(o + Vector2(0, 12));
      hit_area(wall, layer_bit(1), 4.0f);
      zs.push_back(a.creature(o + Vector2(15, 33)));
    }
    // Areas are seen from the next step on.
    a.tree.advance_frames(1);
    Hit h = a.player->melee().perform_hit_test(PlayerMelee::BASIC_BONUS, false);
    EXPECT_EQ(h.kind, c.kind) << c.what;
    EXPECT_EQ(h.pass, c.pass) << c.what;
    for (size_t i = 0; i < zs.size(); ++i)
      EXPECT_EQ(zs[i]->hits.size(), int(i) == c.hit_index ? 1u : 0u) << c.what << " creature " << i;
  }
}

// Fists: 4 on a zombie (charged 8) with a push of 220 (340) times the
// hunger factor, which is 0 at hunger 20 or below; a swing at stamina 0
// plays at a quarter of its speed and leaves stamina at 0.
TEST(PlayerCombat, PunchesPushByHungerAndTiredSwingsAreSlow) {
  struct Case {
    float hunger;
    bool charged;
    double damage, push;
  } cases[] = {{100, false, 4, 220}, {100, true, 8, 340}, {20, false, 4, 0}, {50, true, 8, 340 * 0.6}};
  for (const Case& c : cases) {
    Arena a("punch");
    a.player->hunger = c.hunger;
    Creature* z = a.creature(a.body() + Vector2(0, 10));
    a.tree.advance_frames(1);
    a.player->melee().perform_hit_test(0, c.charged);
    ASSERT_EQ(z->hits.size(), 1u) << c.hunger;
    EXPECT_DOUBLE_EQ(z->hits[0], c.damage) << c.hunger;
    ASSERT_EQ(z->knockbacks.size(), 1u) << c.hunger;
    EXPECT_NEAR(z->knockbacks[0], c.push, 1e-3) << c.hunger;
  }
  Arena a("tired");
  a.player->stamina = 0;
  a.player->melee().perform_attack_hammer("attack_down", a.player->attack_animation_speed);
  EXPECT_FLOAT_EQ(float(a.player->layer(Player::BODY)->get_speed_scale()), 0.5f);
  EXPECT_EQ(a.player->stamina, 0.0f);
}

// A death in the middle of a charged swing: the next life's basic hammer
// blow hits for 22.
TEST(PlayerCombat, ADeathDropsThePendingSwingAndItsBonus) {
  Arena a("death");
  a.player->is_hammer_equipped = true;
  a.player->start_charge();
  a.tree.advance(1.05);
  a.player->release_charge();
  ASSERT_TRUE(a.player->melee().swing_pending());
  a.player->health = 0;
  a.tree.advance(0.2);
  EXPECT_FALSE(a.player->melee().swing_pending());
  a.player->_respawn_local(a.body());
  a.tree.advance_frames(2);
  a.player->previous_motion = Vector2(0, 1);
  Creature* z = a.creature(a.body() + Vector2(0, 10));
  a.tree.advance(0.5);
  a.player->start_charge();
  a.tree.advance(0.1);
  a.player->release_charge();
  a.tree.advance(0.6);
  ASSERT_EQ(z->hits.size(), 1u);
  EXPECT_DOUBLE_EQ(z->hits[0], 22);
  EXPECT_EQ(a.player->weapon_damage, 0.0f);
}

TEST(PlayerCombat, ShotgunDamageFallsWithDistanceAndSpreadGrowsWithPanic) {
  Arena a("numbers");
  PlayerShotgun& gun = a.player->shotgun();
  for (auto [distance, damage] : {std::pair{0.0f, 110.0f}, {250.0f, 80.0f}, {500.0f, 50.0f}, {900.0f, 50.0f}})
    EXPECT_FLOAT_EQ(gun.calculate_shotgun_damage_by_distance({}, Vector2(distance, 0)), damage) << distance;
  for (auto [panic, spread] : {std::pair{29.9f, 0.0f}, {30.0f, 5.0f}, {59.9f, 5.0f}, {60.0f, 10.0f}, {90.0f, 15.0f}}) {
    a.player->panic = panic;
    EXPECT_EQ(gun.get_dynamic_shotgun_spread(), spread) << panic;
  }
  for (int64_t v : {1, 2, 3}) EXPECT_STRNE(PlayerShotgun::pump_sound(v), "") << v;
  EXPECT_STREQ(PlayerShotgun::pump_sound(4), "");
}

// A pellet springs the traps on its way and flies on: through two to the
// zombie behind; six in a row stop it. The ray keeps no exception.
TEST(PlayerCombat, APelletSpringsUpToFiveTrapsAndFliesOn) {
  for (int traps : {2, 5, 6}) {
    Arena a("traps");
    const Vector2 muzzle = a.body() + PlayerShotgun::MUZZLE_OFFSET;
    std::vector<Trap*> line;
    for (int i = 0; i < traps; ++i) {
      auto* t = a.tree.get_root()->create_child<Trap>();
      t->set_global_position(muzzle + Vector2(0, 40.0f + 20.0f * float(i)));
      hit_area(t, layer_bit(4), 5.0f);
      line.push_back(t);
    }
    Creature* z = a.creature(muzzle + Vector2(0, 300));
    a.tree.advance_frames(1);
    auto* ray = a.player->player_body->get_node<RayCast2D>("bullet_raycast");
    ASSERT_TRUE(ray);
    size_t exceptions = ray->get_exceptions().size();
    PlayerShotgun::ShotgunTargetResult r = a.player->shotgun().find_shotgun_target(Vector2(0, 1), muzzle);
    EXPECT_EQ(r.hit, traps <= 5) << traps;
    if (traps <= 5) {
      EXPECT_EQ(PlayerShotgun::find_damageable_node(r.collider), z) << traps;
    }
    int sprung = 0;
    for (Trap* t : line) sprung += t->activated;
    EXPECT_EQ(sprung, traps) << traps;
    EXPECT_EQ(ray->get_exceptions().size(), exceptions) << traps;
  }
}

// The host's alert reaches the living members within 600 of the shot, and
// a client's alert is acted on only when it speaks for its sender.
TEST(PlayerCombat, TheAlertReachesTheLivingWithinSixHundred) {
  Arena a("alert");
  const Vector2 b = a.body();
  Creature* near = a.creature(b + Vector2(600, 0));
  Creature* far = a.creature(b + Vector2(601, 0));
  Creature* dead = a.creature(b + Vector2(10, 0), true);
  EXPECT_EQ(a.player->shotgun().do_alert_zombies("1", b), 1);
  EXPECT_EQ(near->alerts, std::vector<std::string>{"1"});
  EXPECT_TRUE(far->alerts.empty());
  EXPECT_TRUE(dead->alerts.empty());
}

// The flash: only in the dark, outside a house, and 0.15 s long.
TEST(PlayerCombat, TheMuzzleFlashLightsOnlyInTheDark) {
  Arena a("flash");
  auto* light = a.player->player_body->get_node<PointLight2D>("fire_light");
  ASSERT_TRUE(light);
  PlayerShotgun& gun = a.player->shotgun();
  gun.trigger_fire_flash();
  EXPECT_FALSE(light->is_enabled()) << "no day-night tint: never dark";
  auto* tint = a.tree.get_root()->create_child<CanvasModulate>("tint");
  tint->add_to_group("day_night");
  tint->set_color(Color(0.6f, 0.6f, 0.6f, 1));
  gun.trigger_fire_flash();
  EXPECT_FALSE(light->is_enabled()) << "brightness 0.6 is not dark";
  tint->set_color(Color(0.1f, 0.1f, 0.2f, 1));
  a.player->_is_inside_house = true;
  gun.trigger_fire_flash();
  EXPECT_FALSE(light->is_enabled()) << "inside a house";
  a.player->_is_inside_house = false;
  gun.trigger_fire_flash();
  EXPECT_TRUE(light->is_enabled());
  EXPECT_GE(light->get_energy(), 2.5f);
  EXPECT_LE(light->get_energy(), 3.5f);
  a.tree.advance(0.2);
  EXPECT_FALSE(light->is_enabled());
  EXPECT_EQ(light->get_energy(), 0.0f);
}
