/*
 * A hidden, top-level panel that asks the GuiManager to open and close it, and reports each hiding
 * through popup_hide.
 */
#include "engine/ui/popup_panel.h"

#include <algorithm>

#include "engine/ui/gui_manager.h"

namespace engine {

PopupPanel::PopupPanel(std::string name) : PanelContainer(std::move(name)) {
  set_top_level(true);
  set_z_index(1000);
  hide();
}

void PopupPanel::_bind_members(ClassInfo& info) { info.bind_signal("popup_hide", &PopupPanel::popup_hide); }

void PopupPanel::_ready() {
  // Tied to visibility rather than to close(), so hiding it another way is reported too.
  visibility_changed.connect(this, [this] {
    if (!is_visible()) popup_hide.emit();
  });
}

void PopupPanel::popup(Rect2 rect) {
  GuiManager* g = get_gui();
  if (!g) return;
  Vector2 m = get_combined_minimum_size();
  set_position(rect.position);
  // The content's minimum wins over a smaller request, on each axis.
  set_size(Vector2(std::max(m.x, rect.size.x), std::max(m.y, rect.size.y)));
  g->open_popup(this);
}

void PopupPanel::close() {
  if (GuiManager* g = GuiManager::find(this)) g->close_popup(this);
  // Runs even when no manager is found.
  hide();
}

bool PopupPanel::is_open() const {
  GuiManager* g = GuiManager::find(this);
  return g && g->is_popup_open(this);
}

}  // namespace engine
