#pragma once

#include "engine/core/scene_tree.h"
#include "engine/io/content.h"
#include "game/lobby/lobby_config.h"

namespace game {

// Creates /root/LobbySystem, configured from the settings (or `config`).
void install_lobby_services(engine::SceneTree& tree, const LobbyConfig* config = nullptr);
// The lobby's error screens, until the front end builds the real ones.
void register_lobby_scenes(engine::ContentLibrary& lib);

}  // namespace game
