#pragma once

#include <string>
#include <vector>

#include "engine/canvas/font.h"
#include "engine/canvas/node_2d.h"

namespace engine {

enum class HAlign : uint8_t { LEFT, CENTER, RIGHT };
enum class VAlign : uint8_t { TOP, CENTER, BOTTOM };

// A box of plain text at `position`. Its size is worked out in the frame's
// layout pass (after the per-frame callbacks), so a size read in the next
// frame reflects text set in this one.
class Label : public Node2D {
  HT_OBJECT(Label, Node2D)
 public:
  using Node2D::Node2D;
  ~Label() override;
  static void _bind_members(ClassInfo& info);

  void set_text(std::string t);
  const std::string& get_text() const { return text_; }
  void set_font_size(int s);
  int get_font_size() const { return font_size_; }
  void set_bold(bool b);
  void set_font_color(Color c) { color_ = c; }
  Color get_font_color() const { return color_; }
  void set_outline_size(int s) { outline_size_ = s; }
  int get_outline_size() const { return outline_size_; }
  void set_outline_color(Color c) { outline_color_ = c; }
  Color get_outline_color() const { return outline_color_; }
  void set_horizontal_alignment(HAlign a) { halign_ = a; }
  HAlign get_horizontal_alignment() const { return halign_; }
  void set_vertical_alignment(VAlign a) { valign_ = a; }
  void set_autowrap(bool on);
  bool get_autowrap() const { return autowrap_; }
  void set_custom_minimum_size(Vector2 s);
  Vector2 get_custom_minimum_size() const { return min_size_; }
  // The box; never smaller than the minimum size or (without wrapping) the text.
  void set_size(Vector2 s);
  Vector2 get_size() const { return size_; }
  // The text's own size, measured now.
  Vector2 get_content_size() const;
  int get_line_count() const { return int(lines_.size()); }

  // The layout pass; also callable directly.
  void update_layout();
  void _draw(DrawList& list) const override;
  void _enter_tree() override;
  void _exit_tree() override;

 private:
  std::vector<TextLine> measure() const;
  std::string text_;
  std::vector<TextLine> lines_;
  Vector2 size_, requested_size_, min_size_;
  Color color_{1, 1, 1, 1};
  Color outline_color_{0, 0, 0, 1};
  int font_size_ = 16;
  int outline_size_ = 0;
  HAlign halign_ = HAlign::LEFT;
  VAlign valign_ = VAlign::TOP;
  bool autowrap_ = false;
  bool bold_ = false;
  bool dirty_ = true;
  int callback_ = 0;
};

}  // namespace engine
