#include "game/lobby/lobby_services.h"

#include "engine/net/network_multiplayer.h"
#include "game/core/settings_data.h"
#include "game/lobby/lobby_system.h"

namespace game {

void install_lobby_services(engine::SceneTree& tree, const LobbyConfig* config) {
  auto* settings = tree.get_root()->get_node<SettingsData>("SettingsData");
  // Remote calls run over the mesh once it exists; until then offline.
  tree.set_multiplayer(std::make_unique<engine::NetworkMultiplayer>());
  tree.get_root()->create_child<LobbySystem>(config ? *config : LobbyConfig::load(settings));
}

void register_lobby_scenes(engine::ContentLibrary& lib) {
  // Placeholders named for what they stand in for; the front end replaces them.
  for (const char* path : {LobbySystem::CONNECTION_LOST_SCENE, LobbySystem::UPDATE_GAME_SCENE}) {
    if (lib.has_scene(path)) continue;
    std::string name = std::string(path) == LobbySystem::CONNECTION_LOST_SCENE ? "ConnectionLostPlaceholder"
                                                                              : "UpdateGamePlaceholder";
    lib.register_scene(path, [name] { return std::make_unique<engine::Node>(name); });
  }
}

}  // namespace game
