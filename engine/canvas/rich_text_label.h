#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/canvas/node_2d.h"

namespace engine {

// One run of styled text from the markup.
struct RichTextSpan {
  std::string text;
  Color color{1, 1, 1, 1};
  int font_size = 16;
  bool bold = false;
  bool operator==(const RichTextSpan&) const = default;
};

// Markup: [b], [color=#rrggbb], [color=#rrggbbaa], [color=rrggbb],
// [color=NAME], [font_size=N], their closings, [lb] and [rb] for the
// brackets. A tag left open ends with the text; an unknown or broken tag is
// shown as text. Parsing never fails. Newlines break spans into lines.
std::vector<RichTextSpan> parse_bbcode(std::string_view markup, Color base_color = Color(1, 1, 1, 1),
                                       int base_size = 16);
// Makes outside text (names, chat) show as written: "[" becomes "[lb]".
std::string escape_bbcode(std::string_view text);

// Rich text in a box. No wrapping. With fit content the box takes the text's
// height; with scroll following, a box too short shows the last lines.
class RichTextLabel : public Node2D {
  HT_OBJECT(RichTextLabel, Node2D)
 public:
  using Node2D::Node2D;
  ~RichTextLabel() override;
  static void _bind_members(ClassInfo& info);

  void set_text(std::string markup);
  const std::string& get_text() const { return markup_; }
  void append_text(std::string_view markup);
  void clear();
  // The text without markup.
  std::string get_parsed_text() const;
  const std::vector<RichTextSpan>& get_spans() const { return spans_; }

  void set_default_color(Color c);
  void set_default_font_size(int s);
  int get_default_font_size() const { return base_size_; }
  void set_fit_content(bool on) { fit_content_ = on; }
  bool is_fit_content_enabled() const { return fit_content_; }
  void set_scroll_following(bool on) { follow_ = on; }
  bool is_scroll_following() const { return follow_; }
  void set_size(Vector2 s) { requested_ = s; }
  Vector2 get_size() const { return size_; }
  float get_content_height() const { return content_height_; }
  int get_line_count() const { return int(lines_.size()); }
  // The first line shown (follows the end when scroll following).
  int get_first_visible_line() const { return first_line_; }

  void update_layout();
  void _draw(DrawList& list) const override;
  void _enter_tree() override;
  void _exit_tree() override;

 private:
  struct Run {
    RichTextSpan span;
    float x = 0, width = 0;
  };
  struct Line {
    std::vector<Run> runs;
    float height = 0, ascent = 0, width = 0;
  };
  void reparse();
  std::string markup_;
  std::vector<RichTextSpan> spans_;
  std::vector<Line> lines_;
  Vector2 requested_, size_;
  Color base_color_{1, 1, 1, 1};
  int base_size_ = 16;
  float content_height_ = 0;
  int first_line_ = 0;
  bool fit_content_ = false;
  bool follow_ = false;
  bool dirty_ = true;
  int callback_ = 0;
};

}  // namespace engine
