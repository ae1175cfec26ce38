/*
 * Holds one colour, opaque white unless given another; set_color only replaces the stored value,
 * with no signal and no minimum size update.
 */
#pragma once

#include "engine/ui/control.h"

namespace engine {

// A rectangle filled with one colour.
class ColorRect : public Control {
  HT_OBJECT(ColorRect, Control)
 public:
  void _draw_ui(UiPainter& p) const override;
  explicit ColorRect(std::string name = "ColorRect", Color c = Color(1, 1, 1, 1))
      : Control(std::move(name)), color_(c) {}
  static void _bind_members(ClassInfo& info);
  void set_color(Color c) { color_ = c; }
  Color get_color() const { return color_; }

 private:
  Color color_;
};

}  // namespace engine
