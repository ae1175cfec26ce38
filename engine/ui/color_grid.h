#pragma once

#include <memory>
#include <vector>

#include "engine/ui/grid_container.h"

namespace engine {

class BaseButton;
class ButtonGroup;

// A grid of colour swatches as toggle buttons in one exclusive group: the
// pressed swatch is the choice. Normal look the colour at half alpha,
// hover and pressed the full colour.
class ColorGrid : public GridContainer {
  HT_OBJECT(ColorGrid, GridContainer)
 public:
  void _draw_ui(UiPainter& p) const override;
  explicit ColorGrid(std::string name = "ColorGrid");
  static void _bind_members(ClassInfo& info);
  void set_colors(const std::vector<Color>& colors, Vector2 swatch_size = Vector2(85, 85),
                  float corner_radius = 3);
  const std::vector<Color>& get_colors() const { return colors_; }
  BaseButton* get_swatch(int i) const;
  // The pressed swatch's index, or -1.
  int get_selected() const;
  // Presses a swatch without counting as a toggle, as code does.
  void select_no_signal(int i);
  // A swatch toggled on by the user (pressing the chosen one again counts).
  Signal<int, Color> color_chosen;

 private:
  std::vector<Color> colors_;
  std::shared_ptr<ButtonGroup> group_;
};

}  // namespace engine
