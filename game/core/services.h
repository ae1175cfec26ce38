#pragma once

#include <filesystem>

#include "engine/core/scene_tree.h"

namespace game {

struct ServiceOptions {
  // Where settings.cfg lives; empty: the per-user data folder.
  std::filesystem::path settings_file;
};

// Creates the services that live for the whole run under the root, before
// any scene: /root/Global, /root/SettingsData, /root/GameMode,
// /root/TileCoordinator.
void install_core_services(engine::SceneTree& tree, const ServiceOptions& options = {});

}  // namespace game
