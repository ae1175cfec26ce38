#pragma once

#include <map>
#include <memory>
#include <string>

#include "engine/core/routine.h"
#include "engine/core/variant.h"
#include "engine/ui/margin_container.h"

namespace engine {
class BaseButton;
class Button;
class ButtonGroup;
class HSlider;
class TextLabel;
class TextureRect;
class Tween;
}  // namespace engine

namespace game {

class LobbySystem;

// The lobby screen ("LobbyMenu" of the multiplayer overlay): user name and
// connection, users online, the server list, the current lobby with the
// host's controls, the colour grid and both chat panels. It reaches the
// lobby server only through LobbySystem and redraws from its signals.
// Laid out for 1920x1080 and scaled, centred, to the window.
class LobbyMenu : public engine::Panel {
  HT_OBJECT(LobbyMenu, engine::Panel)
 public:
  static constexpr const char* SCENE = "multiplayer/lobby/lobby_menu";
  static constexpr const char* CONNECTION_LIGHT = "multiplayer/lobby/ConnectionLight.png";
  static constexpr const char* TEXT_ICON = "ui/text_icon.png";
  static constexpr const char* VOICE_ICON = "ui/voice_icon.png";
  static constexpr int USERNAME_MAX = 14;
  static constexpr int BOTS_MAX = 12;
  static constexpr double LIST_REFRESH_SECONDS = 5.0;
  enum CommunicationMode : int64_t { TEXT_ONLY = 0, TEXT_AND_VOICE = 1, VOICE_ONLY = 2 };

  LobbyMenu();
  ~LobbyMenu() override;
  static void _bind_members(engine::ClassInfo& info);
  // The screen with its whole layout (the scene).
  static std::unique_ptr<LobbyMenu> build();

  std::string username_value;
  std::map<std::string, engine::Ref<engine::Control>> lobby_item_map;
  bool is_closing = false;
  double fade_time = 0.25;
  engine::Vector2 reference_resolution{1920, 1080};
  float current_scale_factor = 1.0f;
  // The current-lobby view.
  engine::Dictionary current_lobby_data;
  int64_t current_comm_mode = TEXT_ONLY;
  std::shared_ptr<engine::ButtonGroup> comm_button_group;
  int64_t current_player_limit = 4;
  engine::Ref<engine::HSlider> player_limit_slider;
  engine::Ref<engine::TextLabel> player_limit_value_label;

  engine::Signal<> multiplayer_closed_1;

  void _ready() override;
  void _draw_ui(engine::UiPainter& p) const override;
  void show_with_fade();
  void _on_button_close_button_down();
  void _on_button_close_button_up();
  void _on_button_global_chat_pressed();
  void _new_user_connect();
  void _render_user_list(const engine::Array& users);
  void _render_lobby_list(const engine::Array& lobbies);
  std::unique_ptr<engine::Control> _new_lobby_item(const engine::Dictionary& lobby);
  void _on_lobby_changed(const engine::Variant& lobby);
  void _hide_current_lobby_view();
  void _render_connection_light(bool connected);
  void _update_scaled_values();
  void _on_game_started(const engine::Variant& lobby);

  // --- the current-lobby view and the host's controls ---
  void _render_current_lobby_view(const engine::Variant& lobby);
  void _change_bot_count(bool increase);
  void _set_communication_mode(int64_t mode);
  void _update_communication_mode_ui(int64_t mode);
  void _update_player_icons_in_current_lobby(int64_t mode);
  void _on_player_limit_preview(double value);
  void _on_player_limit_drag_ended(bool value_changed);
  void _update_player_limit_ui(int64_t limit);
  void _set_player_limit(double limit);

  // A lobby's mode from its players' metadata, for lobbies that carry none.
  int64_t derived_communication_mode(const engine::Dictionary& lobby) const;
  // The players of a lobby that are not the official server.
  engine::Array listed_players(const engine::Dictionary& lobby) const;
  // Shown when the lobby server refuses a join.
  static constexpr const char* JOIN_REFUSED_TEXT = "Could not join: that server is full or has closed.";

 private:
  LobbySystem* lobby() const;
  engine::Control* ctl(const char* name) const;
  engine::BaseButton* button(const char* name) const;
  void wire_buttons();
  void connect_lobby_signals();
  void set_connection_status(const std::string& text);
  void build_communication_mode_controls();
  void build_player_limit_controls();
  void set_host_controls_enabled(bool enabled);
  int64_t count_listed(const engine::Dictionary& lobby) const;
  void show_join_notice(bool shown);
  engine::Routine<> light_blink();
  engine::Routine<> fade_out_then(bool close);
  std::shared_ptr<engine::Tween> fade(double to, bool ease_out);
  int light_generation_ = 0;
};

}  // namespace game
