/*
 * Shows marked-up text that scrolls inside a fixed box and has clickable links. Setting the text,
 * size or colour runs reparse(), which cuts the markup into styled runs and collects the link
 * addresses. layout() later places those runs in lines, and only when a query, a click or a draw
 * needs them and dirty_ is set. Dragging, the wheel and the scroll bar all end in set_v_scroll(),
 * the one place that changes scroll_; drawing and hit tests subtract that offset from each line's
 * y.
 */
#include "game/menu/drag_scroll_label.h"

#include <algorithm>
#include <cmath>

#include "engine/canvas/rich_text_label.h"
#include "engine/core/log.h"
#include "engine/io/os.h"
#include "engine/ui/ui_painter.h"

namespace game {
using namespace engine;

void DragScrollLabel::_bind_members(ClassInfo& info) {
  info.bind_field("drag_speed", &DragScrollLabel::drag_speed);
  info.bind_method("scroll_vertical", &DragScrollLabel::scroll_vertical);
  info.bind_method("_on_meta_clicked", &DragScrollLabel::_on_meta_clicked);
  info.bind_signal("meta_clicked", &DragScrollLabel::meta_clicked);
}

DragScrollLabel::DragScrollLabel(std::string name) : Control(std::move(name)) {
  // Takes the pointer and still lets it reach the screen behind.
  set_mouse_filter(MouseFilter::PASS);
  opener = [](std::string_view url) { return os::shell_open(url); };
}

void DragScrollLabel::set_text(std::string markup) {
  markup_ = std::move(markup);
  reparse();
}

void DragScrollLabel::set_default_font_size(int size) {
  base_size_ = size;
  reparse();
}

void DragScrollLabel::set_default_color(Color c) {
  base_color_ = c;
  reparse();
}

void DragScrollLabel::reparse() {
  parsed_.clear();
  links_.clear();
  // Splits each styled span at line feeds, since layout() starts a new line only at a run that is
  // exactly "\n". "a\n\nb" gives the runs "a", "\n", "\n", "b"; empty pieces are dropped. `link`
  // is an index into links_, or -1 for plain text, and a link's colour overrides the span's own.
  auto add = [&](std::string_view piece, int link) {
    for (const RichTextSpan& sp : parse_bbcode(piece, base_color_, base_size_)) {
      size_t start = 0;
      while (start <= sp.text.size()) {
        size_t nl = sp.text.find('\n', start);
        std::string part = sp.text.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
        if (!part.empty())
          parsed_.push_back({part, link >= 0 ? link_color_ : sp.color, sp.font_size, sp.bold, link});
        if (nl == std::string::npos) break;
        parsed_.push_back({"\n", sp.color, sp.font_size, false, -1});
        start = nl + 1;
      }
    }
  };
  std::string_view s = markup_;
  size_t i = 0;
  while (i < s.size()) {
    size_t open = s.find("[url", i);
    if (open == std::string_view::npos) {
      add(s.substr(i), -1);
      break;
    }
    size_t tag_end = s.find(']', open);
    // With no closing bracket tag_end is npos and close takes the same value, so the one test
    // below catches both a missing bracket and a missing end tag.
    size_t close = tag_end == std::string_view::npos ? tag_end : s.find("[/url]", tag_end);
    std::string_view tag =
        tag_end == std::string_view::npos ? std::string_view() : s.substr(open + 4, tag_end - open - 4);
    if (close == std::string_view::npos || !(tag.empty() || tag.front() == '=')) {
      // Not a link tag: the rest is plain markup.
      add(s.substr(i), -1);
      break;
    }
    add(s.substr(i, open - i), -1);
    std::string_view inner = s.substr(tag_end + 1, close - tag_end - 1);
    // Example: "go ", then a url tag with the address x around "me". The tag opens at 3 and its
    // bracket closes at 9, so `tag` is "=x" and the address "x". With an empty tag the inner text
    // is the address.
    std::string address(tag.empty() ? inner : tag.substr(1));
    links_.push_back(address);
    add(inner, int(links_.size()) - 1);
    i = close + 6;
  }
  dirty_ = true;
  // The new text may be shorter, so the old offset is clamped again to the new maximum; this also
  // runs the layout.
  set_v_scroll(scroll_);
}

// Const because getters and drawing call it; the results are kept in mutable members. The parsed
// runs stay unplaced and are copied into lines_, so a new layout can start from them again.
void DragScrollLabel::layout() const {
  if (!dirty_) return;
  lines_.clear();
  lines_.push_back({});
  float base_h = measure_text("Ag", base_size_).y;
  for (const Run& r : parsed_) {
    if (r.text == "\n") {
      lines_.push_back({});
      continue;
    }
    Run placed = r;
    Line& line = lines_.back();
    // Runs sit side by side: after widths of 40 and 25 the next run starts at x = 65. Nothing
    // wraps at the box's width.
    placed.x = line.runs.empty() ? 0 : line.runs.back().x + line.runs.back().width;
    placed.width = measure_text(r.text, r.font_size).x;
    line.height = std::max(line.height, measure_text("Ag", r.font_size).y);
    line.runs.push_back(std::move(placed));
  }
  float y = 0;
  for (Line& line : lines_) {
    // A line without runs has no height of its own and takes that of the base font, so blank lines
    // still show as gaps.
    if (line.height <= 0) line.height = base_h;
    line.y = y;
    y += line.height;
  }
  content_height_ = y;
  dirty_ = false;
}

float DragScrollLabel::get_content_height() const {
  layout();
  return content_height_;
}

float DragScrollLabel::get_v_scroll_max() const {
  return std::max(0.0f, get_content_height() - get_size().y);
}

void DragScrollLabel::set_v_scroll(float value) {
  // std::clamp would pass a NaN through, and every later position would then be NaN too; such
  // values leave the offset as it was.
  if (!std::isfinite(value)) return;
  scroll_ = std::clamp(value, 0.0f, get_v_scroll_max());
}

void DragScrollLabel::scroll_vertical(float amount) { set_v_scroll(scroll_ - amount); }

// The signal goes out first, for refused links as well; the opener runs only for addresses found
// in links_.
void DragScrollLabel::_on_meta_clicked(const std::string& link) {
  meta_clicked.emit(link);
  if (std::find(links_.begin(), links_.end(), link) == links_.end()) {
    print_warning("[Credits] link recusado: {}", link);
    return;
  }
  if (opener) opener(link);
}

// Ranges include their start and exclude their end, so a point on a border belongs to one run
// only. The pointer leads into lines_ and is invalid after the next layout.
const DragScrollLabel::Run* DragScrollLabel::run_at(Vector2 local) const {
  layout();
  for (const Line& line : lines_) {
    float top = line.y - scroll_;
    if (local.y < top || local.y >= top + line.height) continue;
    for (const Run& r : line.runs)
      if (local.x >= r.x && local.x < r.x + r.width) return &r;
    return nullptr;
  }
  return nullptr;
}

std::optional<Rect2> DragScrollLabel::get_link_rect(std::string_view link) const {
  layout();
  for (const Line& line : lines_) {
    float top = line.y - scroll_;
    // Only lines wholly inside the box count, and the first matching run is returned.
    if (top < 0 || top + line.height > get_size().y) continue;
    for (const Run& r : line.runs)
      if (r.link >= 0 && links_[size_t(r.link)] == link)
        return Rect2(Vector2(r.x, top), Vector2(r.width, line.height));
  }
  return std::nullopt;
}

Rect2 DragScrollLabel::thumb_rect() const {
  Vector2 size = get_size();
  float content = std::max(get_content_height(), size.y);
  // The thumb takes the share of the box that the box takes of the text, but at least 24 units.
  // Box 400 and content 1600 give a height of 100; at offset 600 of 1200 the thumb starts at 600 /
  // 1200 * 300 = 150.
  float h = content > 0 ? std::max(24.0f, size.y * size.y / content) : size.y;
  h = std::min(h, size.y);
  float max = get_v_scroll_max();
  float y = max > 0 ? scroll_ / max * (size.y - h) : 0;
  return Rect2(Vector2(size.x - SCROLL_BAR_WIDTH, y), Vector2(SCROLL_BAR_WIDTH, h));
}

void DragScrollLabel::_gui_input(const GuiEvent& e) {
  if (e.kind == GuiEvent::Kind::MOUSE_BUTTON && e.pressed &&
      (e.button == MOUSE_BUTTON_WHEEL_UP || e.button == MOUSE_BUTTON_WHEEL_DOWN)) {
    float step = measure_text("Ag", base_size_).y * 3;
    scroll_vertical(e.button == MOUSE_BUTTON_WHEEL_UP ? step : -step);
    accept_event();
    return;
  }
  if (e.is_left_press()) {
    if (e.position.x >= get_size().x - SCROLL_BAR_WIDTH) {
      Rect2 thumb = thumb_rect();
      thumb_drag_ = true;
      // Grabbing the track away from the thumb centres the thumb there.
      bool on_thumb = e.position.y >= thumb.position.y && e.position.y < thumb.position.y + thumb.size.y;
      thumb_grab_ = on_thumb ? e.position.y - thumb.position.y : thumb.size.y / 2;
    } else {
      is_dragging = true;
      drag_start_position = e.position;
      moved_ = 0;
    }
  }
  // A press passes through here too, so that a click on the bare track moves the thumb at once.
  // With box 400, thumb 100 and content 1600, a press at 250 off the thumb gives (250 - 50) / 300
  // * 1200 = 800.
  if (e.kind == GuiEvent::Kind::MOUSE_MOTION || e.is_left_press()) {
    if (thumb_drag_) {
      Rect2 thumb = thumb_rect();
      float travel = get_size().y - thumb.size.y;
      float max = get_v_scroll_max();
      if (travel > 0) set_v_scroll((e.position.y - thumb_grab_) / travel * max);
    } else if (is_dragging && e.kind == GuiEvent::Kind::MOUSE_MOTION) {
      // The text follows the pointer one for one, whatever the frame rate.
      float d = e.position.y - drag_start_position.y;
      scroll_vertical(d * drag_speed);
      // Adds up the path travelled, not the distance from the press, so dragging away and back
      // does not count as a click.
      moved_ += std::abs(e.position.x - drag_start_position.x) + std::abs(d);
      drag_start_position = e.position;
    }
  }
  if (e.is_left_release()) {
    // is_dragging is false when the press began on the scroll bar, so releasing that over a link
    // opens nothing.
    if (is_dragging && moved_ < CLICK_SLOP)
      if (const Run* r = run_at(e.position); r && r->link >= 0) _on_meta_clicked(links_[size_t(r->link)]);
    is_dragging = false;
    thumb_drag_ = false;
  }
}

void DragScrollLabel::_draw_ui(UiPainter& painter) const {
  layout();
  Vector2 size = get_size();
  UiPainter p = painter.clipped_to(Rect2(Vector2(), size));
  for (const Line& line : lines_) {
    float top = line.y - scroll_;
    // The painter leaves out lines cut by the box's edges.
    if (top + line.height < 0 || top > size.y) continue;
    for (const Run& r : line.runs) {
      float advance = p.text(Vector2(r.x, top), r.text, r.font_size, r.color, 0, Color(0, 0, 0, 1), r.bold);
      // Underlines only whole lines, because the painter leaves out the text of cut ones and a
      // line alone would remain.
      if (r.link >= 0 && top >= 0 && top + line.height <= size.y) {
        float under = top + line.height * 0.9f;
        p.rect(Rect2(Vector2(r.x, under), Vector2(advance, 2)), r.color);
      }
    }
  }
  p.rounded_rect(Rect2(Vector2(size.x - SCROLL_BAR_WIDTH, 0), Vector2(SCROLL_BAR_WIDTH, size.y)), 4,
                 Color(1, 1, 1, 0.10f));
  p.rounded_rect(thumb_rect(), 4, Color(1, 1, 1, 0.45f));
}

}  // namespace game
