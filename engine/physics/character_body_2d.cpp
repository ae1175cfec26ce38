/*
 * Moves a body from code, leaving collision work to the physics space's _move and falling back to
 * a plain translation when there is no space. Sliding and single-contact moves share that call and
 * differ in its flags and in where the contact goes.
 */
#include "engine/physics/character_body_2d.h"

#include "engine/core/scene_tree.h"
#include "engine/physics/physics_space_2d.h"

namespace engine {

void CharacterBody2D::_bind_members(ClassInfo& info) {
  info.bind_property("velocity", &CharacterBody2D::get_velocity, &CharacterBody2D::set_velocity);
  info.bind_method("move_and_slide", &CharacterBody2D::move_and_slide);
  info.bind_method("get_slide_collision_count", &CharacterBody2D::get_slide_collision_count);
  info.bind_method("reset_physics_interpolation", &CharacterBody2D::reset_physics_interpolation);
}

bool CharacterBody2D::move_and_slide() {
  // The step length is fixed, so velocity is in units per second only if this runs once per
  // physics step.
  Vector2 motion = velocity_ * float(SceneTree::PHYSICS_STEP);
  if (PhysicsSpace2D* s = get_space()) return s->_move(this, motion, true, false, nullptr);
  // Without a space nothing can be hit, so contacts from an earlier move must not linger.
  collisions_.clear();
  if (motion.is_finite()) translate(motion);
  return false;
}

std::optional<KinematicCollision2D> CharacterBody2D::move_and_collide(Vector2 motion, bool test_only) {
  KinematicCollision2D first;
  if (PhysicsSpace2D* s = get_space()) {
    if (s->_move(this, motion, false, test_only, &first)) return first;
    return std::nullopt;
  }
  if (!test_only && motion.is_finite()) translate(motion);
  return std::nullopt;
}

const KinematicCollision2D* CharacterBody2D::get_slide_collision(int index) const {
  return index >= 0 && index < int(collisions_.size()) ? &collisions_[size_t(index)] : nullptr;
}

}  // namespace engine
