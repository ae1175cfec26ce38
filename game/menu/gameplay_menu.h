#pragma once

#include <memory>
#include <vector>

#include "engine/core/variant.h"
#include "game/menu/info_screen.h"

namespace engine {
class AudioStreamPlayer;
}

namespace game {

// "menu_gameplay/gameplay_menu": the menu a player opens over a running
// match (the match goes on behind it). It lists the lobby's players with
// their colours and pings and offers two ways out: back to the game (a
// fade, then `community_closed`), or disconnect and return to the main
// menu. It hangs under the root, so it outlives the match it leaves.
class GameplayMenu : public InfoScreen {
  HT_OBJECT(GameplayMenu, InfoScreen)
 public:
  static constexpr const char* SCENE = "menu_gameplay/gameplay_menu";
  static constexpr const char* LOBBY_PLAYER_ROW = "multiplayer/lobby/lobby_player_row/lobby_player_row";
  static constexpr int LAYER = 40;
  GameplayMenu();
  static void _bind_members(engine::ClassInfo& info);
  static std::unique_ptr<GameplayMenu> build();
  void _ready() override;

  engine::Signal<> community_closed;
  std::vector<engine::Ref<engine::AudioStreamPlayer>> open_sounds;
  bool is_disconnecting = false;

  engine::Node* get_user_list() const;
  void _render_lobby_players(const engine::Variant& users);
  void _refresh_ping_labels();
  void _on_ping_updated(int64_t peer_id, int64_t ms);
  void _on_lobby_changed(const engine::Variant& lobby);
  void _on_disconect_button_button_down();
  void _on_disconect_button_button_up();

 protected:
  void emit_closed() override { community_closed.emit(); }

 private:
  engine::Routine<> fade_out_and_switch_to_menu();
};

}  // namespace game
