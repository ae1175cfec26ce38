/*
 * Adapts InfoScreen for the credits page: it hands the base its name and turns the emit_closed()
 * hook into this screen's own signal.
 */
#pragma once

#include "game/menu/info_screen.h"

namespace game {

// "menu/credits/credits": emits `credits_closed`.
class CreditsScreen : public InfoScreen {
  HT_OBJECT(CreditsScreen, InfoScreen)
 public:
  static constexpr const char* SCENE = "menu/credits/credits";
  CreditsScreen() : InfoScreen("credits") {}
  static void _bind_members(engine::ClassInfo& info);
  engine::Signal<> credits_closed;

 protected:
  void emit_closed() override { credits_closed.emit(); }
};

}  // namespace game
