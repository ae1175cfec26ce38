#include "game/menu/resolution_setting.h"

#include "engine/core/scene_tree.h"
#include "engine/ui/button.h"
#include "game/core/settings_data.h"

namespace game {
using namespace engine;

ResolutionSetting::ResolutionSetting(std::string name) : Control(std::move(name)) {
  set_mouse_filter(MouseFilter::IGNORE);
}

void ResolutionSetting::_bind_members(ClassInfo& info) {
  info.bind_method("load_saved_resolution", &ResolutionSetting::load_saved_resolution);
  info.bind_method("apply_resolution_settings", &ResolutionSetting::apply_resolution_settings);
}

CheckBox* ResolutionSetting::yes() const { return get_node<CheckBox>("yes"); }
CheckBox* ResolutionSetting::no() const { return get_node<CheckBox>("no"); }

SettingsData* ResolutionSetting::settings() const {
  return get_tree() ? get_tree()->get_root()->get_node<SettingsData>("SettingsData") : nullptr;
}

void ResolutionSetting::_ready() {
  CheckBox* y = yes();
  CheckBox* n = no();
  if (!y || !n) return;
  y->toggled.connect(this, [this](bool on) { on_toggled(true, on); });
  n->toggled.connect(this, [this](bool on) { on_toggled(false, on); });
  load_saved_resolution();
}

void ResolutionSetting::load_saved_resolution() {
  yes()->set_pressed_no_signal(false);
  no()->set_pressed_no_signal(false);
  std::string stored = LARGE;
  if (SettingsData* s = settings()) stored = s->load_resolution(LARGE);
  std::string name = stored == SMALL ? SMALL : LARGE;
  (name == SMALL ? no() : yes())->set_pressed(true);
  apply_resolution_settings(name);
}

void ResolutionSetting::on_toggled(bool yes_box, bool on) {
  CheckBox* self = yes_box ? yes() : no();
  CheckBox* other = yes_box ? no() : yes();
  if (!on) {
    // The ticked preset stays ticked: there is always one in use.
    if (!other->is_pressed()) self->set_pressed_no_signal(true);
    return;
  }
  bool had_other = other->is_pressed();
  other->set_pressed_no_signal(false);
  std::string name = yes_box ? LARGE : SMALL;
  if (SettingsData* s = settings(); s && !s->save_resolution(name)) {
    // Not stored, not applied: the preset in use keeps its tick.
    if (had_other) {
      self->set_pressed_no_signal(false);
      other->set_pressed_no_signal(true);
    }
    return;
  }
  apply_resolution_settings(name);
}

void ResolutionSetting::apply_resolution_settings(const std::string& name) {
  SettingsData::apply_window_scaling(name);
}

}  // namespace game
