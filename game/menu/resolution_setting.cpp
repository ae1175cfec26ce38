/*
 * Loads the saved window preset into the two boxes and turns ticks into stored and applied
 * presets. Loading ends in a signalling tick, so it passes through TickPair::on_toggled and
 * on_ticked just as a player's click does, which is why the boxes are connected first.
 */
#include "game/menu/resolution_setting.h"

#include "engine/core/scene_tree.h"
#include "engine/ui/button.h"
#include "game/core/settings_data.h"

namespace game {
using namespace engine;

ResolutionSetting::ResolutionSetting(std::string name) : TickPair(std::move(name)) {}

void ResolutionSetting::_bind_members(ClassInfo& info) {
  info.bind_method("load_saved_resolution", &ResolutionSetting::load_saved_resolution);
  info.bind_method("apply_resolution_settings", &ResolutionSetting::apply_resolution_settings);
}

void ResolutionSetting::_ready() {
  if (!yes() || !no()) return;
  connect_boxes();
  load_saved_resolution();
}

void ResolutionSetting::load_saved_resolution() {
  // Both boxes start clear so that the tick below is a change and its signal goes out.
  yes()->set_pressed_no_signal(false);
  no()->set_pressed_no_signal(false);
  std::string stored = LARGE;
  if (SettingsData* s = settings()) stored = s->load_resolution(LARGE);
  std::string name = stored == SMALL ? SMALL : LARGE;
  (name == SMALL ? no() : yes())->set_pressed(true);
  apply_resolution_settings(name);
}

void ResolutionSetting::on_ticked(bool yes_box) {
  CheckBox* other = yes_box ? no() : yes();
  // False while loading, since both boxes were cleared: a failed save then leaves the new tick
  // where it is.
  bool had_other = other->is_pressed();
  other->set_pressed_no_signal(false);
  std::string name = yes_box ? LARGE : SMALL;
  if (SettingsData* s = settings(); s && !s->save_resolution(name)) {
    // Not stored, not applied: the preset in use keeps its tick.
    if (had_other) show(!yes_box);
    return;
  }
  apply_resolution_settings(name);
}

void ResolutionSetting::apply_resolution_settings(const std::string& name) {
  SettingsData::apply_window_scaling(name);
}

}  // namespace game
