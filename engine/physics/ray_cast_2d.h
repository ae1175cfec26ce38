#pragma once

#include <vector>

#include "engine/canvas/node_2d.h"
#include "engine/core/object.h"

namespace engine {

class PhysicsSpace2D;

// A ray from this node to `target_position` (in its space), cast after each
// physics step while enabled, or at once by force_raycast_update.
class RayCast2D : public Node2D {
  HT_OBJECT(RayCast2D, Node2D)
 public:
  RayCast2D() = default;
  explicit RayCast2D(std::string name) : Node2D(std::move(name)) {}
  ~RayCast2D() override;
  static void _bind_members(ClassInfo& info);

  void set_target_position(Vector2 p) { target_ = p; }
  Vector2 get_target_position() const { return target_; }
  void set_enabled(bool on) { enabled_ = on; }
  bool is_enabled() const { return enabled_; }
  void set_collision_mask(uint32_t bits) { mask_ = bits; }
  uint32_t get_collision_mask() const { return mask_; }
  void set_collide_with_areas(bool on) { areas_ = on; }
  bool is_collide_with_areas_enabled() const { return areas_; }
  void set_collide_with_bodies(bool on) { bodies_ = on; }
  bool is_collide_with_bodies_enabled() const { return bodies_; }
  void set_hit_from_inside(bool on) { from_inside_ = on; }
  bool is_hit_from_inside_enabled() const { return from_inside_; }
  // The parent is left out unless this is switched off.
  void set_exclude_parent_body(bool on) { exclude_parent_ = on; }
  bool get_exclude_parent_body() const { return exclude_parent_; }

  void add_exception(const Node* node);
  void add_exception_id(ObjectID id);
  void remove_exception(const Node* node);
  void remove_exception_id(ObjectID id);
  void clear_exceptions() { exceptions_.clear(); }
  const std::vector<ObjectID>& get_exceptions() const { return exceptions_; }

  void force_raycast_update();
  bool is_colliding() const { return colliding_; }
  Node* get_collider() const;
  ObjectID get_collider_id() const { return collider_id_; }
  // The shape index; for a tile layer the packed cell.
  int64_t get_collider_shape() const { return shape_; }
  Vector2 get_collision_point() const { return point_; }
  Vector2 get_collision_normal() const { return normal_; }

  void _enter_tree() override;
  void _exit_tree() override;
  // The space casts enabled rays after each step.
  void _update(PhysicsSpace2D& space);

 private:
  Vector2 target_{0, 50};
  uint32_t mask_ = 1;
  bool enabled_ = true;
  bool areas_ = false;
  bool bodies_ = true;
  bool from_inside_ = false;
  bool exclude_parent_ = true;
  std::vector<ObjectID> exceptions_;
  bool colliding_ = false;
  ObjectID collider_id_;
  int64_t shape_ = 0;
  Vector2 point_, normal_;
  Ref<PhysicsSpace2D> space_;
};

}  // namespace engine
