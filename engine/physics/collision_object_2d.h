#pragma once

#include <vector>

#include "engine/canvas/node_2d.h"
#include "engine/core/input_event.h"
#include "engine/physics/shape_2d.h"

namespace engine {

class CollisionShape2D;
class PhysicsSpace2D;

// Layers are numbered from 1: layer n is bit n - 1.
constexpr uint32_t layer_bit(int layer_number) {
  return layer_number >= 1 && layer_number <= 32 ? 1u << (layer_number - 1) : 0u;
}

// Something with shapes in the tree's physics space: a body or an area.
class CollisionObject2D : public Node2D {
  HT_OBJECT(CollisionObject2D, Node2D)
 public:
  enum class Kind { STATIC, CHARACTER, AREA };
  explicit CollisionObject2D(Kind kind, std::string name = {});
  ~CollisionObject2D() override;
  static void _bind_members(ClassInfo& info);
  Kind get_kind() const { return kind_; }

  void set_collision_layer(uint32_t bits);
  uint32_t get_collision_layer() const { return layer_; }
  void set_collision_mask(uint32_t bits);
  uint32_t get_collision_mask() const { return mask_; }
  void set_collision_layer_value(int layer_number, bool on);
  bool get_collision_layer_value(int layer_number) const { return layer_ & layer_bit(layer_number); }
  void set_collision_mask_value(int layer_number, bool on);
  bool get_collision_mask_value(int layer_number) const { return mask_ & layer_bit(layer_number); }

  // The shape children in index order.
  const std::vector<CollisionShape2D*>& get_shapes() const { return shapes_; }
  int get_shape_count() const { return int(shapes_.size()); }
  int get_shape_index(const CollisionShape2D* shape) const;
  // Adds a CollisionShape2D child holding `shape` (a convenience for code-built bodies).
  CollisionShape2D* add_shape(Shape2DRef shape, Vector2 offset = {});

  // Pointer events over a shape of a pickable object that nothing else
  // took (see PhysicsPicking), with the shape's index.
  void set_pickable(bool on);
  bool is_pickable() const { return pickable_; }
  Signal<const InputEvent&, int> input_event;

  PhysicsSpace2D* get_space() const;
  int _proxy() const { return proxy_; }
  void _set_proxy(PhysicsSpace2D* space, int proxy);
  // From the shape children.
  void _shapes_changed(const CollisionShape2D* leaving = nullptr);
  void _shape_disabled(const CollisionShape2D* shape);
  // A shape child moved or got another shape: the space re-reads this object.
  void _shape_moved();

  void _enter_tree() override;
  void _exit_tree() override;

 protected:
  void _global_transform_changed() override;

 private:
  void rebuild_shapes(const CollisionShape2D* leaving);
  Kind kind_;
  uint32_t layer_ = 1, mask_ = 1;
  std::vector<CollisionShape2D*> shapes_;
  Ref<PhysicsSpace2D> space_;
  int proxy_ = -1;
  bool pickable_ = false;
};

}  // namespace engine
