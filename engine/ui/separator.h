#pragma once

#include "engine/ui/control.h"

namespace engine {

// A thin line between groups of controls ("separator" constant: its
// thickness and the room around it; "separator_color").
class Separator : public Control {
  HT_OBJECT(Separator, Control)
 public:
  explicit Separator(bool vertical = false, std::string name = "Separator");
  bool is_vertical() const { return vertical_; }
  Vector2 get_minimum_size() const override;
  void _draw_ui(UiPainter& p) const override;

 private:
  bool vertical_;
};

class HSeparator : public Separator {
  HT_OBJECT(HSeparator, Separator)
 public:
  explicit HSeparator(std::string name = "HSeparator") : Separator(false, std::move(name)) {}
};

class VSeparator : public Separator {
  HT_OBJECT(VSeparator, Separator)
 public:
  explicit VSeparator(std::string name = "VSeparator") : Separator(true, std::move(name)) {}
};

}  // namespace engine
