#pragma once

#include "engine/core/scene_tree.h"

namespace game {

// Creates /root/ZombieManager, the zombies' target service, for the whole
// run, beside the core services.
void install_zombie_services(engine::SceneTree& tree);
// Registers "zombie/scenes/zombie".
void register_zombie_scenes();

}  // namespace game
