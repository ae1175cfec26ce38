#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/color.h"
#include "engine/core/variant.h"
#include "engine/ui/control.h"

namespace engine {
class RichTextBox;
class Timer;
}  // namespace engine

namespace game {

// "lobby_feed" in the survivor's HUD: a short column of lines saying who
// joined and left the match, and the match's global chat. At most four
// lines show; each goes after the period of "feed_timer". Everything other
// players chose (names, messages) shows as written, never as markup.
class LobbyFeed : public engine::Control {
  HT_OBJECT(LobbyFeed, engine::Control)
 public:
  static constexpr int feed_limit = 4;
  // How long a line stays, unless the scene's timer says otherwise.
  static constexpr double LINE_SECONDS = 6.0;
  static constexpr const char* GROUP = "lobby_feed";

  explicit LobbyFeed(std::string name = "lobby_feed");
  static void _bind_members(engine::ClassInfo& info);
  // The feed with its margin, column, hidden template line and timer.
  static std::unique_ptr<LobbyFeed> build();

  void _ready() override;
  void _exit_tree() override;

  void add_global_chat_notification(std::string name, engine::Color colour, std::string message);
  void _on_game_started(const engine::Variant& lobby);
  void _on_peer_connected(int peer_id);
  void _on_peer_disconnected(int peer_id);

  bool match_active = false;
  struct PlayerData {
    std::string name;
    engine::Color color;
  };
  std::map<int64_t, PlayerData> player_data_in_match;

  // The shown lines' text without markup, oldest first.
  std::vector<std::string> shown_lines() const;
  std::vector<engine::RichTextBox*> shown_line_nodes() const;
  // "[color=#rrggbbaa]name[/color]", the name made inert.
  static std::string coloured_name(const std::string& name, engine::Color colour);

 private:
  engine::Node* column() const;
  engine::RichTextBox* template_line() const;
  void _add_colored_notification(int64_t peer_id, const char* what);
  void add_line(const std::string& markup);
  void _enforce_feed_limit();
  bool is_official(int64_t peer_id) const;
  void listen_to_peers(bool on);
  bool peers_connected_ = false;
};

}  // namespace game
