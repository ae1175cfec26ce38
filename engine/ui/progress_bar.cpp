/*
 * Draws two kinds of progress bar from the ratio that Range works out of its value and limits. One
 * cuts a style box to that ratio and can print a percentage, the other cuts a texture. In both, a
 * const method derives the filled part from the current size and ratio, and _draw_ui paints back
 * to front around it. No geometry is kept between draws, so a new value or size needs no reset
 * here.
 */
#include "engine/ui/progress_bar.h"

#include <algorithm>
#include <cmath>

#include "engine/io/texture.h"
#include "engine/ui/ui_painter.h"

namespace engine {

ProgressBar::ProgressBar(std::string name) : Range(std::move(name)) {
  // Range starts with a step of 1, which would leave a 0 to 1 bar with just its two ends.
  set_step(0.01);
  set_mouse_filter(MouseFilter::IGNORE);
}

std::string ProgressBar::get_percentage_text() const {
  return std::to_string(int(std::round(get_as_ratio() * 100))) + "%";
}

Rect2 ProgressBar::get_fill_rect() const {
  Rect2 r = get_theme_stylebox("background")->content_rect(Rect2(Vector2(), get_size()));
  // Rounds down to whole pixels: 197 px of content at ratio 0.5 fills 98.
  r.size.x = std::floor(r.size.x * float(get_as_ratio()));
  return r;
}

Vector2 ProgressBar::get_minimum_size() const {
  Vector2 m = get_theme_stylebox("background")->get_minimum_size();
  if (show_percentage_) {
    // Measures the full "100%" and not the current text, so the minimum size stays put while the
    // value moves.
    Vector2 t = measure_text("100%", get_theme_font_size());
    m = Vector2(std::max(m.x, t.x), std::max(m.y, t.y));
  }
  return m;
}

TextureProgressBar::TextureProgressBar(std::string name) : Range(std::move(name)) {
  set_mouse_filter(MouseFilter::IGNORE);
}

Vector2 TextureProgressBar::get_minimum_size() const {
  if (nine_patch_stretch) return {};
  Vector2 m;
  for (const auto& t : {texture_under, texture_progress, texture_over})
    if (t) m = Vector2(std::max(m.x, float(t->get_width())), std::max(m.y, float(t->get_height())));
  return m;
}

void TextureProgressBar::get_progress_rects(Rect2& dest, Rect2& source) const {
  // Without a progress texture the control's size stands in, so both rectangles are still filled
  // in.
  Vector2 ts = texture_progress ? texture_progress->get_size().to_vector2() : get_size();
  Vector2 ds = nine_patch_stretch ? get_size() : ts;
  float r = float(get_as_ratio());
  dest = Rect2(Vector2(), ds);
  source = Rect2(Vector2(), ts);
  switch (fill_mode_) {
    case FillMode::LEFT_TO_RIGHT:
      dest.size.x *= r;
      source.size.x *= r;
      break;
    case FillMode::RIGHT_TO_LEFT:
      // The start moves along with the size so that the right edge stays fixed. A 100 px texture
      // stretched over 200 px at ratio 0.25 reads source x 75 to 100 and lands on 150 to 200.
      dest.position.x = ds.x * (1 - r);
      dest.size.x *= r;
      source.position.x = ts.x * (1 - r);
      source.size.x *= r;
      break;
    case FillMode::TOP_TO_BOTTOM:
      dest.size.y *= r;
      source.size.y *= r;
      break;
    case FillMode::BOTTOM_TO_TOP:
      dest.position.y = ds.y * (1 - r);
      dest.size.y *= r;
      source.position.y = ts.y * (1 - r);
      source.size.y *= r;
      break;
  }
}

}  // namespace engine

namespace engine {

void ProgressBar::_draw_ui(UiPainter& p) const {
  Rect2 r(Vector2(), get_size());
  p.style_box(*get_theme_stylebox("background"), r);
  Rect2 fill = get_fill_rect();
  // A fill under one pixel is skipped, so an empty bar shows just its background.
  if (fill.size.x >= 1 && fill.size.y >= 1) p.style_box(*get_theme_stylebox("fill"), fill);
  if (show_percentage_)
    p.text_in_rect(r, get_percentage_text(), get_theme_font_size(), get_theme_color("font_color"),
                   HAlign::CENTER, VAlign::CENTER, get_theme_constant("outline_size"),
                   get_theme_color("font_outline_color"));
}

void TextureProgressBar::_draw_ui(UiPainter& p) const {
  Rect2 full(Vector2(), get_size());
  auto own = [&](const std::shared_ptr<const Texture>& t) {
    return nine_patch_stretch ? full : Rect2(Vector2(), t->get_size().to_vector2());
  };
  if (texture_under) p.texture(texture_under, own(texture_under), {}, tint_under);
  if (texture_progress) {
    Rect2 dest, source;
    get_progress_rects(dest, source);
    if (dest.size.x > 0 && dest.size.y > 0) p.texture(texture_progress, dest, source, tint_progress);
  }
  if (texture_over) p.texture(texture_over, own(texture_over), {}, tint_over);
}

}  // namespace engine
