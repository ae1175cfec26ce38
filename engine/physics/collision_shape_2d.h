#pragma once

#include "engine/canvas/node_2d.h"
#include "engine/physics/shape_2d.h"

namespace engine {

class CollisionObject2D;

// Gives its parent body or area a shape, placed by this node's transform.
// Its index among the parent's shape children is the shape index signals carry.
class CollisionShape2D : public Node2D {
  HT_OBJECT(CollisionShape2D, Node2D)
 public:
  CollisionShape2D() = default;
  explicit CollisionShape2D(std::string name, Shape2DRef shape = nullptr)
      : Node2D(std::move(name)), shape_(std::move(shape)) {}
  static void _bind_members(ClassInfo& info);

  void set_shape(Shape2DRef shape);
  const Shape2DRef& get_shape() const { return shape_; }
  template <class T>
  T* get_shape_as() const {
    return dynamic_cast<T*>(shape_.get());
  }
  // A disabled shape touches nothing; disabling ends its contacts at once.
  void set_disabled(bool on);
  bool is_disabled() const { return disabled_; }

  void _enter_tree() override;
  void _exit_tree() override;

 protected:
  void _global_transform_changed() override;

 private:
  CollisionObject2D* owner_object() const;
  Shape2DRef shape_;
  CollisionObject2D* owner_ = nullptr;  // while in the tree
  bool disabled_ = false;
};

}  // namespace engine
