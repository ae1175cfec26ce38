#pragma once

#include <optional>
#include <vector>

#include "engine/physics/collision_object_2d.h"
#include "engine/physics/kinematic_collision_2d.h"

namespace engine {

// A body moved by code. move_and_slide moves by velocity over one physics
// step and slides along whatever its mask hits; nothing it touches is pushed
// and nothing pushes it back.
class CharacterBody2D : public CollisionObject2D {
  HT_OBJECT(CharacterBody2D, CollisionObject2D)
 public:
  explicit CharacterBody2D(std::string name = {}) : CollisionObject2D(Kind::CHARACTER, std::move(name)) {}
  static void _bind_members(ClassInfo& info);

  void set_velocity(Vector2 v) { velocity_ = v; }
  Vector2 get_velocity() const { return velocity_; }
  // True when it touched something. The velocity loses the parts that ran
  // into what it touched.
  bool move_and_slide();
  // Moves by `motion`, stopping at the first contact; the contact, if any.
  std::optional<KinematicCollision2D> move_and_collide(Vector2 motion, bool test_only = false);

  int get_slide_collision_count() const { return int(collisions_.size()); }
  const KinematicCollision2D* get_slide_collision(int index) const;
  const KinematicCollision2D* get_last_slide_collision() const {
    return collisions_.empty() ? nullptr : &collisions_.back();
  }
  bool is_on_wall() const { return !collisions_.empty(); }
  Vector2 get_wall_normal() const { return collisions_.empty() ? Vector2() : collisions_.back().normal; }
  // The distance actually covered in the last move, per second.
  Vector2 get_real_velocity() const { return real_velocity_; }

  // Interpolation between steps is a drawing matter; kept as a flag.
  void set_physics_interpolation(bool on) { interpolate_ = on; }
  bool is_physics_interpolated() const { return interpolate_; }
  void reset_physics_interpolation() {}

  std::vector<KinematicCollision2D>& _collisions() { return collisions_; }
  void _set_real_velocity(Vector2 v) { real_velocity_ = v; }

 private:
  Vector2 velocity_;
  Vector2 real_velocity_;
  std::vector<KinematicCollision2D> collisions_;
  bool interpolate_ = true;
};

}  // namespace engine
