#pragma once

#include <string>

#include "engine/ui/control.h"

namespace engine {
class CheckBox;
}

namespace game {

class SettingsData;

// The resolution option: "yes" is 1920x1080, "no" 1280x720. Opening the
// screen stores and applies the stored preset again (anything else counts
// as 1920x1080); a tick stores, applies and announces the new one through
// `SettingsData`, then sets the window's scaling for it.
class ResolutionSetting : public engine::Control {
  HT_OBJECT(ResolutionSetting, engine::Control)
 public:
  static constexpr const char* LARGE = "1920x1080";
  static constexpr const char* SMALL = "1280x720";
  explicit ResolutionSetting(std::string name = "resolution");
  static void _bind_members(engine::ClassInfo& info);
  void _ready() override;

  engine::CheckBox* yes() const;
  engine::CheckBox* no() const;
  void load_saved_resolution();
  void apply_resolution_settings(const std::string& name);

 private:
  void on_toggled(bool yes_box, bool on);
  SettingsData* settings() const;
};

}  // namespace game
