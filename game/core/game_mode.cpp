#include "game/core/game_mode.h"

#include "engine/core/log.h"
#include "engine/io/os.h"

namespace game {

bool GameMode::detect() {
  using namespace engine;
  return os::has_feature("dedicated_server") || os::has_arg("--server") ||
         os::get_display_server_name() == "headless";
}

void GameMode::_ready() {
  is_server = detect();
  engine::print("{}", is_server ? "[SERVER MODE] Rodando como servidor dedicado" : "[CLIENT MODE] Rodando como cliente");
}

}  // namespace game
