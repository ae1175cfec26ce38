/*
 * Builds a node's transform from its four fields, converts points through inverse transforms, and
 * passes change notices down the tree. Notices reach only nodes marked as listeners, so a change
 * in an unmarked node ends at a flag test.
 */
#include "engine/canvas/node_2d.h"

namespace engine {

void Node2D::_bind_members(ClassInfo& info) {
  info.bind_property("position", &Node2D::get_position, &Node2D::set_position);
  info.bind_property("rotation", &Node2D::get_rotation, &Node2D::set_rotation);
  info.bind_property("scale", &Node2D::get_scale, &Node2D::set_scale);
  info.bind_property("skew", &Node2D::get_skew, &Node2D::set_skew);
  info.bind_property("global_position", &Node2D::get_global_position, &Node2D::set_global_position);
}

Transform2D Node2D::get_transform() const { return Transform2D(rotation_, scale_, skew_, position_); }

void Node2D::set_global_position(Vector2 p) {
  CanvasItem* parent = get_parent_item();
  if (!parent) {
    set_position(p);
    return;
  }
  Transform2D inv;
  // When the parent's transform has no inverse, the position stays as it was.
  if (parent->get_global_transform().affine_inverse(inv)) set_position(inv.xform(p));
}

Vector2 Node2D::to_local(Vector2 global, bool* ok) const {
  Transform2D inv;
  bool good = get_global_transform().affine_inverse(inv);
  if (ok) *ok = good;
  return good ? inv.xform(global) : Vector2();
}

void Node2D::look_at(Vector2 point) {
  Vector2 from = get_global_position();
  // Adds the missing global angle to the local one: local 10, global 30 and a target at 90 degrees
  // give 70 (the code works in radians).
  set_rotation(get_rotation() + (point - from).angle() - get_global_rotation());
}

void Node2D::_follow_global_transform() {
  followed_ = hears_parent_ = true;
  // Every Node2D above, also past a top-level item, which may stop being one.
  for (Node* n = get_parent(); n; n = n->get_parent())
    if (auto* n2 = dynamic_cast<Node2D*>(n)) n2->followed_ = n2->hears_parent_ = n2->tells_children_ = true;
}

bool Node2D::_global_transform_followable() const {
  // Plain nodes that are no canvas items do not break the chain.
  for (Node* n = get_parent(); n; n = n->get_parent())
    if (dynamic_cast<CanvasItem*>(n) && !dynamic_cast<Node2D*>(n)) return false;
  return true;
}

void Node2D::propagate_transform_changed() {
  // The node itself is told before its children. Top-level children are passed over because their
  // transform does not follow this one.
  _global_transform_changed();
  if (!tells_children_) return;
  for (int i = 0, n = get_child_count(); i < n; ++i)
    if (auto* c = dynamic_cast<Node2D*>(get_child(i)); c && c->hears_parent_ && !c->is_top_level())
      c->propagate_transform_changed();
}

}  // namespace engine
