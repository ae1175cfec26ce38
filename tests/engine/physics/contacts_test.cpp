/*
 * Checks that contacts kept from step to step give the same area signals as contacts worked out in
 * full. Two equal towns, one in each mode, go through one list of changes, and their logs are
 * compared after each change. A second test counts the areas worked in a step, so that a still
 * scene costs nothing and a change costs only what lies near it. The towns hand their own log to
 * `record`, so signals from one never mix with the other's.
 */
#include <gtest/gtest.h>

#include "physics_fixture.h"

using namespace engine;
using namespace engine::test;

namespace {

using Log = std::vector<std::string>;

// One small town: a walker, a still body, tile walls, and areas that see
// bodies, walls and each other.
struct Town {
  // Its tree owns the nodes behind the raw pointers below, so a pointer is good only until its
  // node is freed.
  World w;
  Log log;
  Area2D* a;  // sees bodies and walls
  Area2D* b;  // seen by `eyes`
  Area2D* eyes;
  Area2D* rider;  // under the walker
  CharacterBody2D* walker;
  CharacterBody2D* post;  // a still body inside `a`'s reach
  static constexpr uint32_t SEEN = 1u << 4;

  explicit Town(bool full) {
    w.space()->_set_full_contacts(full);
    w.walls->set_cell({8, 0}, 0, {0, 0}, 0);
    w.walls->set_cell({9, 0}, 0, {0, 0}, 0);
    // The mask is 1 + 128 + 16 = 145: bodies on layer bit 0, tile walls, and areas that carry
    // SEEN.
    a = w.area({0, 0}, {40, 40}, 1 | WALLS | SEEN, "A");
    b = w.area({200, 0}, {40, 40}, 1, "B");
    // World::area gives layer 0, which no mask matches; without this line `eyes` would overlap B
    // by 10 (30 apart, 40 wide) and still not see it.
    b->set_collision_layer(SEEN);
    eyes = w.area({230, 0}, {40, 40}, SEEN, "eyes");
    walker = w.body({-300, 0}, 6, 1, WALLS, "walker");
    // The position is relative to the walker, so the rider starts at (-300, 0) in the world and
    // changes place without a call of its own. The walker must exist first.
    rider = w.area({0, 0}, {10, 10}, SEEN, "rider", walker);
    post = w.body({15, 15}, 4, 1, 0, "post");
    for (Area2D* x : {a, b, eyes, rider}) record(x, log);
  }
  Vector2 cell(Vector2i c) { return w.walls->map_to_world(c); }
};

TEST(AreaContacts, KeptContactsAndSignalsEqualAFullPassThroughEveryKindOfChange) {
  // Steps build on each other: each starts from the state the last one left, so their order
  // matters. No step after "eyes freed" or "walker freed" may use that pointer.
  struct Step {
    const char* name;
    std::function<void(Town&)> change;
  } steps[] = {
      {"still", [](Town&) {}},
      {"walker walks in", [](Town& t) { t.walker->set_position({-10, 0}); }},
      {"walker moves and collides inside", [](Town& t) { t.walker->move_and_collide({6, 3}); }},
      {"walker moves and collides out", [](Town& t) { t.walker->move_and_collide({-100, 0}); }},
      {"walker moves and collides back", [](Town& t) { t.walker->move_and_collide({100, 0}); }},
      {"walker walks out", [](Town& t) { t.walker->set_position({-300, 0}); }},
      {"walker carries its rider onto B", [](Town& t) { t.walker->set_position({200, 0}); }},
      {"area moved onto a tile wall", [](Town& t) { t.a->set_position(t.cell({8, 0})); }},
      {"same-shape tile swapped", [](Town& t) { t.w.walls->set_cell({8, 0}, 0, {1, 0}, 0); }},
      {"wall erased under still A", [](Town& t) { t.w.walls->erase_cell({9, 0}); }},
      {"wall set under still B", [](Town& t) { t.w.walls->set_cell(t.w.walls->local_to_map({200, 0}), 0, {0, 0}, 0); }},
      {"B sees walls", [](Town& t) { t.b->set_collision_mask(1 | WALLS); }},
      {"layer collision off", [](Town& t) { t.w.walls->set_collision_enabled(false); }},
      {"layer collision on", [](Town& t) { t.w.walls->set_collision_enabled(true); }},
      {"layer moved", [](Town& t) { t.w.walls->set_position({0, 96}); }},
      {"layer moved back", [](Town& t) { t.w.walls->set_position({0, 0}); }},
      {"A's shape disabled", [](Town& t) { t.a->get_shapes()[0]->set_disabled(true); }},
      {"A's shape enabled", [](Town& t) { t.a->get_shapes()[0]->set_disabled(false); }},
      {"A back home", [](Town& t) { t.a->set_position({0, 0}); }},
      {"A's mask off", [](Town& t) { t.a->set_collision_mask(0); }},
      {"A's mask on", [](Town& t) { t.a->set_collision_mask(1 | WALLS | Town::SEEN); }},
      {"post's layer off", [](Town& t) { t.post->set_collision_layer(0); }},
      {"post's layer on", [](Town& t) { t.post->set_collision_layer(1); }},
      {"B not monitorable", [](Town& t) { t.b->set_monitorable(false); }},
      {"B monitorable", [](Town& t) { t.b->set_monitorable(true); }},
      {"B monitoring off", [](Town& t) { t.b->set_monitoring(false); }},
      {"B monitoring on", [](Town& t) { t.b->set_monitoring(true); }},
      {"A's shape grows", [](Town& t) {
         // Resizes the shape resource without any call on the area, so the change has to be
         // noticed through the shape. The cast holds because World::area builds a rectangle.
         static_cast<RectangleShape2D*>(t.a->get_shapes()[0]->get_shape().get())->set_size({200, 40});
       }},
      {"a new area over the post", [](Town& t) { record(t.w.area({15, 15}, {8, 8}, 1, "late"), t.log); }},
      {"eyes freed", [](Town& t) { t.eyes->queue_free(); }},
      {"walker freed", [](Town& t) { t.walker->queue_free(); }},
      {"still again", [](Town&) {}},
  };
  Town kept(false), full(true);
  for (const Step& s : steps) {
    // Cleared before the change, not after it, because some changes, such as switching monitoring
    // off, send exits at once. No frame has run before "still", so that step compares the very
    // first entries.
    kept.log.clear();
    full.log.clear();
    s.change(kept);
    s.change(full);
    kept.w.tree.advance_frames(1);
    full.w.tree.advance_frames(1);
    // Compares order as well as content.
    EXPECT_EQ(kept.log, full.log) << s.name;
    EXPECT_TRUE(kept.w.space()->_contacts_match_full_pass()) << s.name;
  }
  // The steps did change contacts (not a town where nothing ever meets).
  EXPECT_TRUE(kept.a->overlaps_body(kept.post));
  EXPECT_FALSE(kept.a->get_overlapping_bodies().empty());
}

TEST(AreaContacts, AStillTownWorksOutNoContactsAndAMoveOnlyThoseNearIt) {
  Town t(false);
  // Areas far from everything, each touching a wall of its own.
  for (int k = 0; k < 20; ++k) {
    Vector2i c{40 + 4 * k, 0};
    t.w.walls->set_cell(c, 0, {0, 0}, 0);
    t.w.area(t.cell(c), {8, 8}, WALLS, "far" + std::to_string(k));
  }
  // The first frame finds the starting contacts; the second has nothing left to do, and the count
  // read next is that of the latest step, not a running total.
  t.w.tree.advance_frames(2);
  PhysicsSpace2D* space = t.w.space();
  EXPECT_EQ(space->_areas_worked(), 0u);
  t.walker->set_position({-10, 0});
  t.w.tree.advance_frames(1);
  // The walker's rider, and A, which the walker entered.
  EXPECT_EQ(space->_areas_worked(), 2u);
  EXPECT_TRUE(t.a->overlaps_body(t.walker));
  // Cell 44 is the wall of "far1" (40 + 4 * 1), and the new tile has the same diamond. The bounds
  // below allow a little work around that cell, but not a pass over all 24 areas.
  t.w.walls->set_cell({44, 0}, 0, {1, 0}, 0);
  t.w.tree.advance_frames(1);
  EXPECT_LE(space->_areas_worked(), 3u);
  EXPECT_GE(space->_areas_worked(), 1u);
  t.w.tree.advance_frames(1);
  EXPECT_EQ(space->_areas_worked(), 0u);
  EXPECT_TRUE(space->_contacts_match_full_pass());
}

}  // namespace
