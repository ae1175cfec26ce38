/*
 * Lobby records, signals and key actions are fed to the in-game menu, and the tests check its
 * player rows, its closing and its way back to the main menu. Two set-ups serve this: one opens
 * the menu alone over a lobby system fed with scripted messages, the other places a survivor
 * inside the main menu so that Escape opens the menu as in a match. One test connects to a real
 * lobby server instead, to see the request for the own lobby answered. A record must be received
 * before the menu opens if its first rows are to come from it.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/log.h"
#include "engine/input/input_events.h"
#include "engine/ui/color_rect.h"
#include "engine/ui/text_label.h"
#include "game/lobby/ui/lobby_player_row.h"
#include "game/menu/gameplay_menu.h"
#include "game/player/player.h"
#include "game/items/inventory_scene.h"
#include "tests/game/lobby/harness_config.h"
#include "tests/game/lobby/ui/lobby_ui_fixture.h"
#include "tests/game/menu/menu_fixture.h"

using namespace engine;
using namespace game;
using Harness = game::lobby_server::testing::LobbyServerHarness;

namespace {
// Builds one player entry as JSON. The meta text is pasted in raw, so it must be complete members:
// "color": "#ff0000" becomes {"color": "#ff0000"}, and leaving it out gives {}. Nothing is
// escaped, so names must not contain quotes.
std::string user(const std::string& id, const std::string& name, const std::string& meta = "") {
  return R"({"id": ")" + id + R"(", "username": ")" + name + R"(", "metadata": {)" + meta + "}}";
}
const std::string OFFICIAL = R"({"id": "2", "username": "ORV OFFICIAL #1", "metadata": {"official_key": ")" +
                             std::string(lobby_ui_test::OFFICIAL_KEY) + R"("}})";

// The players text goes in as it is, so the caller supplies the brackets of the array.
std::string lobby_changed(const std::string& players) {
  return R"({"action": "LobbyChanged", "payload": {"lobby": {"id": "L1", "players": )" + players +
         R"(, "lobbyData": {}}}})";
}

// A game tree with the lobby service holding a scripted lobby, and the menu
// opened over it.
struct InGame {
  explicit InGame(const std::string& tag) : s(tag) {}
  GameplayMenu* open() {
    menu_test::register_scenes();
    auto made = s.tree.instantiate(GameplayMenu::SCENE);
    // The raw pointer is taken before the move below hands ownership to the root.
    menu = dynamic_cast<GameplayMenu*>(made.get());
    s.tree.get_root()->add_child_node(std::move(made));
    s.tree.advance_frames(1);
    return menu;
  }
  std::vector<std::string> rows() const {
    // Rows are named by user id, so this gives both which rows exist and their order.
    std::vector<std::string> names;
    for (Node* c : menu->get_user_list()->get_children()) names.push_back(c->get_name());
    return names;
  }
  LobbyPlayerRow* row(const std::string& id) const {
    return dynamic_cast<LobbyPlayerRow*>(menu->get_user_list()->get_node_or_null(id));
  }
  // The row must exist; row() gives null for an unknown id and this does not check.
  std::string ping(const std::string& id) const { return row(id)->get_ping_label()->get_text(); }
  lobby_ui_test::Screen s;
  GameplayMenu* menu = nullptr;
};
}  // namespace

TEST(GameplayMenu, ListsTheLobbyByUserIdWithoutTheServerOrNamelessEntries) {
  InGame g("menu_rows");
  // Six entries, three of them kept: "10", "13" without metadata and "14" with an unreadable
  // colour. The official server, "12" without a username and "x1", whose id is not a number, get
  // no row.
  g.s.receive(lobby_changed("[" + user("10", "Ana", R"("color": "#ff0000")") + "," + OFFICIAL + "," +
                            R"({"id": "12", "metadata": {}})" + "," + R"({"id": "13", "username": "Bo"})" + "," +
                            user("x1", "Cy") + "," + user("14", "Di", R"("color": "not a colour")") + "]"));
  // Set before the menu opens, so a new row must take its ping from the map without waiting for a
  // signal.
  g.s.lobby->ping_map[13] = 42;
  ASSERT_TRUE(g.open());
  EXPECT_EQ(g.rows(), (std::vector<std::string>{"10", "13", "14"}));
  EXPECT_EQ(g.row("10")->color, "#ff0000");
  EXPECT_EQ(g.row("13")->color, "#ffffff");
  auto swatch = [&](const char* id) {
    return dynamic_cast<ColorRect*>(g.row(id)->find_child("ColorSquare"))->get_color();
  };
  EXPECT_EQ(swatch("10"), Color(1, 0, 0, 1));
  // Colour text that cannot be read is drawn white, the same as the default for a player without
  // one.
  EXPECT_EQ(swatch("14"), Color(1, 1, 1, 1));
  for (const char* id : {"10", "13", "14"}) EXPECT_FALSE(g.row(id)->can_kick);
  EXPECT_EQ(g.ping("13"), "42 ms");
  EXPECT_EQ(g.ping("10"), "-- ms");
}

TEST(GameplayMenu, PingsReachTheirRowsAndALobbyChangeRebuildsThem) {
  InGame g("menu_pings");
  g.s.receive(lobby_changed("[" + user("10", "Ana") + "," + user("14", "Di") + "]"));
  g.open();
  // The map is filled before the signal goes out, so both sources hold the same value when the
  // menu reacts.
  g.s.lobby->ping_map[14] = 99;
  g.s.lobby->signal_ping_updated.emit(14, 99);
  EXPECT_EQ(g.ping("14"), "99 ms");
  // A peer without a row changes nothing.
  g.s.lobby->ping_map[77] = 5;
  g.s.lobby->signal_ping_updated.emit(77, 5);
  EXPECT_EQ(g.rows(), (std::vector<std::string>{"10", "14"}));

  g.s.receive(lobby_changed("[" + user("10", "Ana") + "," + user("15", "Eve") + "]"));
  // "14" is gone and "15" is new: the rows follow the latest record instead of adding to the
  // earlier one.
  EXPECT_EQ(g.rows(), (std::vector<std::string>{"10", "15"}));
  g.s.lobby->ping_map[15] = 160;
  g.s.lobby->signal_ping_updated.emit(15, 160);
  EXPECT_EQ(g.ping("15"), "160 ms");
  // A record without a list, or with something else than one, leaves the rows.
  LogCapture logs;
  g.s.receive(R"({"action": "LobbyChanged", "payload": {"lobby": {"id": "L1", "players": 7}}})");
  EXPECT_TRUE(logs.contains("não é um array"));
  // Sent straight through the signal, so the menu itself faces a record without any "players" key.
  g.s.lobby->signal_lobby_changed.emit(Variant(Dictionary()));
  EXPECT_EQ(g.rows(), (std::vector<std::string>{"10", "15"}));
}

TEST(GameplayMenu, WithNoLobbyHeldItAsksForTheOwnOneAndStaysEmpty) {
  Harness server;
  ASSERT_TRUE(server.ok());
  InGame g("menu_own");
  g.s.lobby->set_config(game::testing::harness_config(server));
  g.s.lobby->user_connect("Ana");
  ASSERT_TRUE(lobby_ui_test::pump({&g.s.tree}, [&] { return !g.s.lobby->ws_peer_id.empty(); }));
  int answers = 0;
  // Counting starts before the menu opens, so the answer to its request cannot slip by.
  g.s.lobby->signal_lobby_own_info.connect([&](const Variant&) { ++answers; });
  ASSERT_TRUE(g.s.lobby->current_lobby.empty());
  g.open();
  ASSERT_TRUE(lobby_ui_test::pump({&g.s.tree}, [&] { return answers > 0; })) << "no GetOwnLobby was sent";
  EXPECT_EQ(answers, 1);
  EXPECT_TRUE(g.rows().empty());
}

TEST(GameplayMenu, CloseActsOnceAndADisconnectAfterItDoesNothing) {
  InGame g("menu_close");
  g.s.receive(lobby_changed("[" + user("10", "Ana") + "]"));
  g.open();
  int closed = 0;
  g.menu->community_closed.connect([&] { ++closed; });
  // Turns false when the menu is freed, without keeping it alive.
  Ref<GameplayMenu> ref(g.menu);
  g.menu->_on_close_button_button_up();
  g.menu->_on_close_button_button_up();
  g.menu->_on_disconect_button_button_up();
  g.s.tree.advance(0.4);
  EXPECT_EQ(closed, 1);
  EXPECT_FALSE(ref);
  // Disconnecting would have emptied the lobby, so a lobby still held shows that the late press
  // was ignored.
  EXPECT_FALSE(g.s.lobby->current_lobby.empty());
}

namespace {
// The main menu with a survivor of this peer inside it, as in a match.
struct Match : menu_test::ServicesTree {
  explicit Match(const std::string& tag) : ServicesTree(tag) {
    game::LobbyConfig nowhere = lobby_ui_test::Screen::nowhere();
    // Takes the address of a local configuration, which therefore has to live through the call.
    install_lobby_services(tree, &nowhere);
    tree.change_scene_to_file(MainMenu::SCENE);
    tree.advance_frames(1);
    // Held as a Ref so that a later test can see this very menu being freed.
    first_menu = tree.get_current_scene();
    auto p = build_survivor_scene();
    p->set_name("1");
    player = first_menu->add_child(std::move(p));
    tree.advance_frames(1);
  }
  void escape() {
    // Sends only the press, with no release, then gives the tree one frame to act on it.
    InputEventAction e("ui_cancel", true);
    tree.push_input(e);
    tree.advance_frames(1);
  }
  GameplayMenu* open_menu() const {
    return dynamic_cast<GameplayMenu*>(tree.get_root()->get_node_or_null("gameplay_menu"));
  }
  // The HUD's panels show; the inventory, closed, stays hidden throughout.
  bool hud_shown() const {
    // Panels that are missing are skipped in the loop, but the last line still demands the hand
    // container and the inventory, so an empty HUD cannot count as shown.
    bool shown = true;
    for (const char* panel : {"ui/hand_container", "ui/button_container", "ui/chat_container"})
      if (auto* item = player->get_node<CanvasItem>(panel)) shown = shown && item->is_visible();
    auto* inventory = player->get_node<CanvasItem>("ui/inventory_container");
    return shown && player->get_node<CanvasItem>("ui/hand_container") && inventory && !inventory->is_visible();
  }
  Ref<Node> first_menu;
  Player* player = nullptr;
};
}  // namespace

TEST(GameplayMenu, EscapeOpensItOverTheMatchAndShutsItAtOnceHidingTheHudMeanwhile) {
  Match m("menu_escape");
  CanvasItem* counter = m.player->get_node<CanvasItem>("ui/fps_counter");
  ASSERT_TRUE(counter);
  // Turned on as a counter-check: opening the menu must hide the panels yet leave this item of the
  // same "ui" branch visible.
  counter->set_visible(true);
  m.escape();
  GameplayMenu* menu = m.open_menu();
  ASSERT_TRUE(menu);
  EXPECT_EQ(menu->get_parent(), m.tree.get_root());
  EXPECT_FALSE(m.hud_shown());
  EXPECT_TRUE(counter->is_visible());
  // The match runs on behind it.
  EXPECT_TRUE(m.player->is_physics_processing());
  m.escape();
  // One frame after the second Escape the menu is already gone, whereas its own button needs the
  // fade tested below.
  EXPECT_FALSE(m.open_menu());
  EXPECT_TRUE(m.hud_shown());
  // Closed by its own button, it gives the HUD back after the fade.
  m.escape();
  m.open_menu()->_on_close_button_button_up();
  // Halfway through the 0.4 s waited in all, the HUD must still be hidden; it returns only when
  // the menu has gone.
  m.tree.advance(0.2);
  EXPECT_FALSE(m.hud_shown());
  m.tree.advance(0.2);
  EXPECT_FALSE(m.open_menu());
  EXPECT_TRUE(m.hud_shown());
  EXPECT_FALSE(m.player->_gameplay_menu_open);
}

TEST(GameplayMenu, DisconnectThenEscapeAndCloseStillEndOnAFreshMainMenu) {
  Match m("menu_leave");
  auto* lobby = m.tree.get_root()->get_node<LobbySystem>("LobbySystem");
  // A lobby is put in by hand, since no server is connected, so that leaving it can be seen.
  lobby->current_lobby = Dictionary{{"id", "L1"}, {"players", Array()}};
  m.escape();
  GameplayMenu* menu = m.open_menu();
  ASSERT_TRUE(menu);
  menu->_on_disconect_button_button_up();
  EXPECT_TRUE(lobby->current_lobby.empty());
  // Neither the player's cancel nor the close button stops the way out.
  m.escape();
  EXPECT_TRUE(m.open_menu());
  menu->_on_close_button_button_up();
  m.tree.advance(0.5);
  Node* now = m.tree.get_current_scene();
  EXPECT_TRUE(dynamic_cast<MainMenu*>(now));
  // The current scene being a main menu proves little, as the match began in one; the first menu
  // must also have been freed.
  EXPECT_FALSE(m.first_menu) << "the match's main menu should be gone";
  EXPECT_FALSE(m.open_menu());
}
