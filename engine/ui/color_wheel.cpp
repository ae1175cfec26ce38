#include "engine/ui/color_wheel.h"

#include <algorithm>
#include <cmath>

namespace engine {

ColorWheel::ColorWheel(std::string name) : Control(std::move(name)) {
  set_custom_minimum_size(Vector2(200, 200));
  set_default_cursor_shape(CursorShape::CROSS);
}

void ColorWheel::_bind_members(ClassInfo& info) {
  info.bind_property("color", &ColorWheel::get_color, &ColorWheel::set_color);
  info.bind_signal("color_changed", &ColorWheel::color_changed);
}

void ColorWheel::set_color(Color c) {
  float mx = std::max({c.r, c.g, c.b}), mn = std::min({c.r, c.g, c.b});
  float d = mx - mn;
  v_ = mx;
  s_ = mx > 0 ? d / mx : 0;
  if (d > 0) {
    float h;
    if (mx == c.r)
      h = std::fmod((c.g - c.b) / d, 6.0f);
    else if (mx == c.g)
      h = (c.b - c.r) / d + 2;
    else
      h = (c.r - c.g) / d + 4;
    h /= 6;
    h_ = h < 0 ? h + 1 : h;
  }
  a_ = c.a;
}

Color ColorWheel::get_color() const { return Color::from_hsv(h_, s_, v_, a_); }

float ColorWheel::get_outer_radius() const { return std::min(get_size().x, get_size().y) / 2; }

Rect2 ColorWheel::get_square_rect() const {
  float inner = std::max(0.0f, get_outer_radius() - ring_width_);
  float side = std::floor(inner * float(std::sqrt(2.0)) * 0.95f);
  return Rect2(get_center() - Vector2(side, side) / 2, Vector2(side, side));
}

void ColorWheel::drag_to(Vector2 local) {
  if (drag_ == Drag::RING) {
    Vector2 d = local - get_center();
    float a = std::atan2(d.y, d.x) / float(TAU);
    h_ = a < 0 ? a + 1 : a;
  } else if (drag_ == Drag::SQUARE) {
    Rect2 sq = get_square_rect();
    if (sq.size.x <= 0) return;
    s_ = clamp((local.x - sq.position.x) / sq.size.x, 0.0f, 1.0f);
    v_ = 1.0f - clamp((local.y - sq.position.y) / sq.size.y, 0.0f, 1.0f);
  }
  color_changed.emit(get_color());
}

void ColorWheel::_gui_input(const GuiEvent& e) {
  if (e.kind == GuiEvent::Kind::MOUSE_BUTTON && e.button == MOUSE_BUTTON_LEFT) {
    if (e.pressed) {
      float r = (e.position - get_center()).length();
      if (get_square_rect().has_point(e.position))
        drag_ = Drag::SQUARE;
      else if (r <= get_outer_radius() && r >= get_outer_radius() - ring_width_)
        drag_ = Drag::RING;
      else
        return;
      accept_event();
      drag_to(e.position);
    } else if (drag_ != Drag::NONE) {
      drag_ = Drag::NONE;
      accept_event();
    }
    return;
  }
  if (e.kind == GuiEvent::Kind::MOUSE_MOTION && drag_ != Drag::NONE) {
    accept_event();
    drag_to(e.position);
  }
}

}  // namespace engine
