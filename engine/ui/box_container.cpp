/*
 * Lays children out one after another along a main axis, vertical or horizontal, and gives each
 * the full size of the other axis. get_minimum_size and sort use the same children, separation and
 * combined minimum sizes, so a container at its minimum size just fits them. Both must change
 * together if the spacing rule changes.
 */
#include "engine/ui/box_container.h"

#include <algorithm>
#include <cmath>

namespace engine {

BoxContainer::BoxContainer(bool vertical, std::string name)
    : Container(std::move(name)), vertical_(vertical) {}

void BoxContainer::set_vertical(bool v) {
  vertical_ = v;
  update_minimum_size();
}

Vector2 BoxContainer::get_minimum_size() const {
  float sep = float(get_theme_constant("separation"));
  Vector2 out;
  bool first = true;
  for (Control* c : get_layout_children()) {
    Vector2 m = c->get_combined_minimum_size();
    if (vertical_) {
      out.x = std::max(out.x, m.x);
      // The gap goes before each child but the first: heights 30 and 50 with a separation of 4
      // give 84.
      out.y += m.y + (first ? 0 : sep);
    } else {
      out.y = std::max(out.y, m.y);
      out.x += m.x + (first ? 0 : sep);
    }
    first = false;
  }
  return out;
}

void BoxContainer::sort() {
  std::vector<Control*> kids = get_layout_children();
  if (kids.empty()) return;
  float sep = float(get_theme_constant("separation"));
  Vector2 size = get_size();
  float total = vertical_ ? size.y : size.x;
  float cross = vertical_ ? size.x : size.y;
  std::vector<float> len(kids.size());
  // The early return above matters here, since size() - 1 would wrap around for an empty list.
  float used = sep * float(kids.size() - 1);
  float ratio_sum = 0;
  for (size_t i = 0; i < kids.size(); ++i) {
    Vector2 m = kids[i]->get_combined_minimum_size();
    len[i] = vertical_ ? m.y : m.x;
    used += len[i];
    int flags = vertical_ ? kids[i]->get_v_size_flags() : kids[i]->get_h_size_flags();
    if (flags & SIZE_EXPAND) ratio_sum += kids[i]->get_stretch_ratio();
  }
  // When the children need more than there is, this is 0 and they run past the end instead of
  // starting before 0.
  float free = std::max(0.0f, total - used);
  if (ratio_sum > 0) {
    // Share the free space; a child whose share is below its minimum keeps
    // the minimum and drops out of the sharing, then the rest is shared again.
    std::vector<bool> fixed(kids.size(), false);
    std::vector<float> base = len;
    float avail = total - sep * float(kids.size() - 1);
    bool again = true;
    // With a length of 300, no gap and two equal ratios with minimums 200 and 50, the first pass
    // offers 150 each and fixes the first child; the second pass shares the remaining 100, giving
    // 200 and 100. A pass repeats only after fixing another child, so the loop ends.
    while (again) {
      again = false;
      float fixed_len = 0, ratios = 0;
      for (size_t i = 0; i < kids.size(); ++i) {
        int flags = vertical_ ? kids[i]->get_v_size_flags() : kids[i]->get_h_size_flags();
        if ((flags & SIZE_EXPAND) && !fixed[i])
          ratios += kids[i]->get_stretch_ratio();
        else
          fixed_len += base[i];
      }
      // Once no ratio is left to share by, stopping here also avoids a division by zero below.
      if (ratios <= 0) break;
      float share_space = std::max(0.0f, avail - fixed_len);
      for (size_t i = 0; i < kids.size(); ++i) {
        int flags = vertical_ ? kids[i]->get_v_size_flags() : kids[i]->get_h_size_flags();
        if (!(flags & SIZE_EXPAND) || fixed[i]) continue;
        float s = share_space * kids[i]->get_stretch_ratio() / ratios;
        if (s < base[i]) {
          fixed[i] = true;
          again = true;
        } else {
          len[i] = s;
        }
      }
    }
    free = 0;
  }
  float pos = 0;
  // Alignment matters only when no child takes up the free space.
  if (ratio_sum <= 0) {
    if (alignment_ == Alignment::CENTER)
      pos = std::floor(free / 2);
    else if (alignment_ == Alignment::END)
      pos = free;
  }
  for (size_t i = 0; i < kids.size(); ++i) {
    // Lengths are rounded to whole units and pos adds up the rounded values, so neighbours neither
    // overlap nor drift apart. Three equal shares of 100 become 33 each and leave 1 unused.
    float l = std::floor(len[i] + 0.5f);
    Rect2 r = vertical_ ? Rect2(0, pos, cross, l) : Rect2(pos, 0, l, cross);
    fit_child_in_rect(kids[i], r);
    pos += l + sep;
  }
}

}  // namespace engine
