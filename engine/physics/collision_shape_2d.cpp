/*
 * Reports a shape node's changes to the collision object that is its direct parent; under another
 * kind of parent they are only stored.
 */
#include "engine/physics/collision_shape_2d.h"

#include "engine/physics/collision_object_2d.h"

namespace engine {

void CollisionShape2D::_bind_members(ClassInfo& info) {
  info.bind_property("disabled", &CollisionShape2D::is_disabled, &CollisionShape2D::set_disabled);
}

CollisionObject2D* CollisionShape2D::owner_object() const {
  return dynamic_cast<CollisionObject2D*>(get_parent());
}

void CollisionShape2D::set_shape(Shape2DRef shape) {
  shape_ = std::move(shape);
  if (auto* o = owner_object()) {
    // An empty shape is reported like a disabled one, so the node keeps its index.
    if (!shape_)
      o->_shape_disabled(this);
    else
      o->_shape_moved();
  }
}

void CollisionShape2D::set_disabled(bool on) {
  if (disabled_ == on) return;
  disabled_ = on;
  if (auto* o = owner_object()) {
    if (on)
      o->_shape_disabled(this);
    else
      o->_shapes_changed();
  }
}

void CollisionShape2D::_global_transform_changed() {
  if (owner_) owner_->_shape_moved();
}

void CollisionShape2D::_enter_tree() {
  // Cached before transform following starts, sparing a cast on each move.
  owner_ = owner_object();
  _follow_own_transform();
  if (owner_) owner_->_shapes_changed();
}

void CollisionShape2D::_exit_tree() {
  // Passes itself along because it is still the parent's child at this point and would otherwise
  // be listed again.
  if (auto* o = owner_object()) o->_shapes_changed(this);
  owner_ = nullptr;
}

}  // namespace engine
