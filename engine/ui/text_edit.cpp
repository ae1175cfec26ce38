/*
 * Edits text held as one UTF-32 string per line, so caret columns and erases count code points;
 * UTF-8 is used for the public calls, measuring and drawing. _gui_input moves the caret through
 * set_caret, or alters lines_ and then calls changed, which scrolls when following and emits
 * text_changed. Drawing reads the same lines, caret and scroll without altering them. The code
 * relies on lines_ holding at least one string and on the caret lying inside the text.
 */
#include "engine/ui/text_edit.h"

#include <algorithm>
#include <cmath>

#include "engine/ui/ui_painter.h"
#include "engine/core/utf8.h"

namespace engine {

TextEdit::TextEdit(std::string name) : Control(std::move(name)) {
  set_focus_mode(FocusMode::ALL);
  set_clip_contents(true);
  set_default_cursor_shape(CursorShape::IBEAM);
  // A new height shows more or fewer lines: keep following the end, or
  // keep the scroll within its new limit.
  resized.connect(this, [this] { set_v_scroll(follow_ ? get_max_v_scroll() : scroll_); });
}

void TextEdit::_bind_members(ClassInfo& info) {
  info.bind_property("text", &TextEdit::get_text, &TextEdit::set_text);
  info.bind_signal("text_changed", &TextEdit::text_changed);
}

namespace {
// Starts with one empty line, so the result is never empty: "" gives one line and "a\n" gives "a"
// and "". Carriage returns are dropped, so "a\r\nb" and "a\nb" split alike.
std::vector<std::u32string> split_lines(const std::u32string& s) {
  std::vector<std::u32string> out(1);
  for (char32_t c : s) {
    if (c == U'\n')
      out.emplace_back();
    else if (c != U'\r')
      out.back() += c;
  }
  return out;
}
}  // namespace

void TextEdit::set_text(const std::string& t) {
  lines_ = split_lines(utf8_to_u32(t));
  // The old caret stays if the new text still reaches it. The line is limited first because the
  // column's limit depends on it. Unlike append_text and clear, this emits no text_changed.
  caret_line_ = std::min(caret_line_, int(lines_.size()) - 1);
  caret_col_ = std::min(caret_col_, int(lines_[size_t(caret_line_)].size()));
  set_v_scroll(follow_ ? get_max_v_scroll() : scroll_);
}

std::string TextEdit::get_text() const {
  std::u32string all;
  for (size_t i = 0; i < lines_.size(); ++i) {
    if (i) all += U'\n';
    all += lines_[i];
  }
  return u32_to_utf8(all);
}

std::string TextEdit::get_line(int i) const {
  if (i < 0 || i >= int(lines_.size())) return {};
  return u32_to_utf8(lines_[size_t(i)]);
}

void TextEdit::append_text(const std::string& t) {
  std::vector<std::u32string> add = split_lines(utf8_to_u32(t));
  // The first piece continues the last line and later pieces start new ones: "ab" plus "c\nd"
  // gives "abc" and "d". A caller who wants a fresh line must send the newline.
  lines_.back() += add[0];
  for (size_t i = 1; i < add.size(); ++i) lines_.push_back(std::move(add[i]));
  if (follow_) set_v_scroll(get_max_v_scroll());
  text_changed.emit();
}

void TextEdit::clear() {
  lines_.assign(1, std::u32string());
  caret_line_ = caret_col_ = scroll_ = 0;
  changed();
}

float TextEdit::get_line_height() const { return measure_text("M", get_theme_font_size()).y; }

int TextEdit::get_visible_line_count() const {
  float h = get_size().y - get_theme_stylebox("normal")->get_minimum_size().y;
  // Counts whole lines: 88 units of content at a line height of 24 give 3. The minimum of 1 also
  // covers a box smaller than its margins, where h is negative.
  return std::max(1, int(std::floor(h / get_line_height())));
}

int TextEdit::get_max_v_scroll() const { return std::max(0, int(lines_.size()) - get_visible_line_count()); }

void TextEdit::set_v_scroll(int line) { scroll_ = clamp(line, 0, get_max_v_scroll()); }

void TextEdit::set_caret(int line, int column) {
  caret_line_ = clamp(line, 0, int(lines_.size()) - 1);
  caret_col_ = clamp(column, 0, int(lines_[size_t(caret_line_)].size()));
  keep_caret_visible();
}

void TextEdit::keep_caret_visible() {
  if (caret_line_ < scroll_)
    set_v_scroll(caret_line_);
  else if (caret_line_ >= scroll_ + get_visible_line_count())
    set_v_scroll(caret_line_ - get_visible_line_count() + 1);
}

void TextEdit::changed() {
  if (follow_) set_v_scroll(get_max_v_scroll());
  text_changed.emit();
}

void TextEdit::insert(const std::u32string& s) {
  std::vector<std::u32string> add = split_lines(s);
  // `cur` refers into lines_, so it must not be used after the inserts below, which may move the
  // strings.
  std::u32string& cur = lines_[size_t(caret_line_)];
  std::u32string tail = cur.substr(size_t(caret_col_));
  cur.erase(size_t(caret_col_));
  cur += add[0];
  int line = caret_line_;
  for (size_t i = 1; i < add.size(); ++i) lines_.insert(lines_.begin() + ++line, add[i]);
  caret_line_ = line;
  // The column is read before the tail goes back on, which leaves the caret right after the
  // inserted text. A newline at column 2 of "abcd" gives "ab" and "cd", with the caret at column 0
  // of "cd".
  caret_col_ = int(lines_[size_t(line)].size());
  lines_[size_t(line)] += tail;
  keep_caret_visible();
  changed();
}

Vector2 TextEdit::get_minimum_size() const { return get_theme_stylebox("normal")->get_minimum_size(); }

void TextEdit::_gui_input(const GuiEvent& e) {
  if (e.is_wheel() && e.pressed) {
    int before = scroll_;
    set_v_scroll(scroll_ + (e.button == MOUSE_BUTTON_WHEEL_UP ? -3 : 3));
    if (scroll_ != before) accept_event();
    return;
  }
  if (e.is_left_press()) {
    float top = get_theme_stylebox("normal")->get_margin(StyleBox::TOP);
    int line = scroll_ + int(std::floor((e.position.y - top) / get_line_height()));
    line = clamp(line, 0, int(lines_.size()) - 1);
    float left = get_theme_stylebox("normal")->get_margin(StyleBox::LEFT);
    int fs = get_theme_font_size();
    const std::u32string& l = lines_[size_t(line)];
    int col = 0;
    // Stops at the first character whose right edge lies beyond the click, so a hit anywhere on a
    // character puts the caret before it. A click past the text leaves `col` at the line's end.
    for (; col < int(l.size()); ++col)
      if (left + measure_text(u32_to_utf8(std::u32string_view(l).substr(0, size_t(col) + 1)), fs).x >
          e.position.x)
        break;
    set_caret(line, col);
    accept_event();
    return;
  }
  if (e.kind == GuiEvent::Kind::TEXT) {
    if (!editable_ || e.unicode < 0x20 || e.unicode == 0x7F) return;
    insert(std::u32string(1, e.unicode));
    accept_event();
    return;
  }
  if (e.kind != GuiEvent::Kind::KEY || !e.pressed) return;
  std::u32string& cur = lines_[size_t(caret_line_)];
  switch (e.key) {
    case GuiKey::LEFT:
      if (caret_col_ > 0)
        set_caret(caret_line_, caret_col_ - 1);
      else if (caret_line_ > 0)
        set_caret(caret_line_ - 1, int(lines_[size_t(caret_line_ - 1)].size()));
      break;
    case GuiKey::RIGHT:
      if (caret_col_ < int(cur.size()))
        set_caret(caret_line_, caret_col_ + 1);
      else if (caret_line_ + 1 < int(lines_.size()))
        set_caret(caret_line_ + 1, 0);
      break;
    case GuiKey::UP:
      if (caret_line_ == 0) return;
      // set_caret cuts the column to fit a shorter line and the old one isn't remembered: moving
      // from column 20 through a 5-character line leaves 5.
      set_caret(caret_line_ - 1, caret_col_);
      break;
    case GuiKey::DOWN:
      if (caret_line_ + 1 >= int(lines_.size())) return;
      set_caret(caret_line_ + 1, caret_col_);
      break;
    case GuiKey::HOME:
      set_caret(caret_line_, 0);
      break;
    case GuiKey::END:
      set_caret(caret_line_, int(cur.size()));
      break;
    case GuiKey::PAGE_UP:
      // Paging moves the view only; the caret stays on its line, perhaps out of sight.
      set_v_scroll(scroll_ - get_visible_line_count());
      break;
    case GuiKey::PAGE_DOWN:
      set_v_scroll(scroll_ + get_visible_line_count());
      break;
    case GuiKey::ENTER:
      if (!editable_) return;
      insert(U"\n");
      break;
    case GuiKey::BACKSPACE:
      if (!editable_) return;
      if (caret_col_ > 0) {
        cur.erase(size_t(caret_col_ - 1), 1);
        --caret_col_;
      } else if (caret_line_ > 0) {
        int prev = caret_line_ - 1;
        // The caret's new column is the previous line's length before `cur` is joined on, and
        // `cur` must be copied over before its own line is erased.
        caret_col_ = int(lines_[size_t(prev)].size());
        lines_[size_t(prev)] += cur;
        lines_.erase(lines_.begin() + caret_line_);
        caret_line_ = prev;
      }
      changed();
      break;
    case GuiKey::DELETE:
      if (!editable_) return;
      if (caret_col_ < int(cur.size())) {
        cur.erase(size_t(caret_col_), 1);
      } else if (caret_line_ + 1 < int(lines_.size())) {
        cur += lines_[size_t(caret_line_ + 1)];
        lines_.erase(lines_.begin() + caret_line_ + 1);
      }
      changed();
      break;
    default:
      return;
  }
  accept_event();
}

}  // namespace engine

namespace engine {

void TextEdit::_draw_ui(UiPainter& p) const {
  Rect2 r(Vector2(), get_size());
  auto style = get_theme_stylebox("normal");
  p.style_box(*style, r);
  Rect2 content = style->content_rect(r);
  UiPainter inside = p.clipped_to(content);
  int fs = get_theme_font_size();
  float lh = get_line_height();
  int visible = get_visible_line_count();
  Color c = get_theme_color("font_color");
  // Goes one line beyond the whole ones so that a partly visible last line shows; `inside` cuts it
  // at the content's edge.
  for (int i = scroll_; i < int(lines_.size()) && i <= scroll_ + visible; ++i) {
    float y = content.position.y + lh * float(i - scroll_);
    if (!lines_[size_t(i)].empty())
      inside.text(Vector2(content.position.x, y), u32_to_utf8(lines_[size_t(i)]), fs, c);
  }
  if (has_focus()) {
    if (editable_ && caret_line_ >= scroll_ && caret_line_ < scroll_ + visible) {
      const std::u32string& l = lines_[size_t(caret_line_)];
      float cx = content.position.x +
                 measure_text(u32_to_utf8(std::u32string_view(l).substr(0, size_t(caret_col_))), fs).x;
      float y = content.position.y + lh * float(caret_line_ - scroll_);
      inside.rect(Rect2(std::floor(cx), y + lh * 0.1f, float(get_theme_constant("caret_width")), lh * 0.8f),
                  get_theme_color("caret_color"));
    }
    p.style_box(*get_theme_stylebox("focus"), r);
  }
  // A thin bar on the right shows where the view sits in a long text.
  int max = get_max_v_scroll();
  if (max > 0) {
    float track = r.size.y - 8;
    // At a height of 108 the track is 100: 4 visible of 20 lines give a thumb of 20, and scroll 8
    // of 16 puts it at 4 + 80 * 0.5 = 44.
    float thumb = std::max(16.0f, track * float(visible) / float(lines_.size()));
    float y = 4 + (track - thumb) * float(scroll_) / float(max);
    p.rounded_rect(Rect2(r.size.x - 7, y, 4, thumb), 2, get_theme_color("scroll_color"));
  }
}

}  // namespace engine
