/*
 * Lays children out in a rectangle at least as large as the view and shifts it by the negative
 * scroll offset. Wheel, drag and ensure_control_visible() all go through set_h_scroll() and
 * set_v_scroll(), which clamp, re-sort the children and emit scrolled only if the offset moved.
 */
#include "engine/ui/scroll_container.h"

#include <algorithm>

#include "engine/ui/gui_manager.h"

namespace engine {

ScrollContainer::ScrollContainer(std::string name) : Container(std::move(name)) {
  set_clip_contents(true);
  set_mouse_filter(MouseFilter::PASS);
}

void ScrollContainer::_bind_members(ClassInfo& info) {
  info.bind_property("scroll_horizontal", &ScrollContainer::get_h_scroll, &ScrollContainer::set_h_scroll);
  info.bind_property("scroll_vertical", &ScrollContainer::get_v_scroll, &ScrollContainer::set_v_scroll);
  info.bind_signal("scrolled", &ScrollContainer::scrolled);
}

Vector2 ScrollContainer::get_content_size() const {
  // Starting from the view's size lets small children fill the view, and leaves a disabled axis
  // with nothing to scroll.
  Vector2 out = get_size();
  for (Control* k : get_layout_children()) {
    Vector2 m = k->get_combined_minimum_size();
    if (h_enabled_) out.x = std::max(out.x, m.x);
    if (v_enabled_) out.y = std::max(out.y, m.y);
  }
  return out;
}

Vector2 ScrollContainer::get_max_scroll() const {
  Vector2 c = get_content_size();
  return {std::max(0.0f, c.x - get_size().x), std::max(0.0f, c.y - get_size().y)};
}

Vector2 ScrollContainer::get_minimum_size() const {
  // Only the axes that do not scroll need the content's size.
  Vector2 out;
  for (Control* k : get_layout_children()) {
    Vector2 m = k->get_combined_minimum_size();
    if (!h_enabled_) out.x = std::max(out.x, m.x);
    if (!v_enabled_) out.y = std::max(out.y, m.y);
  }
  return out;
}

void ScrollContainer::clamp_scroll() {
  Vector2 m = get_max_scroll();
  Vector2 s(clamp(scroll_.x, 0.0f, m.x), clamp(scroll_.y, 0.0f, m.y));
  if (!h_enabled_) s.x = 0;
  if (!v_enabled_) s.y = 0;
  scroll_ = s;
}

void ScrollContainer::set_h_scroll(float v) {
  Vector2 old = scroll_;
  scroll_.x = v;
  clamp_scroll();
  // Compared after clamping, so pushing against a limit costs no layout and sends no signal.
  if (!(old == scroll_)) {
    sort();
    scrolled.emit();
  }
}

void ScrollContainer::set_v_scroll(float v) {
  Vector2 old = scroll_;
  scroll_.y = v;
  clamp_scroll();
  if (!(old == scroll_)) {
    sort();
    scrolled.emit();
  }
}

void ScrollContainer::sort() {
  // Children or the view may have changed size since the last scroll, so the old offset can lie
  // past the new limit.
  clamp_scroll();
  Vector2 content = get_content_size();
  for (Control* k : get_layout_children()) fit_child_in_rect(k, Rect2(-scroll_, content));
}

void ScrollContainer::ensure_control_visible(Control* c) {
  if (!c || !is_ancestor_of(c)) return;
  Rect2 view = get_global_rect();
  Rect2 r = c->get_global_rect();
  Vector2 d;
  // A control taller than the view is aligned by its top. With a view of 200 and a 300 px control
  // starting at 50, the bottom sticks out by 150, but min() picks 50 and keeps the start visible.
  if (r.position.y < view.position.y)
    d.y = r.position.y - view.position.y;
  else if (r.end().y > view.end().y)
    d.y = std::min(r.end().y - view.end().y, r.position.y - view.position.y);
  if (r.position.x < view.position.x)
    d.x = r.position.x - view.position.x;
  else if (r.end().x > view.end().x)
    d.x = std::min(r.end().x - view.end().x, r.position.x - view.position.x);
  // Both distances were measured before this call, which already moves the children.
  set_h_scroll(scroll_.x + d.x);
  set_v_scroll(scroll_.y + d.y);
}

void ScrollContainer::_gui_input(const GuiEvent& e) {
  if (e.kind == GuiEvent::Kind::MOUSE_BUTTON && e.pressed && e.is_wheel()) {
    Vector2 before = scroll_;
    // Shift turns a vertical wheel sideways, and so does having only the horizontal axis enabled.
    bool horizontal = e.button == MOUSE_BUTTON_WHEEL_LEFT || e.button == MOUSE_BUTTON_WHEEL_RIGHT ||
                      (e.shift && h_enabled_) || (!v_enabled_ && h_enabled_);
    float sign = (e.button == MOUSE_BUTTON_WHEEL_UP || e.button == MOUSE_BUTTON_WHEEL_LEFT) ? -1.0f : 1.0f;
    if (horizontal)
      set_h_scroll(scroll_.x + sign * step_);
    else
      set_v_scroll(scroll_.y + sign * step_);
    // At a limit the wheel goes on to an outer scroller.
    if (!(before == scroll_)) accept_event();
    return;
  }
  // Comes after the wheel branch, so turning dragging off leaves the wheel working.
  if (!drag_to_scroll_) return;
  if (e.kind == GuiEvent::Kind::MOUSE_BUTTON && e.button == MOUSE_BUTTON_LEFT) {
    pressed_ = e.pressed;
    if (e.pressed) {
      press_pos_ = e.position;
      // Drag positions are worked out from this offset and the total movement, not from step to
      // step.
      press_scroll_ = scroll_;
    } else {
      if (dragging_) accept_event();
      dragging_ = false;
    }
    return;
  }
  if (e.kind == GuiEvent::Kind::MOUSE_MOTION && pressed_ && (e.button_mask & 1u)) {
    Vector2 moved = e.position - press_pos_;
    // Small movements stay below the threshold, so a press with a slight shake still counts as a
    // click.
    if (!dragging_ && moved.length() > GuiManager::DRAG_THRESHOLD) dragging_ = true;
    if (dragging_) {
      set_h_scroll(press_scroll_.x - moved.x);
      set_v_scroll(press_scroll_.y - moved.y);
      accept_event();
    }
  }
}

}  // namespace engine
