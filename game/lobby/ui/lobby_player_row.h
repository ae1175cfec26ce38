#pragma once

#include <memory>
#include <string>

#include "engine/core/object.h"
#include "engine/ui/margin_container.h"

namespace engine {
class TextLabel;
}

namespace game {

// One line of a player list: colour square, name, ping and, for the
// lobby's host, a kick button. The caller sets the fields before adding
// the row; the row draws itself when it is ready.
class LobbyPlayerRow : public engine::PanelContainer {
  HT_OBJECT(LobbyPlayerRow, engine::PanelContainer)
 public:
  static constexpr const char* SCENE = "multiplayer/lobby/lobby_player_row/lobby_player_row";
  explicit LobbyPlayerRow(std::string name = "LobbyPlayerRow");
  static void _bind_members(engine::ClassInfo& info);
  // The row as its scene has it: "Line" (colour square "ColorSquare",
  // "LabelPlayerUsername", "TextIcon", "VoiceIcon", "ButtonKick").
  static std::unique_ptr<LobbyPlayerRow> build();

  std::string peer_id;
  std::string username;
  std::string color;
  bool can_kick = false;
  engine::TextLabel* get_ping_label() const { return ping_label_.get(); }

  void _ready() override;
  void set_ping(int64_t ms);
  void set_kick_disabled(bool disabled);

 private:
  engine::Ref<engine::TextLabel> ping_label_;
};

}  // namespace game
