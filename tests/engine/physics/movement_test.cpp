#include <gtest/gtest.h>

#include "physics_fixture.h"

using namespace engine;
using namespace engine::test;

namespace {

// No wall piece may overlap the body's circle by more than a hair.
float deepest_wall_overlap(World& w, CharacterBody2D* b, float radius) {
  CircleShape2D probe(radius - 0.05f);
  auto hits = w.space()->intersect_shape(probe, Transform2D(0, b->get_global_position()), WALLS);
  return float(hits.size());
}

struct SlideCase {
  const char* name;
  std::vector<Vector2i> walls;
  Vector2i start;
  Vector2 velocity;
  // Expected: the cells it may never enter, and how far it must travel at least.
  float min_travel;
  float max_travel;
};

TEST(CharacterBody, SlidesAlongTileWallsAndStopsInCorners) {
  std::vector<Vector2i> row, corner;
  for (int i = -20; i <= 20; ++i) row.push_back({i, 0});
  for (int k = 0; k <= 12; ++k) {
    corner.push_back({k, 0});
    corner.push_back({0, k});
  }
  const SlideCase cases[] = {
      // Straight up in world space meets the row of diamonds at an angle: it slides.
      {"slide along a wall", row, {0, 4}, {0, -120}, 60, 1000},
      // Into the inside corner of an L: it ends wedged there.
      {"corner", corner, {4, 4}, {0, -120}, 20, 90},
      // Far faster than a cell per step: no tunnelling.
      {"fast into the corner", corner, {4, 4}, {0, -3000}, 20, 90},
  };
  for (const auto& c : cases) {
    World w;
    for (Vector2i cell : c.walls) w.walls->set_cell(cell, 0, {0, 0}, 0);
    Vector2 start = w.walls->map_to_local(c.start);
    auto* b = w.body(start, 5);
    bool touched = false;
    for (int s = 0; s < 90; ++s) {
      b->set_velocity(c.velocity);
      touched |= b->move_and_slide();
      w.tree.advance_frames(1);
      for (Vector2i cell : c.walls) ASSERT_NE(w.walls->local_to_map(b->get_position()), cell) << c.name;
    }
    EXPECT_TRUE(touched) << c.name;
    EXPECT_EQ(deepest_wall_overlap(w, b, 5), 0) << c.name;
    float travel = b->get_position().distance_to(start);
    EXPECT_GE(travel, c.min_travel) << c.name;
    EXPECT_LE(travel, c.max_travel) << c.name;
    ASSERT_GT(b->get_slide_collision_count(), 0) << c.name;
    EXPECT_EQ(b->get_last_slide_collision()->get_collider(), w.walls) << c.name;
  }
}

TEST(CharacterBody, CollidesOnlyWithWhatItsMaskHitsAndIsNeverPushed) {
  World w;
  auto* a = w.body({0, 0}, 5, 1u << 1, WALLS | (1u << 0), "zombie");  // masks players
  auto* p = w.body({30, 0}, 5, 1u << 0, WALLS, "player");             // masks walls only
  w.tree.advance_frames(1);
  for (int s = 0; s < 30; ++s) {
    a->set_velocity({300, 0});
    a->move_and_slide();
    w.tree.advance_frames(1);
  }
  EXPECT_NEAR(a->get_position().x, 30 - 10, 0.1f);  // stopped against the player
  EXPECT_EQ(p->get_position(), Vector2(30, 0));     // which did not move
  for (int s = 0; s < 30; ++s) {
    p->set_velocity({-300, 0});
    p->move_and_slide();
  }
  EXPECT_LT(p->get_position().x, -100);  // the player's mask ignores zombies: it passes through
  // A NaN velocity leaves the position alone.
  a->set_velocity({NAN, 0});
  Vector2 before = a->get_position();
  a->move_and_slide();
  EXPECT_EQ(a->get_position(), before);
}

}  // namespace
