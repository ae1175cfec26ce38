/*
 * Parses stored markup chunks into styled spans, wraps them into lines of positioned runs, and
 * draws, measures and scrolls the result. Edits just mark the layout dirty; relayout() rebuilds it
 * when a const getter or _draw_ui next needs it, and so the layout fields are mutable. Scrolling
 * is kept as an offset plus a flag for being at the end, and is read through get_v_scroll(), which
 * fits it to the current content height.
 */
#include "engine/ui/rich_text_box.h"

#include <algorithm>
#include <cmath>

#include "engine/canvas/font.h"
#include "engine/ui/gui_manager.h"
#include "engine/ui/ui_painter.h"

namespace engine {

RichTextBox::RichTextBox(std::string name) : Control(std::move(name)) {
  set_clip_contents(true);
  set_mouse_filter(MouseFilter::PASS);
}

void RichTextBox::_bind_members(ClassInfo& info) {
  info.bind_property("text", &RichTextBox::get_text, &RichTextBox::set_text);
  info.bind_property("fit_content", &RichTextBox::is_fit_content_enabled, &RichTextBox::set_fit_content);
  info.bind_property("scroll_following", &RichTextBox::is_scroll_following,
                     &RichTextBox::set_scroll_following);
  info.bind_method("clear", &RichTextBox::clear);
  info.bind_method("get_parsed_text", &RichTextBox::get_parsed_text);
}

void RichTextBox::changed() {
  // Set before the minimum size is updated, because with fit content that size comes from the
  // layout.
  dirty_ = true;
  update_minimum_size();
}

void RichTextBox::set_text(std::string markup) {
  chunks_.clear();
  // Empty markup adds no chunk; having no chunks is what makes the height and the line count 0.
  if (!markup.empty()) chunks_.push_back(std::move(markup));
  changed();
}

std::string RichTextBox::get_text() const {
  std::string out;
  for (const auto& c : chunks_) out += c;
  return out;
}

void RichTextBox::append_text(std::string markup) {
  if (markup.empty()) return;
  chunks_.push_back(std::move(markup));
  changed();
}

void RichTextBox::clear() {
  chunks_.clear();
  scroll_ = 0;
  // Being at the end again lets scroll following pick up with the next appended text.
  at_end_ = true;
  changed();
}

std::string RichTextBox::get_parsed_text() const {
  std::string out;
  for (const auto& c : chunks_)
    for (const auto& s : parse_bbcode(c)) out += s.text;
  return out;
}

void RichTextBox::set_autowrap(bool on) {
  autowrap_ = on;
  changed();
}

void RichTextBox::set_fit_content(bool on) {
  fit_content_ = on;
  changed();
}

void RichTextBox::relayout(float width) const {
  int base_size = get_theme_font_size();
  Color base_color = get_theme_color("font_color");
  // The width and theme values are compared here because they can change without a call to
  // changed(). Autowrap and the text need no comparison, as their setters mark the layout dirty.
  if (!dirty_ && width == laid_width_ && base_size == laid_size_ && base_color == laid_color_) return;
  dirty_ = false;
  laid_width_ = width;
  laid_size_ = base_size;
  laid_color_ = base_color;
  lines_.assign(1, Line());
  float x = 0;
  // Before the control has a usable width, text is laid out unwrapped and not cut into single
  // characters.
  bool wrap = autowrap_ && width > 0;
  auto new_line = [&] {
    lines_.emplace_back();
    x = 0;
  };
  auto place = [&](const RichTextSpan& sp, std::string text, float w) {
    Line& line = lines_.back();
    // Text that continues the last run in the same style joins it, so a line of plain words ends
    // up as one run and one draw call.
    if (!line.runs.empty() && line.runs.back().color == sp.color && line.runs.back().size == sp.font_size &&
        line.runs.back().bold == sp.bold && line.runs.back().x + line.runs.back().width == x) {
      line.runs.back().text += text;
      line.runs.back().width += w;
    } else {
      line.runs.push_back({std::move(text), sp.color, sp.font_size, sp.bold, x, w, 0});
    }
    x += w;
  };
  for (const auto& chunk : chunks_) {
    for (const RichTextSpan& sp : parse_bbcode(chunk, base_color, base_size)) {
      const Font& font = Font::get(sp.bold);
      std::vector<uint32_t> cps = utf8_decode(sp.text);
      size_t i = 0;
      while (i < cps.size()) {
        if (cps[i] == '\n') {
          new_line();
          ++i;
          continue;
        }
        // A word and the spaces after it move to the next line together.
        size_t end = i;
        while (end < cps.size() && cps[end] != ' ' && cps[end] != '\n') ++end;
        // Only the word decides the wrap; its spaces may hang over the edge. At width 100 and x
        // 60, a 38 px word with a 5 px space stays, x becomes 103, and the next word wraps.
        size_t word_end = end;
        while (end < cps.size() && cps[end] == ' ') ++end;
        float word_w = 0, all_w = 0;
        for (size_t k = i; k < end; ++k) {
          float a = font.get_char_advance(cps[k], k + 1 < end ? cps[k + 1] : 0, sp.font_size);
          if (k < word_end) word_w += a;
          all_w += a;
        }
        // The x > 0 test keeps a too wide word at the start of a line from leaving an empty line
        // above it.
        if (wrap && x > 0 && x + word_w > width) new_line();
        if (wrap && word_w > width) {
          // Longer than a whole line: cut it by characters.
          size_t a = i;
          float w = 0;
          for (size_t k = i; k < end; ++k) {
            float adv = font.get_char_advance(cps[k], 0, sp.font_size);
            // k > a puts at least one character on each line, so a width narrower than a glyph
            // still moves forward. With 20 px characters and width 50, the cut comes after two.
            if (x + w + adv > width && k > a) {
              place(sp, utf8_encode(cps, a, k), w);
              new_line();
              a = k;
              w = 0;
            }
            w += adv;
          }
          place(sp, utf8_encode(cps, a, end), w);
        } else {
          place(sp, utf8_encode(cps, i, end), all_w);
        }
        i = end;
      }
    }
  }
  // Heights and shared baselines.
  float y = 0;
  const Font& regular = Font::get(false);
  for (Line& line : lines_) {
    float ascent = 0, height = 0;
    for (const Run& r : line.runs) {
      const Font& f = Font::get(r.bold);
      ascent = std::max(ascent, f.get_ascent(r.size));
      height = std::max(height, f.get_line_height(r.size));
    }
    // A blank line has no runs to measure, so it takes the regular font at the base size.
    if (line.runs.empty()) {
      height = regular.get_line_height(base_size);
      ascent = regular.get_ascent(base_size);
    }
    // Pushes smaller runs down to the shared baseline: ascents of 30 and 15 on one line give tops
    // of 0 and 15.
    for (Run& r : line.runs) r.top = std::round(ascent - Font::get(r.bold).get_ascent(r.size));
    line.y = y;
    line.height = height;
    y += height;
  }
  // A trailing empty line (text ending in a newline) takes no room.
  if (lines_.size() > 1 && lines_.back().runs.empty()) {
    // Just one line is dropped: "a\n\n" lays out three and keeps two, so a deliberate blank line
    // survives.
    y -= lines_.back().height;
    lines_.pop_back();
  }
  content_height_ = chunks_.empty() ? 0 : y;
}

float RichTextBox::view_height() const {
  return std::max(0.0f, get_size().y - get_theme_stylebox("normal")->get_minimum_size().y);
}

float RichTextBox::get_content_height() const {
  relayout(get_size().x - get_theme_stylebox("normal")->get_minimum_size().x);
  return content_height_;
}

int RichTextBox::get_line_count() const {
  relayout(get_size().x - get_theme_stylebox("normal")->get_minimum_size().x);
  return chunks_.empty() ? 0 : int(lines_.size());
}

float RichTextBox::get_max_v_scroll() const {
  if (fit_content_) return 0;
  return std::max(0.0f, get_content_height() - view_height());
}

float RichTextBox::get_v_scroll() const {
  // Following the end reads as scrolled to the bottom however the text grew.
  float max = get_max_v_scroll();
  // scroll_ may be out of date after the text or the size changed, so it is clamped on reading and
  // not rewritten.
  return follow_ && at_end_ ? max : std::clamp(scroll_, 0.0f, max);
}

void RichTextBox::set_v_scroll(float v) {
  float max = get_max_v_scroll();
  scroll_ = std::clamp(v, 0.0f, max);
  // Half a pixel of slack absorbs float error. Scrolling up clears the flag and so pauses
  // following; coming back to the bottom resumes it.
  at_end_ = scroll_ >= max - 0.5f;
}

Vector2 RichTextBox::get_minimum_size() const {
  Vector2 style = get_theme_stylebox("normal")->get_minimum_size();
  if (!fit_content_) return style;
  // The width asked for is just the style's, so long text never widens the control.
  return Vector2(0, get_content_height()) + style;
}

void RichTextBox::_gui_input(const GuiEvent& e) {
  if (e.kind == GuiEvent::Kind::MOUSE_BUTTON && e.pressed && e.is_wheel()) {
    float before = get_v_scroll();
    float step = Font::get(false).get_line_height(get_theme_font_size()) * 3;
    set_v_scroll(before + (e.button == MOUSE_BUTTON_WHEEL_UP ? -step : step));
    // At a limit the position is unchanged and the event is left unaccepted.
    if (get_v_scroll() != before) accept_event();
    return;
  }
  if (e.kind == GuiEvent::Kind::MOUSE_BUTTON && e.button == MOUSE_BUTTON_LEFT) {
    pressed_ = e.pressed;
    if (e.pressed) {
      press_pos_ = e.position;
      // Dragging is measured from this fixed start, so clamping on the way does not add up:
      // pressed at scroll 100, a pointer 30 px higher gives 130.
      press_scroll_ = get_v_scroll();
    } else {
      // A release is accepted only after a real drag; a plain click is left alone.
      if (dragging_) accept_event();
      dragging_ = false;
    }
    return;
  }
  if (e.kind == GuiEvent::Kind::MOUSE_MOTION && pressed_ && (e.button_mask & 1u) && get_max_v_scroll() > 0) {
    float moved = e.position.y - press_pos_.y;
    if (!dragging_ && std::abs(moved) > GuiManager::DRAG_THRESHOLD) dragging_ = true;
    if (dragging_) {
      set_v_scroll(press_scroll_ - moved);
      accept_event();
    }
  }
}

void RichTextBox::_draw_ui(UiPainter& p) const {
  Rect2 r(Vector2(), get_size());
  auto style = get_theme_stylebox("normal");
  p.style_box(*style, r);
  Rect2 content = style->content_rect(r);
  relayout(content.size.x);
  UiPainter inside = p.clipped_to(content);
  float scroll = get_v_scroll();
  int outline = get_theme_constant("outline_size");
  Color oc = get_theme_color("font_outline_color");
  for (const Line& line : lines_) {
    float y = content.position.y + line.y - scroll;
    if (y + line.height < content.position.y) continue;
    // Lines are stored from top to bottom, so the first one below the view ends the loop.
    if (y > content.end().y) break;
    for (const Run& run : line.runs)
      inside.text(Vector2(content.position.x + run.x, y + run.top), run.text, run.size, run.color, outline,
                  oc, run.bold);
  }
  float max = get_max_v_scroll();
  if (max > 0) {
    float track = r.size.y - 8;
    float view = view_height();
    // The thumb takes the view's share of the content, but at least 16 px. A 200 px track with
    // view 200 and max 600 gives 50 px, and scroll 300 puts it at 4 + 150 * 300 / 600 = 79.
    float thumb = std::max(16.0f, track * view / (view + max));
    float ty = 4 + (track - thumb) * scroll / max;
    p.rounded_rect(Rect2(r.size.x - 7, ty, 4, thumb), 2, get_theme_color("scroll_color"));
  }
}

}  // namespace engine
