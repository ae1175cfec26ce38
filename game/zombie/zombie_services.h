#pragma once

#include <memory>

#include "engine/core/scene_tree.h"

namespace game {

class Zombie;

// Creates /root/ZombieManager, the zombies' target service, for the whole
// run, beside the core services.
void install_zombie_services(engine::SceneTree& tree);
// Registers "zombie/scenes/zombie".
void register_zombie_scenes();
// The zombie scene around `body` (a Zombie or a kind of it).
std::unique_ptr<engine::Node> build_zombie_scene(std::unique_ptr<Zombie> body);

}  // namespace game
