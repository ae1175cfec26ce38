#pragma once

#include <vector>

#include "engine/ui/control.h"

namespace engine {

// A control that places its visible children itself, once a layout pass.
class Container : public Control {
  HT_OBJECT(Container, Control)
 public:
  Container();
  explicit Container(std::string name);
  bool _sorts_children() const override { return true; }
  // Places `child` in `rect` by its size flags (fill, or shrink to begin,
  // centre or end at its minimum size).
  static void fit_child_in_rect(Control* child, Rect2 rect);
  // The children that take part: visible controls that are not top-level.
  std::vector<Control*> get_layout_children() const;
  Signal<> sort_children;

 protected:
  void _layout_children() override;
  virtual void sort() {}
};

}  // namespace engine
