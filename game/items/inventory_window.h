#pragma once

#include "engine/ui/control.h"

namespace engine {
class GridContainer;
}

namespace game {

// The inventory window ("inventory"): a panel ("inventory_node") that the
// user drags by its title bar ("Button") and that stays inside the visible
// area; it shows six general slots in two columns, or, while a backpack is
// worn, nine in three columns and the gun slot.
class InventoryWindow : public engine::Control {
  HT_OBJECT(InventoryWindow, engine::Control)
 public:
  explicit InventoryWindow(std::string name = "inventory");
  static void _bind_members(engine::ClassInfo& info);
  void _ready() override;
  void _process(double delta) override;

  void _on_backpack_state_changed(bool equipped);
  bool is_dragging() const { return dragging_; }
  engine::Control* panel() const;
  engine::GridContainer* grid() const;

 private:
  void on_title_input(const engine::GuiEvent& e);
  bool dragging_ = false;
  engine::Vector2 drag_offset_;
};

}  // namespace game
