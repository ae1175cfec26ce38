#pragma once

#include "engine/core/math.h"
#include "engine/core/node.h"

namespace engine {

// An on-screen stick for phones: a touch inside its area grabs it, dragging
// deflects it (length at most 1, a dead zone near the centre), letting go
// releases it. Optionally holds the four move actions with the deflection's
// strengths, so keyboard code reads it unchanged.
class VirtualJoystick : public Node {
  HT_OBJECT(VirtualJoystick, Node)
 public:
  using Node::Node;
  static void _bind_members(ClassInfo& info);

  void set_center(Vector2 c) { center_ = c; }
  Vector2 get_center() const { return center_; }
  void set_radius(float r) { radius_ = r > 1 ? r : 1; }
  float get_radius() const { return radius_; }
  void set_dead_zone(float d) { dead_zone_ = d; }
  void set_drives_actions(bool on) { drives_actions_ = on; }

  // Pointer events in screen pixels. press returns whether the stick took it.
  bool press(Vector2 pos);
  void drag(Vector2 pos);
  void release();
  bool is_held() const { return held_; }
  Vector2 get_output() const { return output_; }

  Signal<Vector2> joystick_changed;
  Signal<> joystick_released;

  void _input(InputEvent& event) override;

 private:
  void apply_actions();
  Vector2 center_;
  Vector2 output_;
  float radius_ = 100;
  float dead_zone_ = 0.1f;
  bool held_ = false;
  bool drives_actions_ = false;
};

}  // namespace engine
