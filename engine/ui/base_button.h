#pragma once

#include <memory>

#include "engine/ui/button_group.h"
#include "engine/ui/control.h"

namespace engine {

// Press logic shared by every button: a press inside arms it
// (button_down), the release inside fires it (pressed, and toggled in
// toggle mode), then button_up, also when released outside. "ui_accept"
// on the focused button does the same.
class BaseButton : public Control {
  HT_OBJECT(BaseButton, Control)
 public:
  enum class DrawMode : uint8_t { NORMAL, PRESSED, HOVER, DISABLED, HOVER_PRESSED };
  enum class ActionMode : uint8_t { PRESS, RELEASE };
  explicit BaseButton(std::string name = "BaseButton");
  ~BaseButton() override;
  static void _bind_members(ClassInfo& info);

  void set_disabled(bool d);
  bool is_disabled() const { return disabled_; }
  void set_toggle_mode(bool on) { toggle_mode_ = on; }
  bool is_toggle_mode() const { return toggle_mode_; }
  // Toggle mode only: sets the state, emitting toggled when it changes.
  void set_pressed(bool p);
  // The same without any signal (a group's other buttons still let go).
  void set_pressed_no_signal(bool p);
  bool is_pressed() const { return pressed_; }
  void set_action_mode(ActionMode m) { action_mode_ = m; }
  void set_button_group(std::shared_ptr<ButtonGroup> g);
  const std::shared_ptr<ButtonGroup>& get_button_group() const { return group_; }
  // Held down right now (pointer or key).
  bool is_pressing() const { return press_attempt_ && pressing_inside_; }
  DrawMode get_draw_mode() const;
  void set_keep_pressed_outside(bool on) { keep_pressed_outside_ = on; }

  Signal<> pressed;
  Signal<bool> toggled;
  Signal<> button_down;
  Signal<> button_up;

  void _gui_input(const GuiEvent& e) override;
  void _drag_begin() override;
  void _notify_mouse(bool entered) override;
  void _notify_focus(bool entered) override;

 protected:
  virtual void _pressed() {}
  virtual void _toggled(bool on) {}

 private:
  void on_action(bool down);
  void unpress_group();
  bool disabled_ = false;
  bool toggle_mode_ = false;
  bool pressed_ = false;
  bool press_attempt_ = false;
  bool pressing_inside_ = false;
  bool keep_pressed_outside_ = false;
  ActionMode action_mode_ = ActionMode::RELEASE;
  std::shared_ptr<ButtonGroup> group_;
};

}  // namespace engine
