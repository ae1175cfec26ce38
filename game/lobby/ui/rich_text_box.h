#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/canvas/rich_text_label.h"
#include "engine/ui/control.h"

namespace game {

// Rich text (the canvas markup) laid out inside a control: words wrap at
// the control's width unless wrapping is off; with fit content the control
// is as tall as its text, otherwise the wheel scrolls it, and with scroll
// following an append shows the newest line. Text that comes from other
// players must go through engine::escape_bbcode before it is put in here.
class RichTextBox : public engine::Control {
  HT_OBJECT(RichTextBox, engine::Control)
 public:
  explicit RichTextBox(std::string name = "RichTextBox");
  static void _bind_members(engine::ClassInfo& info);

  void set_text(std::string markup);
  const std::string& get_text() const { return markup_; }
  // Tags left open in earlier text do not reach into the appended text.
  void append_text(std::string_view markup);
  void clear();
  std::string get_parsed_text() const;
  const std::vector<engine::RichTextSpan>& get_spans() const { return spans_; }

  void set_default_font_size(int s);
  int get_default_font_size() const { return base_size_; }
  void set_default_color(engine::Color c);
  void set_fit_content(bool on);
  void set_wrap(bool on);
  void set_scroll_following(bool on) { follow_ = on; }
  // Scroll in pixels from the top, within 0 and (content − height).
  void set_v_scroll(float v);
  float get_v_scroll() const;
  float get_content_height() const;
  int get_line_count() const;

  engine::Vector2 get_minimum_size() const override;
  void _gui_input(const engine::GuiEvent& e) override;
  void _draw_ui(engine::UiPainter& p) const override;

  struct Run {
    engine::RichTextSpan span;
    float x = 0, width = 0;
  };
  struct Line {
    std::vector<Run> runs;
    float y = 0, height = 0;
  };
  // The lines at the current width.
  const std::vector<Line>& get_lines() const;

 private:
  void reparse();
  void changed();
  void relayout() const;
  float max_scroll() const;
  std::string markup_;
  std::vector<engine::RichTextSpan> spans_;
  engine::Color base_color_{1, 1, 1, 1};
  int base_size_ = 16;
  bool fit_content_ = false;
  bool wrap_ = true;
  bool follow_ = false;
  float scroll_ = 0;
  mutable std::vector<Line> lines_;
  mutable float laid_width_ = -1;
  mutable bool dirty_ = true;
};

}  // namespace game
