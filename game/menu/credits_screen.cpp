/*
 * Registers the credits screen's closing signal with the engine's class info.
 */
#include "game/menu/credits_screen.h"

namespace game {

void CreditsScreen::_bind_members(engine::ClassInfo& info) {
  info.bind_signal("credits_closed", &CreditsScreen::credits_closed);
}

}  // namespace game
