/*
 * Checks that the physics space follows nodes changed from outside it. The tests share one
 * pattern: build a world, step it until its shapes are known, change a transform, a shape or a
 * flag, step again, and ask where things are now. The answers come from point queries at the new
 * place and the old one, except in one test that reads an area's contacts and a blocked move. The
 * step between change and question is needed, because that is when the space takes changes in.
 */
#include <gtest/gtest.h>

#include <functional>

#include "physics_fixture.h"

using namespace engine;
using namespace engine::test;

namespace {

// A canvas item that places itself, as a control does: moving it tells no one.
class SelfPlaced : public CanvasItem {
 public:
  Vector2 at;
  Transform2D get_transform() const override { return Transform2D(0, at); }
};

struct Still {
  Node2D* holder;
  StaticBody2D* body;
  CollisionShape2D* shape;
  std::shared_ptr<RectangleShape2D> rect;
};

bool seen_at(World& w, Vector2 p, uint32_t mask = 1) { return !w.space()->intersect_point(p, mask).empty(); }

// A still body is read once; whatever later changes it, its parent or its
// shape is seen from the next step on, and only there.
TEST(PhysicsSync, ChangesToAStillBodyAreSeenAtTheNextStep) {
  // The body starts at (50, 0) in the holder with a 20 x 20 box. Turning the holder by 90 degrees
  // carries it to (0, 50). Scaling by 3 puts it at (150, 0) with a box 60 wide, x 120 to 180,
  // clear of (50, 0).
  struct Case {
    const char* name;
    std::function<void(Still&)> change;
    // After the change gone_from must be empty, but it need not have been filled before: the
    // resized box reaches from y -110 to 110, and (50, 200) only bounds its growth.
    Vector2 now_at, gone_from;
    uint32_t mask = 1;
    Vector2 holder_at{};
  } cases[] = {
      {"body moved once", [](Still& s) { s.body->set_position({100, 0}); }, {100, 0}, {0, 0}},
      {"body moved by global position", [](Still& s) { s.body->set_global_position({0, 100}); }, {0, 100}, {0, 0}},
      {"parent moved", [](Still& s) { s.holder->translate({100, 0}); }, {150, 0}, {50, 0}},
      {"parent rotated", [](Still& s) { s.holder->set_rotation_degrees(90); }, {0, 50}, {50, 0}},
      {"parent scaled", [](Still& s) { s.holder->set_scale({3, 3}); }, {150, 0}, {50, 0}},
      {"shape node moved", [](Still& s) { s.shape->set_position({0, 100}); }, {50, 100}, {50, 0}},
      {"shape resized", [](Still& s) { s.rect->set_size({20, 220}); }, {50, 100}, {50, 200}},
      {"shape replaced",
       [](Still& s) { s.shape->set_shape(std::make_shared<RectangleShape2D>(Vector2(20, 220))); },
       {50, 100},
       {50, 200}},
      // The holder sits at (0, 100); on its own the body is at (50, 0).
      {"top level", [](Still& s) { s.body->set_top_level(true); }, {50, 0}, {50, 100}, 1, {0, 100}},
      {"layer changed", [](Still& s) { s.body->set_collision_layer(2); }, {50, 0}, {0, 200}, 2},
      {"disabled", [](Still& s) { s.shape->set_disabled(true); }, {0, 200}, {50, 0}},
  };
  for (const auto& c : cases) {
    World w;
    Still s;
    s.holder = w.root->create_child<Node2D>("Holder");
    s.holder->set_position(c.holder_at);
    s.body = s.holder->create_child<StaticBody2D>("Crate");
    s.body->set_position({50, 0});
    s.rect = std::make_shared<RectangleShape2D>(Vector2(20, 20));
    s.shape = s.body->add_shape(s.rect);
    // The second frame passes without a change, so the change below meets a body the space has
    // already settled.
    w.tree.advance_frames(2);
    EXPECT_FALSE(seen_at(w, c.now_at, c.mask)) << c.name << " (before)";
    c.change(s);
    w.tree.advance_frames(1);
    // A disabled shape can be found nowhere, so that case names a spot that stays empty and
    // expects the opposite. The test goes by the case's name, which must match this text.
    EXPECT_EQ(seen_at(w, c.now_at, c.mask), std::string(c.name) != "disabled") << c.name;
    EXPECT_FALSE(seen_at(w, c.gone_from, c.mask)) << c.name;
    // Another step without a change must keep the result; an update that is lost again a step
    // later fails here.
    w.tree.advance_frames(1);
    EXPECT_EQ(seen_at(w, c.now_at, c.mask), std::string(c.name) != "disabled") << c.name << " (a step later)";
  }
}

TEST(PhysicsSync, BodiesUnderAnItemThatPlacesItselfFollowIt) {
  World w;
  auto* panel = w.root->create_child<SelfPlaced>();
  auto* body = panel->create_child<StaticBody2D>("Crate");
  body->add_shape(std::make_shared<RectangleShape2D>(Vector2(20, 20)));
  w.tree.advance_frames(1);
  EXPECT_TRUE(seen_at(w, {0, 0}));
  // Only a fresh read of the panel's transform can reveal this move, so the body's place has to be
  // worked out again although nothing announced a change.
  panel->at = {300, 0};
  w.tree.advance_frames(1);
  EXPECT_TRUE(seen_at(w, {300, 0}));
  EXPECT_FALSE(seen_at(w, {0, 0}));
}

TEST(PhysicsSync, AMovedTileLayerIsSeenAtItsNewPlace) {
  World w;
  w.walls->set_cell({0, 0}, 0, {0, 0}, 0);
  Vector2 cell = w.walls->map_to_local({0, 0});
  w.tree.advance_frames(2);
  EXPECT_TRUE(seen_at(w, cell, WALLS));
  // The layer itself is not touched: moving the root must carry its cell along by the same 200.
  w.root->set_position({200, 0});
  w.tree.advance_frames(1);
  EXPECT_TRUE(seen_at(w, cell + Vector2(200, 0), WALLS));
  EXPECT_FALSE(seen_at(w, cell, WALLS));
}

// A moving body meets a still one where it has been put, in the same frame's
// move and in an area's contacts after it.
TEST(PhysicsSync, AMovedStillBodyStopsMovesAndMeetsAreasAtItsNewPlace) {
  World w;
  auto* wall = w.root->create_child<StaticBody2D>("Wall");
  wall->add_shape(std::make_shared<RectangleShape2D>(Vector2(20, 200)));
  // Far from the area at first, so the log stays empty until the wall is put onto it.
  wall->set_position({500, 0});
  auto* mover = w.body({0, 0}, 5, 1, 1, "mover");
  auto* area = w.area({100, 0}, {10, 10}, 1, "A");
  std::vector<std::string> log;
  record(area, log);
  w.tree.advance_frames(2);
  EXPECT_TRUE(log.empty());
  wall->set_position({100, 0});
  w.tree.advance_frames(1);
  EXPECT_EQ(log, (std::vector<std::string>{"A +Wall", "A +shape 0"}));
  // The wall now covers x 90 to 110, so its face holds the mover below 100. A space that still had
  // the wall at 500 would let the mover past.
  mover->set_velocity({6000, 0});
  mover->move_and_slide();
  EXPECT_TRUE(mover->is_on_wall());
  EXPECT_LT(mover->get_position().x, 100.0f);
}

// An area right under a body follows the body without hearing of its moves
// itself (the space tells it); it is seen where it is after the body, the
// body's parents or the area itself moved, while it is top level, and once
// it has left the body. An area under that area follows along.
TEST(PhysicsSync, AreasUnderABodyAreSeenWhereverTheBodyOrTheyGo) {
  struct Rig {
    Node2D* holder;
    StaticBody2D* body;
    Area2D* area;   // layer 1, at the body
    Area2D* inner;  // layer 2, 50 below the area
  };
  struct Case {
    const char* name;
    std::function<void(World&, Rig&)> change;
    // World positions. A quarter turn maps (x, y) to (-y, x): turning the holder takes the area
    // from (100, 0) to (0, 100) and the inner one from (100, 50) to (-50, 100). Turning the area
    // only swings the inner offset (0, 50) to (-50, 0), which gives (50, 0).
    Vector2 area_at, inner_at;
  } cases[] = {
      {"body moved", [](World&, Rig& r) { r.body->set_position({200, 0}); }, {200, 0}, {200, 50}},
      {"holder moved", [](World&, Rig& r) { r.holder->translate({0, 300}); }, {100, 300}, {100, 350}},
      {"holder turned", [](World&, Rig& r) { r.holder->set_rotation_degrees(90); }, {0, 100}, {-50, 100}},
      {"area moved", [](World&, Rig& r) { r.area->set_position({0, -40}); }, {100, -40}, {100, 10}},
      {"area turned", [](World&, Rig& r) { r.area->set_rotation_degrees(90); }, {100, 0}, {50, 0}},
      {"area top level, body moved",
       [](World& w, Rig& r) {
         // Once top level, the area's own (0, 0) is its world position, so the later move of the
         // body must not drag it along. The frame in between lets the space take in the new state
         // before the body moves.
         r.area->set_top_level(true);
         w.tree.advance_frames(1);
         r.body->set_position({200, 0});
       },
       {0, 0},
       {0, 50}},
      {"area back from top level, body moved",
       [](World& w, Rig& r) {
         r.area->set_top_level(true);
         w.tree.advance_frames(1);
         r.area->set_top_level(false);
         w.tree.advance_frames(1);
         r.body->set_position({200, 0});
       },
       {200, 0},
       {200, 50}},
      {"body left and came back",
       [](World& w, Rig& r) {
         // The node goes straight from one parent to the other with its children, so the rig's
         // pointers stay good and both areas travel with the body.
         w.root->add_child(r.holder->remove_child(r.body));
         w.tree.advance_frames(1);
         r.body->set_position({100, 200});
       },
       {100, 200},
       {100, 250}},
      {"area put under the holder",
       [](World& w, Rig& r) {
         // The area's position in its new parent is still (0, 0), so it lands on the holder at the
         // origin, and the holder's move by 300 takes it to (0, 300).
         r.holder->add_child(r.body->remove_child(r.area));
         w.tree.advance_frames(1);
         r.holder->translate({0, 300});
       },
       {0, 300},
       {0, 350}},
  };
  // The body has no shape of its own and the two areas use different layers, so a hit on layer 1
  // is the outer area and one on layer 2 the inner.
  auto seen = [](World& w, Vector2 p, uint32_t layer) {
    return !w.space()->intersect_point(p, layer, 32, {}, false, true).empty();
  };
  for (const auto& c : cases) {
    World w;
    Rig r;
    r.holder = w.root->create_child<Node2D>("Holder");
    r.body = r.holder->create_child<StaticBody2D>("Zombie");
    r.body->set_position({100, 0});
    r.area = r.body->create_child<Area2D>("Hitbox");
    r.area->set_collision_layer(1);
    r.area->add_shape(std::make_shared<RectangleShape2D>(Vector2(10, 10)));
    r.inner = r.area->create_child<Area2D>("Inner");
    r.inner->set_collision_layer(2);
    r.inner->set_position({0, 50});
    r.inner->add_shape(std::make_shared<RectangleShape2D>(Vector2(10, 10)));
    w.tree.advance_frames(2);
    ASSERT_TRUE(seen(w, {100, 0}, 1)) << c.name << " (before)";
    ASSERT_TRUE(seen(w, {100, 50}, 2)) << c.name << " (before)";
    c.change(w, r);
    // The second pass follows no new change and must find the same places. The old spots are
    // compared with the wanted ones instead of being expected empty, because an area that only
    // turned is still centred on (100, 0).
    for (int frame = 0; frame < 2; ++frame) {
      w.tree.advance_frames(1);
      EXPECT_TRUE(seen(w, c.area_at, 1)) << c.name << ", frame " << frame;
      EXPECT_TRUE(seen(w, c.inner_at, 2)) << c.name << ", frame " << frame;
      // And no longer where they were.
      EXPECT_EQ(seen(w, {100, 0}, 1), c.area_at == Vector2(100, 0)) << c.name << ", frame " << frame;
      EXPECT_EQ(seen(w, {100, 50}, 2), c.inner_at == Vector2(100, 50)) << c.name << ", frame " << frame;
    }
  }
}

}  // namespace
