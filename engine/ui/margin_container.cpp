/*
 * Containers that give their children one shared area, so several children overlap instead of
 * sitting side by side. Each reports the largest child minimum plus its own border, and its sort()
 * takes the same border off again when placing them. The panels also paint their style box.
 */
#include "engine/ui/margin_container.h"

#include <algorithm>
#include <cmath>

#include "engine/ui/ui_painter.h"

namespace engine {

namespace {
// Each axis is taken on its own: children of 40x10 and 20x30 give 40x30, and no children give
// zero.
Vector2 max_child_min(const Container* c) {
  Vector2 out;
  for (Control* k : c->get_layout_children()) {
    Vector2 m = k->get_combined_minimum_size();
    out = Vector2(std::max(out.x, m.x), std::max(out.y, m.y));
  }
  return out;
}
}  // namespace

void MarginContainer::set_margin_all(int m) {
  for (const char* n : {"margin_left", "margin_top", "margin_right", "margin_bottom"})
    add_theme_constant_override(n, m);
}

Vector2 MarginContainer::get_minimum_size() const {
  return max_child_min(this) +
         Vector2(float(get_theme_constant("margin_left") + get_theme_constant("margin_right")),
                 float(get_theme_constant("margin_top") + get_theme_constant("margin_bottom")));
}

void MarginContainer::sort() {
  float l = float(get_theme_constant("margin_left")), t = float(get_theme_constant("margin_top"));
  float r = float(get_theme_constant("margin_right")), b = float(get_theme_constant("margin_bottom"));
  // A size of 200x100 with margins of 10 leaves a rect at (10, 10) of 180x80.
  Rect2 rect(l, t, get_size().x - l - r, get_size().y - t - b);
  for (Control* k : get_layout_children()) fit_child_in_rect(k, rect);
}

Vector2 CenterContainer::get_minimum_size() const { return max_child_min(this); }

void CenterContainer::sort() {
  for (Control* k : get_layout_children()) {
    Vector2 m = k->get_combined_minimum_size();
    // Floored to whole units: a child 50 wide in 101 starts at 25. A child larger than the
    // container gets a negative start and sticks out on both sides.
    Vector2 p = ((get_size() - m) / 2).floor();
    k->_set_layout_rect(Rect2(p, m));
  }
}

Vector2 PanelContainer::get_minimum_size() const {
  return max_child_min(this) + get_theme_stylebox("panel")->get_minimum_size();
}

void PanelContainer::sort() {
  Rect2 r = get_theme_stylebox("panel")->content_rect(Rect2(Vector2(), get_size()));
  for (Control* k : get_layout_children()) fit_child_in_rect(k, r);
}

}  // namespace engine

namespace engine {

void PanelContainer::_draw_ui(UiPainter& p) const {
  p.style_box(*get_theme_stylebox("panel"), Rect2(Vector2(), get_size()));
}

void Panel::_draw_ui(UiPainter& p) const {
  p.style_box(*get_theme_stylebox("panel"), Rect2(Vector2(), get_size()));
}

}  // namespace engine
