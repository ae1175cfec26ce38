/*
 * Tells the player that the connection or match failed, ends what is left of the lobby connection
 * and leads back to the main menu. On entry the panel fades in while the close button stays hidden
 * and disabled until a timer calls show_close_button(). Closing fades the panel out before the
 * scene changes.
 */
#include "game/menu/error_screen.h"

#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/core/timer.h"
#include "engine/core/tween.h"
#include "engine/ui/base_button.h"
#include "engine/ui/control.h"
#include "engine/ui/text_label.h"
#include "game/lobby/lobby_system.h"
#include "game/menu/loading_screen.h"
#include "game/menu/main_menu.h"

namespace game {
using namespace engine;

void ErrorScreen::_bind_members(ClassInfo& info) {
  info.bind_field("fade_duration", &ErrorScreen::fade_duration);
  info.bind_field("button_fade_duration", &ErrorScreen::button_fade_duration);
}

ErrorScreen::ErrorScreen(std::string name) : MenuScreen(std::move(name)) {
  // Above the loading screen too: a loading that was running when the match
  // broke carries on until it ends by itself, and must not hide the message.
  set_layer(LoadingScreen::LAYER + 5);
}

void ErrorScreen::_ready() {
  MenuScreen::_ready();
  // The failure is taken from the lobby before end_connection() disconnects it.
  explain_connect_failure();
  end_connection();
  Control* panel = get_panel();
  BaseButton* close = get_close_button();
  if (panel) panel->set_modulate(Color(1, 1, 1, 0));
  if (close) {
    close->set_modulate(Color(1, 1, 1, 0));
    // Zero alpha only hides the button; disabling it is what keeps it from being pressed during
    // the delay.
    close->set_disabled(true);
  }
  play_open_sound();
  if (panel) fade(panel, 1.0, fade_duration, true);
  auto* timer = create_child<Timer>(BUTTON_DELAY, true);
  timer->set_name("button_timer");
  timer->timeout.connect(this, [this] { show_close_button(); });
  timer->start();
}

void ErrorScreen::end_connection() {
  LobbySystem* lobby = get_lobby_system(this);
  if (!lobby) return;
  print("[ErrorScreen] Encerrando conexão restante ({}).", get_name());
  lobby->user_disconnect();
}

// Replaces the scene's texts with the cause, and only on the screen named "connection_lost". Under
// another name it returns before take_connect_error(), so the stored error is left alone.
void ErrorScreen::explain_connect_failure() {
  LobbySystem* lobby = get_lobby_system(this);
  if (!lobby || get_name() != "connection_lost") return;
  const LobbySystem::ConnectError error = lobby->take_connect_error();
  const std::string& server = error.server;
  std::string title, detail, hint;
  switch (error.kind) {
    case LobbySystem::ConnectFailure::NONE:
      // No recorded failure: the texts already in the scene stay.
      return;
    case LobbySystem::ConnectFailure::UNREACHABLE:
      title = "Could not reach the lobby server.";
      // Example: server "host" with detail "timed out" reads "No connection to host (timed out).";
      // without a detail the brackets are left out.
      detail = error.detail.empty() ? "No connection to " + server + "."
                                    : "No connection to " + server + " (" + error.detail + ").";
      hint = "Check that it is running and its address in the settings, then connect again.";
      break;
    case LobbySystem::ConnectFailure::NO_ANSWER:
      title = "The lobby server did not answer.";
      // The g format drops trailing zeros, so 5.0 shows as "5" and 2.5 as "2.5"; only exactly 1
      // gets the singular.
      detail = fmt::format("{} took the connection but gave no answer within {:g} second{}.", server,
                           lobby->get_config().connect_timeout, lobby->get_config().connect_timeout == 1 ? "" : "s");
      hint = "It may be busy or not a lobby server: check its address, then connect again.";
      break;
    case LobbySystem::ConnectFailure::REFUSED:
      title = "The lobby server turned this game away.";
      detail = error.detail.empty() ? server + " closed the connection before letting it in."
                                    : server + " closed the connection before letting it in (" + error.detail + ").";
      hint = "Check the lobby key in the settings, then connect again.";
      break;
  }
  auto set = [this](const char* name, const std::string& text) {
    // A scene that lacks one of the labels simply does not show that text.
    if (auto* label = dynamic_cast<TextLabel*>(find_child(name))) label->set_text(text);
  };
  set("message", title);
  set("detail", detail);
  set("hint", hint);
}

void ErrorScreen::show_close_button() {
  BaseButton* close = get_close_button();
  if (!close) return;
  // Enabled before the fade, so the button can be pressed while it is still appearing.
  close->set_disabled(false);
  fade(close, 1.0, button_fade_duration, true);
}

void ErrorScreen::on_close() {
  // Keeps further clicks from starting a second close while the panel fades.
  if (BaseButton* close = get_close_button()) close->set_mouse_filter(Control::MouseFilter::IGNORE);
  close_sequence().is_valid();
}

Routine<> ErrorScreen::close_sequence() {
  // Suspends until the fade has finished; without a panel the scene changes at once.
  if (Control* panel = get_panel()) co_await fade(panel, 0.0, fade_duration, false)->finished;
  get_tree()->change_scene_to_file(MainMenu::SCENE);
}

}  // namespace game
