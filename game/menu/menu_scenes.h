#pragma once

#include "engine/core/scene_tree.h"
#include "engine/io/content.h"

namespace game {

// Registers the front end's scenes: "menu/main_menu", the loading screen,
// the error screens (connection lost, ACK time-out, server closed, update
// game) and the community and credits screens. Call it before
// register_lobby_scenes, which fills only the paths still free.
void register_menu_scenes(engine::ContentLibrary& lib);

// Creates /root/GlobalLoading (after the core services, before any scene).
void install_menu_services(engine::SceneTree& tree);

}  // namespace game
