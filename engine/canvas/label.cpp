/*
 * Measures a string into lines and queues them for drawing. Setters that change the measurements
 * store their value and raise a dirty flag; the viewport's layout phase then measures once for any
 * number of changes. That pass fills the lines and the box size that drawing reads, so both stay
 * as they were until it runs. Colours, outline and alignment are read at draw time and need no new
 * layout.
 */
#include "engine/canvas/label.h"

#include <algorithm>

#include "engine/canvas/viewport.h"

namespace engine {

Label::~Label() = default;

void Label::_bind_members(ClassInfo& info) {
  info.bind_property("text", &Label::get_text, &Label::set_text);
  info.bind_property("font_size", &Label::get_font_size, &Label::set_font_size);
  info.bind_property("font_color", &Label::get_font_color, &Label::set_font_color);
  info.bind_property("outline_size", &Label::get_outline_size, &Label::set_outline_size);
  info.bind_property("outline_color", &Label::get_outline_color, &Label::set_outline_color);
  info.bind_property("autowrap", &Label::get_autowrap, &Label::set_autowrap);
  info.bind_property("custom_minimum_size", &Label::get_custom_minimum_size, &Label::set_custom_minimum_size);
  info.bind_property("size", &Label::get_size, &Label::set_size);
}

void Label::_enter_tree() {
  callback_ = Viewport::of(this)->add_frame_callback(this, Viewport::PHASE_LAYOUT,
                                                     [this](double) { update_layout(); });
}

// The viewport is looked up again here and may be null, in which case there is nothing to
// unregister from.
void Label::_exit_tree() {
  if (Viewport* vp = Viewport::find(this)) vp->remove_frame_callback(callback_);
  callback_ = 0;
}

void Label::set_text(std::string t) {
  // Setting the same text again costs no new measuring, so callers may do it each frame.
  if (t == text_) return;
  text_ = std::move(t);
  dirty_ = true;
}
void Label::set_font_size(int s) {
  font_size_ = std::clamp(s, 1, 1024);
  dirty_ = true;
}
void Label::set_bold(bool b) {
  bold_ = b;
  dirty_ = true;
}
void Label::set_autowrap(bool on) {
  autowrap_ = on;
  dirty_ = true;
}
void Label::set_custom_minimum_size(Vector2 s) {
  min_size_ = s;
  dirty_ = true;
}
// Stores only the wish; get_size() keeps giving the old box until the next layout.
void Label::set_size(Vector2 s) {
  requested_size_ = s;
  dirty_ = true;
}

std::vector<TextLine> Label::measure() const {
  float wrap = 0;
  // The wider of the two widths wraps: a request of 200 over a minimum of 120 wraps at 200. With
  // both at 0, autowrap has no effect.
  if (autowrap_) wrap = std::max(requested_size_.x, min_size_.x);
  return layout_text(text_, font_size_, bold_, wrap > 0 ? wrap : 0);
}

Vector2 Label::get_content_size() const {
  auto lines = measure();
  float w = 0;
  for (auto& l : lines) w = std::max(w, l.width);
  return {w, float(lines.size()) * Font::get(bold_).get_line_height(font_size_)};
}

void Label::update_layout() {
  if (!dirty_) return;
  dirty_ = false;
  lines_ = measure();
  float w = 0;
  for (auto& l : lines_) w = std::max(w, l.width);
  float h = float(lines_.size()) * Font::get(bold_).get_line_height(font_size_);
  // Wrapped text fills its wrap width even when the lines come out shorter: a widest line of 180
  // wrapped at 200 gives a box of 200.
  if (autowrap_ && (requested_size_.x > 0 || min_size_.x > 0)) w = std::max(requested_size_.x, min_size_.x);
  size_ =
      Vector2(std::max({w, requested_size_.x, min_size_.x}), std::max({h, requested_size_.y, min_size_.y}));
}

void Label::_draw(DrawList& list) const {
  float lh = Font::get(bold_).get_line_height(font_size_);
  float total = float(lines_.size()) * lh;
  // A text 40 high in a box of 100 starts at 0, 30 or 60 for top, centre and bottom.
  float y = valign_ == VAlign::TOP      ? 0
            : valign_ == VAlign::CENTER ? (size_.y - total) * 0.5f
                                        : size_.y - total;
  for (const auto& l : lines_) {
    float x = halign_ == HAlign::LEFT     ? 0
              : halign_ == HAlign::CENTER ? (size_.x - l.width) * 0.5f
                                          : size_.x - l.width;
    // An empty line draws nothing but still moves y down. Only the drawn position is rounded, so
    // rounding does not add up over the lines.
    if (!l.text.empty())
      list.add_text(Vector2(std::floor(x), std::floor(y)), l.text, font_size_, color_, bold_, outline_size_,
                    outline_color_);
    y += lh;
  }
}

}  // namespace engine
