#pragma once

#include "engine/io/content.h"

namespace game {

// The lobby screens' scenes: the lobby screen, the player row, the colour
// grid, and the multiplayer overlay holding the lobby screen as its
// "LobbyMenu". Call before register_lobby_scenes, which keeps scenes
// already registered.
void register_lobby_ui_scenes(engine::ContentLibrary& lib);

}  // namespace game
