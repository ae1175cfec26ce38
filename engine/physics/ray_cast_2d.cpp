/*
 * Casts a ray from the node through its physics space and keeps the answer until the next cast.
 * Entering the tree finds the space and registers the ray with it; leaving unregisters it and
 * drops the reference. Both a cast by the space and a forced one end in the same update, which
 * builds the query from the current transform and settings and overwrites the whole result.
 */
#include "engine/physics/ray_cast_2d.h"

#include <algorithm>

#include "engine/physics/collision_object_2d.h"
#include "engine/physics/physics_space_2d.h"

namespace engine {

void RayCast2D::_bind_members(ClassInfo& info) {
  info.bind_property("target_position", &RayCast2D::get_target_position, &RayCast2D::set_target_position);
  info.bind_property("enabled", &RayCast2D::is_enabled, &RayCast2D::set_enabled);
  info.bind_property("collision_mask", &RayCast2D::get_collision_mask, &RayCast2D::set_collision_mask);
  info.bind_method("force_raycast_update", &RayCast2D::force_raycast_update);
  info.bind_method("is_colliding", &RayCast2D::is_colliding);
  info.bind_method("get_collision_point", &RayCast2D::get_collision_point);
  info.bind_method("get_collision_normal", &RayCast2D::get_collision_normal);
}

RayCast2D::~RayCast2D() = default;

void RayCast2D::add_exception(const Node* node) {
  if (node) add_exception_id(node->get_instance_id());
}

void RayCast2D::add_exception_id(ObjectID id) {
  // The search keeps each id in the list once, however often it is added.
  if (std::find(exceptions_.begin(), exceptions_.end(), id) == exceptions_.end()) exceptions_.push_back(id);
}

void RayCast2D::remove_exception(const Node* node) {
  if (node) remove_exception_id(node->get_instance_id());
}

void RayCast2D::remove_exception_id(ObjectID id) { std::erase(exceptions_, id); }

Node* RayCast2D::get_collider() const {
  // Looked up anew on each call; null without a hit or when the object is no Node.
  return colliding_ ? dynamic_cast<Node*>(Object::from_id(collider_id_)) : nullptr;
}

void RayCast2D::_update(PhysicsSpace2D& space) {
  Transform2D gt = get_global_transform();
  RayQuery q;
  q.from = gt.origin;
  // The target goes through the full transform: with the node at (100, 20), unrotated and
  // unscaled, (0, 50) ends at (100, 70).
  q.to = gt.xform(target_);
  q.mask = mask_;
  q.collide_with_areas = areas_;
  q.collide_with_bodies = bodies_;
  q.hit_from_inside = from_inside_;
  // A copy, so that the parent's id never enters the lasting exceptions; it must outlive the cast,
  // as the query only points to it.
  std::vector<ObjectID> exclude = exceptions_;
  if (exclude_parent_)
    if (auto* p = dynamic_cast<CollisionObject2D*>(get_parent())) exclude.push_back(p->get_instance_id());
  q.exclude = &exclude;
  auto hit = space.cast_ray(q);
  colliding_ = hit.has_value();
  if (hit) {
    collider_id_ = hit->collider_id;
    shape_ = hit->shape;
    point_ = hit->point;
    normal_ = hit->normal;
  } else {
    // A miss clears the last hit, or the getters would go on reporting it.
    collider_id_ = ObjectID();
    shape_ = 0;
    point_ = normal_ = Vector2();
  }
}

void RayCast2D::force_raycast_update() {
  // The enabled flag is not asked here. Without any space nothing is cast and the old result
  // stays.
  PhysicsSpace2D* s = space_.get();
  if (!s && is_inside_tree()) s = PhysicsSpace2D::get(get_tree());
  if (s) _update(*s);
}

void RayCast2D::_enter_tree() {
  PhysicsSpace2D* s = PhysicsSpace2D::get(get_tree());
  space_ = s;
  if (s) s->_add_ray(this);
}

void RayCast2D::_exit_tree() {
  if (PhysicsSpace2D* s = space_.get()) s->_remove_ray(this);
  space_.reset();
}

}  // namespace engine
