#pragma once

#include "game/menu/menu_screen.h"

namespace game {

// A whole scene shown when a match or the lobby cannot go on (connection
// lost, synchronisation time-out, server closed, a newer version needed).
// It ends what is left of the connection, shows its message, and its close
// button, usable after 0.8 s, starts a fresh main menu.
class ErrorScreen : public MenuScreen {
  HT_OBJECT(ErrorScreen, MenuScreen)
 public:
  static constexpr const char* CONNECTION_LOST = "menu/ERROR/connection_lost";
  static constexpr const char* ACK_TIMEOUT = "menu/ERROR/ACK_TIMEOUT";
  static constexpr const char* SERVER_CLOSE = "menu/ERROR/server_close";
  static constexpr const char* UPDATE_GAME = "multiplayer/lobby/update_game";
  static constexpr double BUTTON_DELAY = 0.8;

  explicit ErrorScreen(std::string name);
  static void _bind_members(engine::ClassInfo& info);
  void _ready() override;

  double fade_duration = 0.25;
  double button_fade_duration = 0.5;

 protected:
  void on_close() override;

 private:
  void show_close_button();
  engine::Routine<> close_sequence();
  // The screen replaced the match, but the lobby socket and the peer mesh
  // outlive a scene change: close them so the other peers drop this player
  // and the next connect starts clean.
  void end_connection();
  // A connection that was never made is not "lost": the connection-lost
  // screen then says what went wrong instead.
  void explain_connect_failure();
};

}  // namespace game
