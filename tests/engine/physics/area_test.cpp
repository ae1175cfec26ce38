#include <gtest/gtest.h>

#include "physics_fixture.h"

using namespace engine;
using namespace engine::test;

namespace {

using Log = std::vector<std::string>;

TEST(Area2D, SignalsInTreeOrderExitsFirstAndAtOnceWhenABodyIsFreed) {
  World w;
  Log log;
  // B comes first in the tree although it sits to the right.
  auto* b = w.area({100, 0}, {40, 40}, 1, "B");
  auto* a = w.area({0, 0}, {40, 40}, 1, "A");
  record(a, log);
  record(b, log);
  auto* body = w.body({0, 0}, 4, 1, 0, "zombie");
  w.tree.advance_frames(1);
  EXPECT_EQ(log, (Log{"A +zombie", "A +shape 0"}));
  EXPECT_TRUE(a->overlaps_body(body));
  EXPECT_EQ(a->get_overlapping_bodies(), std::vector<Node*>{body});

  // From A to B in one step: A's exit comes before B's entry despite tree order.
  log.clear();
  body->set_position({100, 0});
  w.tree.advance_frames(1);
  EXPECT_EQ(log, (Log{"A -shape 0", "A -zombie", "B +zombie", "B +shape 0"}));
  EXPECT_FALSE(a->overlaps_body(body));

  // Freed inside B: the exit comes at once, while the body still exists.
  log.clear();
  bool seen_alive = false;
  b->body_exited.connect([&](Node* n) { seen_alive = n == body && n->get_name() == "zombie"; });
  body->queue_free();
  w.tree.advance_frames(1);
  EXPECT_EQ(log, (Log{"B -shape 0", "B -zombie"}));
  EXPECT_TRUE(seen_alive);
  EXPECT_TRUE(b->get_overlapping_bodies().empty());
  w.tree.advance_frames(2);
  EXPECT_EQ(log.size(), 2u);
}

TEST(Area2D, MonitoringMasksDisabledShapesAndMonitorableEndContactsAtOnce) {
  struct Case {
    const char* name;
    std::function<void(Area2D* area, Area2D* other, CharacterBody2D* body)> change;
    Log expected;
  } cases[] = {
      {"monitoring off",
       [](Area2D* a, Area2D*, CharacterBody2D*) { a->set_monitoring(false); },
       {"A -area O", "A -shape 0", "A -zombie"}},
      {"mask drops bodies",
       [](Area2D* a, Area2D* o, CharacterBody2D*) { a->set_collision_mask(1u << 4); },
       {"A -shape 0", "A -zombie"}},
      {"body shape disabled",
       [](Area2D*, Area2D*, CharacterBody2D* b) { b->get_shapes()[0]->set_disabled(true); },
       {"A -shape 0", "A -zombie"}},
      {"other not monitorable",
       [](Area2D*, Area2D* o, CharacterBody2D*) { o->set_monitorable(false); },
       {"A -area O"}},
  };
  for (const auto& c : cases) {
    World w;
    Log log;
    auto* a = w.area({0, 0}, {40, 40}, 1 | (1u << 4), "A");
    auto* o = w.area({10, 0}, {10, 10}, 0, "O");
    o->set_collision_layer(1u << 4);
    auto* body = w.body({0, 0}, 4, 1, 0, "zombie");
    w.tree.advance_frames(1);
    record(a, log);
    c.change(a, o, body);
    EXPECT_EQ(log, c.expected) << c.name;
    w.tree.advance_frames(1);
    EXPECT_EQ(log, c.expected) << c.name << " (no re-entry)";
  }
}

// A circle area is read from a summary of its own: switching monitoring or
// its mask off and on again, and moving it, must reach that summary too.
TEST(Area2D, ACircleAreaFollowsMonitoringMaskAndMovesBackAndForth) {
  World w;
  Log log;
  auto* a = w.area({0, 0}, {1, 1}, 1, "C");
  a->get_shapes()[0]->set_shape(std::make_shared<CircleShape2D>(10));
  record(a, log);
  w.body({6, 0}, 4, 1, 0, "zombie");
  w.tree.advance_frames(1);
  EXPECT_EQ(log, (Log{"C +zombie", "C +shape 0"}));
  struct Step {
    const char* name;
    std::function<void()> change;
    Log expected;
  } steps[] = {
      {"monitoring off", [&] { a->set_monitoring(false); }, {"C -shape 0", "C -zombie"}},
      {"monitoring on", [&] { a->set_monitoring(true); }, {"C +zombie", "C +shape 0"}},
      {"mask off", [&] { a->set_collision_mask(1u << 4); }, {"C -shape 0", "C -zombie"}},
      {"mask on", [&] { a->set_collision_mask(1); }, {"C +zombie", "C +shape 0"}},
      {"moved away", [&] { a->set_position({40, 0}); }, {"C -shape 0", "C -zombie"}},
      {"moved back", [&] { a->set_position({0, 0}); }, {"C +zombie", "C +shape 0"}},
  };
  for (const auto& s : steps) {
    log.clear();
    s.change();
    w.tree.advance_frames(2);
    EXPECT_EQ(log, s.expected) << s.name;
  }
}

TEST(Area2D, TileCellsAreContactsThatSurviveSameShapeSwapsAndFollowCollisionToggles) {
  World w;
  Log log;
  // Two wall cells side by side along i, and an area touching both.
  w.walls->set_cell({0, 0}, 0, {0, 0}, 0);
  w.walls->set_cell({1, 0}, 0, {0, 0}, 0);
  w.walls->set_cell({5, 5}, 0, {0, 0}, 0);
  Vector2 mid = (w.walls->map_to_local({0, 0}) + w.walls->map_to_local({1, 0})) * 0.5f;
  auto* a = w.area(mid, {8, 8}, WALLS, "wall_area");
  record(a, log);
  w.tree.advance_frames(1);
  EXPECT_EQ(log, (Log{"wall_area +wall_layer", "wall_area +shape (0, 0)", "wall_area +shape (1, 0)"}));

  log.clear();
  w.walls->set_cell({1, 0}, 0, {1, 0}, 0);  // same diamond, other tile
  w.tree.advance_frames(1);
  EXPECT_TRUE(log.empty());

  w.walls->set_collision_enabled(false);
  EXPECT_EQ(log, (Log{"wall_area -shape (0, 0)", "wall_area -shape (1, 0)", "wall_area -wall_layer"}));
  log.clear();
  w.tree.advance_frames(1);
  EXPECT_TRUE(log.empty());
  w.walls->set_collision_enabled(true);
  w.tree.advance_frames(1);
  EXPECT_EQ(log, (Log{"wall_area +wall_layer", "wall_area +shape (0, 0)", "wall_area +shape (1, 0)"}));

  // A cell turned into a tile without collision leaves at the next step.
  log.clear();
  w.walls->set_cell({0, 0}, 0, {2, 0}, 0);
  w.tree.advance_frames(1);
  EXPECT_EQ(log, (Log{"wall_area -shape (0, 0)"}));
}

}  // namespace
