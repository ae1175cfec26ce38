/*
 * Turns the change signals of two check boxes into one on_ticked call for the subclass. The boxes
 * are looked up by name on every use, so they may be added after construction but must exist
 * before connect_boxes or show, which use them unchecked.
 */
#include "game/menu/tick_pair.h"

#include "engine/core/scene_tree.h"
#include "engine/ui/button.h"
#include "game/core/settings_data.h"

namespace game {
using namespace engine;

TickPair::TickPair(std::string name) : Control(std::move(name)) { set_mouse_filter(MouseFilter::IGNORE); }

CheckBox* TickPair::yes() const { return get_node<CheckBox>("yes"); }
CheckBox* TickPair::no() const { return get_node<CheckBox>("no"); }

SettingsData* TickPair::settings() const {
  return get_tree() ? get_tree()->get_root()->get_node<SettingsData>("SettingsData") : nullptr;
}

void TickPair::connect_boxes() {
  yes()->toggled.connect(this, [this](bool on) { on_toggled(true, on); });
  no()->toggled.connect(this, [this](bool on) { on_toggled(false, on); });
}

void TickPair::show(bool yes_ticked) {
  yes()->set_pressed_no_signal(yes_ticked);
  no()->set_pressed_no_signal(!yes_ticked);
}

void TickPair::on_toggled(bool yes_box, bool on) {
  CheckBox* self = yes_box ? yes() : no();
  CheckBox* other = yes_box ? no() : yes();
  if (!on) {
    // Unticking the ticked box takes nothing back: it stays ticked.
    if (!other->is_pressed()) self->set_pressed_no_signal(true);
    return;
  }
  // The other box may still be ticked at this point; on_ticked has to clear it, as nothing here
  // does.
  on_ticked(yes_box);
}

}  // namespace game
