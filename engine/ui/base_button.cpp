/*
 * Turns mouse, key and action events into presses and toggles, and keeps the buttons of a group
 * exclusive. _gui_input passes presses and releases to on_action, which emits the signals and
 * flips the toggle state. press_attempt_ says that a press is under way and pressing_inside_ that
 * letting go now would count; get_draw_mode derives the look from the same flags.
 */
#include "engine/ui/base_button.h"

#include <algorithm>

namespace engine {

BaseButton* ButtonGroup::get_pressed_button() const {
  for (const auto& b : buttons_)
    if (b && b->is_pressed()) return b.get();
  return nullptr;
}

std::vector<BaseButton*> ButtonGroup::get_buttons() const {
  std::vector<BaseButton*> out;
  for (const auto& b : buttons_)
    if (b) out.push_back(b.get());
  return out;
}

void ButtonGroup::_add(BaseButton* b) { buttons_.emplace_back(b); }
void ButtonGroup::_remove(BaseButton* b) {
  // Entries whose handle has gone null are swept out as well, so the destructor's call works
  // whether or not its own handle is still set.
  std::erase_if(buttons_, [b](const Ref<BaseButton>& r) { return !r || r.get() == b; });
}

BaseButton::BaseButton(std::string name) : Control(std::move(name)) { set_focus_mode(FocusMode::ALL); }

BaseButton::~BaseButton() {
  if (group_) group_->_remove(this);
}

void BaseButton::_bind_members(ClassInfo& info) {
  info.bind_property("disabled", &BaseButton::is_disabled, &BaseButton::set_disabled);
  info.bind_property("button_pressed", &BaseButton::is_pressed, &BaseButton::set_pressed);
  info.bind_signal("pressed", &BaseButton::pressed);
  info.bind_signal("toggled", &BaseButton::toggled);
  info.bind_signal("button_down", &BaseButton::button_down);
  info.bind_signal("button_up", &BaseButton::button_up);
}

void BaseButton::set_disabled(bool d) {
  if (d == disabled_) return;
  disabled_ = d;
  if (d) {
    press_attempt_ = false;
    pressing_inside_ = false;
  }
}

void BaseButton::set_button_group(std::shared_ptr<ButtonGroup> g) {
  // Leaving first keeps the button from being listed twice when the same group is set again.
  if (group_) group_->_remove(this);
  group_ = std::move(g);
  if (group_) {
    group_->_add(this);
    toggle_mode_ = true;
  }
}

void BaseButton::unpress_group() {
  if (!group_) return;
  // Clicking the pressed button of a group has just flipped it to false; this puts it back, so one
  // stays pressed unless the group allows none.
  if (toggle_mode_ && !group_->is_allow_unpress()) pressed_ = true;
  for (BaseButton* b : group_->get_buttons()) {
    if (b == this || !b->pressed_) continue;
    b->pressed_ = false;
    b->toggled.emit(false);
    b->_toggled(false);
  }
}

void BaseButton::set_pressed(bool p) {
  if (!toggle_mode_ || p == pressed_) return;
  pressed_ = p;
  // The others let go before this button reports: with A pressed, B.set_pressed(true) makes A emit
  // toggled(false), then B toggled(true).
  if (p) unpress_group();
  _toggled(pressed_);
  toggled.emit(pressed_);
}

void BaseButton::set_pressed_no_signal(bool p) {
  if (!toggle_mode_) return;
  pressed_ = p;
  if (!p || !group_) return;
  for (BaseButton* b : group_->get_buttons())
    if (b != this) b->pressed_ = false;
}

BaseButton::DrawMode BaseButton::get_draw_mode() const {
  if (disabled_) return DrawMode::DISABLED;
  bool hover = is_hovered();
  if (press_attempt_) {
    bool down = pressing_inside_ || keep_pressed_outside_;
    // Shows the state that a release would give: holding a pressed toggle draws it unpressed, and
    // dragging off it draws it pressed again.
    if (toggle_mode_) down = down != pressed_;
    if (down) return hover ? DrawMode::HOVER_PRESSED : DrawMode::PRESSED;
    return hover ? DrawMode::HOVER : DrawMode::NORMAL;
  }
  if (toggle_mode_ && pressed_) return hover ? DrawMode::HOVER_PRESSED : DrawMode::PRESSED;
  return hover ? DrawMode::HOVER : DrawMode::NORMAL;
}

void BaseButton::on_action(bool down) {
  // Signal handlers may destroy the button, so this handle is tested after an emit before members
  // are touched again.
  Ref<BaseButton> self(this);
  if (down) {
    press_attempt_ = true;
    pressing_inside_ = true;
    button_down.emit();
    if (!self) return;
  }
  bool fire_now = down ? action_mode_ == ActionMode::PRESS : action_mode_ == ActionMode::RELEASE;
  // The flags are read after button_down has run: a handler that disables the button clears them,
  // and nothing fires.
  if (press_attempt_ && pressing_inside_ && fire_now) {
    if (action_mode_ == ActionMode::PRESS) {
      // In PRESS mode the press ends before toggled and pressed go out, so their handlers see
      // is_pressing() as false.
      press_attempt_ = false;
      pressing_inside_ = false;
    }
    if (toggle_mode_) {
      pressed_ = !pressed_;
      unpress_group();
      if (group_) group_->pressed.emit(this);
      if (!self) return;
      _toggled(pressed_);
      toggled.emit(pressed_);
      if (!self) return;
    }
    _pressed();
    pressed.emit();
    if (!self) return;
  }
  if (!down) {
    press_attempt_ = false;
    pressing_inside_ = false;
    button_up.emit();
  }
}

void BaseButton::_gui_input(const GuiEvent& e) {
  if (disabled_) return;
  if (e.kind == GuiEvent::Kind::MOUSE_BUTTON && e.button == MOUSE_BUTTON_LEFT) {
    if (e.pressed) {
      on_action(true);
      accept_event();
    } else if (press_attempt_) {
      // A release outside lets go without firing.
      pressing_inside_ = pressing_inside_ && has_point(e.position);
      on_action(false);
      accept_event();
    }
    return;
  }
  if (e.kind == GuiEvent::Kind::MOUSE_MOTION && press_attempt_) {
    // press_attempt_ stays set while the pointer is outside, so coming back before the release
    // lets it fire again.
    pressing_inside_ = has_point(e.position);
    return;
  }
  if (e.kind == GuiEvent::Kind::KEY || e.kind == GuiEvent::Kind::ACTION) {
    bool accept_key = e.kind == GuiEvent::Kind::KEY && e.key == GuiKey::ENTER;
    // Echoes are ignored, so holding the key down does not press repeatedly.
    if ((e.is_action_pressed("ui_accept") || (accept_key && e.pressed)) && !e.echo) {
      on_action(true);
      accept_event();
    } else if ((e.is_action_released("ui_accept") || (accept_key && !e.pressed)) && press_attempt_) {
      on_action(false);
      accept_event();
    }
  }
}

void BaseButton::_drag_begin() {
  // The release that ends the drag finds no press under way and fires nothing.
  press_attempt_ = false;
  pressing_inside_ = false;
}

void BaseButton::_notify_mouse(bool entered) { Control::_notify_mouse(entered); }

void BaseButton::_notify_focus(bool entered) {
  // A key held on the button is let go with the focus.
  if (!entered && press_attempt_) {
    // Cleared before the emit, so handlers of button_up already see the button as let go.
    press_attempt_ = false;
    pressing_inside_ = false;
    button_up.emit();
  }
  Control::_notify_focus(entered);
}

}  // namespace engine
