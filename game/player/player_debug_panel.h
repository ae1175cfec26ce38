#pragma once

#include <string>

#include "engine/ui/margin_container.h"

namespace engine {
class SceneTree;
class TextLabel;
}  // namespace engine

namespace game {

class Player;

// The developer's status panel of the local survivor ("debug_panel" on the
// player's "debug_ui" layer): the survivor's status, the in-game clock and
// the zombie spawn manager's state, refreshed every half second while shown.
// Built hidden on the owner's copy; the "player_debug" action (F2) shows it.
class PlayerDebugPanel : public engine::PanelContainer {
  HT_OBJECT(PlayerDebugPanel, engine::PanelContainer)
 public:
  static constexpr const char* NODE_NAME = "debug_panel";
  static constexpr const char* LABEL_NAME = "debug_label";
  static constexpr double REFRESH_SECONDS = 0.5;
  static constexpr const char* ACTION = "player_debug";

  PlayerDebugPanel();
  void _ready() override;
  engine::TextLabel* get_label() const;

  // The whole text for `player`, reading the clock and the spawn manager
  // from its tree ("??:??", "?" and the not-found lines without them).
  static std::string compose(const Player& player);
  // Empty while not sick; "(estável)", "(descendo)" or "(subindo)".
  static std::string sick_trend(const Player& player);
  static std::string clock_line(engine::SceneTree* tree);
  static std::string spawn_manager_section(engine::SceneTree* tree);
  static std::string separator();
};

}  // namespace game
