/*
 * Decides at start-up whether the process is a dedicated server and keeps the answer on a node
 * under the root, where is_dedicated_server reads it through any node's tree.
 */
#include "game/core/game_mode.h"

#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/io/os.h"

namespace game {

bool GameMode::detect() {
  using namespace engine;
  // One of the three signs is enough.
  return os::has_feature("dedicated_server") || os::has_arg("--server") ||
         os::get_display_server_name() == "headless";
}

void GameMode::_ready() {
  is_server = detect();
  engine::print("{}", is_server ? "[SERVER MODE] Rodando como servidor dedicado" : "[CLIENT MODE] Rodando como cliente");
}

bool is_dedicated_server(const engine::Node* any) {
  if (!any || !any->get_tree()) return false;
  auto* mode = any->get_tree()->get_root()->get_node<GameMode>("GameMode");
  return mode && mode->is_server;
}

}  // namespace game
