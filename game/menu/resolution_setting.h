#pragma once

#include <string>

#include "game/menu/tick_pair.h"

namespace game {

// The resolution option: "yes" is 1920x1080, "no" 1280x720. Opening the
// screen stores and applies the stored preset again (anything else counts
// as 1920x1080); a tick stores, applies and announces the new one through
// `SettingsData`, then sets the window's scaling for it.
class ResolutionSetting : public TickPair {
  HT_OBJECT(ResolutionSetting, TickPair)
 public:
  static constexpr const char* LARGE = "1920x1080";
  static constexpr const char* SMALL = "1280x720";
  explicit ResolutionSetting(std::string name = "resolution");
  static void _bind_members(engine::ClassInfo& info);
  void _ready() override;

  void load_saved_resolution();
  void apply_resolution_settings(const std::string& name);

 protected:
  void on_ticked(bool yes_box) override;
};

}  // namespace game
