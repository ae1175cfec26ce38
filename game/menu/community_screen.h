/*
 * Adapts InfoScreen for the community page: it hands the base its name and turns the base's
 * emit_closed() hook into this screen's own signal.
 */
#pragma once

#include "game/menu/info_screen.h"

namespace game {

// "menu/community/community": emits `community_closed`.
class CommunityScreen : public InfoScreen {
  HT_OBJECT(CommunityScreen, InfoScreen)
 public:
  static constexpr const char* SCENE = "menu/community/community";
  CommunityScreen() : InfoScreen("community") {}
  static void _bind_members(engine::ClassInfo& info);
  engine::Signal<> community_closed;

 protected:
  void emit_closed() override { community_closed.emit(); }
};

}  // namespace game
