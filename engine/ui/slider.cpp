/*
 * Turns pointer, wheel and key input into a Range value and draws the track, fill and grabber for
 * it. get_grabber_offset() maps the value to pixels and value_at() maps pixels back; both rest on
 * track_length() and must stay inverse to each other, or the grabber would jump away from the
 * pointer. Range does the snapping and limiting in set_value().
 */
#include "engine/ui/slider.h"

#include <algorithm>
#include <cmath>

#include "engine/ui/ui_painter.h"

namespace engine {

Slider::Slider(bool vertical, std::string name) : Range(std::move(name)), vertical_(vertical) {
  set_focus_mode(FocusMode::ALL);
}

void Slider::_bind_members(ClassInfo& info) {
  info.bind_property("editable", &Slider::is_editable, &Slider::set_editable);
  info.bind_signal("drag_started", &Slider::drag_started);
  info.bind_signal("drag_ended", &Slider::drag_ended);
}

Vector2 Slider::get_minimum_size() const {
  float g = float(get_theme_constant("grabber_size"));
  return vertical_ ? Vector2(g, g * 2) : Vector2(g * 2, g);
}

float Slider::track_length() const {
  float g = float(get_theme_constant("grabber_size"));
  // Half a grabber is kept free at each end, so its centre can reach both limits without leaving
  // the control.
  return std::max(0.0f, (vertical_ ? get_size().y : get_size().x) - g);
}

float Slider::get_grabber_offset() const {
  float g = float(get_theme_constant("grabber_size"));
  double r = get_as_ratio();
  // Vertical sliders grow upward.
  if (vertical_) r = 1.0 - r;
  // With a grabber of 16 and a width of 116 the track is 100, so ratio 0.25 puts the centre at 8 +
  // 25 = 33.
  return g / 2 + float(r) * track_length();
}

double Slider::value_at(Vector2 local) const {
  float g = float(get_theme_constant("grabber_size"));
  float len = track_length();
  // With no room to move in, the division below would have a zero divisor.
  if (len <= 0) return get_min();
  float along = (vertical_ ? local.y : local.x) - g / 2;
  double r = clamp(double(along / len), 0.0, 1.0);
  if (vertical_) r = 1.0 - r;
  return get_min() + r * (get_max() - get_min());
}

void Slider::_gui_input(const GuiEvent& e) {
  if (!editable_) return;
  if (e.kind == GuiEvent::Kind::MOUSE_BUTTON && e.button == MOUSE_BUTTON_LEFT) {
    if (e.pressed) {
      dragging_ = true;
      // Stored before the press moves the value, so a single click that changes it reports true in
      // drag_ended.
      drag_start_value_ = get_value();
      drag_started.emit();
      set_value(value_at(e.position));
    } else if (dragging_) {
      dragging_ = false;
      drag_ended.emit(get_value() != drag_start_value_);
    }
    accept_event();
    return;
  }
  if (e.kind == GuiEvent::Kind::MOUSE_MOTION && dragging_) {
    set_value(value_at(e.position));
    accept_event();
    return;
  }
  // Without a step, wheel and keys move a sixteenth of the range: 6.25 for 0 to 100.
  double step = get_step() > 0 ? get_step() : (get_max() - get_min()) / 16;
  // Focus is required so that a wheel passing over an unfocused slider does not change it.
  if (e.is_wheel() && e.pressed && scrollable_ && has_focus()) {
    set_value(get_value() + (e.button == MOUSE_BUTTON_WHEEL_UP ? step : -step));
    accept_event();
    return;
  }
  if (e.kind == GuiEvent::Kind::KEY || e.kind == GuiEvent::Kind::ACTION) {
    const char* inc = vertical_ ? "ui_up" : "ui_right";
    const char* dec = vertical_ ? "ui_down" : "ui_left";
    GuiKey inc_key = vertical_ ? GuiKey::UP : GuiKey::RIGHT;
    GuiKey dec_key = vertical_ ? GuiKey::DOWN : GuiKey::LEFT;
    // Action and raw key share one test, so an event matching both still moves a single step.
    if (e.is_action_pressed(inc, true) || e.is_key_press(inc_key)) {
      set_value(get_value() + step);
      accept_event();
    } else if (e.is_action_pressed(dec, true) || e.is_key_press(dec_key)) {
      set_value(get_value() - step);
      accept_event();
    } else if (e.is_key_press(GuiKey::HOME)) {
      set_value(get_min());
      accept_event();
    } else if (e.is_key_press(GuiKey::END)) {
      set_value(get_max());
      accept_event();
    }
  }
}

}  // namespace engine

namespace engine {

void Slider::_draw_ui(UiPainter& p) const {
  Vector2 size = get_size();
  float g = float(get_theme_constant("grabber_size"));
  float thick = float(get_theme_constant("track_thickness"));
  float at = get_grabber_offset();
  float alpha = editable_ ? 1.0f : 0.5f;
  Color tint(1, 1, 1, alpha);
  Rect2 track, fill;
  Vector2 grab;
  if (vertical_) {
    float x = std::floor((size.x - thick) * 0.5f);
    track = Rect2(x, 0, thick, size.y);
    // The minimum is at the bottom, so the fill runs from the grabber down to the end.
    fill = Rect2(x, at, thick, size.y - at);
    grab = Vector2(size.x * 0.5f, at);
  } else {
    float y = std::floor((size.y - thick) * 0.5f);
    track = Rect2(0, y, size.x, thick);
    fill = Rect2(0, y, at, thick);
    grab = Vector2(at, size.y * 0.5f);
  }
  p.style_box(*get_theme_stylebox("slider"), track, tint);
  if (fill.size.x > 0 && fill.size.y > 0) p.style_box(*get_theme_stylebox("grabber_area"), fill, tint);
  bool hot = dragging_ || is_hovered();
  Color gc = get_theme_color(hot ? "grabber_hover_color" : "grabber_color");
  // The circles take no tint, so the fading of a slider that is not editable is multiplied into
  // each colour.
  gc.a *= alpha;
  // Drawn before the grabber, slightly larger and lower, so just its rim shows as a shadow.
  p.circle(grab + Vector2(0, 1.5f), g * 0.5f + 1, Color(0, 0, 0, 0.35f * alpha));
  p.circle(grab, g * 0.5f, gc);
  Color accent = get_theme_color("accent_color");
  accent.a *= alpha;
  p.circle(grab, g * 0.2f, accent);
  if (is_focus_visible() || dragging_) p.ring(grab, g * 0.5f + 3, 2, accent);
}

}  // namespace engine
