#pragma once

#include "engine/ui/container.h"

namespace engine {

// Shows part of a larger child: the wheel, or pressing and dragging on
// it, moves the view; the scroll stays within 0 and (content − view).
class ScrollContainer : public Container {
  HT_OBJECT(ScrollContainer, Container)
 public:
  explicit ScrollContainer(std::string name = "ScrollContainer");
  static void _bind_members(ClassInfo& info);

  void set_h_scroll(float v);
  float get_h_scroll() const { return scroll_.x; }
  void set_v_scroll(float v);
  float get_v_scroll() const { return scroll_.y; }
  void set_horizontal_enabled(bool on) { h_enabled_ = on; }
  void set_vertical_enabled(bool on) { v_enabled_ = on; }
  // How far one wheel notch moves the view.
  void set_scroll_step(float s) { step_ = s; }
  float get_scroll_step() const { return step_; }
  void set_drag_to_scroll(bool on) { drag_to_scroll_ = on; }
  Vector2 get_max_scroll() const;
  Vector2 get_content_size() const;
  // Scrolls the least needed to show `c` (a descendant) whole.
  void ensure_control_visible(Control* c);
  Vector2 get_minimum_size() const override;
  Signal<> scrolled;

  void _gui_input(const GuiEvent& e) override;

 protected:
  void sort() override;

 private:
  void clamp_scroll();
  Vector2 scroll_;
  float step_ = 40.0f;
  bool h_enabled_ = true, v_enabled_ = true;
  bool drag_to_scroll_ = true;
  bool dragging_ = false;
  bool pressed_ = false;
  Vector2 press_pos_, press_scroll_;
};

}  // namespace engine
