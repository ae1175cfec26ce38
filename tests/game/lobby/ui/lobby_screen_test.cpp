/*
 * Feeds hand-written server messages to a single lobby screen and checks what its widgets show,
 * with no lobby server running. The small helpers build the JSON from the inside out: users go
 * into a lobby, the lobby into a payload, the payload into a message that the screen receives. Who
 * the local user is gets decided by writing ws_peer_id directly, and this has to happen before the
 * message whose effect depends on it. Within a test the screen keeps its state, so later checks
 * rely on earlier messages. The last tests cover the player row and the colour grid, mostly
 * through their own methods.
 */
#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/ui/button.h"
#include "engine/ui/color_grid.h"
#include "engine/ui/color_rect.h"
#include "engine/ui/line_edit.h"
#include "engine/ui/slider.h"
#include "engine/ui/text_label.h"
#include "engine/ui/texture_rect.h"
#include "game/core/settings_data.h"
#include "game/lobby/ui/lobby_chat_panel.h"
#include "game/lobby/ui/lobby_color_grid.h"
#include "game/lobby/ui/lobby_player_row.h"
#include "game/lobby/ui/rich_text_box.h"
#include "tests/game/lobby/ui/lobby_ui_fixture.h"

using namespace engine;
using namespace game;
using lobby_ui_test::Screen;

namespace {
// Values are pasted in without escaping, so a name containing a quote would break the JSON.
// extra_meta is the inside of the metadata object: user("11", "Bo") leaves it as {}.
std::string user(const std::string& id, const std::string& name, const std::string& extra_meta = "") {
  return R"({"id": ")" + id + R"(", "username": ")" + name + R"(", "metadata": {)" + extra_meta + "}}";
}
// This user stands for the official server itself. The screen recognises it by the key in its
// metadata and leaves it out of the player counts and the user list.
const std::string OFFICIAL_USER =
    R"({"id": "2", "username": "ORV OFFICIAL #1", "metadata": {"official_key": ")" +
    std::string(lobby_ui_test::OFFICIAL_KEY) + R"(", "color": "#ff0000"}})";

// The order of players matters, since the first one is the host and gives the lobby its title.
// data is the inside of the lobbyData object, without braces; left empty, the lobby has no
// settings and the defaults apply.
std::string lobby_json(const std::string& id, const std::vector<std::string>& players,
                       const std::string& data = "") {
  std::string p;
  for (const auto& s : players) p += (p.empty() ? "" : ",") + s;
  return R"({"id": ")" + id + R"(", "players": [)" + p + R"(], "lobbyData": {)" + data + "}}";
}

// The payload must already be valid JSON. "{}" is the payload that carries no lobby, as after a
// refused join or on leaving.
std::string message(const std::string& action, const std::string& payload) {
  return R"({"action": ")" + action + R"(", "payload": )" + payload + "}";
}

std::string title_of(Node* entry) {
  return dynamic_cast<RichTextBox*>(entry->find_child("Title"))->get_parsed_text();
}

// Gives null if no such node exists or it has another type. Most callers use the result at once,
// so name and type must match the scene.
template <class T>
T* child(Node* n, const char* name) {
  return dynamic_cast<T*>(n->find_child(name));
}
}  // namespace

TEST(LobbyScreen, ServerListPutsOfficialLobbiesFirstAndRefusesFullOnes) {
  Screen s("list");
  const std::string official_data =
      R"("official": true, "official_key": ")" + std::string(lobby_ui_test::OFFICIAL_KEY) +
      R"(", "match_in_progress": true, "player_limit": 12, "communication_mode": 1)";
  // Four cases: L1 is full at the default limit, L2 is truly official, L3 contains the official
  // user but its own data makes no such claim, and L4 claims to be official with a wrong key.
  std::string lobbies =
      "[" + lobby_json("L1", {user("20", "Ann"), user("21", "B"), user("22", "C"), user("23", "D")}) + "," +
      lobby_json("L2", {OFFICIAL_USER, user("30", "Bo")}, official_data) + "," +
      lobby_json("L3", {OFFICIAL_USER}) + "," +
      lobby_json("L4", {user("40", "Cy", R"("communication_mode": 2)")},
                 R"("official": true, "official_key": "a copied key", "max_players": 2)") +
      "]";
  // Every refresh and replacement below names its entries without a clash.
  LogCapture log;
  s.receive(message("GetLobbies", R"({"lobbies": )" + lobbies + "}"));
  // The same list comes twice on purpose: the second must replace the first, giving four entries
  // and not eight.
  s.receive(message("GetLobbies", R"({"lobbies": )" + lobbies + "}"));
  Node* list = s.find("LobbyList");
  ASSERT_EQ(list->get_child_count(), 4);
  // Official first; the others keep the order the server sent.
  std::vector<std::string> ids;
  for (Node* e : list->get_children()) ids.push_back(e->get_meta("lobby_id").as_string());
  // L2 moves up from second place. L3 stays behind L1, as the official user's presence alone does
  // not make a lobby official.
  EXPECT_EQ(ids, (std::vector<std::string>{"L2", "L1", "L3", "L4"}));

  Node* official = list->get_child(0);
  EXPECT_EQ(title_of(official), "ORV OFFICIAL");
  // The status is hidden for an official lobby even though its data says that a match is in
  // progress.
  EXPECT_FALSE(child<Control>(official, "StatusLight")->is_visible());
  EXPECT_FALSE(child<Control>(official, "StatusLabel")->is_visible());
  // The official server itself is never counted.
  EXPECT_EQ(child<TextLabel>(official, "CountLabel")->get_text(), "Players: 1/12");
  EXPECT_EQ(child<Button>(official, "JoinButton")->get_text(), "Join Server");

  Node* full = list->get_child(1);
  EXPECT_EQ(title_of(full), "Ann's Lobby");
  // L1 sets no limit, so the default of 4 applies and its four players fill it.
  EXPECT_EQ(child<TextLabel>(full, "CountLabel")->get_text(), "Players: 4/4");
  EXPECT_EQ(child<Button>(full, "JoinButton")->get_text(), "Full");
  EXPECT_TRUE(child<Button>(full, "JoinButton")->is_disabled());
  EXPECT_EQ(child<TextLabel>(full, "StatusLabel")->get_text(), "WAITING");
  // No mode anywhere: text white, voice dimmed.
  EXPECT_EQ(child<TextureRect>(full, "TextIcon")->get_self_modulate().a, 1.0f);
  EXPECT_LT(child<TextureRect>(full, "VoiceIcon")->get_self_modulate().a, 0.5f);

  // With the official user not counted, L3 has nobody to name it after, so the title falls back to
  // the lobby's id.
  EXPECT_EQ(title_of(list->get_child(2)), "Lobby L3");
  EXPECT_EQ(child<TextLabel>(list->get_child(2), "CountLabel")->get_text(), "Players: 0/4");
  // A copied key makes no official lobby; "max_players" is the fallback limit;
  // the players' voice-only mode dims the text icon.
  Node* copied = list->get_child(3);
  EXPECT_EQ(title_of(copied), "Cy's Lobby");
  EXPECT_EQ(child<TextLabel>(copied, "CountLabel")->get_text(), "Players: 1/2");
  // The mode comes from the player's metadata here, because the data of L4 holds none.
  EXPECT_LT(child<TextureRect>(copied, "TextIcon")->get_self_modulate().a, 0.5f);

  // A change of the user's own lobby replaces its entry in place.
  s.lobby->ws_peer_id = "20";
  // Two of four places are now taken, so the entry must change from "Full" back to "Join Server"
  // while staying at index 1. The local user is one of the players, which also opens the lobby
  // column.
  s.receive(message("LobbyChanged",
                    R"({"lobby": )" + lobby_json("L1", {user("20", "Ann"), user("21", "B")}) + "}"));
  ASSERT_EQ(list->get_child_count(), 4);
  EXPECT_EQ(list->get_child(1)->get_meta("lobby_id").as_string(), "L1");
  EXPECT_EQ(child<Button>(list->get_child(1), "JoinButton")->get_text(), "Join Server");
  EXPECT_TRUE(s.find<Control>("ColumnLobby")->is_visible());
  // A change without an id redraws nothing; an empty one hides the lobby.
  s.receive(message("LobbyChanged", R"({"lobby": {"players": []}})"));
  EXPECT_TRUE(s.find<Control>("ColumnLobby")->is_visible());
  s.receive(message("LobbyChanged", "{}"));
  EXPECT_FALSE(s.find<Control>("ColumnLobby")->is_visible());
  // The capture has been open since before the first list, so this covers all of the redraws
  // above: old entries must give up their names before new ones take them.
  EXPECT_EQ(log.count("is taken"), 0u);
}

TEST(LobbyScreen, ARefusedJoinSaysSoOnScreen) {
  Screen s("refused");
  auto* notice = s.find<TextLabel>("JoinNotice");
  EXPECT_FALSE(notice->is_visible());
  LogCapture logs;
  // An empty answer to a join is how a refusal arrives.
  s.receive(message("JoinLobby", "{}"));
  EXPECT_TRUE(logs.contains("ERROR: Failed to join server."));
  EXPECT_TRUE(notice->is_visible());
  EXPECT_EQ(notice->get_text(), LobbyMenu::JOIN_REFUSED_TEXT);
  // The next lobby the user gets into clears it.
  s.lobby->ws_peer_id = "20";
  s.receive(message("LobbyChanged", R"({"lobby": )" + lobby_json("L1", {user("20", "Ann")}) + "}"));
  EXPECT_FALSE(notice->is_visible());
}

TEST(LobbyScreen, HostControlsAndKickButtonsOnlyForTheHost) {
  Screen s("host");
  // The values are deliberately uneven: the colour has no leading "#" and carries an alpha part,
  // and the bot count is a string, not a number. The screen has to accept both.
  const std::string lobby = lobby_json("L1", {user("10", "Ann", R"("color": "4169e1ff")"), user("11", "Bo")},
                                       R"("player_limit": 3, "bot_count": "5", "communication_mode": 2)");
  struct Case {
    const char* own_id;
    bool host;
  };
  // The same lobby is shown first to its host and then to a member on one screen, so the second
  // pass also proves that host controls already on show are taken away again.
  for (Case c : {Case{"10", true}, Case{"11", false}}) {
    SCOPED_TRACE(c.own_id);
    s.lobby->ws_peer_id = c.own_id;
    s.receive(message("LobbyChanged", R"({"lobby": )" + lobby + "}"));
    EXPECT_EQ(s.find<TextLabel>("LabelLobbyTitle")->get_text(), "Ann's Lobby");
    EXPECT_EQ(s.find<Control>("communication_mode")->is_visible(), c.host);
    EXPECT_EQ(s.find<Control>("player_limit")->is_visible(), c.host);
    EXPECT_EQ(s.find<Control>("ButtonLobbyStart")->is_visible(), c.host);
    EXPECT_FALSE(s.find<BaseButton>("ButtonBotAdd")->is_disabled());
    EXPECT_EQ(s.find<TextLabel>("DisplayBotCount")->get_text(), "5");
    EXPECT_EQ(s.find<TextLabel>("StatusLabelCurrent")->get_text(), "Status: WAITING");
    Node* rows = s.find("LobbyUserList");
    // Two player rows plus the label with the count and limit.
    ASSERT_EQ(rows->get_child_count(), 3);
    EXPECT_EQ(child<TextLabel>(rows, "PlayerCountLimitLabel")->get_text(), "Jogadores: 2 / 3");
    auto* ann = dynamic_cast<LobbyPlayerRow*>(rows->get_node_or_null("10"));
    auto* bo = dynamic_cast<LobbyPlayerRow*>(rows->get_node_or_null("11"));
    ASSERT_TRUE(ann && bo);
    // Nobody kicks the host; only the host kicks.
    EXPECT_FALSE(child<Control>(ann, "ButtonKick")->is_visible());
    EXPECT_EQ(child<Control>(bo, "ButtonKick")->is_visible(), c.host);
    EXPECT_EQ(child<ColorRect>(ann, "ColorSquare")->get_color().to_html(false), "4169e1");
    // Bo's metadata has no colour, which gives white.
    EXPECT_EQ(child<ColorRect>(bo, "ColorSquare")->get_color().to_html(false), "ffffff");
    // Voice only: the rows show the voice icon alone.
    EXPECT_FALSE(child<Control>(bo, "TextIcon")->is_visible());
    EXPECT_TRUE(child<Control>(bo, "VoiceIcon")->is_visible());
    // The own row reads "local".
    auto* own = c.host ? ann : bo;
    // A player has no connection to itself to measure, so its own row shows a word in place of a
    // time.
    EXPECT_EQ(own->get_ping_label()->get_text(), "local");
    // Two players: the limit cannot go below 2.
    EXPECT_EQ(s.menu->player_limit_slider->get_min(), 2);
    // The limit of 3 from the lobby data is kept, as it lies above the minimum of 2.
    EXPECT_EQ(s.menu->current_player_limit, 3);
  }

  // A match in progress: no start, no bots, kicks disabled, red title.
  s.lobby->ws_peer_id = "10";
  const std::string running =
      lobby_json("L1", {user("10", "Ann"), user("11", "Bo")}, R"("match_in_progress": true)");
  // The user is the host again, so whatever is hidden or disabled from here on is due to the
  // running match and not to a lack of rights.
  s.receive(message("LobbyChanged", R"({"lobby": )" + running + "}"));
  EXPECT_FALSE(s.find<Control>("ButtonLobbyStart")->is_visible());
  EXPECT_TRUE(s.find<BaseButton>("ButtonBotAdd")->is_disabled());
  EXPECT_EQ(s.find<TextLabel>("StatusLabelCurrent")->get_text(), "Status: PROGRESS");
  EXPECT_EQ(s.find<TextLabel>("LabelLobbyTitle")->get_font_color(), Color(1, 0, 0, 1));
  auto* bo = dynamic_cast<LobbyPlayerRow*>(s.find("LobbyUserList")->get_node_or_null("11"));
  EXPECT_TRUE(child<BaseButton>(bo, "ButtonKick")->is_disabled());
  EXPECT_TRUE(s.find<BaseButton>("PlayerLimitTrigger")->is_disabled());
  EXPECT_FALSE(s.menu->player_limit_slider->is_editable());

  // The host left: the next player gets the controls at the next change.
  s.lobby->ws_peer_id = "11";
  // No message announces a new host. Bo becomes it by being first in the list, and since this data
  // has no match_in_progress, the start button returns.
  s.receive(message("LobbyChanged", R"({"lobby": )" + lobby_json("L1", {user("11", "Bo")}) + "}"));
  EXPECT_TRUE(s.find<Control>("ButtonLobbyStart")->is_visible());
  EXPECT_TRUE(s.find<Control>("communication_mode")->is_visible());
  EXPECT_EQ(s.find<TextLabel>("LabelLobbyTitle")->get_text(), "Bo's Lobby");
}

TEST(LobbyScreen, OtherPlayersMarkupShowsAsPlainText) {
  Screen s("markup");
  const std::string evil = "[color=#ff0000]ORV OFFICIAL[/color]";
  // Set before the user list arrives, so that the line drawn for user 50 can pick it up. Green
  // differs from the red in the name's tag, which shows which of the two won.
  s.lobby->player_colors[50] = Color(0, 1, 0, 1);
  s.receive(message("GetUsers", R"({"users": [)" + user("50", "[color=#ff0000]ORV OFFICIAL[/color]") + "," +
                                    OFFICIAL_USER + R"(, {"id": "51"}]})"));
  Node* users = s.find("UserList");
  ASSERT_EQ(users->get_child_count(), 1);  // the official server and a nameless user are left out
  auto* line = dynamic_cast<RichTextBox*>(users->get_child(0));
  EXPECT_EQ(line->get_parsed_text(), evil);
  // A tag read as formatting would be missing from the text above and would colour this span; a
  // single span in the user's colour means the whole name was drawn literally.
  ASSERT_EQ(line->get_spans().size(), 1u);
  EXPECT_EQ(line->get_spans()[0].color, Color(0, 1, 0, 1));  // the user's colour, not the name's tag

  s.receive(message("GetLobbies", R"({"lobbies": [)" + lobby_json("L9", {user("50", "[b]Eve[/b]")}) + "]}"));
  EXPECT_EQ(title_of(s.find("LobbyList")->get_child(0)), "[b]Eve[/b]'s Lobby");

  // The chat message carries only a user name, so this entry is what links the name to id 50 and
  // its colour. "Zed" has no such entry.
  s.lobby->player_names[50] = "[b]Eve";
  s.receive(message("MessageToLobby", R"({"message": "hi [font_size=90]x", "username": "[b]Eve"})"));
  // "[lb]" is included because it is itself markup for a bracket; it has to come out unchanged as
  // well.
  s.receive(message("GlobalChat", R"({"message": "[lb] and [color=red]", "username": "Zed"})"));
  s.receive(message("LobbyEvent", R"({"message": "[b]Eve joined"})"));
  auto* lobby_chat = s.find<RichTextBox>("LobbyChat");
  auto* global_chat = s.find<RichTextBox>("GlobalChat");
  EXPECT_EQ(lobby_chat->get_parsed_text(), "[b]Eve: hi [font_size=90]x\n[b]Eve joined\n");
  EXPECT_EQ(global_chat->get_parsed_text(), "Zed: [lb] and [color=red]\n");
  // Name in the sender's colour, text white, events grey; no size or bold crept in.
  const auto& spans = lobby_chat->get_spans();
  // The spans are the sender's name, the message and the event line. A tag that took effect would
  // show up as a wrong count, colour or bold flag.
  ASSERT_EQ(spans.size(), 3u);
  EXPECT_EQ(spans[0].color, Color(0, 1, 0, 1));
  EXPECT_EQ(spans[1].color, Color(1, 1, 1, 1));
  EXPECT_EQ(spans[2].color, Color::from_rgba8(0x80, 0x80, 0x80));
  for (const auto& sp : spans) EXPECT_FALSE(sp.bold);
  EXPECT_EQ(global_chat->get_spans()[0].color, Color(1, 1, 1, 1));  // an unknown sender is white

  // Disconnecting empties both panels; a lobby change with a lobby does not.
  s.receive(message("LobbyChanged", R"({"lobby": )" + lobby_json("L9", {user("50", "Eve")}) + "}"));
  EXPECT_FALSE(lobby_chat->get_parsed_text().empty());
  s.lobby->user_disconnect();
  EXPECT_EQ(lobby_chat->get_parsed_text(), "");
  EXPECT_EQ(global_chat->get_parsed_text(), "");
}

TEST(LobbyScreen, ChatKeepsBlankInputAndLostConnectionShowsDisconnected) {
  Screen s("chat");
  auto* input = s.find<LineEdit>("LobbyChatInput");
  // Blank input is not sent and stays in the field, whereas the text with blanks around it further
  // down counts as a message and empties the field.
  input->set_text("   ");
  lobby_ui_test::click(s.find<BaseButton>("LobbyChatSend"));
  EXPECT_EQ(input->get_text(), "   ");
  input->set_text(" hello ");
  lobby_ui_test::click(s.find<BaseButton>("LobbyChatSend"));
  EXPECT_EQ(input->get_text(), "");

  // Connected and in a lobby, then the connection drops.
  s.lobby->ws_peer_id = "20";
  // No real connection is made here, so the id and the visible list box are set by hand to match
  // what a connected screen looks like.
  s.find<Control>("LobbyListBox")->show();
  s.receive(message("LobbyChanged", R"({"lobby": )" + lobby_json("L1", {user("20", "Ann")}) + "}"));
  // The light is checked only after some frames have run, to give the screen time to take up the
  // new state.
  s.tree.advance_frames(10);
  auto* light = s.find<TextureRect>("ConnectionLight");
  EXPECT_EQ(light->get_self_modulate(), Color(0, 1, 0, 1));
  // The signal alone has to undo everything: the list gives way to its hint, the lobby column
  // closes and the light turns from green to white.
  s.lobby->signal_client_disconnected.emit();
  s.tree.advance_frames(10);
  EXPECT_FALSE(s.find<Control>("LobbyListBox")->is_visible());
  EXPECT_TRUE(s.find<Control>("LobbyListHint")->is_visible());
  EXPECT_FALSE(s.find<Control>("ColumnLobby")->is_visible());
  EXPECT_EQ(light->get_self_modulate(), Color(1, 1, 1, 1));
  EXPECT_EQ(s.find<TextLabel>("ConnectionStatus")->get_text(), "Not connected");
}

TEST(LobbyScreen, ScalesToTheWindowByTheSmallerRatio) {
  Screen s("scale");
  // The layout is made for 1920 by 1080 and scaled by the smaller of the two ratios, then centred.
  // For a window of 1920 by 720 the ratios are 1 and 2/3; at 2/3 the layout is 1280 wide, which
  // leaves 640, so it starts at x = 320.
  struct Case {
    Vector2 window;
    float scale;
    Vector2 at;
  };
  for (Case c : {Case{{1280, 720}, 2.0f / 3, {0, 0}}, Case{{1920, 720}, 2.0f / 3, {320, 0}},
                 Case{{1920, 1080}, 1, {0, 0}}}) {
    GuiManager::of(&s.tree)->set_viewport_size(c.window);
    EXPECT_NEAR(s.menu->current_scale_factor, c.scale, 1e-5);
    EXPECT_NEAR(s.menu->get_position().x, c.at.x, 1e-3);
    EXPECT_NEAR(s.menu->get_position().y, c.at.y, 1e-3);
    // Scaling must not resize the control: its own size stays that of the design at each window
    // size.
    EXPECT_EQ(s.menu->get_size(), Vector2(1920, 1080));
  }
}

TEST(LobbyScreen, FadesInAndClosesOnce) {
  Screen s("close");
  EXPECT_LT(s.menu->get_modulate().a, 1.0f);
  // The fade in is over after 0.3 seconds; a test that needs full opacity has to let this time
  // pass first.
  s.tree.advance(0.3);
  EXPECT_FLOAT_EQ(s.menu->get_modulate().a, 1.0f);
  int closed = 0;
  s.overlay->multiplayer_closed.connect([&] { ++closed; });
  auto* close = s.find<BaseButton>("ButtonClose");
  lobby_ui_test::click(close);
  // The second click arrives while the menu is already closing and must not start another close.
  lobby_ui_test::click(close);
  s.tree.advance(0.1);
  // A tenth of a second in, the menu is still partly visible, so closing is a fade and not a cut.
  EXPECT_GT(s.menu->get_modulate().a, 0.0f);
  s.tree.advance(0.3);
  EXPECT_EQ(closed, 1);
  // The menu has left the overlay by now, so s.menu should not be used after this point.
  EXPECT_EQ(s.overlay->get_node_or_null("LobbyMenu"), nullptr);
}

TEST(LobbyScreen, NameFieldSavesEveryChangeAndConnectPicksANameWhenEmpty) {
  Screen s("name");
  auto* input = s.find<LineEdit>("InputUsername");
  auto* settings = s.tree.get_root()->get_node<SettingsData>("SettingsData");
  // Each edit is saved as it happens, without Enter or a click on Connect.
  input->insert_text_at_caret("Ann");
  EXPECT_EQ(settings->load_username(), "Ann");
  input->insert_text_at_caret(" the very long name");
  // The two pieces make 22 characters, and the field keeps 14 of them.
  EXPECT_EQ(input->get_text().size(), 14u);
  input->clear();
  // Clearing the field counts as a change too, so the stored name is emptied with it. This sets up
  // the connect without a name below.
  EXPECT_EQ(settings->load_username(), "");
  EXPECT_EQ(s.menu->username_value, "");
  // Nothing listens at this address; the name is chosen and saved first.
  lobby_ui_test::click(s.find<BaseButton>("ButtonConnect"));
  // The name is chosen by the screen, so the test checks only that there is one and that the field
  // and the settings agree.
  EXPECT_FALSE(input->get_text().empty());
  EXPECT_EQ(settings->load_username(), input->get_text());
  EXPECT_TRUE(s.find<Control>("LobbyListBox")->is_visible());
}

TEST(LobbyPlayerRow, PingColoursAndColourTexts) {
  Screen s("row");
  struct PingCase {
    int64_t ms;
    const char* text;
    Color color;
  };
  auto row = LobbyPlayerRow::build();
  // Both fields are filled before the row is added to the tree, and the checks read what the row
  // then built from them. add_child takes over ownership and returns the pointer used from here
  // on.
  row->peer_id = "77";
  row->color = "ff1493ff";
  auto* r = s.menu->add_child(std::move(row));
  // Until a first ping is set, the row shows the same text as for an unknown one.
  EXPECT_EQ(r->get_ping_label()->get_text(), "-- ms");
  // The values sit on both sides of each limit: below 80 is green, 80 to 149 is yellow, and 150 or
  // more is red. -1 means no ping and gives dashes in grey.
  for (PingCase c : {PingCase{79, "79 ms", Color(0, 1, 0, 1)}, PingCase{80, "80 ms", Color(1, 1, 0, 1)},
                     PingCase{149, "149 ms", Color(1, 1, 0, 1)}, PingCase{150, "150 ms", Color(1, 0, 0, 1)},
                     PingCase{-1, "-- ms", Color::from_rgba8(0xbe, 0xbe, 0xbe)}}) {
    r->set_ping(c.ms);
    EXPECT_EQ(r->get_ping_label()->get_text(), c.text);
    EXPECT_EQ(r->get_ping_label()->get_font_color(), c.color);
  }
  EXPECT_EQ(child<ColorRect>(r, "ColorSquare")->get_color().to_html(false), "ff1493");
  // Colour square, name, ping, then the rest.
  Node* line = r->find_child("Line");
  EXPECT_EQ(line->get_child(2)->get_name(), "PingLabel");
  // Enabling the kick is not enough on a row that was never given the right to kick: the button
  // stays hidden and disabled.
  r->set_kick_disabled(false);
  EXPECT_FALSE(child<Control>(r, "ButtonKick")->is_visible());
  EXPECT_TRUE(child<BaseButton>(r, "ButtonKick")->is_disabled());

  // A leading "#" is accepted, just as its absence was above, and text that is no colour falls
  // back to white.
  for (auto [text, hex] : {std::pair{"#ff0000", "ff0000"}, std::pair{"not a colour", "ffffff"}}) {
    auto other = LobbyPlayerRow::build();
    other->color = text;
    auto* o = s.menu->add_child(std::move(other));
    EXPECT_EQ(child<ColorRect>(o, "ColorSquare")->get_color().to_html(false), hex);
  }
  // A bare row still shows its ping.
  auto* bare = s.menu->create_child<LobbyPlayerRow>();
  ASSERT_TRUE(bare->get_ping_label());
  EXPECT_EQ(bare->get_ping_label()->get_parent(), bare);
}

TEST(LobbyColorGrid, SavedColourWinsAndAStrangeOneIsReplaced) {
  Screen s("colour");
  auto* settings = s.tree.get_root()->get_node<SettingsData>("SettingsData");
  auto* grid = s.find<LobbyColorGrid>("LobbyColorGrid");
  ASSERT_TRUE(grid);
  auto* swatches = child<ColorGrid>(grid, "ColorGrid");
  ASSERT_EQ(swatches->get_colors().size(), 8u);
  // Colours are compared as eight hex digits including alpha. Index 1 is the one saved below, so
  // the order of the palette matters to this test.
  EXPECT_EQ(swatches->get_colors()[1].to_html(true), "00ffffff");

  // Reopened while connected: the saved cyan stays.
  settings->save_player_color(LobbyColorGrid::colors()[1]);
  // The id is set before the new grid is built, because the chosen colour is also stored in the
  // lobby for that player: "10" here is player 10 in the check below.
  s.lobby->ws_peer_id = "10";
  auto again = LobbyColorGrid::build();
  auto* g2 = s.menu->add_child(std::move(again));
  // The frames let the new grid read the saved colour and apply it before the checks.
  s.tree.advance_frames(2);
  EXPECT_EQ(child<ColorGrid>(g2, "ColorGrid")->get_selected(), 1);
  EXPECT_EQ(settings->load_player_color().to_html(true), "00ffffff");
  EXPECT_EQ(child<ColorRect>(g2, "ColorPreview")->get_color(), LobbyColorGrid::colors()[1]);
  EXPECT_EQ(s.lobby->get_player_color(10), LobbyColorGrid::colors()[1]);

  // A saved colour that is not one of the eight gives a random one, saved.
  settings->save_player_color(Color(0.5f, 0.5f, 0.5f, 1));
  g2->choose_saved_or_random_color();
  int picked = child<ColorGrid>(g2, "ColorGrid")->get_selected();
  // The index is random, so only its validity and its agreement with the saved colour can be
  // checked. This must stop the test on -1, since the cast to size_t below would turn that into a
  // huge index.
  ASSERT_GE(picked, 0);
  EXPECT_EQ(settings->load_player_color().to_html(true),
            LobbyColorGrid::colors()[size_t(picked)].to_html(true));

  // A click shows and saves the colour.
  child<ColorGrid>(g2, "ColorGrid")->get_swatch(6)->set_pressed(true);
  EXPECT_EQ(settings->load_player_color().to_html(true), "9370dbff");
}
