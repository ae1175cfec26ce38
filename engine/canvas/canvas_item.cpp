/*
 * Works out what an item takes from its ancestors: visibility, modulate, z, material and
 * transform. No result is cached; each query walks up the parent chain, so a change on an ancestor
 * shows at the next call. A walk ends at the latest at the first parent that is not a canvas item,
 * and only the transform walk also stops at a top-level item.
 */
#include "engine/canvas/canvas_item.h"

#include "engine/canvas/shader_material.h"

namespace engine {

void CanvasItem::_bind_members(ClassInfo& info) {
  info.bind_property("visible", &CanvasItem::is_visible, &CanvasItem::set_visible);
  info.bind_property("modulate", &CanvasItem::get_modulate, &CanvasItem::set_modulate);
  info.bind_property("self_modulate", &CanvasItem::get_self_modulate, &CanvasItem::set_self_modulate);
  info.bind_property("z_index", &CanvasItem::get_z_index, &CanvasItem::set_z_index);
  info.bind_property("z_as_relative", &CanvasItem::is_z_relative, &CanvasItem::set_z_as_relative);
  info.bind_property("y_sort_enabled", &CanvasItem::is_y_sort_enabled, &CanvasItem::set_y_sort_enabled);
  info.bind_property("light_mask", &CanvasItem::get_light_mask, &CanvasItem::set_light_mask);
  info.bind_property("top_level", &CanvasItem::is_top_level, &CanvasItem::set_top_level);
  info.bind_property("unshaded", &CanvasItem::is_unshaded, &CanvasItem::set_unshaded);
  info.bind_property("use_parent_material", &CanvasItem::get_use_parent_material,
                     &CanvasItem::set_use_parent_material);
  info.bind_signal("visibility_changed", &CanvasItem::visibility_changed);
}

void CanvasItem::set_visible(bool v) {
  if (visible_ == v) return;
  // Stored before the signal goes out, so a listener that asks sees the new value.
  visible_ = v;
  visibility_changed.emit();
}

ShaderMaterial* CanvasItem::get_effective_material() const {
  const CanvasItem* c = this;
  while (c && c->use_parent_material_) c = dynamic_cast<const CanvasItem*>(c->get_parent());
  // Null when the items deferring to their parent run out before one that uses its own material.
  return c ? c->material_.get() : nullptr;
}

bool CanvasItem::is_visible_in_tree() const {
  for (const CanvasItem* c = this; c; c = dynamic_cast<const CanvasItem*>(c->get_parent()))
    if (!c->visible_) return false;
  return true;
}

Color CanvasItem::get_global_modulate() const {
  Color c = modulate_;
  for (const CanvasItem* p = dynamic_cast<const CanvasItem*>(get_parent()); p;
       p = dynamic_cast<const CanvasItem*>(p->get_parent()))
    c = c * p->modulate_;
  return c;
}

int CanvasItem::get_effective_z_index() const {
  int z = z_index_;
  const CanvasItem* c = this;
  // A non-relative item still counts its own z but ends the sum: z 2 under an absolute parent of 3
  // gives 5, whatever lies above.
  while (c->z_relative_) {
    c = dynamic_cast<const CanvasItem*>(c->get_parent());
    if (!c) break;
    z += c->z_index_;
  }
  return z;
}

Transform2D CanvasItem::get_global_transform() const {
  Transform2D t = get_transform();
  for (const CanvasItem* p = get_parent_item(); p; p = p->get_parent_item()) t = p->get_transform() * t;
  return t;
}

}  // namespace engine
