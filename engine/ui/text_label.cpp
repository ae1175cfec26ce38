/*
 * Splits a label's text into lines, reports the size they need and draws them. get_lines is the
 * shared step: drawing, the line count and the wrapped minimum height all use it, so they agree on
 * the breaks. It reads the control's current width, so wrapped results change when the control is
 * resized.
 */
#include "engine/ui/text_label.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "engine/ui/ui_painter.h"

namespace engine {

TextLabel::TextLabel() : TextLabel("TextLabel") {}
TextLabel::TextLabel(std::string name) : Control(std::move(name)) { set_mouse_filter(MouseFilter::IGNORE); }

void TextLabel::_bind_members(ClassInfo& info) {
  info.bind_property("text", &TextLabel::get_text, &TextLabel::set_text);
}

void TextLabel::set_text(std::string t) {
  if (t == text_) return;
  text_ = std::move(t);
  update_minimum_size();
}

void TextLabel::set_autowrap(bool on) {
  autowrap_ = on;
  update_minimum_size();
}

void TextLabel::set_outline(int size, Color color) {
  add_theme_constant_override("outline_size", size);
  add_theme_color_override("font_outline_color", color);
}

std::vector<std::string> TextLabel::get_lines() const {
  std::vector<std::string> out;
  std::stringstream in(text_);
  std::string para;
  int fs = get_font_size();
  float width = get_size().x - get_theme_stylebox("normal")->get_minimum_size().x;
  while (std::getline(in, para, '\n')) {
    // Without a positive content width there is nothing to wrap to, so paragraphs stay whole.
    if (!autowrap_ || width <= 0) {
      out.push_back(para);
      continue;
    }
    std::string line, word;
    std::stringstream words(para);
    // Reading by words drops indentation and turns runs of spaces into one, in wrapped text only.
    while (words >> word) {
      std::string candidate = line.empty() ? word : line + " " + word;
      // A word wider than the content still gets a line of its own and isn't split. At width 100,
      // if "aa bb" measures 90 and "aa bb cc" 140, "cc" starts the next line.
      if (!line.empty() && measure_text(candidate, fs).x > width) {
        out.push_back(line);
        line = word;
      } else {
        line = candidate;
      }
    }
    // Runs for a blank paragraph too, which keeps its empty line.
    out.push_back(line);
  }
  if (out.empty()) out.emplace_back();
  return out;
}

Vector2 TextLabel::get_minimum_size() const {
  int fs = get_font_size();
  Vector2 style = get_theme_stylebox("normal")->get_minimum_size();
  if (autowrap_) {
    // Wrapping needs the widest word; the height follows the current width.
    float widest = 0;
    std::stringstream words(text_);
    std::string w;
    while (words >> w) widest = std::max(widest, measure_text(w, fs).x);
    float line_h = measure_text("M", fs).y;
    return Vector2(widest, line_h * float(get_lines().size())) + style;
  }
  // Empty text still takes one line's height, so the label doesn't collapse.
  if (text_.empty()) return Vector2(0, measure_text("M", fs).y) + style;
  return measure_text(text_, fs) + style;
}

}  // namespace engine

namespace engine {

void TextLabel::_draw_ui(UiPainter& p) const {
  Rect2 r(Vector2(), get_size());
  auto style = get_theme_stylebox("normal");
  p.style_box(*style, r);
  Rect2 content = style->content_rect(r);
  int fs = get_font_size();
  float lh = measure_text("M", fs).y;
  std::vector<std::string> lines = get_lines();
  float total = lh * float(lines.size());
  // Three lines of 24 in a content height of 100 start 14 down when centred. Text taller than the
  // content overflows both ends equally when centred, and the top when aligned to the bottom.
  float y = v_align_ == VAlign::TOP      ? content.position.y
            : v_align_ == VAlign::CENTER ? content.position.y + (content.size.y - total) * 0.5f
                                         : content.end().y - total;
  Color c = get_font_color();
  int outline = get_theme_constant("outline_size");
  Color oc = get_theme_color("font_outline_color");
  for (const std::string& line : lines) {
    if (!line.empty())
      p.text_in_rect(Rect2(content.position.x, std::floor(y), content.size.x, lh), line, fs, c, h_align_,
                     VAlign::TOP, outline, oc);
    // The running position stays unrounded and only the drawn one is floored, so rounding errors
    // don't add up over many lines.
    y += lh;
  }
}

}  // namespace engine
