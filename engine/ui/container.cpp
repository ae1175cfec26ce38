/*
 * Gives containers their layout pass: the virtual sort() places the children, then sort_children
 * tells listeners, who therefore see the finished places. Subclasses use get_layout_children and
 * fit_child_in_rect to do the placing.
 */
#include "engine/ui/container.h"

#include <cmath>

namespace engine {

Container::Container() : Container("Container") {}
Container::Container(std::string name) : Control(std::move(name)) { set_mouse_filter(MouseFilter::PASS); }

std::vector<Control*> Container::get_layout_children() const {
  std::vector<Control*> out;
  for (int i = 0; i < get_child_count(); ++i) {
    auto* c = dynamic_cast<Control*>(get_child(i));
    if (c && c->is_visible() && !c->is_top_level()) out.push_back(c);
  }
  return out;
}

void Container::fit_child_in_rect(Control* child, Rect2 rect) {
  Vector2 ms = child->get_combined_minimum_size();
  Rect2 r = rect;
  auto axis = [](int flags, float min, float& pos, float& size) {
    // Fill wins over any shrink flag. With 100 free for a minimum of 40, centre moves the child by
    // 30, end by 60, begin by 0.
    if (flags & SIZE_FILL) return;
    float free = size - min;
    if (flags & SIZE_SHRINK_CENTER)
      pos += std::floor(free / 2);
    else if (flags & SIZE_SHRINK_END)
      pos += free;
    size = min;
  };
  axis(child->get_h_size_flags(), ms.x, r.position.x, r.size.x);
  axis(child->get_v_size_flags(), ms.y, r.position.y, r.size.y);
  child->_set_layout_rect(r);
}

void Container::_layout_children() {
  sort();
  sort_children.emit();
}

}  // namespace engine
