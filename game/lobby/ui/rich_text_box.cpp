/*
 * Parses markup into styled spans, flows them into lines of runs, then measures, scrolls and
 * paints those lines. A change of text or style ends in changed(), which marks the layout stale
 * and asks for a new minimum size; the flow itself is done by relayout() when get_lines() is next
 * called. Measuring, scrolling and drawing all read the lines through get_lines(), which is why
 * the cached layout is mutable and should not be read directly.
 */
#include "game/lobby/ui/rich_text_box.h"

#include <algorithm>

#include "engine/canvas/font.h"
#include "engine/ui/ui_painter.h"

namespace game {
using namespace engine;

RichTextBox::RichTextBox(std::string name) : Control(std::move(name)) { set_mouse_filter(MouseFilter::PASS); }

void RichTextBox::_bind_members(ClassInfo& info) {
  info.bind_property("text", &RichTextBox::get_text, &RichTextBox::set_text);
  info.bind_method("clear", &RichTextBox::clear);
  info.bind_method("get_parsed_text", &RichTextBox::get_parsed_text);
}

// Keeps the stored scroll position, which get_v_scroll() limits to the new content; clear() is
// what goes back to the top.
void RichTextBox::set_text(std::string markup) {
  markup_ = std::move(markup);
  reparse();
}

void RichTextBox::append_text(std::string_view markup) {
  // Only the new piece is parsed, starting from the base style, and its spans go behind the
  // existing ones. markup_ has to grow as well, because a later change of default size or colour
  // parses all of it again.
  auto more = parse_bbcode(markup, base_color_, base_size_);
  markup_ += markup;
  spans_.insert(spans_.end(), more.begin(), more.end());
  changed();
  // A position far past the end. get_v_scroll() cuts it to the real limit, so the view stays at
  // the bottom as the content grows, until the wheel or set_v_scroll() stores an exact position.
  if (follow_) scroll_ = 1e9f;
}

void RichTextBox::clear() {
  markup_.clear();
  spans_.clear();
  scroll_ = 0;
  changed();
}

std::string RichTextBox::get_parsed_text() const {
  std::string out;
  for (const auto& s : spans_) out += s.text;
  return out;
}

void RichTextBox::set_default_font_size(int s) {
  base_size_ = std::clamp(s, 1, 512);
  reparse();
}

void RichTextBox::set_default_color(Color c) {
  base_color_ = c;
  reparse();
}

void RichTextBox::set_fit_content(bool on) {
  fit_content_ = on;
  changed();
}

void RichTextBox::set_wrap(bool on) {
  wrap_ = on;
  changed();
}

void RichTextBox::reparse() {
  spans_ = parse_bbcode(markup_, base_color_, base_size_);
  changed();
}

void RichTextBox::changed() {
  dirty_ = true;
  update_minimum_size();
}

const std::vector<RichTextBox::Line>& RichTextBox::get_lines() const {
  relayout();
  return lines_;
}

int RichTextBox::get_line_count() const { return int(get_lines().size()); }

float RichTextBox::get_content_height() const {
  const auto& lines = get_lines();
  return lines.empty() ? 0.0f : lines.back().y + lines.back().height;
}

// Rebuilds lines_ from spans_ in two passes: words are placed left to right into lines, then the
// lines are stacked to get their y. It returns early when neither the content nor the relevant
// width has changed.
void RichTextBox::relayout() const {
  // Without wrapping the width does not matter; with it, a new width re-flows.
  float width = wrap_ ? get_size().x : 0.0f;
  if (!dirty_ && width == laid_width_) return;
  dirty_ = false;
  laid_width_ = width;
  lines_.clear();
  // place() writes to the last line, so there must be one from the start. Empty text therefore
  // still counts as one line.
  lines_.emplace_back();
  float x = 0;
  auto place = [&](const RichTextSpan& sp, std::string_view piece) {
    const Font& f = Font::get(sp.bold);
    float w = f.get_string_width(piece, sp.font_size);
    // A word that does not fit goes to a new line, unless it starts one.
    if (width > 0 && x > 0 && x + w > width && piece.find_first_not_of(' ') != std::string_view::npos) {
      // With a width of 100, x at 80 and a word 30 wide, 110 is too much and the word moves down.
      // Trailing spaces count in that width, but a piece made only of spaces never causes a break.
      // A word wider than the whole control stays on its line and sticks out.
      lines_.emplace_back();
      x = 0;
      size_t skip = piece.find_first_not_of(' ');
      piece = piece.substr(skip);
      w = f.get_string_width(piece, sp.font_size);
    }
    Line& line = lines_.back();
    line.height = std::max(line.height, f.get_line_height(sp.font_size));
    if (!line.runs.empty() && line.runs.back().span.color == sp.color &&
        line.runs.back().span.font_size == sp.font_size && line.runs.back().span.bold == sp.bold) {
      // Same style as the run before, so the text joins it. The joined string is measured as a
      // whole instead of adding widths, because it is also drawn in one call.
      Run& r = line.runs.back();
      r.span.text += piece;
      r.width = f.get_string_width(r.span.text, sp.font_size);
      x = r.x + r.width;
    } else {
      Run r{sp, x, w};
      r.span.text = std::string(piece);
      line.runs.push_back(std::move(r));
      x += w;
    }
  };
  for (const RichTextSpan& sp : spans_) {
    std::string_view text = sp.text;
    size_t start = 0;
    // The test includes the end position, so text ending in a line break gets one more pass with
    // an empty segment. That gives the new line a height, and a following span can continue on it.
    while (start <= text.size()) {
      size_t nl = text.find('\n', start);
      std::string_view seg =
          text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
      // Words keep their trailing spaces so that runs join up as written.
      size_t i = 0;
      while (i < seg.size()) {
        size_t sp_at = seg.find(' ', i);
        // A piece reaches up to the next word: "one  two" gives "one  " and "two".
        size_t end = sp_at == std::string_view::npos ? seg.size() : seg.find_first_not_of(' ', sp_at);
        if (end == std::string_view::npos) end = seg.size();
        place(sp, seg.substr(i, end - i));
        i = end;
      }
      // A blank line between two breaks has no run to set its height, so it takes that of the
      // current span's font.
      if (lines_.back().height == 0) lines_.back().height = Font::get(sp.bold).get_line_height(sp.font_size);
      if (nl == std::string_view::npos) break;
      lines_.emplace_back();
      x = 0;
      start = nl + 1;
    }
  }
  // A trailing line break leaves an empty last line: it takes no room.
  if (lines_.size() > 1 && lines_.back().runs.empty()) lines_.pop_back();
  float y = 0;
  for (Line& l : lines_) {
    l.y = y;
    y += l.height;
  }
  // Text that is just one line break ends up here: its last line was dropped above, and the blank
  // one left over would otherwise still report a height.
  if (lines_.size() == 1 && lines_[0].runs.empty()) lines_[0].height = 0;
}

Vector2 RichTextBox::get_minimum_size() const {
  if (!fit_content_) return {};
  // Wrapped text asks for no width, since its lines depend on the width the control is given.
  // Unwrapped, the widest line counts, measured to the end of its last run.
  float w = 0;
  if (!wrap_)
    for (const Line& l : get_lines())
      if (!l.runs.empty()) w = std::max(w, l.runs.back().x + l.runs.back().width);
  return {w, get_content_height()};
}

float RichTextBox::max_scroll() const { return std::max(0.0f, get_content_height() - get_size().y); }

void RichTextBox::set_v_scroll(float v) { scroll_ = std::clamp(v, 0.0f, max_scroll()); }

// Kept unclamped after an append (the content may not be laid out yet).
float RichTextBox::get_v_scroll() const { return std::clamp(scroll_, 0.0f, max_scroll()); }

void RichTextBox::_gui_input(const GuiEvent& e) {
  if (fit_content_ || !e.is_wheel() || !e.pressed) return;
  // Three times the default font size for each wheel event, so 48 pixels at size 16.
  float step = float(base_size_) * 3;
  float before = get_v_scroll();
  if (e.button == MOUSE_BUTTON_WHEEL_UP) set_v_scroll(before - step);
  if (e.button == MOUSE_BUTTON_WHEEL_DOWN) set_v_scroll(before + step);
  // The event is taken only if the view moved; at either end of the text it is left unaccepted.
  if (get_v_scroll() != before) accept_event();
}

void RichTextBox::_draw_ui(UiPainter& p) const {
  float top = fit_content_ ? 0.0f : get_v_scroll();
  float height = get_size().y;
  for (const Line& line : get_lines()) {
    float y = line.y - top;
    // Lines are sorted by y, so those above the view are skipped and the first one below it ends
    // the loop. A line partly in view is drawn whole.
    if (y + line.height < 0) continue;
    if (y > height) break;
    for (const Run& r : line.runs) {
      if (r.span.text.empty()) continue;
      // Runs of one line share its bottom, whatever their sizes.
      float h = Font::get(r.span.bold).get_line_height(r.span.font_size);
      p.text(Vector2(r.x, y + line.height - h), r.span.text, r.span.font_size, r.span.color, 0,
             Color(0, 0, 0, 1), r.span.bold);
    }
  }
}

}  // namespace game
