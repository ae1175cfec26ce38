#pragma once

#include <string>
#include <vector>

#include "engine/canvas/label.h"
#include "engine/ui/control.h"

namespace engine {

// Text inside a control: alignment, colour, outline, optional word wrap.
// Its minimum size follows the text after each layout pass.
class TextLabel : public Control {
  HT_OBJECT(TextLabel, Control)
 public:
  void _draw_ui(UiPainter& p) const override;
  TextLabel();
  explicit TextLabel(std::string name);
  static void _bind_members(ClassInfo& info);

  void set_text(std::string t);
  const std::string& get_text() const { return text_; }
  void set_horizontal_alignment(HAlign a) { h_align_ = a; }
  HAlign get_horizontal_alignment() const { return h_align_; }
  void set_vertical_alignment(VAlign a) { v_align_ = a; }
  VAlign get_vertical_alignment() const { return v_align_; }
  // Wrapped text needs only the width of its longest word.
  void set_autowrap(bool on);
  bool has_autowrap() const { return autowrap_; }
  void set_font_size(int s) { add_theme_font_size_override("font_size", s); }
  int get_font_size() const { return get_theme_font_size("font_size"); }
  void set_font_color(Color c) { add_theme_color_override("font_color", c); }
  Color get_font_color() const { return get_theme_color("font_color"); }
  void set_outline(int size, Color color);

  Vector2 get_minimum_size() const override;
  // The lines as drawn at the current width.
  std::vector<std::string> get_lines() const;
  int get_line_count() const { return int(get_lines().size()); }

 private:
  std::string text_;
  HAlign h_align_ = HAlign::LEFT;
  VAlign v_align_ = VAlign::TOP;
  bool autowrap_ = false;
};

}  // namespace engine
