/*
 * Binds the layer's number, visibility, offset and scale as named properties, so they can be read
 * and set through the class info.
 */
#include "engine/canvas/canvas_layer.h"

namespace engine {

void CanvasLayer::_bind_members(ClassInfo& info) {
  info.bind_property("layer", &CanvasLayer::get_layer, &CanvasLayer::set_layer);
  info.bind_property("visible", &CanvasLayer::is_visible, &CanvasLayer::set_visible);
  info.bind_property("offset", &CanvasLayer::get_offset, &CanvasLayer::set_offset);
  info.bind_property("scale", &CanvasLayer::get_scale, &CanvasLayer::set_scale);
}

}  // namespace engine
