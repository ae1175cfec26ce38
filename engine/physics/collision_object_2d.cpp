/*
 * Ties a node and its shape children to the tree's physics space. Entering the tree gathers the
 * shapes and registers the object, leaving it undoes the registration, and in between changes of
 * filter, shapes or position are passed on. The order of shapes_ defines the shape indices, so the
 * list is rebuilt from the children before the space is told. A proxy_ of -1 means not registered,
 * and moves are then not reported.
 */
#include "engine/physics/collision_object_2d.h"

#include <algorithm>

#include "engine/physics/collision_shape_2d.h"
#include "engine/physics/physics_picking.h"
#include "engine/physics/physics_space_2d.h"

namespace engine {

void CollisionObject2D::_bind_members(ClassInfo& info) {
  info.bind_property("collision_layer", &CollisionObject2D::get_collision_layer,
                     &CollisionObject2D::set_collision_layer);
  info.bind_property("collision_mask", &CollisionObject2D::get_collision_mask,
                     &CollisionObject2D::set_collision_mask);
}

CollisionObject2D::CollisionObject2D(Kind kind, std::string name) : Node2D(std::move(name)), kind_(kind) {}
CollisionObject2D::~CollisionObject2D() {
  // A proxy still set here means _exit_tree has not cleared it, so the space has to be told to let
  // go of this object.
  if (proxy_ >= 0)
    if (auto* s = get_space()) s->_object_destroyed(this);
}

void CollisionObject2D::set_collision_layer(uint32_t bits) {
  if (layer_ == bits) return;
  layer_ = bits;
  if (auto* s = get_space()) s->_object_filter_changed(this);
}

void CollisionObject2D::set_collision_mask(uint32_t bits) {
  if (mask_ == bits) return;
  mask_ = bits;
  if (auto* s = get_space()) s->_object_filter_changed(this);
}

void CollisionObject2D::set_collision_layer_value(int layer_number, bool on) {
  // With layers 1 set, turning on layer 3 adds bit 4 and gives 5. A number outside 1 to 32 yields
  // no bit, so the value stays the same and the setter returns early.
  set_collision_layer(on ? layer_ | layer_bit(layer_number) : layer_ & ~layer_bit(layer_number));
}

void CollisionObject2D::set_collision_mask_value(int layer_number, bool on) {
  set_collision_mask(on ? mask_ | layer_bit(layer_number) : mask_ & ~layer_bit(layer_number));
}

int CollisionObject2D::get_shape_index(const CollisionShape2D* shape) const {
  auto it = std::find(shapes_.begin(), shapes_.end(), shape);
  return it == shapes_.end() ? -1 : int(it - shapes_.begin());
}

CollisionShape2D* CollisionObject2D::add_shape(Shape2DRef shape, Vector2 offset) {
  auto* cs = create_child<CollisionShape2D>("CollisionShape2D", std::move(shape));
  cs->set_position(offset);
  // Inside the tree the new child reports itself on entering; outside it nothing does, so the list
  // is refreshed here.
  if (!is_inside_tree()) rebuild_shapes(nullptr);
  return cs;
}

void CollisionObject2D::set_pickable(bool on) {
  pickable_ = on;
  // Outside the tree only the flag is kept, and _enter_tree installs picking later.
  if (on && is_inside_tree()) PhysicsPicking::install(get_tree());
}

PhysicsSpace2D* CollisionObject2D::get_space() const { return space_.get(); }

void CollisionObject2D::_set_proxy(PhysicsSpace2D* space, int proxy) {
  space_ = space;
  proxy_ = proxy;
}

void CollisionObject2D::rebuild_shapes(const CollisionShape2D* leaving) {
  shapes_.clear();
  // A leaving shape is still among the children, so it is skipped by pointer and later indices
  // move down by one. Disabled shapes stay listed and keep their index.
  for (Node* c : get_children())
    if (auto* cs = dynamic_cast<CollisionShape2D*>(c); cs && cs != leaving) shapes_.push_back(cs);
}

void CollisionObject2D::_shapes_changed(const CollisionShape2D* leaving) {
  rebuild_shapes(leaving);
  if (auto* s = get_space()) s->_object_shapes_changed(this);
}

void CollisionObject2D::_shape_disabled(const CollisionShape2D* shape) {
  int index = get_shape_index(shape);
  if (auto* s = get_space(); s && index >= 0) s->_shape_disabled(this, index);
}

void CollisionObject2D::_shape_moved() {
  if (proxy_ >= 0)
    if (auto* s = get_space()) s->_object_moved(this, true);
}

void CollisionObject2D::_global_transform_changed() {
  if (proxy_ >= 0)
    if (auto* s = get_space()) s->_object_moved(this, false);
}

void CollisionObject2D::_enter_tree() {
  rebuild_shapes(nullptr);
  // The child of a body or an area hears only its own moves: the space
  // tells it of its parent's.
  PhysicsSpace2D* s = PhysicsSpace2D::get(get_tree());
  // With no space, or one that does not take the object, nobody else would report the parent's
  // moves, so the node follows its global transform itself.
  if (!s || !s->_add_object(this)) _follow_global_transform();
  if (pickable_) PhysicsPicking::install(get_tree());
}

void CollisionObject2D::_exit_tree() {
  // Removal comes first, while the space reference and proxy are still in place.
  if (auto* s = get_space()) s->_remove_object(this);
  space_.reset();
  proxy_ = -1;
}

}  // namespace engine
