#pragma once

#include <memory>
#include <string>

#include "engine/ui/control.h"

namespace engine {

class Texture;

// An on-screen button for phones: pressed while a touch (or the left
// button) is down on it, released when it lifts; it can stand for an input
// action, raised as an action event through the tree. With `passby_press`
// a touch sliding onto it presses it too.
class TouchScreenButton : public Control {
  HT_OBJECT(TouchScreenButton, Control)
 public:
  void _draw_ui(UiPainter& p) const override;
  explicit TouchScreenButton(std::string name = "TouchScreenButton");
  static void _bind_members(ClassInfo& info);
  std::shared_ptr<const Texture> texture_normal, texture_pressed;
  void set_action(std::string a) { action_ = std::move(a); }
  const std::string& get_action() const { return action_; }
  void set_passby_press(bool on) { passby_ = on; }
  bool is_pressed() const { return pressed_; }
  Signal<> pressed;
  Signal<> released;
  void _gui_input(const GuiEvent& e) override;
  void _notify_mouse(bool entered) override;
  void _exit_tree() override;

 private:
  void set_state(bool down);
  std::string action_;
  bool passby_ = false;
  bool pressed_ = false;
};

}  // namespace engine
