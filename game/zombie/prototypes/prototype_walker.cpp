/*
 * Moves a point round a closed loop of waypoints at an even pace, and draws it and the path marker
 * as circles.
 */
#include "game/zombie/prototypes/prototype_walker.h"

#include "engine/canvas/camera_2d.h"
#include "engine/canvas/draw_list.h"

namespace game {
using namespace engine;

PrototypeWalker::PrototypeWalker(std::vector<Vector2> points, double pace)
    : Node2D("player"), waypoints(std::move(points)), speed(pace) {
  if (!waypoints.empty()) set_position(waypoints.front());
  // It already stands on the first point, so it heads for the second.
  next = waypoints.size() > 1 ? 1 : 0;
}

void PrototypeWalker::_ready() {
  add_to_group("player_body");
  auto* camera = create_child<Camera2D>("camera");
  camera->make_current();
}

void PrototypeWalker::_physics_process(double delta) {
  if (waypoints.size() < 2) return;
  double left = speed * delta;
  Vector2 at = get_position();
  // Distance left over at a corner goes into the next leg: with 5 to walk and a corner 2 away, it
  // turns there and walks 3 more.
  while (left > 0) {
    const Vector2 to = waypoints[next];
    const double d = at.distance_to(to);
    if (d > left) {
      at = at + (to - at) * float(left / d);
      break;
    }
    at = to;
    left -= d;
    next = (next + 1) % waypoints.size();
  }
  set_position(at);
}

void PrototypeWalker::_draw(DrawList& list) const {
  list.add_circle(Vector2(), 8.0f, Color(0.2f, 0.8f, 1.0f, 1.0f));
  list.add_circle(Vector2(), 3.0f, Color(1, 1, 1, 1));
}

void PathMarker::_draw(DrawList& list) const {
  list.add_circle(Vector2(), 7.0f, Color(0.9f, 0.15f, 0.1f, 1.0f));
}

}  // namespace game
