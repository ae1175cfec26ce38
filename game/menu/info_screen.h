#pragma once

#include "game/menu/menu_screen.h"

namespace game {

// An overlay the main menu opens (community, credits): it fades in, and its
// close button fades it out, tells the menu by the screen's close signal and
// frees it.
class InfoScreen : public MenuScreen {
  HT_OBJECT(InfoScreen, MenuScreen)
 public:
  explicit InfoScreen(std::string name);
  static void _bind_members(engine::ClassInfo& info);
  void _ready() override;

  double fade_time = 0.25;

 protected:
  void on_close() override;
  virtual void emit_closed() = 0;

 private:
  engine::Routine<> close_sequence();
};

}  // namespace game
