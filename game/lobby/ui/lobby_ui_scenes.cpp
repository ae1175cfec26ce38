/*
 * Registers the lobby scenes, each under the SCENE path of its class. What is handed over is a
 * function that builds the node tree, not a finished tree.
 */
#include "game/lobby/ui/lobby_ui_scenes.h"

#include "engine/ui/control.h"
#include "game/lobby/multiplayer_overlay.h"
#include "game/lobby/ui/communication_mode_panel.h"
#include "game/lobby/ui/lobby_color_grid.h"
#include "game/lobby/ui/lobby_menu.h"
#include "game/lobby/ui/lobby_player_row.h"

namespace game {
using namespace engine;

void register_lobby_ui_scenes(ContentLibrary& lib) {
  lib.register_scene(LobbyMenu::SCENE, [] { return LobbyMenu::build(); });
  lib.register_scene(LobbyPlayerRow::SCENE, [] { return LobbyPlayerRow::build(); });
  lib.register_scene(LobbyColorGrid::SCENE, [] { return LobbyColorGrid::build(); });
  lib.register_scene(CommunicationModePanel::SCENE, [] { return CommunicationModePanel::build(); });
  // The overlay is put together here. It calls LobbyMenu::build() directly, so it does not depend
  // on the menu's own registration above.
  lib.register_scene(MultiplayerOverlay::SCENE, [] {
    auto overlay = std::make_unique<MultiplayerOverlay>();
    overlay->add_child(LobbyMenu::build());
    // The other front end the overlay can choose; this game uses the menu.
    overlay->create_child<Control>("LobbyQuickConnect")->hide();
    return overlay;
  });
}

}  // namespace game
