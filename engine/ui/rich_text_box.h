#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/canvas/rich_text_label.h"
#include "engine/ui/control.h"

namespace engine {

// Rich text (the canvas markup: [b], [color=...], [font_size=N], [lb], [rb])
// as a control, so chat, lobby lists and logs sit in containers. Lines wrap
// at the width; with fit content the minimum height is the text's (at the
// width of the last layout); otherwise it scrolls by wheel and by dragging,
// and scroll following keeps the end in view. Appended pieces are parsed on
// their own: a tag left open in one never reaches the next.
class RichTextBox : public Control {
  HT_OBJECT(RichTextBox, Control)
 public:
  explicit RichTextBox(std::string name = "RichTextBox");
  static void _bind_members(ClassInfo& info);
  // Makes outside text (names, chat) show as written.
  static std::string escape(std::string_view text) { return escape_bbcode(text); }

  void set_text(std::string markup);
  std::string get_text() const;
  void append_text(std::string markup);
  void clear();
  // The text without markup.
  std::string get_parsed_text() const;

  void set_autowrap(bool on);
  bool has_autowrap() const { return autowrap_; }
  void set_fit_content(bool on);
  bool is_fit_content_enabled() const { return fit_content_; }
  void set_scroll_following(bool on) { follow_ = on; }
  bool is_scroll_following() const { return follow_; }
  void set_font_size(int s) { add_theme_font_size_override("font_size", s); }

  float get_content_height() const;
  int get_line_count() const;
  // Pixels scrolled, within 0 and (content − view).
  void set_v_scroll(float v);
  float get_v_scroll() const;
  float get_max_v_scroll() const;

  Vector2 get_minimum_size() const override;
  void _gui_input(const GuiEvent& e) override;
  void _draw_ui(UiPainter& p) const override;

 private:
  struct Run {
    std::string text;
    Color color;
    int size = 16;
    bool bold = false;
    float x = 0, width = 0, top = 0;  // top within the line (baselines line up)
  };
  struct Line {
    std::vector<Run> runs;
    float y = 0, height = 0;
  };
  void changed();
  // Lays the spans out at `width` when anything moved since last time.
  void relayout(float width) const;
  float view_height() const;
  std::vector<std::string> chunks_;
  bool autowrap_ = true;
  bool fit_content_ = false;
  bool follow_ = false;
  float scroll_ = 0;
  bool at_end_ = true;
  bool pressed_ = false, dragging_ = false;
  Vector2 press_pos_;
  float press_scroll_ = 0;
  mutable std::vector<Line> lines_;
  mutable float content_height_ = 0;
  mutable float laid_width_ = -1;
  mutable int laid_size_ = 0;
  mutable Color laid_color_;
  mutable bool dirty_ = true;
};

}  // namespace engine
