#include "game/menu/error_screen.h"

#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/core/timer.h"
#include "engine/core/tween.h"
#include "engine/ui/base_button.h"
#include "engine/ui/control.h"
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
  end_connection();
  Control* panel = get_panel();
  BaseButton* close = get_close_button();
  if (panel) panel->set_modulate(Color(1, 1, 1, 0));
  if (close) {
    close->set_modulate(Color(1, 1, 1, 0));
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

void ErrorScreen::show_close_button() {
  BaseButton* close = get_close_button();
  if (!close) return;
  close->set_disabled(false);
  fade(close, 1.0, button_fade_duration, true);
}

void ErrorScreen::on_close() {
  if (BaseButton* close = get_close_button()) close->set_mouse_filter(Control::MouseFilter::IGNORE);
  close_sequence().is_valid();
}

Routine<> ErrorScreen::close_sequence() {
  if (Control* panel = get_panel()) co_await fade(panel, 0.0, fade_duration, false)->finished;
  get_tree()->change_scene_to_file(MainMenu::SCENE);
}

}  // namespace game
