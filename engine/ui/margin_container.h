#pragma once

#include "engine/ui/container.h"

namespace engine {

// Children fill it less the margins "margin_left", "margin_top",
// "margin_right" and "margin_bottom" (theme constants).
class MarginContainer : public Container {
  HT_OBJECT(MarginContainer, Container)
 public:
  explicit MarginContainer(std::string name = "MarginContainer") : Container(std::move(name)) {}
  void set_margin_all(int m);
  Vector2 get_minimum_size() const override;

 protected:
  void sort() override;
};

// Children at their minimum size in the middle.
class CenterContainer : public Container {
  HT_OBJECT(CenterContainer, Container)
 public:
  explicit CenterContainer(std::string name = "CenterContainer") : Container(std::move(name)) {}
  Vector2 get_minimum_size() const override;

 protected:
  void sort() override;
};

// Children fill its "panel" style box's content rect; draws the box.
class PanelContainer : public Container {
  HT_OBJECT(PanelContainer, Container)
 public:
  void _draw_ui(UiPainter& p) const override;
  explicit PanelContainer(std::string name = "PanelContainer") : Container(std::move(name)) {
    set_mouse_filter(MouseFilter::STOP);
  }
  Vector2 get_minimum_size() const override;

 protected:
  void sort() override;
};

// A plain background from the "panel" style box.
class Panel : public Control {
  HT_OBJECT(Panel, Control)
 public:
  void _draw_ui(UiPainter& p) const override;
  explicit Panel(std::string name = "Panel") : Control(std::move(name)) {}
};

}  // namespace engine
