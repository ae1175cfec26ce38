/*
 * Turns left-button and motion events into one held flag and paints the button from it. Input and
 * leaving the tree both change the flag through set_state, which raises the optional action and
 * emits the matching signal. Drawing reads the flag to choose between two textures, or falls back
 * to a plain disc.
 */
#include "engine/ui/touch_screen_button.h"

#include <algorithm>

#include "engine/io/texture.h"
#include "engine/ui/gui_manager.h"
#include "engine/ui/ui_painter.h"

namespace engine {

TouchScreenButton::TouchScreenButton(std::string name) : Control(std::move(name)) {}

void TouchScreenButton::_bind_members(ClassInfo& info) {
  info.bind_signal("pressed", &TouchScreenButton::pressed);
  info.bind_signal("released", &TouchScreenButton::released);
}

void TouchScreenButton::set_state(bool down) {
  // Repeats stop here, so presses and releases alternate and a held button is not pressed twice.
  if (down == pressed_) return;
  pressed_ = down;
  if (!action_.empty())
    if (GuiManager* g = GuiManager::find(this)) g->raise_action(action_, down);
  if (down)
    pressed.emit();
  else
    released.emit();
}

void TouchScreenButton::_gui_input(const GuiEvent& e) {
  if (e.kind == GuiEvent::Kind::MOUSE_BUTTON && e.button == MOUSE_BUTTON_LEFT) {
    // Letting go passes false wherever the pointer is, and so does a press outside the shape.
    set_state(e.pressed && has_point(e.position));
    accept_event();
  } else if (e.kind == GuiEvent::Kind::MOUSE_MOTION && (e.button_mask & 1u)) {
    // Sliding off lets go; sliding on presses only with passby.
    bool inside = has_point(e.position);
    if (pressed_ && !inside)
      set_state(false);
    else if (!pressed_ && inside && passby_)
      set_state(true);
  }
}

void TouchScreenButton::_notify_mouse(bool entered) { Control::_notify_mouse(entered); }

void TouchScreenButton::_exit_tree() {
  // A button leaving while held must not leave its action held.
  if (pressed_) set_state(false);
  Control::_exit_tree();
}

}  // namespace engine

namespace engine {

void TouchScreenButton::_draw_ui(UiPainter& p) const {
  auto t = pressed_ && texture_pressed ? texture_pressed : texture_normal;
  Vector2 size = get_size();
  if (t) {
    // A zero width or height falls back to the texture's own size.
    Rect2 dest(Vector2(), size.x > 0 && size.y > 0 ? size : t->get_size().to_vector2());
    p.texture(t, dest);
    return;
  }
  // Without textures: a translucent disc, brighter while held.
  Color c = get_theme_color("touch_color");
  // While held, alpha 0.3 becomes 0.66, and values above about 0.45 end at 1.
  if (pressed_) c.a = std::min(1.0f, c.a * 2.2f);
  float r = std::min(size.x, size.y) * 0.5f;
  p.circle(size * 0.5f, r, c);
  p.ring(size * 0.5f, r - 1, 2, Color(1, 1, 1, 0.35f));
}

}  // namespace engine
