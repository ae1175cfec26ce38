/*
 * Registers the community screen's closing signal with the engine's class info.
 */
#include "game/menu/community_screen.h"

namespace game {

void CommunityScreen::_bind_members(engine::ClassInfo& info) {
  info.bind_signal("community_closed", &CommunityScreen::community_closed);
}

}  // namespace game
