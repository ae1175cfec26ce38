/*
 * Puts one ZombieManager under the tree's root; a second call finds it and adds nothing.
 */
#include "game/zombie/zombie_services.h"

#include "game/zombie/zombie_manager.h"

namespace game {

void install_zombie_services(engine::SceneTree& tree) {
  engine::Node* root = tree.get_root();
  if (!root->get_node_or_null(ZombieManager::NODE_NAME)) root->create_child<ZombieManager>();
}

}  // namespace game
