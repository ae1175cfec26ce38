/*
 * Binds five of the light's settings to property names through their getters and setters; the
 * texture and the default radius are not among them, so they are set by method call.
 */
#include "engine/canvas/point_light_2d.h"

namespace engine {

void PointLight2D::_bind_members(ClassInfo& info) {
  info.bind_property("enabled", &PointLight2D::is_enabled, &PointLight2D::set_enabled);
  info.bind_property("color", &PointLight2D::get_color, &PointLight2D::set_color);
  info.bind_property("energy", &PointLight2D::get_energy, &PointLight2D::set_energy);
  info.bind_property("texture_scale", &PointLight2D::get_texture_scale, &PointLight2D::set_texture_scale);
  info.bind_property("range_item_cull_mask", &PointLight2D::get_item_cull_mask,
                     &PointLight2D::set_item_cull_mask);
}

}  // namespace engine
