/*
 * Keeps one line of text as code points, with a caret, a selection and a horizontal scroll offset.
 * Keys, typed text and the clipboard go through the editing methods, which change the text, put
 * the caret in place, collapse the selection onto it and then call changed() to refresh the
 * minimum size and emit text_changed. set_text skips that signal. Mouse hits, scrolling and
 * drawing all measure through prefix_width, so a click lands on the column that is drawn there.
 */
#include "engine/ui/line_edit.h"

#include <algorithm>

#include "engine/ui/gui_manager.h"
#include "engine/ui/ui_painter.h"
#include "engine/core/utf8.h"

namespace engine {

LineEdit::LineEdit(std::string name) : Control(std::move(name)) {
  set_focus_mode(FocusMode::ALL);
  set_default_cursor_shape(CursorShape::IBEAM);
}

void LineEdit::_bind_members(ClassInfo& info) {
  info.bind_property("text", &LineEdit::get_text, &LineEdit::set_text);
  info.bind_property("max_length", &LineEdit::get_max_length, &LineEdit::set_max_length);
  info.bind_property("caret_column", &LineEdit::get_caret_column, &LineEdit::set_caret_column);
  info.bind_signal("text_changed", &LineEdit::text_changed);
  info.bind_signal("text_submitted", &LineEdit::text_submitted);
}

void LineEdit::set_text(const std::string& t) {
  // The order matters: the text is cut first, then the caret is pulled inside it, and deselect()
  // last, because it collapses both selection ends onto caret_.
  text_ = utf8_to_u32(t);
  if (max_length_ > 0 && int(text_.size()) > max_length_) text_.resize(size_t(max_length_));
  caret_ = std::min(caret_, int(text_.size()));
  deselect();
  update_minimum_size();
}

std::string LineEdit::get_text() const { return u32_to_utf8(text_); }

void LineEdit::set_max_length(int n) {
  max_length_ = std::max(0, n);
  // Listeners hear text_changed only if the new limit really cuts the text; raising the limit, or
  // setting 0, leaves everything alone.
  if (max_length_ > 0 && int(text_.size()) > max_length_) {
    text_.resize(size_t(max_length_));
    caret_ = std::min(caret_, max_length_);
    deselect();
    changed();
  }
}

void LineEdit::set_caret_column(int c) {
  caret_ = clamp(c, 0, int(text_.size()));
  deselect();
}

// `from` is the fixed anchor and `to` the moving end that carries the caret, so `from` may be the
// larger. select(5, 2) puts the caret at 2, while get_selection_from() gives 2 and
// get_selection_to() gives 5.
void LineEdit::select(int from, int to) {
  int n = int(text_.size());
  sel_from_ = clamp(from, 0, n);
  sel_to_ = clamp(to, 0, n);
  caret_ = sel_to_;
}

std::string LineEdit::get_selected_text() const {
  int a = get_selection_from(), b = get_selection_to();
  return u32_to_utf8(std::u32string_view(text_).substr(size_t(a), size_t(b - a)));
}

void LineEdit::changed() {
  update_minimum_size();
  text_changed.emit(get_text());
}

// Emits nothing, so callers must call changed() once their edit is complete. With 1 to 4 selected,
// "abcdef" becomes "aef" and the caret lands at 1.
void LineEdit::erase_selection() {
  if (!has_selection()) return;
  int a = get_selection_from(), b = get_selection_to();
  text_.erase(size_t(a), size_t(b - a));
  caret_ = a;
  deselect();
}

void LineEdit::insert_text_at_caret(const std::string& utf8) {
  std::u32string in = utf8_to_u32(utf8);
  // A line holds no line breaks or other control characters.
  std::erase_if(in, [](char32_t c) { return c < 0x20 || c == 0x7F; });
  bool had_selection = has_selection();
  std::u32string before = text_;
  // The selection goes before the room is counted, so replaced characters free their places. With
  // a limit of 5 and "cd" selected in "abcd", 2 characters stay and 3 fit: pasting "wxyz" inserts
  // "wxy".
  erase_selection();
  if (max_length_ > 0) {
    int room = max_length_ - int(text_.size());
    if (int(in.size()) > room) {
      in.resize(size_t(std::max(0, room)));
      // Emitted before the insertion, so a listener reading the text here sees it without the new
      // characters.
      text_change_rejected.emit();
    }
  }
  text_.insert(size_t(caret_), in);
  caret_ += int(in.size());
  deselect();
  // Replacing a selection counts as a change even if the result equals the old text; without a
  // selection, input that was filtered or cut down to nothing stays silent.
  if (text_ != before || had_selection) changed();
}

// Does not look at editable_; the key handler does, so code can still delete in a read-only field.
void LineEdit::delete_char_before() {
  if (has_selection()) {
    erase_selection();
    changed();
    return;
  }
  if (caret_ == 0) return;
  text_.erase(size_t(caret_ - 1), 1);
  --caret_;
  deselect();
  changed();
}

void LineEdit::delete_char_after() {
  if (has_selection()) {
    erase_selection();
    changed();
    return;
  }
  if (caret_ >= int(text_.size())) return;
  text_.erase(size_t(caret_), 1);
  deselect();
  changed();
}

void LineEdit::copy() const {
  // A secret field puts nothing on the clipboard.
  if (!has_selection() || secret_) return;
  if (GuiManager* g = GuiManager::find(this)) g->get_clipboard().set_text(get_selected_text());
}

void LineEdit::cut() {
  if (!has_selection() || !editable_) return;
  copy();
  erase_selection();
  changed();
}

void LineEdit::paste() {
  GuiManager* g = GuiManager::find(this);
  if (!g || !editable_) return;
  insert_text_at_caret(g->get_clipboard().get_text());
}

void LineEdit::clear() {
  if (text_.empty()) return;
  text_.clear();
  caret_ = 0;
  deselect();
  changed();
}

std::string LineEdit::get_display_text() const {
  // The empty case comes before the secret one, so a placeholder stays readable in a secret field.
  if (text_.empty()) return placeholder_;
  if (secret_) return std::string(text_.size(), '*');
  return u32_to_utf8(text_);
}

// Width of the first n code points, with n from 0 to the text's length. The prefix is measured as
// one string, and a secret text as its asterisks, to match what is drawn.
float LineEdit::prefix_width(int n) const {
  std::u32string shown = secret_ ? std::u32string(text_.size(), U'*') : text_;
  return measure_text(u32_to_utf8(std::u32string_view(shown).substr(0, size_t(n))), get_theme_font_size()).x;
}

// Const because drawing and hit testing need a fresh offset; scroll_x_ is mutable for this. The
// caret's width is taken off the view so that it still fits at the right edge.
void LineEdit::update_scroll() const {
  auto style = get_theme_stylebox("normal");
  float view =
      std::max(0.0f, get_size().x - style->get_minimum_size().x - float(get_theme_constant("caret_width")));
  float caret = prefix_width(caret_);
  float total = prefix_width(int(text_.size()));
  // With a view of 100, a caret at 130 scrolls to 30; moving it back to 10 then scrolls to 10. The
  // final clamp drops scroll left over once the text gets shorter, so no gap opens at its end.
  if (caret - scroll_x_ > view) scroll_x_ = caret - view;
  if (caret < scroll_x_) scroll_x_ = caret;
  scroll_x_ = std::clamp(scroll_x_, 0.0f, std::max(0.0f, total - view));
}

float LineEdit::get_caret_x() const {
  update_scroll();
  return get_theme_stylebox("normal")->get_margin(StyleBox::LEFT) - scroll_x_ + prefix_width(caret_);
}

// Finds the caret position nearest to x, the end of the text included. With edges at 0, 10 and 20,
// an x of 14 gives column 1; on a tie such as 15 the lower column wins.
int LineEdit::column_at(float x) const {
  update_scroll();
  float left = get_theme_stylebox("normal")->get_margin(StyleBox::LEFT) - scroll_x_;
  int best = 0;
  float best_d = 1e30f;
  for (int i = 0; i <= int(text_.size()); ++i) {
    float d = std::abs(left + prefix_width(i) - x);
    if (d < best_d) {
      best_d = d;
      best = i;
    }
  }
  return best;
}

// Room for four letters whatever the text holds; longer text scrolls instead of widening the
// control.
Vector2 LineEdit::get_minimum_size() const {
  Vector2 line = measure_text("M", get_theme_font_size());
  return Vector2(line.x * 4, line.y) + get_theme_stylebox("normal")->get_minimum_size();
}

void LineEdit::_gui_input(const GuiEvent& e) {
  if (e.kind == GuiEvent::Kind::MOUSE_BUTTON && e.button == MOUSE_BUTTON_LEFT) {
    if (e.pressed) {
      if (e.double_click) {
        select_all();
      } else {
        int c = column_at(e.position.x);
        if (e.shift) {
          // An existing selection keeps its anchor, so repeated shift clicks move only the far
          // end.
          select(has_selection() ? sel_from_ : caret_, c);
        } else {
          caret_ = c;
          // Collapsing here also sets sel_from_ to the pressed column, which is the anchor the
          // drag below extends from.
          deselect();
        }
        mouse_selecting_ = true;
      }
    } else {
      mouse_selecting_ = false;
    }
    accept_event();
    return;
  }
  if (e.kind == GuiEvent::Kind::MOUSE_MOTION && mouse_selecting_ && (e.button_mask & 1u)) {
    select(sel_from_, column_at(e.position.x));
    accept_event();
    return;
  }
  if (e.kind == GuiEvent::Kind::TEXT) {
    if (!editable_ || e.unicode == 0) return;
    insert_text_at_caret(u32_to_utf8(e.unicode));
    accept_event();
    return;
  }
  if (e.kind != GuiEvent::Kind::KEY || !e.pressed) return;
  int n = int(text_.size());
  // With shift held, the anchor stays and the caret moves: from column 3, two shifted LEFT presses
  // give select(3, 2) and then select(3, 1).
  auto move = [&](int to) {
    to = clamp(to, 0, n);
    if (e.shift) {
      select(has_selection() ? sel_from_ : caret_, to);
    } else {
      caret_ = to;
      deselect();
    }
  };
  switch (e.key) {
    case GuiKey::LEFT:
      // Without shift, an arrow key first collapses a selection to its edge on that side rather
      // than stepping from the caret.
      if (!e.shift && has_selection())
        move(get_selection_from());
      else
        move(caret_ - 1);
      break;
    case GuiKey::RIGHT:
      if (!e.shift && has_selection())
        move(get_selection_to());
      else
        move(caret_ + 1);
      break;
    case GuiKey::HOME:
      move(0);
      break;
    case GuiKey::END:
      move(n);
      break;
    case GuiKey::BACKSPACE:
      if (editable_) delete_char_before();
      break;
    case GuiKey::DELETE:
      if (editable_) delete_char_after();
      break;
    case GuiKey::ENTER:
      text_submitted.emit(get_text());
      break;
    case GuiKey::A:
      // Without ctrl, the letter keys return before accept_event(), as typed letters come in
      // through the TEXT event.
      if (!e.ctrl) return;
      select_all();
      break;
    case GuiKey::C:
      if (!e.ctrl) return;
      copy();
      break;
    case GuiKey::X:
      if (!e.ctrl) return;
      cut();
      break;
    case GuiKey::V:
      if (!e.ctrl) return;
      paste();
      break;
    default:
      return;
  }
  accept_event();
}

}  // namespace engine

namespace engine {

void LineEdit::_draw_ui(UiPainter& p) const {
  Rect2 r(Vector2(), get_size());
  auto style = get_theme_stylebox("normal");
  p.style_box(*style, r);
  Rect2 content = style->content_rect(r);
  UiPainter inside = p.clipped_to(content.grow(1));
  // The size, theme or text may have changed since the last frame, so the offset is brought up to
  // date before x0 uses it.
  update_scroll();
  int fs = get_theme_font_size();
  float lh = measure_text("M", fs).y;
  float x0 = content.position.x - scroll_x_;
  float y = std::floor(content.position.y + (content.size.y - lh) * 0.5f);
  if (has_selection()) {
    float a = prefix_width(get_selection_from()), b = prefix_width(get_selection_to());
    inside.rect(Rect2(x0 + a, y, b - a, lh), get_theme_color("selection_color"));
  }
  bool empty = text_.empty();
  Color c = empty       ? get_theme_color("font_placeholder_color")
            : editable_ ? get_theme_color("font_color")
                        : get_theme_color("font_disabled_color");
  std::string shown = get_display_text();
  if (empty) {
    if (!shown.empty()) inside.text(Vector2(x0, y), shown, fs, c);
  } else {
    // Drawn in pieces cut at the caret and the selection, each placed by the
    // layout's metrics, so the caret and the selection sit on the letters
    // the backend's glyphs show.
    std::u32string chars = secret_ ? std::u32string(text_.size(), U'*') : text_;
    // Sorted cuts bound the pieces, with n closing the last one; equal cuts give empty pieces,
    // which are skipped. In 8 characters with 2 to 5 selected and the caret at 5, the cuts 0, 2,
    // 5, 5 give pieces 0-2, 2-5 and 5-8.
    int cuts[4] = {0, get_selection_from(), get_selection_to(), caret_};
    std::sort(cuts, cuts + 4);
    int n = int(chars.size());
    for (int i = 0; i < 4; ++i) {
      int a = cuts[i], b = i + 1 < 4 ? cuts[i + 1] : n;
      if (b <= a) continue;
      inside.text(Vector2(x0 + prefix_width(a), y),
                  u32_to_utf8(std::u32string_view(chars).substr(size_t(a), size_t(b - a))), fs, c);
    }
  }
  if (has_focus()) {
    if (editable_) {
      float cx = std::floor(x0 + prefix_width(caret_));
      inside.rect(Rect2(cx, y + lh * 0.1f, float(get_theme_constant("caret_width")), lh * 0.8f),
                  get_theme_color("caret_color"));
    }
    // Uses the unclipped painter, since the focus box surrounds the whole control and not just its
    // content; a read-only field gets it too, but no caret.
    p.style_box(*get_theme_stylebox("focus"), r);
  }
}

}  // namespace engine
