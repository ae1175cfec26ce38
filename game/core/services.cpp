/*
 * Adds four services under the root in a fixed order; only SettingsData takes an option, the path
 * of its file.
 */
#include "game/core/services.h"

#include "game/core/game_mode.h"
#include "game/core/global.h"
#include "game/core/settings_data.h"
#include "game/core/tile_coordinator.h"

namespace game {

void install_core_services(engine::SceneTree& tree, const ServiceOptions& options) {
  engine::Node* root = tree.get_root();
  root->create_child<Global>();
  root->create_child<SettingsData>(options.settings_file);
  root->create_child<GameMode>();
  root->create_child<TileCoordinator>();
}

}  // namespace game
