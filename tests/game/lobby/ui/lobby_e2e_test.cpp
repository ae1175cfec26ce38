/*
 * Plays a whole lobby session through the widgets of three screens connected to one lobby server
 * run by the test. Each step clicks or types on one screen and then pumps the trees until the
 * result shows on the others, because changes travel through the server. The steps build on one
 * another: the host's lobby must be listed before it can be joined, and the third player is kicked
 * before the settings and the start are tried with two. Expected texts such as the player count
 * depend on that order.
 */
#include <gtest/gtest.h>

#include "engine/ui/button.h"
#include "engine/ui/color_grid.h"
#include "engine/ui/color_rect.h"
#include "engine/ui/line_edit.h"
#include "engine/ui/slider.h"
#include "engine/ui/text_label.h"
#include "game/lobby/ui/lobby_player_row.h"
#include "game/lobby/ui/rich_text_box.h"
#include "tests/apps/hollowtown-lobby/support/lobby_server_harness.h"
#include "tests/apps/hollowtown-lobby/support/test_certificate.h"
#include "tests/game/lobby/ui/lobby_ui_fixture.h"

using namespace engine;
using namespace game;
using lobby_ui_test::click;
using lobby_ui_test::Screen;
using Harness = game::lobby_server::testing::LobbyServerHarness;

namespace {
// The port comes from the running harness, so the server must be up before this is called.
LobbyConfig config_for(const Harness& h) {
  LobbyConfig c;
  c.server = "127.0.0.1:" + std::to_string(h.port());
  c.secret_key = Harness::kSecret;
  c.ca_file = game::lobby_server::testing::TestCertificate::shared().cert_file;
  return c;
}

// Counts by type, because the list also holds a label with the player count and limit: two players
// make three children.
int rows(const Screen& s) {
  int n = 0;
  for (Node* c : s.find("LobbyUserList")->get_children()) n += dynamic_cast<LobbyPlayerRow*>(c) ? 1 : 0;
  return n;
}

// Rows are named after the player's id. The result is null while that player has no row, so code
// that has not waited for the row must check.
LobbyPlayerRow* row(const Screen& s, const std::string& id) {
  return dynamic_cast<LobbyPlayerRow*>(s.find("LobbyUserList")->get_node_or_null(id));
}

// The parsed text is what the player reads: markup that was taken as formatting would be missing
// from it.
std::string text_of(const Screen& s, const char* name) {
  return s.find<RichTextBox>(name)->get_parsed_text();
}
}  // namespace

// Three players meet on the real stand-in lobby server through their lobby
// screens only: name, connect, create, join, colour, chat, host settings,
// a kick, and a start that opens the match on both remaining screens.
TEST(LobbyEndToEnd, TwoPlayersMeetSetUpAndStartAMatch) {
  Harness server;
  ASSERT_TRUE(server.ok());
  Screen a("e2e_a", config_for(server)), b("e2e_b", config_for(server)), c("e2e_c", config_for(server));
  std::vector<SceneTree*> all{&a.tree, &b.tree, &c.tree};
  const char* names[] = {"Ana", "Bo", "Cy"};
  Screen* screens[] = {&a, &b, &c};
  for (int i = 0; i < 3; ++i) {
    screens[i]->find<LineEdit>("InputUsername")->insert_text_at_caret(names[i]);
    click(screens[i]->find<BaseButton>("ButtonConnect"));
  }
  ASSERT_TRUE(lobby_ui_test::pump(all, [&] {
    // Three entries on each screen means that everybody sees all users, themselves included.
    for (Screen* s : screens)
      if (s->lobby->ws_peer_id.empty() || s->find("UserList")->get_child_count() != 3) return false;
    return true;
  })) << "users did not list";
  EXPECT_EQ(a.find<TextLabel>("ConnectionStatus")->get_text(), "Connected");

  click(a.find<BaseButton>("ButtonLobbyCreate"));
  ASSERT_TRUE(lobby_ui_test::pump(all, [&] { return a.find<Control>("ColumnLobby")->is_visible(); }))
      << "the new lobby did not show";
  click(b.find<BaseButton>("ButtonRefresh"));
  click(c.find<BaseButton>("ButtonRefresh"));
  ASSERT_TRUE(lobby_ui_test::pump(all, [&] {
    return b.find("LobbyList")->get_child_count() == 1 && c.find("LobbyList")->get_child_count() == 1;
  })) << "the new lobby did not list";
  EXPECT_EQ(a.find<TextLabel>("LabelLobbyTitle")->get_text(), "Ana's Lobby");
  EXPECT_TRUE(a.find<Control>("ButtonLobbyStart")->is_visible());

  // The list was just seen to hold exactly one entry, so the first JoinButton found belongs to the
  // host's lobby.
  click(dynamic_cast<BaseButton*>(b.find("LobbyList")->find_child("JoinButton")));
  click(dynamic_cast<BaseButton*>(c.find("LobbyList")->find_child("JoinButton")));
  ASSERT_TRUE(lobby_ui_test::pump(all, [&] { return rows(a) == 3 && rows(b) == 3 && rows(c) == 3; }))
      << "the joins did not show";
  // Bo is a member, not the host, so the start button and the mode choice stay hidden on his
  // screen.
  EXPECT_FALSE(b.find<Control>("ButtonLobbyStart")->is_visible());
  EXPECT_FALSE(b.find<Control>("communication_mode")->is_visible());
  EXPECT_TRUE(row(a, b.lobby->ws_peer_id)->find_child("ButtonKick") &&
              dynamic_cast<Control*>(row(a, b.lobby->ws_peer_id)->find_child("ButtonKick"))->is_visible());

  // The host kicks Cy: Cy's lobby column closes, the others see two rows.
  click(dynamic_cast<BaseButton*>(row(a, c.lobby->ws_peer_id)->find_child("ButtonKick")));
  ASSERT_TRUE(lobby_ui_test::pump(all, [&] {
    return rows(a) == 2 && rows(b) == 2 && !c.find<Control>("ColumnLobby")->is_visible();
  })) << "the kick did not take";

  // Bo picks royal blue; Ana's row for Bo takes it.
  const std::string bo = b.lobby->ws_peer_id;
  // Pressing the swatch stands for the click. Index 2 is the colour written 4169e1 in the check
  // below.
  dynamic_cast<ColorGrid*>(b.find("ColorGrid"))->get_swatch(2)->set_pressed(true);
  ASSERT_TRUE(lobby_ui_test::pump(all, [&] {
    // The row is looked up anew in each round instead of being kept, as lobby changes may replace
    // it while the trees are pumped.
    LobbyPlayerRow* r = row(a, bo);
    return r &&
           dynamic_cast<ColorRect*>(r->find_child("ColorSquare"))->get_color().to_html(false) == "4169e1";
  })) << "the colour did not travel";

  // Chat in the lobby and globally; markup arrives as text.
  b.find<LineEdit>("LobbyChatInput")->set_text("hi [b]Ana[/b]");
  click(b.find<BaseButton>("LobbyChatSend"));
  click(a.find<BaseButton>("ButtonGlobalChat"));
  EXPECT_TRUE(a.find<Control>("Global_Chat")->is_visible());
  a.find<LineEdit>("GlobalChatInput")->set_text("  anyone?  ");
  click(a.find<BaseButton>("GlobalChatSend"));
  // The tags in Bo's message must still be readable, and the blanks around "anyone?" must be gone.
  // Cy receives the global line although the kick put him out of the lobby.
  ASSERT_TRUE(lobby_ui_test::pump(all, [&] {
    return text_of(a, "LobbyChat").find("Bo: hi [b]Ana[/b]") != std::string::npos &&
           text_of(c, "GlobalChat").find("Ana: anyone?\n") != std::string::npos;
  })) << "chat did not arrive";

  // The host sets mode, limit and bots; everybody sees them.
  click(a.find<BaseButton>("CommunicationTrigger"));
  click(a.find<BaseButton>("Mode1"));
  // Two players are in the lobby, so a limit of 1 is too low and the label must end up as "2 / 2".
  // The value is sent when the drag ends, which is why that signal is emitted by hand.
  a.menu->player_limit_slider->set_value(1);
  a.menu->player_limit_slider->drag_ended.emit(true);  // below the two players: sends 2
  // Clicked on Bo's screen on purpose: adding bots is open to members as well.
  click(b.find<BaseButton>("ButtonBotAdd"));
  ASSERT_TRUE(lobby_ui_test::pump(all, [&] {
    auto* limit = dynamic_cast<TextLabel*>(b.find("PlayerCountLimitLabel"));
    // The mode is read from Bo's own row, where text and voice together make the voice icon
    // visible. The row may be missing for a moment, hence the null check.
    auto* voice = row(b, bo) ? dynamic_cast<Control*>(row(b, bo)->find_child("VoiceIcon")) : nullptr;
    return limit && limit->get_text() == "Jogadores: 2 / 2" && voice && voice->is_visible() &&
           b.find<TextLabel>("DisplayBotCount")->get_text() == "1";
  })) << "the host's settings did not reach the other player";

  // Start: both screens fade away and both overlays open the match.
  click(a.find<BaseButton>("ButtonLobbyStart"));
  // Only the two players still in the lobby are stepped. A menu counts as hidden only when its
  // fade has finished, so this waits for both the loaded world and the end of the fade.
  ASSERT_TRUE(lobby_ui_test::pump({&a.tree, &b.tree}, [&] {
    return a.overlay->is_world_loaded() && b.overlay->is_world_loaded() && !a.menu->is_visible() &&
           !b.menu->is_visible();
  })) << "the match did not start on both";
  EXPECT_EQ(a.overlay->get_child(0)->get_name(), "World");
  EXPECT_EQ(b.overlay->get_child(0)->get_name(), "World");
  EXPECT_FALSE(c.overlay->is_world_loaded());
}
