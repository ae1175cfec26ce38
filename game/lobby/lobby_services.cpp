/*
 * Puts the lobby into the scene tree and gives it scenes to change to. One function sets the
 * multiplayer object and adds the two lobby nodes under the root, where get_lobby_system looks for
 * its node; the other registers placeholder scenes for paths that have none.
 */
#include "game/lobby/lobby_services.h"

#include "engine/net/network_multiplayer.h"
#include "game/core/settings_data.h"
#include "game/lobby/lobby_system.h"
#include "game/lobby/multiplayer_overlay.h"
#include "game/lobby/placeholder_world.h"
#include "game/lobby/server_lobby.h"

namespace game {

void install_lobby_services(engine::SceneTree& tree, const LobbyConfig* config) {
  auto* settings = tree.get_root()->get_node<SettingsData>("SettingsData");
  // Remote calls run over the mesh once it exists; until then offline.
  tree.set_multiplayer(std::make_unique<engine::NetworkMultiplayer>());
  // A config passed in replaces the settings altogether; the two are not mixed.
  tree.get_root()->create_child<LobbySystem>(config ? *config : LobbyConfig::load(settings));
  tree.get_root()->create_child<ServerLobby>();
}

void register_lobby_scenes(engine::ContentLibrary& lib) {
  // Placeholders named for what they stand in for; later steps register the
  // real scenes over them.
  struct Placeholder {
    const char* path;
    const char* name;
  };
  const Placeholder placeholders[] = {{LobbySystem::CONNECTION_LOST_SCENE, "ConnectionLostPlaceholder"},
                                      {LobbySystem::UPDATE_GAME_SCENE, "UpdateGamePlaceholder"},
                                      {"menu/ERROR/server_close", "ServerClosePlaceholder"},
                                      {"menu/ERROR/ACK_TIMEOUT", "AckTimeoutPlaceholder"},
                                      {"menu/main_menu", "main_menu"}};
  for (const auto& p : placeholders) {
    // A scene already registered is kept, so calling this after the real scenes, or twice,
    // replaces nothing.
    if (lib.has_scene(p.path)) continue;
    std::string name = p.name;
    // The factory runs long after this loop, so it captures its own copy of the name and no
    // reference to `p`.
    lib.register_scene(p.path, [name] { return std::make_unique<engine::Node>(name); });
  }
  if (!lib.has_scene(MultiplayerOverlay::WORLD_SCENE))
    lib.register_scene(MultiplayerOverlay::WORLD_SCENE, [] { return std::make_unique<PlaceholderWorld>(); });
  if (!lib.has_scene(MultiplayerOverlay::SCENE))
    lib.register_scene(MultiplayerOverlay::SCENE, [] { return std::make_unique<MultiplayerOverlay>(); });
}

}  // namespace game
