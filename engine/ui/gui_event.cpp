/*
 * Translates the input layer's event classes into the flat GuiEvent the controls read. Classes are
 * tried in turn, and only the fields of the matching kind are written, so the caller passes in a
 * fresh GuiEvent and sets its source itself.
 */
#include "engine/ui/gui_event.h"

#include "engine/input/input_events.h"
#include "engine/core/utf8.h"

namespace engine {

namespace {
// Keys without an entry of their own become OTHER, so the focused control still receives them as
// key events.
GuiKey gui_key(Key k) {
  switch (k) {
    case Key::LEFT:
      return GuiKey::LEFT;
    case Key::RIGHT:
      return GuiKey::RIGHT;
    case Key::UP:
      return GuiKey::UP;
    case Key::DOWN:
      return GuiKey::DOWN;
    case Key::HOME:
      return GuiKey::HOME;
    case Key::END:
      return GuiKey::END;
    case Key::PAGEUP:
      return GuiKey::PAGE_UP;
    case Key::PAGEDOWN:
      return GuiKey::PAGE_DOWN;
    case Key::BACKSPACE:
      return GuiKey::BACKSPACE;
    case Key::DELETE:
      return GuiKey::DELETE;
    case Key::ENTER:
    case Key::KP_ENTER:
      return GuiKey::ENTER;
    case Key::TAB:
    case Key::BACKTAB:
      return GuiKey::TAB;
    case Key::ESCAPE:
      return GuiKey::ESCAPE;
    case Key::A:
      return GuiKey::A;
    case Key::C:
      return GuiKey::C;
    case Key::V:
      return GuiKey::V;
    case Key::X:
      return GuiKey::X;
    case Key::NONE:
      return GuiKey::NONE;
    default:
      return GuiKey::OTHER;
  }
}
}  // namespace

bool read_input_event(InputEvent& event, GuiEvent& out) {
  if (auto* b = dynamic_cast<InputEventMouseButton*>(&event)) {
    out.kind = GuiEvent::Kind::MOUSE_BUTTON;
    out.button = int(b->button_index);
    out.pressed = b->pressed;
    out.double_click = b->double_click;
    out.position = b->position;
    return true;
  }
  if (auto* m = dynamic_cast<InputEventMouseMotion*>(&event)) {
    out.kind = GuiEvent::Kind::MOUSE_MOTION;
    out.position = m->position;
    out.relative = m->relative;
    out.button_mask = m->button_mask;
    return true;
  }
  if (auto* k = dynamic_cast<InputEventKey*>(&event)) {
    out.kind = GuiEvent::Kind::KEY;
    out.key = gui_key(k->keycode);
    out.pressed = k->pressed;
    out.echo = k->echo;
    // gui_key folds BACKTAB into TAB, so shift is forced on here; otherwise handle_key would move
    // the focus forwards.
    out.shift = k->shift || k->keycode == Key::BACKTAB;
    out.ctrl = k->ctrl;
    out.alt = k->alt;
    return true;
  }
  if (auto* t = dynamic_cast<InputEventText*>(&event)) {
    std::u32string cps = utf8_to_u32(t->text);
    // unicode holds one code point, so empty or longer text is refused.
    if (cps.size() != 1) return false;
    out.kind = GuiEvent::Kind::TEXT;
    out.unicode = cps[0];
    out.pressed = true;
    return true;
  }
  // The action's name is not copied: is_action_pressed asks the source event for it.
  if (auto* a = dynamic_cast<InputEventAction*>(&event)) {
    out.kind = GuiEvent::Kind::ACTION;
    out.pressed = a->pressed;
    return true;
  }
  return false;
}

}  // namespace engine
