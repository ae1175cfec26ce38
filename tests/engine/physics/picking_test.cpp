/*
 * Checks which shapes under the pointer receive a mouse press, in what order, and what stops it on
 * the way. Each pickable object logs its name and shape index, while a separate node can claim the
 * event before it gets that far. Presses are handled within the call, so the log is read straight
 * after each one.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/scene_tree.h"
#include "engine/input/input_events.h"
#include "engine/physics/area_2d.h"
#include "engine/physics/character_body_2d.h"
#include "engine/physics/circle_shape_2d.h"

using namespace engine;

namespace {
// Takes every unhandled event while `greedy`.
class Taker : public Node {
  HT_OBJECT(Taker, Node)
 public:
  Taker() : Node("taker") {}
  void _unhandled_input(InputEvent&) override {
    if (greedy) get_tree()->set_input_as_handled();
  }
  bool greedy = false;
};

template <class T>
T* add(SceneTree& tree, const char* name, Vector2 at, bool pickable, std::vector<std::string>& log) {
  auto* o = tree.get_root()->create_child<T>(name);
  o->set_position(at);
  o->add_shape(std::make_shared<CircleShape2D>(10.0f));
  o->set_pickable(pickable);
  std::string n = name;
  // The handler owns a copy of the name but refers to the caller's log, which must stay alive
  // while presses are sent.
  o->input_event.connect(o, [&log, n](const InputEvent&, int shape) {
    log.push_back(n + ":" + std::to_string(shape));
  });
  return o;
}

void press(SceneTree& tree, Vector2 at) {
  InputEventMouseButton e(MouseButton::LEFT, true, at);
  tree.push_input(e);
}
}  // namespace

TEST(Picking, UnclaimedPointerEventsReachPickableShapesUnderThePointer) {
  SceneTree tree;
  std::vector<std::string> log;
  auto* taker = tree.get_root()->create_child<Taker>();
  add<Area2D>(tree, "area", Vector2(100, 100), true, log);
  // Its centre is 4 below the pointer, well within the radius of 10, so it is hit too, and its
  // larger y puts it ahead of "area".
  auto* body = add<CharacterBody2D>(tree, "body", Vector2(100, 104), true, log);
  add<Area2D>(tree, "deaf", Vector2(100, 100), false, log);
  tree.advance_frames(1);
  press(tree, Vector2(100, 100));
  // Both pickable ones, the lower on screen first; the other not at all.
  EXPECT_EQ(log, (std::vector<std::string>{"body:0", "area:0"}));
  log.clear();
  press(tree, Vector2(300, 300));
  EXPECT_TRUE(log.empty());
  // What an unhandled-input callback takes goes no further.
  taker->greedy = true;
  press(tree, Vector2(100, 100));
  EXPECT_TRUE(log.empty());
  taker->greedy = false;
  // A handler that marks it handled keeps it from those beneath.
  body->input_event.connect(body, [&tree](const InputEvent&, int) { tree.set_input_as_handled(); });
  press(tree, Vector2(100, 100));
  // The body still logs its own line, since the logging handler sits on the same signal; only
  // "area" beneath it is cut off.
  EXPECT_EQ(log, (std::vector<std::string>{"body:0"}));
}
