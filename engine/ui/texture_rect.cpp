/*
 * Draws a plain coloured rect and a texture fitted into its control. get_draw_rect turns the
 * stretch mode into one rectangle, which _draw_ui paints clipped to the control; tiling is the
 * exception, with its own loop.
 */
#include "engine/ui/texture_rect.h"

#include <algorithm>
#include <cmath>

#include "engine/io/texture.h"
#include "engine/ui/color_rect.h"
#include "engine/ui/ui_painter.h"

namespace engine {

void ColorRect::_bind_members(ClassInfo& info) {
  info.bind_property("color", &ColorRect::get_color, &ColorRect::set_color);
}

TextureRect::TextureRect(std::string name) : Control(std::move(name)) { set_mouse_filter(MouseFilter::PASS); }

void TextureRect::set_texture(std::shared_ptr<const Texture> t) {
  texture_ = std::move(t);
  update_minimum_size();
}

void TextureRect::set_ignore_texture_size(bool on) {
  ignore_size_ = on;
  update_minimum_size();
}

Vector2 TextureRect::get_minimum_size() const {
  if (ignore_size_ || !texture_) return {};
  return texture_->get_size().to_vector2();
}

Rect2 TextureRect::get_draw_rect() const {
  Vector2 size = get_size();
  // With no texture the control's own size stands in, so each mode gives the full rect. The check
  // below keeps zero sizes out of the divisions.
  Vector2 ts = texture_ ? texture_->get_size().to_vector2() : size;
  if (ts.x <= 0 || ts.y <= 0) return Rect2(Vector2(), size);
  switch (stretch_) {
    case StretchMode::SCALE:
    case StretchMode::TILE:
      return Rect2(Vector2(), size);
    case StretchMode::KEEP:
      return Rect2(Vector2(), ts);
    case StretchMode::KEEP_CENTERED:
      // Flooring puts the texture on whole units: a 50-wide texture in a width of 101 starts at
      // 25, not 25.5.
      return Rect2(((size - ts) / 2).floor(), ts);
    case StretchMode::KEEP_ASPECT:
    case StretchMode::KEEP_ASPECT_CENTERED:
    case StretchMode::KEEP_ASPECT_COVERED: {
      // The larger ratio fills the rect and the smaller one fits inside it. For a 50x50 texture in
      // 200x100, covered scales by 4 to 200x200 at (0, -50), while centred scales by 2 to 100x100
      // at (50, 0).
      float s = stretch_ == StretchMode::KEEP_ASPECT_COVERED ? std::max(size.x / ts.x, size.y / ts.y)
                                                             : std::min(size.x / ts.x, size.y / ts.y);
      Vector2 d = ts * s;
      Vector2 p = stretch_ == StretchMode::KEEP_ASPECT ? Vector2() : (size - d) / 2;
      return Rect2(p, d);
    }
  }
  return Rect2(Vector2(), size);
}

}  // namespace engine

namespace engine {

void ColorRect::_draw_ui(UiPainter& p) const { p.rect(Rect2(Vector2(), get_size()), color_); }

void TextureRect::_draw_ui(UiPainter& p) const {
  if (!texture_) return;
  Rect2 full(Vector2(), get_size());
  Vector2 ts = texture_->get_size().to_vector2();
  // Also keeps the tiling loops finite, since a step of zero would never reach the end.
  if (ts.x <= 0 || ts.y <= 0) return;
  // What overflows the rect (covered, keep at a larger size) is cut off.
  UiPainter inside = p.clipped_to(full);
  if (stretch_ == StretchMode::TILE) {
    // Tiles start at the top left and the last ones are cut: 32-wide tiles in a width of 100 start
    // at 0, 32, 64 and 96.
    for (float y = 0; y < full.size.y; y += ts.y)
      for (float x = 0; x < full.size.x; x += ts.x)
        inside.texture(texture_, Rect2(Vector2(x, y), ts), {}, Color(1, 1, 1, 1), flip_h_, flip_v_);
    return;
  }
  inside.texture(texture_, get_draw_rect(), {}, Color(1, 1, 1, 1), flip_h_, flip_v_);
}

}  // namespace engine
