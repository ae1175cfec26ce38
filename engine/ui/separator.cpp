/*
 * Draws a one pixel line through the middle of its rectangle, along the axis given at
 * construction.
 */
#include "engine/ui/separator.h"

#include <cmath>

#include "engine/ui/ui_painter.h"

namespace engine {

Separator::Separator(bool vertical, std::string name) : Control(std::move(name)), vertical_(vertical) {
  set_mouse_filter(MouseFilter::IGNORE);
}

Vector2 Separator::get_minimum_size() const {
  float room = float(get_theme_constant("separation"));
  // Only the axis across the line asks for room; the length is left to the layout.
  return vertical_ ? Vector2(room, 0) : Vector2(0, room);
}

void Separator::_draw_ui(UiPainter& p) const {
  Vector2 s = get_size();
  Color c = get_theme_color("separator_color");
  // Rounding down keeps the line on whole pixels: a width of 9 puts it at x 4.
  if (vertical_)
    p.rect(Rect2(std::floor(s.x * 0.5f), 0, 1, s.y), c);
  else
    p.rect(Rect2(0, std::floor(s.y * 0.5f), s.x, 1), c);
}

}  // namespace engine
