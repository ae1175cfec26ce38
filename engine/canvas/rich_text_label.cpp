/*
 * Parses bracket markup into styled spans, breaks the spans into lines of measured runs, and draws
 * those lines. New text or a new base style is parsed at once, while the lines are rebuilt in the
 * viewport's layout phase and only when the dirty flag is up. The box size and the first visible
 * line are worked out again on each pass, so their setters need not raise the flag. Drawing reads
 * what the last pass left.
 */
#include "engine/canvas/rich_text_label.h"

#include <algorithm>
#include <charconv>

#include "engine/canvas/font.h"
#include "engine/canvas/viewport.h"

namespace engine {

namespace {
enum class TagKind { BOLD, COLOR, SIZE };
// A tag still open. The colour counts only for COLOR and the size only for SIZE.
struct Open {
  TagKind kind;
  Color color;
  int size;
};
}  // namespace

std::vector<RichTextSpan> parse_bbcode(std::string_view s, Color base_color, int base_size) {
  std::vector<RichTextSpan> out;
  std::vector<Open> stack;
  std::string cur;
  auto style = [&] {
    RichTextSpan sp;
    sp.color = base_color;
    sp.font_size = base_size;
    // Runs from the outermost tag to the innermost, so the inner one wins and the outer style
    // returns once it closes.
    for (const Open& o : stack) {
      if (o.kind == TagKind::BOLD) sp.bold = true;
      if (o.kind == TagKind::COLOR) sp.color = o.color;
      if (o.kind == TagKind::SIZE) sp.font_size = o.size;
    }
    return sp;
  };
  auto flush = [&] {
    if (cur.empty()) return;
    RichTextSpan sp = style();
    sp.text = std::move(cur);
    cur.clear();
    // Neighbours of equal style become one span: "a[b][/b]b" gives a single "ab".
    if (!out.empty() && out.back().color == sp.color && out.back().font_size == sp.font_size &&
        out.back().bold == sp.bold)
      out.back().text += sp.text;
    else
      out.push_back(std::move(sp));
  };
  auto close = [&](TagKind k) {
    for (size_t i = stack.size(); i-- > 0;)
      if (stack[i].kind == k) {
        // Must come before the resize, since the pending text belongs to the style still open. In
        // "[b]x[color=#ff0000]y[/b]z" the y is bold and red, and z is plain again.
        flush();
        stack.resize(i);  // closes what was opened inside it too
        return true;
      }
    return false;
  };
  size_t i = 0;
  while (i < s.size()) {
    if (s[i] != '[') {
      cur += s[i++];
      continue;
    }
    size_t end = s.find(']', i + 1);
    size_t next_open = s.find('[', i + 1);
    // In "[ [b]x" the first bracket meets another "[" before any "]", so it is kept as text.
    // Moving on by one character leaves the real tag to be found.
    if (end == std::string_view::npos || (next_open != std::string_view::npos && next_open < end)) {
      cur += s[i++];  // no tag here: a lone bracket
      continue;
    }
    std::string_view tag = s.substr(i + 1, end - i - 1);
    bool ok = true;
    if (tag == "lb") {
      cur += '[';
    } else if (tag == "rb") {
      cur += ']';
    } else if (tag == "b") {
      flush();
      stack.push_back({TagKind::BOLD, {}, 0});
    } else if (tag == "/b") {
      ok = close(TagKind::BOLD);
    } else if (tag == "/color") {
      ok = close(TagKind::COLOR);
    } else if (tag == "/font_size") {
      ok = close(TagKind::SIZE);
    } else if (tag.starts_with("color=")) {
      std::string_view v = tag.substr(6);
      // The length test keeps a lone quote from counting as both the opening and the closing one.
      if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.substr(1, v.size() - 2);
      bool parsed = false;
      // An empty value leaves `parsed` false, so "[color=]" is shown as text.
      Color c = v.empty() ? Color() : Color::parse(v, &parsed);
      if (parsed) {
        flush();
        stack.push_back({TagKind::COLOR, c, 0});
      } else {
        ok = false;
      }
    } else if (tag.starts_with("font_size=")) {
      std::string_view v = tag.substr(10);
      int n = 0;
      auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
      // The number must fill the whole value: "12px" stops early and is refused, as are 0, 513 and
      // a number too large for int.
      if (ec == std::errc() && p == v.data() + v.size() && n > 0 && n <= 512) {
        flush();
        stack.push_back({TagKind::SIZE, {}, n});
      } else {
        ok = false;
      }
    } else {
      ok = false;
    }
    // Puts a refused tag back into the text, brackets included; a closing tag with nothing to
    // close ends up here too.
    if (!ok) cur.append(s.substr(i, end - i + 1));
    i = end + 1;
  }
  flush();
  return out;
}

// Escaping "[" is enough, because the parser keeps a "]" outside a tag as text: "[b]" becomes
// "[lb]b]", which shows as "[b]".
std::string escape_bbcode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == '[')
      out += "[lb]";
    else
      out += c;
  }
  return out;
}

RichTextLabel::~RichTextLabel() = default;

void RichTextLabel::_bind_members(ClassInfo& info) {
  info.bind_property("text", &RichTextLabel::get_text, &RichTextLabel::set_text);
  info.bind_property("fit_content", &RichTextLabel::is_fit_content_enabled, &RichTextLabel::set_fit_content);
  info.bind_property("scroll_following", &RichTextLabel::is_scroll_following,
                     &RichTextLabel::set_scroll_following);
  info.bind_property("size", &RichTextLabel::get_size, &RichTextLabel::set_size);
  info.bind_method("clear", &RichTextLabel::clear);
  info.bind_method("get_parsed_text", &RichTextLabel::get_parsed_text);
}

// The callback runs every frame, even with unchanged text, and so picks up a new size, fit or
// follow setting.
void RichTextLabel::_enter_tree() {
  callback_ = Viewport::of(this)->add_frame_callback(this, Viewport::PHASE_LAYOUT,
                                                     [this](double) { update_layout(); });
}

void RichTextLabel::_exit_tree() {
  if (Viewport* vp = Viewport::find(this)) vp->remove_frame_callback(callback_);
  callback_ = 0;
}

void RichTextLabel::set_text(std::string markup) {
  markup_ = std::move(markup);
  reparse();
}

// Parses only the new part and leaves the existing spans alone, so a growing log is not parsed
// again on each append.
void RichTextLabel::append_text(std::string_view markup) {
  // Tags open in earlier text do not reach into appended text.
  auto more = parse_bbcode(markup, base_color_, base_size_);
  markup_ += markup;
  spans_.insert(spans_.end(), more.begin(), more.end());
  dirty_ = true;
}

void RichTextLabel::clear() {
  markup_.clear();
  spans_.clear();
  dirty_ = true;
}

void RichTextLabel::reparse() {
  spans_ = parse_bbcode(markup_, base_color_, base_size_);
  dirty_ = true;
}

void RichTextLabel::set_default_color(Color c) {
  base_color_ = c;
  reparse();
}

void RichTextLabel::set_default_font_size(int s) {
  // The same upper limit as the [font_size] tag.
  base_size_ = std::clamp(s, 1, 512);
  reparse();
}

// Newlines are kept, and so are refused tags, since they are part of the shown text.
std::string RichTextLabel::get_parsed_text() const {
  std::string out;
  for (const auto& s : spans_) out += s.text;
  return out;
}

void RichTextLabel::update_layout() {
  if (dirty_) {
    dirty_ = false;
    lines_.clear();
    // One line is always there, so back() is valid; empty text therefore counts one line after
    // layout.
    lines_.emplace_back();
    for (const RichTextSpan& sp : spans_) {
      size_t start = 0;
      // The "<=" gives a closing newline its own empty line: "a\n" makes two lines, the second as
      // high as the span's font.
      while (start <= sp.text.size()) {
        size_t nl = sp.text.find('\n', start);
        std::string piece = sp.text.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
        Line& line = lines_.back();
        const Font& f = Font::get(sp.bold);
        // A line is as high as its tallest font, whatever the order of its runs.
        line.height = std::max(line.height, f.get_line_height(sp.font_size));
        line.ascent = std::max(line.ascent, f.get_ascent(sp.font_size));
        if (!piece.empty()) {
          Run r{sp, line.width, f.get_string_width(piece, sp.font_size)};
          r.span.text = std::move(piece);
          line.width += r.width;
          line.runs.push_back(std::move(r));
        }
        if (nl == std::string::npos) break;
        lines_.emplace_back();
        start = nl + 1;
      }
    }
    float base_h = Font::get(false).get_line_height(base_size_);
    content_height_ = 0;
    for (auto& l : lines_) {
      // A line no span has touched, as with empty text, takes the base font's measures.
      if (l.height == 0) l.height = base_h, l.ascent = Font::get(false).get_ascent(base_size_);
      content_height_ += l.height;
    }
    if (spans_.empty()) content_height_ = 0;
  }
  float w = requested_.x;
  // Without a requested width the box is as wide as its widest line.
  if (w <= 0)
    for (auto& l : lines_) w = std::max(w, l.width);
  size_ = Vector2(w, fit_content_ ? content_height_ : requested_.y);
  first_line_ = 0;
  // Walks back from the end while whole lines fit: three lines of 20 in a box of 45 leave room for
  // two, so the first line shown is 1.
  if (follow_ && !fit_content_ && content_height_ > size_.y) {
    float h = 0;
    int i = int(lines_.size());
    while (i > 0 && h + lines_[size_t(i - 1)].height <= size_.y) h += lines_[size_t(--i)].height;
    first_line_ = i;
  }
}

void RichTextLabel::_draw(DrawList& list) const {
  if (spans_.empty()) return;
  float y = 0;
  for (size_t i = size_t(first_line_); i < lines_.size(); ++i) {
    const Line& l = lines_[i];
    // Stops at the first line that would pass the bottom, with half a pixel to spare for rounding.
    // The first visible line is drawn even if it is too tall, and a box height of 0 sets no limit.
    if (!fit_content_ && size_.y > 0 && y + l.height > size_.y + 0.5f && i > size_t(first_line_)) break;
    for (const Run& r : l.runs) {
      // Runs of different sizes share the line's baseline.
      float top = y + l.ascent - Font::get(r.span.bold).get_ascent(r.span.font_size);
      list.add_text(Vector2(std::floor(r.x), std::floor(top)), r.span.text, r.span.font_size, r.span.color,
                    r.span.bold);
    }
    y += l.height;
  }
}

}  // namespace engine
