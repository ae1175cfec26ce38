/*
 * Gives the loot container's area a 0.5 opening time for stoves.
 */
#include "game/loot/stove_manager.h"

namespace game {

StoveManager::StoveManager(std::string name) : LootManager(std::move(name)) { OPEN_DURATION = 0.5; }

}  // namespace game
