/*
 * Keeps a tint registered with its viewport from entering the tree until leaving it, and binds its
 * colour as a property.
 */
#include "engine/canvas/canvas_modulate.h"

#include "engine/canvas/viewport.h"

namespace engine {

void CanvasModulate::_bind_members(ClassInfo& info) {
  info.bind_property("color", &CanvasModulate::get_color, &CanvasModulate::set_color);
}

void CanvasModulate::_enter_tree() { Viewport::of(this)->_add_canvas_modulate(this); }

void CanvasModulate::_exit_tree() {
  if (Viewport* vp = Viewport::find(this)) vp->_remove_canvas_modulate(this);
}

}  // namespace engine
