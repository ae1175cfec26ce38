/*
 * Drives a draggable panel and fits its slot grid to a worn backpack. A left press on the title
 * button stores the panel's offset from the pointer, and _process then moves the panel by that
 * offset each frame until the button is released or another control holds the pointer. The
 * backpack callback is bound by name and also runs once from _ready, so the grid starts in its
 * unequipped form.
 */
#include "game/items/inventory_window.h"

#include <algorithm>

#include "engine/core/scene_tree.h"
#include "engine/ui/grid_container.h"
#include "engine/ui/gui_manager.h"

namespace game {
using namespace engine;

void InventoryWindow::_bind_members(ClassInfo& info) {
  info.bind_method("_on_backpack_state_changed", &InventoryWindow::_on_backpack_state_changed);
}

InventoryWindow::InventoryWindow(std::string name) : Control(std::move(name)) {
  set_mouse_filter(MouseFilter::IGNORE);
}

Control* InventoryWindow::panel() const { return get_node<Control>("inventory_node"); }
GridContainer* InventoryWindow::grid() const {
  return get_node<GridContainer>("inventory_node/GridContainer");
}

void InventoryWindow::_ready() {
  // The interface service lays the panel out and routes the pointer to it.
  GuiManager::of(this);
  if (auto* title = get_node<Control>("inventory_node/Button")) {
    title->set_mouse_filter(MouseFilter::STOP);
    title->set_default_cursor_shape(CursorShape::MOVE);
    title->gui_input.connect(this, &InventoryWindow::on_title_input);
  }
  add_to_group("inventory_ui");
  _on_backpack_state_changed(false);
}

void InventoryWindow::on_title_input(const GuiEvent& e) {
  if (e.kind != GuiEvent::Kind::MOUSE_BUTTON || e.button != MOUSE_BUTTON_LEFT) return;
  Control* p = panel();
  GuiManager* gui = GuiManager::of(this);
  if (!p || !gui) return;
  if (e.pressed) {
    dragging_ = true;
    // A panel at (100, 50) grabbed at (130, 60) stores (-30, -10); adding that to later pointer
    // positions keeps the grabbed point under the cursor.
    drag_offset_ = p->get_position() - gui->get_mouse_position();
  } else {
    dragging_ = false;
  }
}

void InventoryWindow::_process(double) {
  if (!dragging_) return;
  Control* p = panel();
  GuiManager* gui = GuiManager::of(this);
  if (!p || !gui) return;
  // The title bar holds the pointer while its button is down.
  if (gui->get_pressed_control() != get_node_or_null("inventory_node/Button")) {
    // Ends a drag whose release did not reach on_title_input; otherwise the panel would go on
    // following the pointer.
    dragging_ = false;
    return;
  }
  Vector2 size = p->get_size();
  if (size.x <= 0 || size.y <= 0) size = p->get_combined_minimum_size();
  Vector2 visible = gui->get_viewport_size();
  Vector2 to = gui->get_mouse_position() + drag_offset_;
  // The inner max keeps the upper bound at 0 or more, as std::clamp needs low <= high: a panel 500
  // wide in a view of 400 gets the range 0..0 and sits at the left edge.
  to.x = std::clamp(to.x, 0.0f, std::max(0.0f, visible.x - size.x));
  to.y = std::clamp(to.y, 0.0f, std::max(0.0f, visible.y - size.y));
  p->set_position(to);
}

void InventoryWindow::_on_backpack_state_changed(bool equipped) {
  if (GridContainer* g = grid()) {
    g->set_columns(equipped ? 3 : 2);
    for (Node* c : g->get_children())
      if (c->get_name().ends_with("_backpack"))
        if (auto* ci = dynamic_cast<CanvasItem*>(c)) ci->set_visible(equipped);
  }
  if (auto* gun = get_node_or_null("inventory_node/GridContainer4/slot_gun_slot"))
    if (auto* ci = dynamic_cast<CanvasItem*>(gun)) ci->set_visible(equipped);
}

}  // namespace game
