#pragma once

#include <memory>

#include "engine/core/color.h"
#include "engine/core/math.h"

namespace engine {

class Texture;

// How a control's background looks: margins that keep content off the
// edges, and either a flat fill or a stretched texture.
class StyleBox {
 public:
  virtual ~StyleBox() = default;
  enum Side { LEFT = 0, TOP = 1, RIGHT = 2, BOTTOM = 3 };
  void set_content_margin(Side s, float v) { content_margin_[s] = v; }
  void set_content_margin_all(float v) {
    for (float& m : content_margin_) m = v;
  }
  // A negative margin means "the style's own default" (the border width).
  float get_margin(Side s) const { return content_margin_[s] >= 0 ? content_margin_[s] : default_margin(s); }
  Vector2 get_minimum_size() const {
    return {get_margin(LEFT) + get_margin(RIGHT), get_margin(TOP) + get_margin(BOTTOM)};
  }
  Vector2 get_offset() const { return {get_margin(LEFT), get_margin(TOP)}; }
  // The part of `rect` left for content.
  Rect2 content_rect(Rect2 rect) const {
    return {rect.position + get_offset(), rect.size - get_minimum_size()};
  }

 protected:
  virtual float default_margin(Side) const { return 0; }

 private:
  float content_margin_[4] = {-1, -1, -1, -1};
};

class StyleBoxEmpty : public StyleBox {};

class StyleBoxFlat : public StyleBox {
 public:
  StyleBoxFlat() = default;
  explicit StyleBoxFlat(Color bg) : bg_color(bg) {}
  Color bg_color{0.6f, 0.6f, 0.6f, 1};
  Color border_color{0.8f, 0.8f, 0.8f, 1};
  float border_width[4] = {0, 0, 0, 0};
  float corner_radius = 0;  // all four corners
  bool draw_center = true;
  // A soft shadow under the box, grown by `shadow_size` and moved by the offset.
  Color shadow_color{0, 0, 0, 0};
  float shadow_size = 0;
  Vector2 shadow_offset;
  void set_border_width_all(float w) {
    for (float& b : border_width) b = w;
  }

 protected:
  float default_margin(Side s) const override { return border_width[s]; }
};

// A texture stretched over the rect; its margins stay unscaled (nine-patch).
class StyleBoxTexture : public StyleBox {
 public:
  std::shared_ptr<const Texture> texture;
  float texture_margin[4] = {0, 0, 0, 0};
  Color modulate{1, 1, 1, 1};
  bool nearest = false;  // pixel art keeps hard edges

 protected:
  float default_margin(Side s) const override { return texture_margin[s]; }
};

}  // namespace engine
