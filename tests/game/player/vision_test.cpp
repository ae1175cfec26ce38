#include <cmath>

#include "engine/canvas/camera_2d.h"
#include "engine/canvas/point_light_2d.h"
#include "engine/core/log.h"
#include "engine/physics/ray_cast_2d.h"
#include "game/player/tile_vision_system.h"
#include "tests/game/player/vision_fixture.h"
#include "tests/support/loopback_cluster.h"

using namespace game;
using engine::Color;
using engine::Vector2;
using player_test::StandInZombie;
using player_test::VisionWorld;
using VS = VisionSystem;

namespace {
// In the triangle of the start facing (up on the keys: up-right on screen).
const Vector2 IN_SIGHT(200, -200);
// Straight down: outside that triangle.
const Vector2 BEHIND(0, 300);

void expect_color(Color c, Color want, const char* what) {
  EXPECT_NEAR(c.r, want.r, 1e-4) << what;
  EXPECT_NEAR(c.g, want.g, 1e-4) << what;
  EXPECT_NEAR(c.b, want.b, 1e-4) << what;
  EXPECT_NEAR(c.a, want.a, 1e-4) << what;
}

std::unique_ptr<Player> survivor(const char* name, int authority, Vector2 at = {}) {
  auto p = build_player_scene();
  p->set_name(name);
  p->set_multiplayer_authority(authority);
  p->set_position(at);
  return p;
}
}  // namespace

TEST(Vision, FieldOfViewCornersForFacings) {
  struct Case {
    Vector2 facing, first, second;
  } cases[] = {
      {{0, -1}, {0, -1}, {1, 0}},
      {Vector2(1, -1).normalized(), {0.894f, -0.447f}, {0.894f, 0.447f}},
      {Vector2(-1, -1).normalized(), {-0.894f, -0.447f}, {0.894f, -0.447f}},
  };
  const Vector2 eye(10, 20);
  for (const Case& c : cases) {
    auto tri = VS::fov_triangle(eye, c.facing, 500);
    EXPECT_EQ(tri[0], eye);
    for (auto [corner, want] : {std::pair{tri[1], c.first}, std::pair{tri[2], c.second}}) {
      EXPECT_NEAR(corner.distance_to(eye), 500, 1e-2);
      Vector2 d = (corner - eye).normalized();
      EXPECT_NEAR(d.x, want.x, 1e-3) << c.facing.to_string();
      EXPECT_NEAR(d.y, want.y, 1e-3) << c.facing.to_string();
    }
  }
  Vector2 centre = VS::_apply_isometric_transform({0, -1});
  EXPECT_NEAR(centre.x, 0.894, 1e-3);
  EXPECT_NEAR(centre.y, -0.447, 1e-3);
}

TEST(Vision, KeysTurnTheFacingUpOverDownAndLeftOverRight) {
  VisionWorld w;
  auto& in = w.input();
  in.action_press("move_up");
  in.action_press("move_down");
  w.ticks(1);
  EXPECT_EQ(w.vision->get_forward_dir(), Vector2(0, -1));
  in.action_release("move_up");
  in.action_release("move_down");
  in.action_press("move_right");
  in.action_press("move_left");
  w.ticks(1);
  EXPECT_EQ(w.vision->get_forward_dir(), Vector2(-1, 0));
  // Letting go keeps the last facing.
  in.action_release("move_right");
  in.action_release("move_left");
  w.ticks(1);
  EXPECT_EQ(w.vision->get_forward_dir(), Vector2(-1, 0));
}

TEST(Vision, EveryTargetCloserThanSixtyIsInTheField) {
  // Straight behind the survivor, the aim point `d` below the eye.
  for (auto [d, in_field] : {std::pair{59.0f, true}, std::pair{60.0f, false}}) {
    VisionWorld w;
    StandInZombie* z = w.zombie(Vector2(0, 23 + d - 28));
    w.ticks(1);
    auto field = w.vision->get_targets_in_fov();
    EXPECT_EQ(std::count(field.begin(), field.end(), z) == 1, in_field) << d;
  }
}

TEST(Vision, DrawDistanceFollowsTheZoom) {
  VisionWorld w;
  auto* cam = w.tree.get_root()->create_child<engine::Camera2D>("cam");
  struct Case {
    float zoom;
    bool camera;
    float distance;
  } cases[] = {{0.4f, true, 2000}, {1, true, 1000}, {2, true, 500}, {6, true, 166.67f}, {10, true, 120},
               {2, false, 1000}};
  for (const Case& c : cases) {
    cam->set_zoom(Vector2(c.zoom, c.zoom));
    w.vision->set_camera_reference(c.camera ? cam : nullptr);
    w.ticks(1);
    EXPECT_NEAR(w.vision->get_current_draw_distance(), c.distance, 0.01) << c.zoom;
  }
  // In a match nothing is in group "camera": the survivor's own camera is
  // not found, and the distance stays 1000.
  VisionWorld plain;
  plain.ticks(1);
  EXPECT_EQ(plain.vision->get_camera(), nullptr);
  EXPECT_FLOAT_EQ(plain.vision->get_current_draw_distance(), 1000);
}

// Survivor "2" and one zombie on three peers; only peer 2's copy looks.
TEST(Vision, ASeenZombieTurnsVisibleTwoTicksAfterItsFirstRayAndCancelsItsDespawnOnEveryPeer) {
  engine::test::LoopbackCluster cluster{{1, 2, 3}};
  for (int id : {1, 2, 3}) install_core_services(cluster.tree(id), {player_test::temp_settings("despawn")});
  auto players = cluster.add_everywhere<Player>([](int) { return survivor("2", 2); });
  auto zombies = cluster.add_everywhere<engine::Node2D>([](int) {
    auto holder = std::make_unique<engine::Node2D>("zombies");
    auto z = std::make_unique<StandInZombie>("Zombie_1");
    z->set_position(IN_SIGHT);
    holder->add_child(std::move(z));
    return holder;
  });
  VisionSystem* vision = players[1]->vision_system.get();
  ASSERT_TRUE(vision->is_set_up());
  EXPECT_FALSE(players[0]->vision_system->is_set_up());
  EXPECT_FALSE(players[2]->vision_system->is_set_up());
  auto zombie_on = [&](size_t i) { return zombies[i]->get_node<StandInZombie>("Zombie_1"); };
  StandInZombie* z = zombie_on(1);
  int seen_signals = 0;
  vision->zombie_detected.connect([&](engine::Node* n) { seen_signals += n == z; });

  // Until the first ray the zombie keeps its own look; then it is unseen.
  auto step_tick = [&] {
    uint64_t t = vision->tick_count();
    while (vision->tick_count() == t) cluster.frame(1);
  };
  while (vision->tracked_count() == 0) step_tick();
  EXPECT_EQ(vision->get_target_state(z), VS::TRANSPARENT);
  step_tick();
  EXPECT_EQ(vision->get_target_state(z), VS::TRANSPARENT);
  EXPECT_FALSE(vision->is_zombie_being_hit_by_raycast(z));
  step_tick();
  EXPECT_EQ(vision->get_target_state(z), VS::VISIBLE);
  EXPECT_TRUE(vision->is_zombie_being_hit_by_raycast(z));
  // Announced by its ray and again by the change check of the same tick.
  EXPECT_EQ(seen_signals, 2);
  // The fade-in blends toward full opacity at 8 a second.
  float before = z->get_modulate().a;
  cluster.frame(1);
  float after = z->get_modulate().a;
  float rate = (after - before) / (1 - before);
  EXPECT_TRUE(std::abs(rate - 8.0f / 60) < 1e-3 || std::abs(rate - 0.4f) < 1e-3) << rate;
  EXPECT_FLOAT_EQ(z->get_modulate().r, 1);

  // Rays at a seen zombie come every 3 s and do not send the call again.
  for (int i = 0; i < 60 * 7; ++i) cluster.frame(1);
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(zombie_on(i)->despawn_cancels, 1) << "peer " << i + 1;
  EXPECT_NEAR(z->get_modulate().a, 1, 1e-3);
  // The idle copies changed no look.
  expect_color(zombie_on(0)->get_modulate(), Color(1, 1, 1, 1), "peer 1");
  expect_color(zombie_on(2)->get_modulate(), Color(1, 1, 1, 1), "peer 3");
}

TEST(Vision, BehindAWallASeenZombieStaysThreeToSixSecondsThenTwoAsASilhouetteThenFadesInOne) {
  VisionWorld w;
  StandInZombie* z = w.zombie(IN_SIGHT);
  const Vector2 hidden(60, -400);
  w.wall_between(hidden);
  int lost = 0;
  w.vision->zombie_lost.connect([&](engine::Node* n) { lost += n == z; });
  w.ticks(4);
  ASSERT_EQ(w.state(z), VS::VISIBLE);
  w.run(1.0);
  z->set_position(hidden);
  double t0 = w.tree.get_time();
  while (w.state(z) == VS::VISIBLE && w.tree.get_time() - t0 < 10) w.tree.advance_frames(1);
  double visible_for = w.tree.get_time() - t0;
  EXPECT_GE(visible_for, 3.0 - 1e-6);
  EXPECT_LE(visible_for, 6.0 + 0.06);
  EXPECT_EQ(w.state(z), VS::BLACK);
  // Announced by its ray and again by the change check of the same tick.
  EXPECT_EQ(lost, 2);
  EXPECT_FALSE(w.vision->is_zombie_being_hit_by_raycast(z));
  w.tree.advance_frames(1);
  expect_color(z->get_modulate(), Color(0, 0, 0, 1), "silhouette");

  double t1 = w.tree.get_time();
  while (w.state(z) == VS::BLACK && w.tree.get_time() - t1 < 5) w.tree.advance_frames(1);
  EXPECT_NEAR(w.tree.get_time() - t1, 2.0, 0.06);
  EXPECT_EQ(w.state(z), VS::TRANSPARENT);
  // A timed fade from opaque to nothing over one second of fade clock. The
  // clock takes every frame's time plus a whole tick on every third frame,
  // so at 60 frames a second it is over after 0.6 s.
  w.run(0.3);
  EXPECT_NEAR(z->get_modulate().a, 0.5, 0.06);
  EXPECT_EQ(z->get_modulate().r, 0);
  w.run(0.35);
  EXPECT_EQ(z->get_modulate().a, 0);
}

TEST(Vision, ASeenZombieThatLeavesTheTriangleIsASilhouetteOnTheSameTick) {
  VisionWorld w;
  StandInZombie* z = w.zombie(IN_SIGHT);
  int lost = 0;
  w.vision->zombie_lost.connect([&](engine::Node*) { ++lost; });
  w.ticks(4);
  ASSERT_EQ(w.state(z), VS::VISIBLE);
  z->set_position(BEHIND);
  w.tree.advance_frames(1);  // the physics space takes the new place
  w.ticks(1);
  EXPECT_EQ(w.state(z), VS::BLACK);
  EXPECT_FALSE(w.vision->is_zombie_being_hit_by_raycast(z));
  EXPECT_EQ(lost, 1);
  EXPECT_TRUE(w.vision->get_detected_zombies().empty());
}

TEST(Vision, ABodyHidesWhatIsBehindItUnlessBothShareAParent) {
  for (bool same_parent : {true, false}) {
    VisionWorld w;
    engine::Node2D* other = w.tree.get_root()->create_child<engine::Node2D>("other");
    StandInZombie* near = w.zombie(Vector2(100, -100), same_parent ? nullptr : other);
    StandInZombie* far = w.zombie(Vector2(300, -300));
    w.ticks(4);
    EXPECT_EQ(w.state(near), VS::VISIBLE);
    EXPECT_EQ(w.state(far), same_parent ? VS::VISIBLE : VS::TRANSPARENT) << same_parent;
  }
}

TEST(Vision, DeathTurnsEveryTargetIntoAnOpaqueSilhouetteAndRevivalHidesThem) {
  VisionWorld w;
  StandInZombie* seen = w.zombie(IN_SIGHT);
  StandInZombie* away = w.zombie(Vector2(5000, 5000));
  auto* chicken = w.chicken(Vector2(-300, 300));
  w.ticks(4);
  ASSERT_EQ(w.state(seen), VS::VISIBLE);
  w.player->player_alive = false;
  w.player->player_died.emit();
  for (engine::Node2D* t : std::initializer_list<engine::Node2D*>{seen, away, chicken}) {
    EXPECT_EQ(w.state(t), VS::BLACK);
    expect_color(t->get_modulate(), Color(0, 0, 0, 1), t->get_name().c_str());
  }
  EXPECT_FALSE(w.vision->is_zombie_being_hit_by_raycast(seen));
  EXPECT_EQ(w.vision->ray_count(), 0u);
  // While dead nothing is looked at, wherever it goes.
  away->set_position(IN_SIGHT + Vector2(30, 0));
  w.run(1.0);
  EXPECT_EQ(w.state(away), VS::BLACK);
  expect_color(away->get_modulate(), Color(0, 0, 0, 1), "still dead");

  engine::LogCapture log;
  w.player->player_alive = true;
  w.tree.advance_frames(1);
  EXPECT_TRUE(log.contains("Modo BLACK global desativado: sistema de visão resetado."));
  for (engine::Node2D* t : std::initializer_list<engine::Node2D*>{seen, away, chicken}) {
    EXPECT_EQ(w.state(t), VS::TRANSPARENT);
    EXPECT_EQ(t->get_modulate().a, 0);
  }
  w.ticks(4);
  EXPECT_EQ(w.state(seen), VS::VISIBLE);
}

TEST(Vision, AFreedTargetLeavesNoRay) {
  VisionWorld w;
  StandInZombie* z = w.zombie(IN_SIGHT);
  w.ticks(2);
  EXPECT_EQ(w.vision->ray_count(), 1u);
  z->queue_free();
  w.tree.advance_frames(2);
  EXPECT_EQ(w.vision->ray_count(), 0u);
  EXPECT_EQ(w.vision->tracked_count(), 0u);
  EXPECT_TRUE(w.vision->get_detected_targets().empty());
}

TEST(Vision, NonFinitePlacesAreNotLookedAt) {
  VisionWorld w;
  StandInZombie* z = w.zombie(Vector2(std::nanf(""), 0));
  w.ticks(3);
  EXPECT_EQ(w.vision->ray_count(), 0u);
  EXPECT_EQ(w.state(z), VS::TRANSPARENT);
  EXPECT_TRUE(w.vision->get_detected_targets().empty());
}

TEST(Vision, OnlyASetUpSystemRestoresLooksWhenItLeaves) {
  VisionWorld w;
  StandInZombie* z = w.zombie(BEHIND);
  // Another survivor's copy, idle here, arrives and leaves again.
  Player* other = w.tree.get_root()->add_child(survivor("2", 2, Vector2(4000, 0)));
  w.ticks(2);
  expect_color(z->get_modulate(), Color(0, 0, 0, 0), "hidden");
  other->queue_free();
  w.tree.advance_frames(1);
  expect_color(z->get_modulate(), Color(0, 0, 0, 0), "after the idle copy left");

  engine::LogCapture log;
  w.vision->cleanup();
  w.vision->cleanup();
  w.tree.advance_frames(1);
  expect_color(z->get_modulate(), Color(1, 1, 1, 1), "after clean-up");
  EXPECT_GE(log.count("ZombieVisionSystem limpo"), 1u);
  EXPECT_EQ(w.vision->tracked_count(), 0u);
  EXPECT_EQ(w.vision->ray_count(), 0u);
  // The local body is never a target.
  expect_color(w.body()->get_modulate(), Color(1, 1, 1, 1), "own body");
}

TEST(Vision, ZombiesFindOnlyTheLocalSystem) {
  VisionWorld w;
  // A remote copy earlier in the tree than the local survivor.
  Player* other = w.tree.get_root()->add_child(survivor("2", 2));
  w.tree.get_root()->move_child(other, 0);
  w.tree.advance_frames(1);
  EXPECT_EQ(VisionSystem::find_local(w.zombies), w.vision);
  EXPECT_FALSE(other->vision_system->is_in_group(VisionSystem::GROUP));
  w.player->queue_free();
  w.tree.advance_frames(1);
  EXPECT_EQ(VisionSystem::find_local(w.zombies), nullptr);
}

TEST(Vision, OnlyTheOwnersCopyLooksAndOtherSurvivorsAreTargets) {
  VisionWorld w;
  Player* other = w.tree.get_root()->add_child(survivor("2", 2, IN_SIGHT));
  auto* chicken = w.chicken(Vector2(150, -250));
  int lists = 0;
  std::vector<engine::Node*> seen_players;
  w.player->zombies_detected.connect([&](const engine::Array&) { ++lists; });
  w.vision->player_detected.connect([&](engine::Node* n) { seen_players.push_back(n); });
  w.ticks(4);

  // The owner's light is on, its rays are on the body, both systems are set up.
  EXPECT_TRUE(w.player->fov_de_visao->is_enabled());
  EXPECT_TRUE(w.player->tile_vision_system->get_rays().empty());  // no wall layer in "wall"
  auto* sight = w.body()->get_node<engine::RayCast2D>("vision_raycast");
  ASSERT_NE(sight, nullptr);
  EXPECT_EQ(sight->get_collision_mask(), engine::layer_bit(1) | engine::layer_bit(2) | engine::layer_bit(3) |
                                             engine::layer_bit(8));
  EXPECT_NE(w.body()->get_node<engine::RayCast2D>("tile_raycast"), nullptr);
  EXPECT_FALSE(other->fov_de_visao->is_enabled());
  EXPECT_FALSE(other->vision_system->is_set_up());

  EXPECT_EQ(w.vision->get_target_state(other->player_body), VS::VISIBLE);
  EXPECT_TRUE(w.vision->is_player_being_hit_by_raycast(other->player_body));
  EXPECT_FALSE(w.vision->is_player_being_hit_by_raycast(other));  // the root, not the body
  EXPECT_EQ(w.vision->get_detected_players(), std::vector<engine::Node*>{other->player_body});
  EXPECT_EQ(w.vision->get_detected_zombies(), std::vector<engine::Node*>{chicken});
  EXPECT_EQ(seen_players, (std::vector<engine::Node*>{other->player_body, other->player_body}));
  EXPECT_GE(lists, 1);  // the Player raises the system's list again
  EXPECT_EQ(w.vision->get_target_state(w.body()), VS::TRANSPARENT);
}
