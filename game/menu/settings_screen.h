#pragma once

#include <memory>

#include "game/menu/info_screen.h"

namespace game {

// "menu/settings/settings_scene": six yes/no options (window lights, widest
// zoom, particles, resolution, frame counter, vegetation) and a list that
// does nothing yet (draw velocity). Each choice is stored at once; emits
// `settings_closed` once, after its fade-out, and frees itself.
class SettingsScreen : public InfoScreen {
  HT_OBJECT(SettingsScreen, InfoScreen)
 public:
  static constexpr const char* SCENE = "menu/settings/settings_scene";
  static constexpr const char* DRAW_VELOCITY_ITEMS[] = {"DRAW VELOCITY", "low", "medium", "high"};
  SettingsScreen();
  static void _bind_members(engine::ClassInfo& info);
  static std::unique_ptr<SettingsScreen> build();
  void _ready() override;

  engine::Signal<> settings_closed;

 protected:
  void emit_closed() override { settings_closed.emit(); }
};

}  // namespace game
