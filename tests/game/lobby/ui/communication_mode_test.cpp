#include <gtest/gtest.h>

#include "engine/ui/base_button.h"
#include "engine/ui/button.h"
#include "engine/ui/texture_rect.h"
#include "game/lobby/ui/communication_mode_panel.h"
#include "game/lobby/ui/lobby_ui_kit.h"
#include "tests/game/lobby/harness_config.h"
#include "tests/game/lobby/ui/lobby_ui_fixture.h"

using namespace engine;
using namespace game;
using Harness = game::lobby_server::testing::LobbyServerHarness;

namespace {
// A lobby screen's tree with the panel placed beside an "sfx", as a lobby
// layout would put it.
struct PanelScreen : lobby_ui_test::Screen {
  CommunicationModePanel* panel = nullptr;
  PanelScreen(const std::string& tag, const Harness& h) : Screen(tag, game::testing::harness_config(h)) {
    Node* holder = tree.get_root()->create_child<Control>("holder");
    holder->add_child(lobby_ui::make_sfx(false));
    auto node = tree.instantiate(CommunicationModePanel::SCENE);
    panel = dynamic_cast<CommunicationModePanel*>(holder->add_child_node(std::move(node)));
    tree.advance_frames(1);
  }
  BaseButton* button(int mode) const {
    return dynamic_cast<BaseButton*>(panel->find_child("CommunicationGrid")->get_child(mode));
  }
  int pressed() const {
    for (int i = 0; i < 3; ++i)
      if (button(i)->is_pressed()) return i;
    return -1;
  }
  bool enabled() const { return !button(0)->is_disabled() && !button(1)->is_disabled() && !button(2)->is_disabled(); }
  bool disabled() const { return button(0)->is_disabled() && button(1)->is_disabled() && button(2)->is_disabled(); }
  std::pair<bool, bool> icons() const {
    return {dynamic_cast<CanvasItem*>(panel->find_child("text_texture"))->is_visible(),
            dynamic_cast<CanvasItem*>(panel->find_child("voice_texture"))->is_visible()};
  }
  Variant mode_in_lobby() const {
    const Dictionary* data = lobby->current_lobby.get_ref("lobbyData").dictionary_ptr();
    return data ? data->get("communication_mode") : Variant();
  }
};
}  // namespace

TEST(CommunicationModePanel, TheHostChoosesAndMembersSeeTheChoiceWithTheButtonsDisabled) {
  Harness server;
  ASSERT_TRUE(server.ok());
  PanelScreen a("mode_a", server), b("mode_b", server);
  std::vector<SceneTree*> all{&a.tree, &b.tree};
  ASSERT_EQ(a.panel->find_child("CommunicationGrid")->get_child_count(), 3);
  EXPECT_EQ(dynamic_cast<Button*>(a.button(1))->get_text(), "Text + Voice");
  a.lobby->user_connect("Ana");
  b.lobby->user_connect("Bo");
  ASSERT_TRUE(lobby_ui_test::pump(all, [&] { return !a.lobby->ws_peer_id.empty() && !b.lobby->ws_peer_id.empty(); }));
  // A new lobby carries no mode: its host's panel writes text only.
  a.lobby->lobby_create();
  ASSERT_TRUE(lobby_ui_test::pump(all, [&] { return a.mode_in_lobby().as_int(-1) == 0; }));
  EXPECT_TRUE(a.enabled());
  EXPECT_EQ(a.pressed(), 0);
  b.lobby->lobby_join(a.lobby->current_lobby.get("id").as_string());
  ASSERT_TRUE(lobby_ui_test::pump(all, [&] { return b.mode_in_lobby().as_int(-1) == 0; }));
  EXPECT_TRUE(b.disabled());
  EXPECT_EQ(b.pressed(), 0);
  EXPECT_EQ(b.icons(), std::make_pair(true, false));

  // The host's click shows at once and reaches the member by the lobby.
  a.button(2)->set_pressed(true);  // as a click toggles it
  EXPECT_EQ(a.icons(), std::make_pair(false, true));
  ASSERT_TRUE(lobby_ui_test::pump(all, [&] { return b.pressed() == 2; }));
  EXPECT_EQ(b.icons(), std::make_pair(false, true));
  EXPECT_EQ(a.pressed(), 2);
  // A member's choice changes nothing, even when it reaches the panel.
  b.panel->choose_mode(true, 1);
  EXPECT_EQ(b.panel->current_mode, 2);
  // A failed join carries no lobby: nothing changes.
  b.lobby->signal_lobby_joined.emit(Variant());
  EXPECT_EQ(b.pressed(), 2);
  EXPECT_EQ(b.icons(), std::make_pair(false, true));
}
