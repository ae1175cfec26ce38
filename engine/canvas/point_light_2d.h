#pragma once

#include <memory>

#include "engine/canvas/node_2d.h"
#include "engine/io/texture.h"

namespace engine {

// A light that adds texture x colour x energy over the lit items whose light
// mask shares a bit with its item cull mask. Without a texture the backend
// uses a soft round falloff of `default_radius`.
class PointLight2D : public Node2D {
  HT_OBJECT(PointLight2D, Node2D)
 public:
  using Node2D::Node2D;
  static void _bind_members(ClassInfo& info);

  void set_enabled(bool on) { enabled_ = on; }
  bool is_enabled() const { return enabled_; }
  void set_texture(std::shared_ptr<Texture> t) { texture_ = std::move(t); }
  const std::shared_ptr<Texture>& get_texture() const { return texture_; }
  void set_texture_scale(float s) { texture_scale_ = s; }
  float get_texture_scale() const { return texture_scale_; }
  void set_color(Color c) { color_ = c; }
  Color get_color() const { return color_; }
  void set_energy(float e) { energy_ = e; }
  float get_energy() const { return energy_; }
  void set_item_cull_mask(uint32_t m) { cull_mask_ = m; }
  uint32_t get_item_cull_mask() const { return cull_mask_; }
  void set_default_radius(float r) { default_radius_ = r; }
  float get_default_radius() const { return default_radius_; }
  // Whether this light reaches an item with `light_mask`.
  bool affects(uint32_t light_mask) const { return (cull_mask_ & light_mask) != 0; }

 private:
  std::shared_ptr<Texture> texture_;
  Color color_{1, 1, 1, 1};
  float energy_ = 1.0f;
  float texture_scale_ = 1.0f;
  float default_radius_ = 128.0f;
  uint32_t cull_mask_ = 1;
  bool enabled_ = true;
};

}  // namespace engine
