/*
 * Lays children out left to right, then top to bottom, in a fixed number of columns. The minimum
 * size and the placement both start from measure(), so they agree on column widths and row
 * heights; placement then gives surplus space to expanding tracks before fitting each child into
 * its cell.
 */
#include "engine/ui/grid_container.h"

#include <algorithm>

namespace engine {

void GridContainer::_bind_members(ClassInfo& info) {
  info.bind_property("columns", &GridContainer::get_columns, &GridContainer::set_columns);
}

// At least 1, because measure() and sort() divide by the column count.
void GridContainer::set_columns(int c) {
  columns_ = std::max(1, c);
  update_minimum_size();
}

void GridContainer::measure(std::vector<float>& widths, std::vector<float>& heights) const {
  std::vector<Control*> kids = get_layout_children();
  size_t cols = size_t(columns_);
  // Five children in 3 columns give 3 widths and (5 + 2) / 3 = 2 heights. Two children give only 2
  // widths, so unused columns take no space or gap.
  widths.assign(std::min(cols, kids.size()), 0);
  heights.assign((kids.size() + cols - 1) / cols, 0);
  for (size_t i = 0; i < kids.size(); ++i) {
    Vector2 m = kids[i]->get_combined_minimum_size();
    widths[i % cols] = std::max(widths[i % cols], m.x);
    heights[i / cols] = std::max(heights[i / cols], m.y);
  }
}

Vector2 GridContainer::get_minimum_size() const {
  std::vector<float> w, h;
  measure(w, h);
  float hs = float(get_theme_constant("h_separation")), vs = float(get_theme_constant("v_separation"));
  Vector2 out;
  for (size_t i = 0; i < w.size(); ++i) out.x += w[i] + (i ? hs : 0);
  for (size_t i = 0; i < h.size(); ++i) out.y += h[i] + (i ? vs : 0);
  return out;
}

void GridContainer::sort() {
  std::vector<Control*> kids = get_layout_children();
  std::vector<float> w, h;
  measure(w, h);
  float hs = float(get_theme_constant("h_separation")), vs = float(get_theme_constant("v_separation"));
  size_t cols = size_t(columns_);
  // Columns and rows holding an expanding child share the space left over.
  std::vector<bool> x_exp(w.size(), false), y_exp(h.size(), false);
  for (size_t i = 0; i < kids.size(); ++i) {
    if (kids[i]->get_h_size_flags() & SIZE_EXPAND) x_exp[i % cols] = true;
    if (kids[i]->get_v_size_flags() & SIZE_EXPAND) y_exp[i / cols] = true;
  }
  auto share = [](std::vector<float>& len, const std::vector<bool>& exp, float total, float sep) {
    float used = 0;
    int n = 0;
    for (size_t i = 0; i < len.size(); ++i) {
      used += len[i] + (i ? sep : 0);
      n += exp[i] ? 1 : 0;
    }
    // Without surplus the minimums stand, and content may overflow. Lengths 40 and 60 with gap 10
    // use 110; of a total of 150, a single expanding track gets the other 40.
    if (n == 0 || total <= used) return;
    float extra = (total - used) / float(n);
    for (size_t i = 0; i < len.size(); ++i)
      if (exp[i]) len[i] += extra;
  };
  share(w, x_exp, get_size().x, hs);
  share(h, y_exp, get_size().y, vs);
  float y = 0;
  for (size_t row = 0; row < h.size(); ++row) {
    float x = 0;
    for (size_t col = 0; col < w.size(); ++col) {
      size_t i = row * cols + col;
      if (i >= kids.size()) break;
      fit_child_in_rect(kids[i], Rect2(x, y, w[col], h[row]));
      x += w[col] + hs;
    }
    y += h[row] + vs;
  }
}

}  // namespace engine
