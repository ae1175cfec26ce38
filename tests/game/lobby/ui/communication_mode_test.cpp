#include <gtest/gtest.h>

#include "engine/backend/canvas_renderer.h"
#include "engine/io/image.h"
#include "engine/io/json.h"
#include "engine/ui/base_button.h"
#include "engine/ui/color_rect.h"
#include "engine/ui/button.h"
#include "engine/ui/texture_rect.h"
#include "game/lobby/ui/communication_mode_panel.h"
#include "game/lobby/ui/lobby_ui_kit.h"
#include "tests/engine/backend/xvfb_display.h"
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
  // (A lobby answer sent before the server took the change may come first.)
  ASSERT_TRUE(lobby_ui_test::pump(all, [&] { return b.pressed() == 2 && a.pressed() == 2; }));
  EXPECT_EQ(b.icons(), std::make_pair(false, true));
  // A member's choice changes nothing, even when it reaches the panel.
  b.panel->choose_mode(true, 1);
  EXPECT_EQ(b.panel->current_mode, 2);
  // A failed join carries no lobby: nothing changes.
  b.lobby->signal_lobby_joined.emit(Variant());
  EXPECT_EQ(b.pressed(), 2);
  EXPECT_EQ(b.icons(), std::make_pair(false, true));
}

// The panel as the host and as a member see it in a text-and-voice lobby,
// drawn side by side by the real renderer.
TEST(CommunicationModePanel, Screenshot) {
  XvfbDisplay& x = XvfbDisplay::shared();
  if (!x.ok()) GTEST_SKIP() << "Xvfb not available";
  const Vector2i size(900, 420);
  SceneTree tree;
  std::filesystem::path settings = ::testing::TempDir() + "ht_mode_panel_shot.cfg";
  install_core_services(tree, {settings});
  content().install(tree);
  GuiManager::of(&tree)->set_viewport_size(Vector2(float(size.x), float(size.y)));
  auto* lobby = tree.get_root()->create_child<LobbySystem>(LobbyConfig{});
  tree.get_root()->create_child<ColorRect>("backdrop", Color(0.11f, 0.11f, 0.13f, 1))
      ->set_anchors_and_offsets_preset(Control::PRESET_FULL_RECT);
  CommunicationModePanel* panels[2];
  for (int i = 0; i < 2; ++i) {
    auto* holder = tree.get_root()->create_child<Control>(i ? "member" : "host");
    holder->set_position(Vector2(30.0f + 450.0f * float(i), 30));
    holder->set_size(Vector2(390, 360));
    holder->add_child(lobby_ui::make_sfx(false));
    panels[i] = holder->add_child(CommunicationModePanel::build());
    panels[i]->set_anchors_and_offsets_preset(Control::PRESET_FULL_RECT);
  }
  tree.advance_frames(1);
  // This tree is peer 1, the lobby's host.
  const std::string players = R"([{"id": "1", "username": "Ana"}, {"id": "11", "username": "Bo"}])";
  lobby->_ws_parse_packet(R"({"action": "LobbyChanged", "payload": {"lobby": {"id": "L1", "players": )" + players +
                          R"(, "lobbyData": {"communication_mode": 1}}}})");
  // The member's panel, by the same refresh in a lobby whose host is another.
  lobby->current_lobby.set("players", parse_json_variant(R"([{"id": "11"}, {"id": "1"}])"));
  panels[1]->_update_ui_from_lobby();
  tree.advance_frames(2);
  CanvasRenderer r;
  auto shot = r.render_to_image(tree, size);
  ASSERT_TRUE(shot);
  if (const char* dir = std::getenv("HT_BUILD_DIR")) shot->save_png(std::string(dir) + "/mode_panel_screenshot.png");
  std::filesystem::remove(settings);
  EXPECT_EQ(panels[0]->current_mode, 1);
}
